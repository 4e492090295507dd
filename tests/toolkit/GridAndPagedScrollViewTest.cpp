/*
 * Drives a cell grid and a paged scroll view through changes of size, offset and data, and
 * compares the frames, the shadows and the calls that reach their delegates. Most checks follow a
 * layoutIfNeeded(), because they read what the layout pass leaves behind. GridCells notes the
 * indices it is asked for, and Pages notes its callbacks as text in one list, so that an expected
 * list fixes the order of the calls as well as their number. Pages looks in the view's own pool
 * before it makes a page, which ties what the view unloads to what it shows next.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UiTestSupport.h"
#include "toolkit/ZDRGridView.h"
#include "toolkit/ZDRPagedScrollView.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIView;

namespace {

// Hands out views of 80 by 80, smaller than the 100-point slots of the tests, so that centring in
// a slot shows as a gap of 10 on each side.
class GridCells : public ZDRGridViewDelegate {
public:
    long numberOfCellsInGridView(ZDRGridView&) override { return count; }
    std::shared_ptr<UIView> viewForCellAtIndex(ZDRGridView&, long index) override {
        asked.push_back(index);
        return std::make_shared<UIView>(CGRectMake(0, 0, 80, 80));
    }
    long count = 7;
    // Grows over a whole test and is not cleared, so the sizes checked are running totals.
    std::vector<long> asked;
};

class GridAndPagedScrollViewTest : public uitest::UiTest {};

// The expected layout for cells of 100 by 100. `left` and `right` are the side padding after
// centring, and negative where the column is wider than the view.
struct GridCase {
    const char* name;
    double width;
    long cells;
    long columns, rows;
    double left, right;
    platform::CGSize content;
};

// In a width of 320 three columns take 300 and the other 20 is split into 10 and 10; seven cells
// need three rows, hence a height of 300. In a width of 60 one column is kept, and 60 - 100 = -40
// gives -20 on both sides, so the cell overhangs evenly. Without cells the column count still
// comes from the width, while rows, padding and content size are zero.
TEST_F(GridAndPagedScrollViewTest, TheGridCentresItsColumns) {
    const GridCase cases[] = {
        {"three columns of 100 in 320", 320, 7, 3, 3, 10, 10, {320, 300}},
        {"narrower than one cell", 60, 2, 1, 2, -20, -20, {60, 200}},
        {"no cells", 320, 0, 3, 0, 0, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        auto cells = std::make_shared<GridCells>();
        cells->count = c.cells;
        auto grid = std::make_shared<ZDRGridView>(CGRectMake(0, 0, c.width, 100));
        grid->setGridViewDelegate(cells);
        grid->setCellSize({100, 100});
        grid->layoutIfNeeded();
        EXPECT_EQ(grid->columnCount(), c.columns) << c.name;
        EXPECT_EQ(grid->rowCount(), c.rows) << c.name;
        EXPECT_DOUBLE_EQ(grid->adjustedPadding().left, c.left) << c.name;
        EXPECT_DOUBLE_EQ(grid->adjustedPadding().right, c.right) << c.name;
        EXPECT_EQ(grid->contentSize(), c.content) << c.name;
    }
}

TEST_F(GridAndPagedScrollViewTest, CellsAreCentredInTheirSlotsAndAskedOnlyOnAReload) {
    auto cells = std::make_shared<GridCells>();
    auto grid = std::make_shared<ZDRGridView>(CGRectMake(0, 0, 320, 100));
    grid->setGridViewDelegate(cells);
    grid->setCellSize({100, 100});
    grid->layoutIfNeeded();
    ASSERT_EQ(grid->cells().size(), 7u);
    // Slot of cell 4: column 1, row 1, its centre at (10 + 150, 150).
    EXPECT_EQ(grid->cells()[4]->frame(), CGRectMake(120, 110, 80, 80));
    // Column 0, row 2: the slot starts at (10, 200), and (100 - 80) / 2 = 10 is added in both
    // directions.
    EXPECT_EQ(grid->cells()[6]->frame(), CGRectMake(20, 210, 80, 80));
    EXPECT_EQ(cells->asked.size(), 7u);
    // A change of the bounds of less than 0.1 recalculates nothing and asks nothing.
    grid->setFrame(CGRectMake(0, 0, 320.05, 100));
    grid->layoutIfNeeded();
    EXPECT_EQ(cells->asked.size(), 7u);
    // Asks for this one cell at once, without a layout pass; it is the eighth request.
    grid->reloadCellAtIndex(2);
    EXPECT_EQ(cells->asked.back(), 2);
    grid->reloadCells();
    grid->layoutIfNeeded();
    // Seven requests from the first layout, one for cell 2 and seven from the reload. The subview
    // count below stays at 7, so the reload also takes the old cells out.
    EXPECT_EQ(cells->asked.size(), 15u);
    EXPECT_EQ(grid->subviews().size(), 7u);
    // A zero cell size is reported and leaves the grid as it was.
    grid->setCellSize({0, 100});
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->columnCount(), 3);
}

TEST_F(GridAndPagedScrollViewTest, ShadowsFadeInWhileThereIsMoreContent) {
    auto cells = std::make_shared<GridCells>();
    auto grid = std::make_shared<ZDRGridView>(CGRectMake(0, 0, 320, 100));
    grid->setGridViewDelegate(cells);
    grid->setCellSize({100, 100});
    grid->setScrollShadowColor(platform::UIColor::blackColor());
    ASSERT_TRUE(grid->topShadowLayer());
    EXPECT_EQ(grid->topShadowLayer()->colors().size(), 11u);
    // Entry 5 is the middle one of the 11 colours, where the full alpha of black has become 0.25.
    EXPECT_DOUBLE_EQ(grid->topShadowLayer()->colors()[5]->alpha(), 0.25);
    EXPECT_EQ(grid->layer()->sublayers().front(), grid->bottomShadowLayer());
    struct Step {
        double offset, top, bottom;
    };
    // Content 300 high in a view 100 high, shadows 50 high.
    for (Step s : {Step{0, 0, 1}, Step{25, 0.5, 1}, Step{50, 1, 1}, Step{175, 1, 0.5}, Step{200, 1, 0}}) {
        // The top opacity is offset / 50 and the bottom one (200 - offset) / 50, both held to at
        // most 1; 200 is the furthest offset, 300 - 100. At 175 the bottom shadow gets 25 / 50 =
        // 0.5.
        grid->setContentOffset({0, s.offset});
        grid->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(grid->topShadowLayer()->opacity(), s.top) << s.offset;
        EXPECT_DOUBLE_EQ(grid->bottomShadowLayer()->opacity(), s.bottom) << s.offset;
        // The frames are in content coordinates, so the shadows must move with the offset to stay
        // at the view's edges. At 175 the lower one runs from 225 to 275, the bottom edge of the
        // view.
        EXPECT_EQ(grid->topShadowLayer()->frame(), CGRectMake(0, s.offset, 320, 50));
        EXPECT_EQ(grid->bottomShadowLayer()->frame(), CGRectMake(0, s.offset + 50, 320, 50));
    }
    grid->setScrollShadowColor(nullptr);
    EXPECT_FALSE(grid->topShadowLayer());
    EXPECT_TRUE(grid->layer()->sublayers().size() == grid->subviews().size());
}

// Pages with the reuse identifier "PAGE", taken from the pool when there is one; a log of what it is told.
class Pages : public ZDRPagedScrollViewDelegate {
public:
    class Page : public ZDRPagedScrollViewCell {
    public:
        Page() : ZDRPagedScrollViewCell(platform::CGRectZero, "PAGE") {}
        void prepareForReuse() override { ++prepared; }
        // Stays 0 on a fresh page, so 1 proves one trip through the pool.
        int prepared = 0;
    };
    long numberOfPagesInPagedScrollView(ZDRPagedScrollView&) override {
        log.push_back("count");
        return count;
    }
    ZDRPagedScrollViewCellPtr pageForIndex(ZDRPagedScrollView& view, long index) override {
        auto page = view.dequeueReusablePageWithIdentifier("PAGE");
        log.push_back(std::string(page ? "reuse " : "new ") + std::to_string(index));
        return page ? page : std::make_shared<Page>();
    }
    void didUnloadPageAtIndex(ZDRPagedScrollView&, long index) override { log.push_back("unload " + std::to_string(index)); }
    void didChangeCurrentPageIndex(ZDRPagedScrollView&, long index) override { log.push_back("current " + std::to_string(index)); }
    void didChangePageSize(ZDRPagedScrollView&, platform::CGSize size) override {
        log.push_back("size " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }
    void pageViewDidScroll(ZDRPagedScrollView&) override { ++scrolls; }
    std::vector<std::string> take() {
        // A moved-from vector has an unspecified content, so the clear() below is needed before
        // the log is filled again.
        auto out = std::move(log);
        log.clear();
        return out;
    }
    long count = 3;
    int scrolls = 0;
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

std::vector<long> loadedIndices(const ZDRPagedScrollView& view) {
    std::vector<long> out;
    for (const auto& [index, page] : view.loadedPages()) out.push_back(index);
    return out;
}

TEST_F(GridAndPagedScrollViewTest, ThePagedViewLoadsTheCurrentPageAndRecyclesTheRest) {
    auto pages = std::make_shared<Pages>();
    auto view = std::make_shared<ZDRPagedScrollView>(CGRectMake(0, 0, 100, 200));
    EXPECT_EQ(view->currentPageIndex(), ZDRPagedScrollView::kNoPage);
    EXPECT_TRUE(view->isPagingEnabled());
    view->setDelegate(pages);
    // Sets the offset and lays out straight away, so that the log holds what this one scroll
    // caused.
    auto at = [&](double x) {
        view->setContentOffset({x, 0});
        view->layoutIfNeeded();
    };
    at(0);
    EXPECT_EQ(pages->take(), (Lines{"count", "new 0", "current 0", "size 100x200"}));
    EXPECT_EQ(view->contentSize(), (platform::CGSize{300, 200}));
    // The current page changes at the middle between two pages.
    at(49);
    EXPECT_TRUE(pages->take().empty());
    at(50);
    EXPECT_EQ(pages->take(), (Lines{"new 1", "current 1"}));
    // Three offsets were set, but at(0) did not move the view, so only 49 and 50 count.
    EXPECT_EQ(pages->scrolls, 2);  // the scroll view's own events reach the page delegate
    EXPECT_EQ(view->loadedPages().at(1)->frame(), CGRectMake(100, 0, 100, 200));
    // Page 0 is one page from the current page and stays loaded. Page 2 is just as near, yet it is
    // not loaded ahead.
    EXPECT_EQ(loadedIndices(*view), (std::vector<long>{0, 1}));
    // Beyond the last page it stays on page 2; page 0 is now out of the padding, pooled and prepared.
    auto first = std::dynamic_pointer_cast<Pages::Page>(view->loadedPages().at(0));
    at(1000);
    // The unload comes before the request for page 2; that order lets the request find the object
    // of page 0 in the pool within the same pass.
    EXPECT_EQ(pages->take(), (Lines{"unload 0", "reuse 2", "current 2"}));
    EXPECT_EQ(first->prepared, 1);
    EXPECT_EQ(view->loadedPages().at(2), first);
    EXPECT_EQ(first->frame(), CGRectMake(200, 0, 100, 200));

    // Back at page 0 page 2 is pooled and comes back as page 0.
    at(0);
    EXPECT_EQ(pages->take(), (Lines{"unload 2", "reuse 0", "current 0"}));
    // The pool hands out the last page of a matching identifier, and none for another identifier.
    auto second = view->loadedPages().at(1);
    // Page 1 was a neighbour of the current page at 2 and at 0, so it is still the object made at
    // offset 50.
    view->unloadPageAtIndex(1);
    EXPECT_EQ(pages->take(), (Lines{"unload 1"}));
    ASSERT_EQ(view->reusePool().size(), 1u);
    EXPECT_EQ(view->reusePool().back(), second);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(view->dequeueReusablePageWithIdentifier("OTHER"), nullptr);
    EXPECT_EQ(view->dequeueReusablePageWithIdentifier("PAGE"), second);
    EXPECT_TRUE(view->reusePool().empty());

    // A reload unloads every loaded page before the count is asked again.
    at(100);
    // Drops the lines of the scroll to page 1, which leaves pages 0 and 1 loaded for the reload to
    // unload.
    pages->take();
    view->reloadPages();
    view->layoutIfNeeded();
    auto log = pages->take();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "unload 0");
    EXPECT_EQ(log[1], "unload 1");
    EXPECT_EQ(log[2], "count");

    // Scrolling to a page sets the offset to it.
    view->scrollToPageAtIndex(2, false);
    view->layoutIfNeeded();
    EXPECT_EQ(view->currentPageIndex(), 2);
    EXPECT_DOUBLE_EQ(view->contentOffset().x, 200);
}

TEST_F(GridAndPagedScrollViewTest, APagedViewWithoutPagesAsksForNone) {
    auto pages = std::make_shared<Pages>();
    pages->count = 0;
    auto view = std::make_shared<ZDRPagedScrollView>(CGRectMake(0, 0, 100, 200));
    view->setDelegate(pages);
    view->layoutIfNeeded();
    // The page size is reported even when there is no page, but no current page is.
    EXPECT_EQ(pages->take(), (Lines{"count", "size 100x200"}));
    EXPECT_EQ(view->currentPageIndex(), ZDRPagedScrollView::kNoPage);
    EXPECT_TRUE(view->loadedPages().empty());

    // Pages arrive: page 0 is loaded and reported; they go again: everything is unloaded, none is asked for.
    pages->count = 2;
    view->reloadPages();
    view->layoutIfNeeded();
    EXPECT_EQ(pages->take(), (Lines{"count", "new 0", "current 0", "size 100x200"}));
    pages->count = 0;
    view->reloadPages();
    view->layoutIfNeeded();
    // The fall back to kNoPage brings no "current" line; the delegate hears only of the unload and
    // the new count.
    EXPECT_EQ(pages->take(), (Lines{"unload 0", "count", "size 100x200"}));
    EXPECT_EQ(view->currentPageIndex(), ZDRPagedScrollView::kNoPage);
    EXPECT_TRUE(view->subviews().empty());
}

}  // namespace
