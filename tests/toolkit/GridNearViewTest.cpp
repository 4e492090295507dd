// A grid of very many cells that makes only those near its view: asked for as they scroll near, let go as they
// scroll away, placed where the full grid would place them.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "platform/ui/UiTestSupport.h"
#include "toolkit/ZDRGridView.h"

namespace {

class NearViewCells : public ZDRGridViewDelegate {
public:
    long numberOfCellsInGridView(ZDRGridView&) override { return 100000; }
    std::shared_ptr<platform::UIView> viewForCellAtIndex(ZDRGridView&, long index) override {
        ++made;
        auto cell = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 80, 80));
        cell->setTag(index);
        return cell;
    }
    void didDropCellAtIndex(ZDRGridView&, long) override { ++dropped; }
    long made = 0, dropped = 0;
};

class GridNearViewTest : public uitest::UiTest {
protected:
    // A 320 by 400 grid of 100-point cells from `cells`, laid out once.
    static std::shared_ptr<ZDRGridView> laidOutGrid(const std::shared_ptr<NearViewCells>& cells, bool nearViewOnly) {
        auto grid = std::make_shared<ZDRGridView>(platform::CGRectMake(0, 0, 320, 400));
        grid->setGridViewDelegate(cells);
        grid->setCellSize({100, 100});
        grid->setMakesCellsNearViewOnly(nearViewOnly);
        grid->layoutIfNeeded();
        return grid;
    }
};

}  // namespace

TEST_F(GridNearViewTest, OnlyTheCellsNearTheViewAreMadeAndTheyFollowTheScroll) {
    auto cells = std::make_shared<NearViewCells>();
    auto grid = laidOutGrid(cells, true);

    // Three columns; the content as tall as every row; cells for the rows in view and a screenful below.
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_DOUBLE_EQ(grid->contentSize().height, 100 * 33334.0);
    auto live = [&] {
        long n = 0;
        for (const auto& cell : grid->cells()) n += cell != nullptr;
        return n;
    };
    EXPECT_LE(live(), 3 * 14);
    ASSERT_TRUE(grid->cells()[0]);
    EXPECT_EQ(grid->cells()[0]->frame(), platform::CGRectMake(20, 10, 80, 80));
    EXPECT_FALSE(grid->cells()[3000]);

    // Far down: the cells there are made and placed at their rows, those at the top let go.
    grid->setContentOffset(platform::CGPointMake(0, 100 * 1000));
    grid->layoutIfNeeded();
    ASSERT_TRUE(grid->cells()[3001]);
    EXPECT_EQ(grid->cells()[3001]->frame(), platform::CGRectMake(120, 100010, 80, 80));
    EXPECT_FALSE(grid->cells()[0]);
    EXPECT_LE(live(), 3 * 14);
    EXPECT_EQ(cells->made - cells->dropped, live());
    EXPECT_LT(cells->made, 100);
}

TEST_F(GridNearViewTest, AScrollLooksAtTheCellsNearTheViewOnlyHoweverManyTheGridHas) {
    auto cells = std::make_shared<NearViewCells>();
    auto grid = laidOutGrid(cells, true);
    // Three columns of fourteen rows near the view: each pass looks at the cells near before, those near now,
    // and places those: three windows at most, never the 100,000 slots.
    const long nearWindow = 3 * 14;
    EXPECT_LE(grid->slotsVisitedByLastLayout(), 3 * nearWindow);
    const double offsets[] = {50, 399, 400, 2000, 100.0 * 20000, 100.0 * 33330, 100.0 * 16000, 0};
    for (double offset : offsets) {
        grid->setContentOffset(platform::CGPointMake(0, offset));
        grid->layoutIfNeeded();
        EXPECT_GT(grid->slotsVisitedByLastLayout(), 0) << offset;
        EXPECT_LE(grid->slotsVisitedByLastLayout(), 3 * nearWindow) << offset;
        EXPECT_LE(cells->made - cells->dropped, nearWindow) << offset;
        // The cell at the top of the view is there, where the full grid places it.
        const long topIndex = 3 * long(offset / 100);
        ASSERT_TRUE(grid->cells()[size_t(topIndex)]) << offset;
        EXPECT_EQ(grid->cells()[size_t(topIndex)]->frame().origin.y, 100 * double(topIndex / 3) + 10) << offset;
        EXPECT_EQ(grid->cells()[size_t(topIndex)]->superview(), grid) << offset;
    }
    // Asking again for a cell far from the view makes nothing; one near it is made anew.
    const long before = cells->made;
    grid->reloadCellAtIndex(90000);
    EXPECT_EQ(cells->made, before);
    EXPECT_FALSE(grid->cells()[90000]);
    grid->reloadCellAtIndex(1);
    EXPECT_EQ(cells->made, before + 1);
    ASSERT_TRUE(grid->cells()[1]);
}

TEST_F(GridNearViewTest, SwitchingToCellsNearTheViewLetsTheOthersGo) {
    class FewCells : public NearViewCells {
    public:
        long numberOfCellsInGridView(ZDRGridView&) override { return 300; }
    };
    auto cells = std::make_shared<FewCells>();
    auto grid = laidOutGrid(cells, false);
    EXPECT_EQ(cells->made, 300);
    EXPECT_GE(grid->subviews().size(), 300u);
    grid->setMakesCellsNearViewOnly(true);
    grid->layoutIfNeeded();
    long shown = 0;
    for (const auto& view : grid->subviews()) shown += view->frame().size.width == 80;
    EXPECT_LE(shown, 3 * 14);
    grid->setMakesCellsNearViewOnly(false);
    grid->layoutIfNeeded();
    shown = 0;
    for (const auto& view : grid->subviews()) shown += view->frame().size.width == 80;
    EXPECT_EQ(shown, 300);
    EXPECT_EQ(grid->slotsVisitedByLastLayout(), 300);
}
