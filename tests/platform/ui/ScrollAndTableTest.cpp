/*
 * Drives scroll views and tables with touches, direct calls and a clock moved by advance(), then
 * compares offsets, frames and the delegate calls recorded on the way. ScrollLog and Rows are the
 * recorders; Rows is also the data source, so a test changes its sections first and then tells the
 * table what changed. The fixtures put the view at the window's origin, which lets window points
 * serve as view points. Numbers in the table tests rest on headers 22 points high and rows of 44
 * unless Rows gives another height.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/Exception.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// Writes delegate calls down as words in the order they arrive, so a whole sequence can be
// compared with one list. It also supplies the view to zoom.
class ScrollLog : public UIScrollViewDelegate {
public:
    std::vector<std::string> calls;
    // Null at first, which means there is nothing to zoom; the zoom tests set it and add the same
    // view to the scroll view.
    std::shared_ptr<UIView> zoomView;
    void scrollViewDidScroll(UIScrollView&) override { note("scroll"); }
    void scrollViewWillBeginDragging(UIScrollView&) override { note("willBeginDragging"); }
    // The target offset is left as it came, so the log has no say in where the scrolling ends.
    void scrollViewWillEndDragging(UIScrollView&, CGPoint, CGPoint*) override { note("willEndDragging"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        // The flag goes into the text, so comparing the list checks it together with the order.
        note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { note("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { note("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { note("didEndScrollingAnimation"); }
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return zoomView; }
    void scrollViewDidZoom(UIScrollView&) override { note("didZoom"); }

private:
    // Consecutive scroll messages count once.
    void note(const std::string& call) {
        // How many scroll messages a movement sends depends on its steps, and the tests should
        // not. Two runs of scrolling with another call between them still count as two.
        if (call == "scroll" && !calls.empty() && calls.back() == "scroll") return;
        calls.push_back(call);
    }
};

// A view 400 high over content 1000 high: the offset can run from 0 to 600 and there is no
// sideways room.
class ScrollViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 400));
        scroll->setContentSize({320, 1000});
        scroll->setDelegate(log);
        window->addSubview(scroll);
    }
    // Moves one finger in equal steps 0.05 seconds apart and lifts it 0.05 seconds after the last.
    // From 300 to 100 in four steps it passes 250, 200, 150 and 100. The number of steps therefore
    // sets the speed: more steps over the same way make a slower drag.
    void drag(CGPoint from, CGPoint to, int steps = 4) {
        auto touch = window->touchDown(from);
        for (int i = 1; i <= steps; ++i) {
            advance(0.05);
            window->touchMove(touch, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        }
        advance(0.05);
        window->touchUp(touch);
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scroll;
    // Made with the fixture object, before SetUp hands it to the scroll view.
    std::shared_ptr<ScrollLog> log = std::make_shared<ScrollLog>();
};

TEST_F(ScrollViewTest, OffsetRangeFollowsContentSizeAndInsets) {
    // 1000 of content less the 400 in view.
    EXPECT_EQ(scroll->maximumContentOffset(), CGPointMake(0, 600));
    scroll->setContentInset(UIEdgeInsetsMake(20, 0, 30, 0));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -20));  // the content stays where it was on screen
    EXPECT_EQ(scroll->minimumContentOffset(), CGPointMake(0, -20));
    // The bottom inset adds its 30 to the 600; the top inset lowers the minimum instead.
    EXPECT_EQ(scroll->maximumContentOffset(), CGPointMake(0, 630));

    // The rectangle ends at 750 and 750 - 400 = 350; the bottom inset is not taken into account.
    scroll->scrollRectToVisible(CGRectMake(0, 700, 10, 50), false);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 350));  // bottom edge of the rectangle at the bottom
    // This rectangle lies above what shows, so its top edge goes to the top. The offset reads as
    // the destination at once even though the move is animated; just the closing message waits for
    // the animation's time.
    scroll->scrollRectToVisible(CGRectMake(0, 100, 10, 50), true);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100));
    EXPECT_EQ(log->calls.back(), "scroll");
    advance(UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(log->calls.back(), "didEndScrollingAnimation");
}

TEST_F(ScrollViewTest, DraggingScrollsAndDeceleratesWithDelegateCallsInOrder) {
    drag({160, 300}, {160, 100});
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isDecelerating());
    // The finger covers 200 points, so what goes beyond that comes from the momentum; 600 is the
    // end of the content.
    EXPECT_GT(scroll->contentOffset().y, 200);
    EXPECT_LE(scroll->contentOffset().y, 600);
    advance(UIScrollView::kDecelerationDuration);
    EXPECT_FALSE(scroll->isDecelerating());
    // The second "scroll" is the decelerating part, kept apart from the first by the calls between
    // them.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging",
                                                    "didEndDragging(decelerate)", "willBeginDecelerating", "scroll",
                                                    "didEndDecelerating"}));
}

// Content shorter than the view scrolls when an inset gives it room (a keyboard's place below search hits).
TEST_F(ScrollViewTest, AnInsetGivesShortContentRoomToScroll) {
    // 300 points of content in a view of 400 leave no room until the inset is added.
    scroll->setContentSize({320, 300});
    auto touch = window->touchDown({160, 300});
    window->touchMove(touch, {160, 200});
    EXPECT_EQ(scroll->contentOffset().y, 0);  // no room: the content stays under the finger's move
    // Cancelling ends the drag without a lift, so no momentum moves the content before the next
    // part.
    window->touchCancel(touch);
    scroll->setContentInset(UIEdgeInsetsMake(0, 0, 216, 0));
    touch = window->touchDown({160, 300});
    window->touchMove(touch, {160, 200});
    EXPECT_EQ(scroll->contentOffset().y, 100);  // within the room: 300 + 216 - 400 = 116
    window->touchCancel(touch);
}

TEST_F(ScrollViewTest, DragPastTheEdgeRubberBandsOnlyWhenBouncing) {
    auto touch = window->touchDown({160, 100});
    window->touchMove(touch, {160, 200});
    EXPECT_EQ(scroll->contentOffset().y, -50);  // half the finger's move
    // The offset is read straight after the cancel, with no time passing, so the return to the
    // edge is immediate.
    window->touchCancel(touch);
    EXPECT_EQ(scroll->contentOffset().y, 0);    // back within the edges

    scroll->setBounces(false);
    touch = window->touchDown({160, 100});
    window->touchMove(touch, {160, 200});
    EXPECT_EQ(scroll->contentOffset().y, 0);
    window->touchCancel(touch);
}

TEST_F(ScrollViewTest, PagingComesToRestOnAPage) {
    // Three pages of 320 side by side, and exactly as high as the view, so there is no vertical
    // room.
    scroll->setContentSize({960, 400});
    scroll->setFrame(CGRectMake(0, 0, 320, 400));
    scroll->setPagingEnabled(true);
    // 200 of 320 points is 0.625 of a page, past the half, so the next page is taken.
    drag({300, 200}, {100, 200}, 8);  // more than half a page
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(320, 0));
    advance(1);
    // 30 points take the offset from 320 to 350, far from the half-way mark at 480, and it goes
    // back to 320.
    drag({150, 200}, {120, 200}, 8);  // a slow, short drag stays
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(320, 0));
}

TEST_F(ScrollViewTest, IndicatorsShowWhileScrollingAndForAMomentAfterAFlash) {
    EXPECT_FALSE(scroll->areScrollIndicatorsShown());
    auto touch = window->touchDown({160, 300});
    advance(0.05);
    window->touchMove(touch, {160, 250});
    EXPECT_TRUE(scroll->areScrollIndicatorsShown());
    // A cancelled drag hides the indicators at once; the moment's delay belongs to the flash
    // alone.
    window->touchCancel(touch);
    EXPECT_FALSE(scroll->areScrollIndicatorsShown());

    scroll->flashScrollIndicators();
    EXPECT_TRUE(scroll->areScrollIndicatorsShown());
    // Content 1000 high in a view 400 high: the track is 395 long (2.5 free at each end), the indicator 158.
    struct Step {
        double offset, y;
    };
    // The indicator is 395 x 400 / 1000 = 158 long and travels 395 - 158 = 237. At offset 300,
    // half of 600, it stands 2.5 + 118.5 = 121 below the view's top. Its frame is in content
    // coordinates, so the offset is added to that.
    for (Step s : {Step{0, 2.5}, Step{300, 300 + 121}, Step{600, 600 + 239.5}}) {
        scroll->setContentOffset({0, s.offset});
        EXPECT_EQ(scroll->verticalScrollIndicatorFrame(), CGRectMake(315, s.y, 2.5, 158)) << s.offset;
    }
    EXPECT_EQ(scroll->horizontalScrollIndicatorFrame(), CGRectZero);  // the content is as wide as the view
    // No time has passed since the flash, so this is its full length.
    advance(UIScrollView::kIndicatorFlashDuration);
    EXPECT_FALSE(scroll->areScrollIndicatorsShown());
    // While hidden, the indicator has an empty frame instead of its last one.
    EXPECT_EQ(scroll->verticalScrollIndicatorFrame(), CGRectZero);
}

TEST_F(ScrollViewTest, TheWhiteIndicatorStyleDrawsALightIndicatorOverTheContent) {
    auto content = std::make_shared<UIView>(CGRectMake(0, 0, 320, 1000));
    content->setBackgroundColor(UIColor::blackColor());
    scroll->addSubview(content);
    scroll->flashScrollIndicators();
    auto brightness = [&](UIScrollViewIndicatorStyle style) {
        scroll->setIndicatorStyle(style);
        UIView::runUpdatePass();
        auto image = scroll->snapshotImage(1);
        // The point lies inside the indicator, which covers x 315 to 317.5 and y 2.5 to 160.5 at
        // offset 0. The content is black, so what brightness there is comes from the indicator.
        return image->bitmap().rgbaAt(316, 80).r;
    };
    EXPECT_LT(brightness(UIScrollViewIndicatorStyle::Black), 10);
    EXPECT_GT(brightness(UIScrollViewIndicatorStyle::White), 100);
    EXPECT_TRUE(scroll->snapshotImage(1)->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/scroll-indicator-white.png"));
}

TEST_F(ScrollViewTest, ZoomScalesTheViewForZoomingWithinTheLimits) {
    log->zoomView = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
    scroll->addSubview(log->zoomView);
    scroll->setZoomScale(2);  // limits 1..1: nothing to zoom
    EXPECT_EQ(scroll->zoomScale(), 1);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3);
    // 5 is cut to the maximum of 3, and the content size becomes that of the scaled view, 3 x 320
    // by 3 x 400, in place of the 320 x 1000 set by the fixture.
    scroll->setZoomScale(5);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(960, 1200));
    EXPECT_EQ(log->zoomView->frame(), CGRectMake(0, 0, 960, 1200));
    // The rectangle is in the view's unzoomed points: 320 / 160 and 400 / 200 both give scale 2,
    // and its origin (100, 100) lands at offset (200, 200).
    scroll->zoomToRect(CGRectMake(100, 100, 160, 200), false);
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(200, 200));
    // Looked for anywhere in the log, since scroll messages may follow the zoom.
    EXPECT_NE(std::find(log->calls.begin(), log->calls.end(), "didZoom"), log->calls.end());
}

TEST_F(ScrollViewTest, TwoFingersPinchToZoomAboutTheirMidpoint) {
    log->zoomView = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
    scroll->addSubview(log->zoomView);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3);
    auto a = window->touchDown({110, 200});
    auto b = window->touchDown({210, 200});
    // 100 points apart, then 150: scale 1.5 about the midpoint (135, 200).
    window->touchMove(a, {60, 200});
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.5);
    // A point at distance d from the content's origin moves to 1.5 d, so keeping it under the
    // fingers takes an offset of half of d: 67.5 across and 100 down.
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(135 * 0.5, 200 * 0.5));
    // 200 apart: scale 2; the content point under the new midpoint (160, 200 on the screen) stays under it.
    window->touchMove(b, {260, 200});
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    // The content point is (160 + 67.5) / 1.5 in unzoomed points, about 151.7. At scale 2 it lies
    // at about 303.3, which less 160 gives 143.3. The division does not come out even, hence the
    // tolerance.
    EXPECT_NEAR(scroll->contentOffset().x, (160 + 67.5) * 2 / 1.5 - 160, 1e-9);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 200);
    // Far apart: no more than the maximum.
    window->touchMove(b, {600, 200});
    // The fingers are 540 apart, which would be scale 5.4.
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
    window->touchUp(a);
    window->touchUp(b);
    // Lifting the fingers leaves the scale where the pinch ended.
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
    // One finger still drags, and a view without a view for zooming does not zoom.
    log->zoomView = nullptr;
    a = window->touchDown({110, 200});
    b = window->touchDown({210, 200});
    window->touchMove(a, {10, 200});
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
    window->touchUp(a);
    window->touchUp(b);
}

// ---- table ----

// Sections of row titles; row heights by title when given.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // The data the table asks about: the outer index is the section, the inner one the row. Paths
    // are used without a range check, so a test must keep the lists and the table in step, or
    // expect the table to raise.
    std::vector<std::vector<std::string>> sections;
    // Looked up by title and not by position, so a height follows its row when rows move; rows
    // with the same title share it.
    std::map<std::string, double> heights;
    std::vector<std::string> events;
    // Counts cells constructed here; reused ones do not add to it.
    long made = 0;

    long numberOfSectionsInTableView(UITableView&) override { return long(sections.size()); }
    long numberOfRowsInSection(UITableView&, long section) override { return long(sections[size_t(section)].size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "row");
            ++made;
        }
        // Set for new and reused cells alike, since a reused one still carries the title of the
        // row it showed before.
        cell->textLabel()->setText(sections[size_t(path.section)][size_t(path.row)]);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override {
        return "Section " + std::to_string(section);
    }
    std::optional<double> heightForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        auto it = heights.find(sections[size_t(path.section)][size_t(path.row)]);
        // No value leaves the height to the table, which then uses 44 in these tests.
        if (it == heights.end()) return std::nullopt;
        return it->second;
    }
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        // Logged before the decision, so a refused row leaves a "willSelect" with no "didSelect"
        // after it.
        events.push_back("willSelect " + title(path));
        if (title(path) == "locked") return std::nullopt;
        return path;
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        events.push_back("didSelect " + title(path));
    }
    void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        events.push_back("didDeselect " + title(path));
    }
    void accessoryButtonTappedForRowWithIndexPath(UITableView&, const NSIndexPath& path) override {
        events.push_back("accessory " + title(path));
    }
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style, const NSIndexPath& path) override {
        // The title is read before the row is erased, as afterwards the path would name the next
        // row or none. The source then changes before the table is told, because the table checks
        // its new row count against the source.
        events.push_back(std::string(style == UITableViewCellEditingStyle::Delete ? "delete " : "insert ") + title(path));
        sections[size_t(path.section)].erase(sections[size_t(path.section)].begin() + path.row);
        table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade);
    }
    std::string title(const NSIndexPath& path) const { return sections[size_t(path.section)][size_t(path.row)]; }
};

// Titles count from zero: numbered("r", 3) gives r0, r1 and r2, and a count of zero gives an empty
// section.
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) rows.push_back(prefix + std::to_string(i));
    return rows;
}

class TableViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
        window->addSubview(table);
    }
    // Kept out of SetUp because a test fills the sections, and may change the frame, first. The
    // layout at the end makes the cells exist before the test asks for them.
    void attach() {
        table->setDataSource(rows);
        table->setTableDelegate(rows);
        table->layoutIfNeeded();
    }
    // Titles of the cells on screen, from the top down and across section borders; headers do not
    // appear.
    std::vector<std::string> visibleTitles() {
        std::vector<std::string> titles;
        for (auto& cell : table->visibleCells()) titles.push_back(cell->textLabel()->text());
        return titles;
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, ScrollingReusesCellsInsteadOfMakingNewOnes) {
    rows->sections = {numbered("r", 100)};
    attach();
    // One header and a hundred rows make 4422 points, so the offsets up to 2900 used below stay
    // within the content.
    EXPECT_EQ(table->contentSize().height, 22 + 100 * 44);
    EXPECT_EQ(table->visibleCells().size(), 10u);  // 22 + 10 × 44 = 462 > 440
    long firstScreen = rows->made;
    // Steps of 100 are no multiple of 44, so rows are cut at the edges. At offset 100 the view
    // reaches from r1 to r11, eleven rows instead of the ten at the start.
    for (double y = 0; y < 3000; y += 100) {
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
    }
    EXPECT_EQ(rows->made, firstScreen + 1);  // a screen may hold one row more at a partial offset
    EXPECT_GT(table->cellRequests(), 60u);
    // A cell made is either on screen or waiting in the queue; a difference would mean one was
    // lost or counted twice.
    EXPECT_EQ(table->reuseQueueSize("row") + table->visibleCells().size(), size_t(rows->made));
    auto cells = table->visibleCells();
    EXPECT_EQ(cells.front()->textLabel()->text(), "r65");  // 22 + 65 × 44 + 44 > 2900
    for (auto& cell : cells) EXPECT_FALSE(cell->isHighlighted() || cell->isSelected());
}

TEST_F(TableViewTest, VisibleRowsForAnOffsetWithMixedHeights) {
    rows->sections = {{"a", "tall", "b", "c"}, {"d", "short", "e"}};
    rows->heights = {{"tall", 200}, {"short", 10}};
    // Set before attach(), so the first layout already works with a view 100 high.
    table->setFrame(CGRectMake(0, 0, 320, 100));
    attach();
    // Section 0: header 0..22, a 22..66, tall 66..266, b ..310, c ..354; section 1: header ..376, d ..420,
    // short ..430, e ..474.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 1}), CGRectMake(0, 420, 320, 10));
    struct Case {
        double offset;
        std::vector<NSIndexPath> visible;
    } cases[] = {
        {0, {{0, 0}, {0, 1}}},
        {66, {{0, 1}}},
        {250, {{0, 1}, {0, 2}, {0, 3}}},
        {350, {{0, 3}, {1, 0}, {1, 1}, {1, 2}}},
        {374, {{1, 0}, {1, 1}, {1, 2}}},
    };
    // At 66 row a ends exactly at the top edge and no longer counts as visible. At 350 the last
    // four points of c still do. 374 is the largest offset, 474 of content less the 100 in view.
    for (const auto& c : cases) {
        table->setContentOffset({0, c.offset});
        EXPECT_EQ(table->indexPathsForVisibleRows(), c.visible) << "offset " << c.offset;
        EXPECT_EQ(table->visibleCells().size(), c.visible.size()) << "offset " << c.offset;
    }
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 425}), (NSIndexPath{1, 1}));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 370}), std::nullopt);  // a header
    // The header of the top section stays pinned at the top edge.
    table->setContentOffset({0, 100});
    table->layoutIfNeeded();
    ASSERT_TRUE(table->headerViewForSection(0));
    // Frames are in content coordinates, so a header held at the top edge has the offset as its y,
    // here 100 instead of 0.
    EXPECT_EQ(table->headerViewForSection(0)->frame().origin.y, 100);
}

TEST_F(TableViewTest, BatchUpdatesThatAddUpMoveCellsAndSelection) {
    rows->sections = {{"a", "b", "c"}, {"x"}};
    attach();
    table->selectRowAtIndexPath({0, 2}, false, UITableViewScrollPosition::None);
    auto cellC = table->cellForRowAtIndexPath({0, 2});
    // Taken before the update, so the difference later counts the cells that the update alone
    // asked for.
    size_t asked = table->cellRequests();

    rows->sections[0] = {"new", "a", "c", "d"};  // b deleted, new and d inserted
    // Going in at index 1, it pushes x on to section 2.
    rows->sections.insert(rows->sections.begin() + 1, std::vector<std::string>{"s"});
    table->beginUpdates();
    // Deletions name rows as they were before the update, insertions as they are after it. From a,
    // b, c row 1 is b; in the result new is row 0 and d row 3. The count adds up: 3 - 1 + 2 = 4.
    table->deleteRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({{0, 0}, {0, 3}}, UITableViewRowAnimation::Fade);
    table->insertSections({1}, UITableViewRowAnimation::Top);
    table->endUpdates();

    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));  // c moved from 2 to 2 (one in, one out)
    // The same cell object and not just an equal one: a row that survives the update keeps its
    // cell and the selection on it.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), cellC);
    EXPECT_TRUE(cellC->isSelected());
    EXPECT_EQ(table->cellRequests() - asked, 3u);  // new, d and s only
    EXPECT_EQ(visibleTitles(), (std::vector<std::string>{"new", "a", "c", "d", "s", "x"}));

    rows->sections.erase(rows->sections.begin());  // delete a whole section
    // Outside beginUpdates and endUpdates a change is an update of its own, so the source has to
    // match before the call. The selected row goes with its section.
    table->deleteSections({0}, UITableViewRowAnimation::Fade);
    EXPECT_EQ(visibleTitles(), (std::vector<std::string>{"s", "x"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableViewTest, UpdatesThatDoNotAddUpRaiseAndKeepTheTable) {
    rows->sections = {{"a", "b", "c"}};
    attach();
    rows->sections[0].push_back("d");  // the source has four rows, but the update claims a deletion
    try {
        table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade);
        // FAIL returns from the test and is not meant for the handler below, which takes the
        // table's Exception.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), kInternalInconsistencyException);
        EXPECT_EQ(e.reason(),
                  "Invalid update: invalid number of rows in section 0.  The number of rows contained in an existing "
                  "section after the update (4) must be equal to the number of rows contained in that section before "
                  "the update (3), plus or minus the number of rows inserted or deleted from that section (0 "
                  "inserted, 1 deleted).");
    }
    // The table still answers from before the refused update, although the source now holds four
    // rows.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(visibleTitles(), (std::vector<std::string>{"a", "b", "c"}));

    // Each entry breaks another rule: an insertion beyond the sections there are, a row that does
    // not exist, and a deletion after which the source still has one section where none should be
    // left. They run one after another on the same table, which works because a refused update
    // changes nothing in it.
    struct Case {
        const char* what;
        std::function<void()> update;
        const char* reasonStart;
    } cases[] = {
        {"sections", [&] { table->insertSections({1}, UITableViewRowAnimation::Fade); },
         "attempt to insert section 1 but there are only 1 sections after the update"},
        {"row out of range", [&] { table->deleteRowsAtIndexPaths({{0, 7}}, UITableViewRowAnimation::Fade); },
         "attempt to delete row 7 from section 0 which only contains 3 rows before the update"},
        {"section count", [&] { table->deleteSections({0}, UITableViewRowAnimation::Fade); },
         "Invalid update: invalid number of sections."},
    };
    for (const auto& c : cases) {
        try {
            c.update();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception& e) {
            // rfind with position 0 can match at the start alone, so this tests for a prefix.
            EXPECT_EQ(e.reason().rfind(c.reasonStart, 0), 0u) << c.what << ": " << e.reason();
        }
    }
    // Three rows again, as many as the table holds, so reloading the one that differs is enough.
    rows->sections[0] = {"a", "b", "e"};  // the table still works once the source agrees again
    table->reloadRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimation::None);
    EXPECT_EQ(visibleTitles(), (std::vector<std::string>{"a", "b", "e"}));
}

TEST_F(TableViewTest, TapsSelectRowsThroughTheDelegate) {
    rows->sections = {{"a", "locked", "b"}};
    attach();
    // Ten points into each row: the rows start at 22, 66 and 110, below the header.
    window->tap({100, 22 + 10});
    window->tap({100, 22 + 44 + 10});
    advance(1);
    window->tap({100, 22 + 88 + 10});
    // The refused tap leaves a selected. The tap on b then asks first, clears a and selects b, in
    // that order.
    EXPECT_EQ(rows->events, (std::vector<std::string>{"willSelect a", "didSelect a", "willSelect locked",
                                                      "willSelect b", "didDeselect a", "didSelect b"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isSelected());

    // A detail button reports itself instead of selecting.
    rows->events.clear();
    table->cellForRowAtIndexPath({0, 0})->setAccessoryType(UITableViewCellAccessoryType::DetailDisclosureButton);
    // The accessory's rectangle is read after this layout, which takes the new type into account.
    table->layoutIfNeeded();
    CGRect acc = table->cellForRowAtIndexPath({0, 0})->accessoryRect();
    advance(1);
    // The rectangle is in the cell's coordinates. Its x serves as it is, since the cell starts at
    // the left edge, while the y is given as the middle of the first row below the header.
    window->tap({CGRectGetMidX(acc), 22 + 22});
    EXPECT_EQ(rows->events, (std::vector<std::string>{"accessory a"}));
}

TEST_F(TableViewTest, EditingControlCommitsTheDeletionOnceConfirmed) {
    rows->sections = {{"a", "b"}};
    attach();
    table->setEditing(true);
    auto cell = table->cellForRowAtIndexPath({0, 1});
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->isEditing());
    EXPECT_EQ(cell->editingStyle(), UITableViewCellEditingStyle::Delete);
    EXPECT_EQ(cell->contentView()->frame().origin.x, UITableViewCell::kEditingControlWidth);
    // The middle of row b, which runs from 66 to 110, and far enough left to hit the editing
    // control. This tap brings up the confirmation and deletes nothing yet.
    window->tap({19, 22 + 44 + 22});
    // Converted because tap() takes points of the window and the rectangle belongs to the cell.
    CGRect confirm = cell->convertRectToView(cell->deleteConfirmationRect(), window.get());
    window->tap({CGRectGetMidX(confirm), CGRectGetMidY(confirm)});
    // A single entry shows that the first tap did not commit; the row then leaves both the source
    // and the table through commitEditingStyle.
    EXPECT_EQ(rows->events, (std::vector<std::string>{"delete b"}));
    EXPECT_EQ(visibleTitles(), (std::vector<std::string>{"a"}));
}

TEST_F(TableViewTest, ScrollToRowPlacesItUnderThePinnedHeader) {
    rows->sections = {numbered("r", 50)};
    attach();
    table->scrollToRowAtIndexPath({0, 20}, UITableViewScrollPosition::Top, false);
    // Row 20 starts at 902; stopping 22 short of that keeps it clear of the header pinned over the
    // top edge.
    EXPECT_EQ(table->contentOffset().y, 22 + 20 * 44 - 22);
    // The last row would need offset 2156, but 2222 of content less 440 allows 1782, so the
    // scrolling stops there.
    table->scrollToRowAtIndexPath({0, 49}, UITableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
    // Rows run from 0 to 49, so 50 is one past the end and raises.
    EXPECT_THROW(table->scrollToRowAtIndexPath({0, 50}, UITableViewScrollPosition::Top, false), Exception);
}

TEST_F(TableViewTest, CellStylesLayOutTheirLabels) {
    UITableViewCell value1(UITableViewCellStyle::Value1, "v");
    value1.setFrame(CGRectMake(0, 0, 320, 44));
    value1.textLabel()->setText("Name");
    value1.detailTextLabel()->setText("Kim");  // 3 × 8.5 = 25.5 points in the fixed metric
    value1.setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    value1.layoutIfNeeded();
    EXPECT_EQ(value1.contentView()->frame().size.width, 320 - 10 - UITableViewCell::kAccessoryWidth);
    CGRect detail = value1.detailTextLabel()->frame();
    // The content view ends at 290, and the detail text keeps 10 points from that edge.
    EXPECT_EQ(CGRectGetMaxX(detail), 290 - 10);
    // 25.5 is rounded up, so the text still fits its label.
    EXPECT_EQ(detail.size.width, 26);  // whole points

    UITableViewCell plain;
    // The default style has no second label, so a caller must test the pointer before use.
    EXPECT_EQ(plain.detailTextLabel(), nullptr);
    plain.setSelected(true);
    EXPECT_TRUE(plain.textLabel()->isHighlighted());
    // Changing the style acts at once on a cell that is already selected: its label loses the
    // highlight.
    plain.setSelectionStyle(UITableViewCellSelectionStyle::None);
    EXPECT_FALSE(plain.textLabel()->isHighlighted());
    // Clears the selection, which would otherwise show on the next row given this cell.
    plain.prepareForReuse();
    EXPECT_FALSE(plain.isSelected());
}

// A grouped and a plain table, drawn for the eye.
TEST_F(TableViewTest, RendersPlainAndGroupedTables) {
    TextMeasurer::setCurrent(nullptr);
    rows->sections = {{"Basket", "Orders", "Lists"}, {"Settings", "About"}};
    for (auto style : {UITableViewStyle::Plain, UITableViewStyle::Grouped}) {
        auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), style);
        window->addSubview(t);
        t->setDataSource(rows);
        t->setTableDelegate(rows);
        t->layoutIfNeeded();
        auto cells = t->visibleCells();
        // All rows must fit in view in both styles, since the indexes below count through both
        // sections: cells[3] is "Settings", the first row of the second.
        ASSERT_EQ(cells.size(), 5u);
        cells[0]->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        // Works because Rows makes its cells in the subtitle style, which has a detail label.
        cells[1]->detailTextLabel()->setText("3 open orders");
        cells[1]->setAccessoryType(UITableViewCellAccessoryType::Checkmark);
        cells[3]->setAccessoryType(UITableViewCellAccessoryType::DetailDisclosureButton);
        t->selectRowAtIndexPath({0, 2}, false, UITableViewScrollPosition::None);
        // Brings the accessories, the detail text and the selection set above into the layout
        // before the picture is taken.
        UIView::runUpdatePass();
        auto image = t->snapshotImage(1);
        ASSERT_TRUE(image);
        std::string name = style == UITableViewStyle::Plain ? "/table-plain.png" : "/table-grouped.png";
        EXPECT_TRUE(image->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + name));
        // Takes the table out of the window, so the next style's table does not lie over this one.
        t->removeFromSuperview();
    }
}

}  // namespace
