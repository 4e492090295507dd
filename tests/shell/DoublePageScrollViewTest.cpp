#include <gtest/gtest.h>
#include "PageShellTestSupport.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/RecordingContext.h"
#include "shell/DoublePageScrollView.h"
#include "shell/PageControlView.h"
#include <cmath>

using namespace pageshelltest;
using platform::CGRectMake;

namespace {

class DoublePageScrollViewTest : public uitest::ControllerTest {
protected:
    std::shared_ptr<DoublePageScrollView> scroller(double width, size_t pageCount) {
        auto view = DoublePageScrollView::make(CGRectMake(0, 0, width, 700));
        for (size_t i = 0; i < pageCount; ++i) view->viewControllers()->push_back(std::make_shared<TestPage>(uint32_t(100 + i)));
        view->layoutView();
        return view;
    }
};

// Page width, content and the last offset from the view's width and the number of pages.
TEST_F(DoublePageScrollViewTest, LayoutTable) {
    struct Row {
        double width;
        size_t pages;
        float pageWidth;
        double contentWidth;
        double lastOffset;
    };
    const Row rows[] = {
        {1024, 5, 512, 2048, 1536},  // the last offset shows pages 3 and 4
        {1023.5, 2, 511, 511, 0},    // 1023 / 2 in whole points
        {1024, 1, 512, 512, 0},      // one page in a two-page frame: one page wide, on the left
        {768, 3, 384, 768, 384},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        SCOPED_TRACE(row.pages);
        auto view = scroller(row.width, row.pages);
        EXPECT_EQ(view->pageWidth(), row.pageWidth);
        EXPECT_EQ(view->scrollView()->frame(), CGRectMake(0, 0, row.pageWidth, 700));
        EXPECT_EQ(view->scrollView()->contentSize().width, row.contentWidth);
        view->showLastPageAnimated(false);
        EXPECT_EQ(view->scrollView()->contentOffset().x, row.lastOffset);
        for (size_t i = 0; i < row.pages; ++i)
            EXPECT_EQ((*view->viewControllers())[i]->view()->frame(), CGRectMake(double(i) * row.pageWidth, 0, row.pageWidth, 700));
        // The right background fills two pages after the last one.
        EXPECT_EQ(view->rightBackgroundView()->frame(),
                  CGRectMake(double(row.pages) * row.pageWidth, 0, 2.0 * row.pageWidth, 700));
    }
}

TEST_F(DoublePageScrollViewTest, CurrentPageIsTheNearestToTheLeftEdge) {
    auto view = scroller(1024, 5);
    const std::pair<double, uint32_t> rows[] = {{0, 0}, {255, 0}, {256, 1}, {700, 1}, {767, 1}, {768, 2}, {1536, 3}};
    for (auto [offset, page] : rows) {
        view->scrollView()->setContentOffset({offset, 0});
        EXPECT_EQ(view->currentPage(), page) << offset;
    }
}

TEST_F(DoublePageScrollViewTest, PagesLeaveAndKeepTheirBackground) {
    auto view = scroller(1024, 3);
    auto first = (*view->viewControllers())[0];
    // Laid out twice: still one shading background.
    view->layoutView();
    view->updateControllerAtPage(0);
    auto backgrounds = std::count_if(first->view()->subviews().begin(), first->view()->subviews().end(),
                                     [](auto& v) { return v->tag() == DoublePageScrollView::kBackgroundTag; });
    EXPECT_EQ(backgrounds, 1);
    EXPECT_GE(std::dynamic_pointer_cast<TestPage>(first)->layouts, 2);
    view->popToController(first);
    EXPECT_EQ(view->viewControllers()->size(), 1u);
    EXPECT_EQ(first->view()->superview(), view->scrollView());
    view->popToController(std::make_shared<TestPage>(9));  // not a page: nothing
    EXPECT_EQ(view->viewControllers()->size(), 1u);
    view->removeAllSubController();
    EXPECT_FALSE(view->hasTableViewController());
    EXPECT_FALSE(first->view()->superview());
}

TEST_F(DoublePageScrollViewTest, TheIndicatorFollowsAndAsksForPages) {
    auto view = scroller(1024, 5);
    auto indicator = PageControlView::make(CGRectMake(0, 0, 300, 36));
    view->setPageControl(indicator);
    indicator->setDelegate(view);
    view->layoutView();
    EXPECT_EQ(indicator->numberOfPages(), 5u);
    view->scrollView()->setContentOffset({512, 0});
    // 512 of (2048 + 512).
    EXPECT_FLOAT_EQ(indicator->scrollPercentage(), 0.2f);
    indicator->pageChangeRequest(1);
    EXPECT_EQ(view->scrollView()->contentOffset().x, 1024);
    indicator->pageChangeRequest(5);  // no further than the last two pages
    EXPECT_EQ(view->scrollView()->contentOffset().x, 1536);
    indicator->pageChangeRequest(-9);
    EXPECT_EQ(view->scrollView()->contentOffset().x, 0);
}

// Six pages, two visible, at the middle: the window runs from 45 to 75 of the slots (15 each); marks 3 and 4
// are white, the rest grey, and mark 0 starts 58.5 points left of the centre.
TEST_F(DoublePageScrollViewTest, IndicatorMarks) {
    auto indicator = PageControlView::make(CGRectMake(0, 0, 300, 36));
    indicator->setNumberOfPages(6);
    indicator->setNumberOfPagesSimultaneouslyVisible(2);
    indicator->setScrollPercentage(0.5f);
    auto marks = indicator->marks();
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_DOUBLE_EQ(marks[0].rect.origin.x, 150 - 58.5);
    EXPECT_EQ(marks[0].rect, CGRectMake(91.5, 9, 12, 18));
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const bool visible = k == 3 || k == 4;
        EXPECT_EQ(marks[k].leftColor, visible ? indicator->visiblePageColor() : indicator->invisiblePageColor());
        EXPECT_FALSE(marks[k].rightColor);
        EXPECT_DOUBLE_EQ(marks[k].rect.origin.x, 91.5 + 15.0 * double(k));
    }
    // A window that starts inside a slot colours that mark in part.
    indicator->setScrollPercentage(0.1f);  // u = floor(0.1 × 6 × 15) = 9, w = 39
    marks = indicator->marks();
    EXPECT_EQ(marks[0].leftColor, indicator->invisiblePageColor());
    EXPECT_EQ(marks[0].rightColor, indicator->visiblePageColor());
    EXPECT_DOUBLE_EQ(marks[0].leftPercentage, 9.0 / 12);
    EXPECT_EQ(marks[1].leftColor, indicator->visiblePageColor());
    EXPECT_FALSE(marks[1].rightColor);
    EXPECT_EQ(marks[2].leftColor, indicator->visiblePageColor());
    EXPECT_EQ(marks[2].rightColor, indicator->invisiblePageColor());
    EXPECT_DOUBLE_EQ(marks[2].leftPercentage, 9.0 / 12);
    // No pages, no marks.
    indicator->setNumberOfPages(0);
    EXPECT_TRUE(indicator->marks().empty());
}

TEST_F(DoublePageScrollViewTest, IndicatorTaps) {
    class Requests : public PageControlDelegate {
    public:
        void pagesChangeRequest(int32_t change, PageControlView&) override { changes.push_back(change); }
        std::vector<int32_t> changes;
    };
    auto requests = std::make_shared<Requests>();
    auto indicator = PageControlView::make(CGRectMake(0, 0, 300, 36));
    indicator->setDelegate(requests);
    indicator->setNumberOfPages(4);
    indicator->setNumberOfPagesSimultaneouslyVisible(2);
    indicator->tapRecognized(10);   // first page: nothing to the left
    indicator->tapRecognized(290);  // +1
    indicator->tapRecognized(150);  // the centre line: nothing
    indicator->setScrollPercentage(0.5f);  // page 2 of 4 with 2 visible: nothing to the right
    indicator->tapRecognized(290);
    indicator->tapRecognized(10);   // -1
    EXPECT_EQ(requests->changes, (std::vector<int32_t>{1, -1}));
}

// A flick faster than 5000 points per second scrolls freely; it ends on a page, and paging is on again.
TEST_F(DoublePageScrollViewTest, AFastFlickScrollsFreelyAndEndsOnAPage) {
    useTablet();
    auto view = scroller(768, 6);
    window->addSubview(view);
    view->scrollView()->setContentOffset({384, 0});
    auto touch = window->touchDown({600, 300});
    for (int step = 1; step <= 5; ++step) {
        advance(0.01);
        window->touchMove(touch, {600 - 100.0 * step, 300});
    }
    window->touchUp(touch);
    EXPECT_FALSE(view->scrollView()->isPagingEnabled());
    EXPECT_TRUE(view->hasPendingStop());
    advance(0.5);
    EXPECT_TRUE(view->scrollView()->isPagingEnabled());
    const double x = view->scrollView()->contentOffset().x;
    EXPECT_EQ(std::fmod(x, 384.0), 0) << x;
    EXPECT_GT(x, 384);
    advance(1.5);
    EXPECT_FALSE(view->hasPendingStop());
}

// A slow drag pages as the platform's paging does: one page.
TEST_F(DoublePageScrollViewTest, ASlowDragTurnsOnePage) {
    useTablet();
    auto view = scroller(768, 6);
    window->addSubview(view);
    auto touch = window->touchDown({600, 300});
    for (int step = 1; step <= 10; ++step) {
        advance(0.05);
        window->touchMove(touch, {600 - 30.0 * step, 300});
    }
    window->touchUp(touch);
    EXPECT_TRUE(view->scrollView()->isPagingEnabled());
    advance(1);
    EXPECT_EQ(view->scrollView()->contentOffset().x, 384);
    EXPECT_EQ(view->currentPage(), 1u);
}

// Touches on a page outside the one-page-wide scroll view reach that page.
TEST_F(DoublePageScrollViewTest, TouchesReachPagesOutsideTheScrollView) {
    useTablet();
    auto view = scroller(768, 3);
    window->addSubview(view);
    auto second = (*view->viewControllers())[1]->view();
    EXPECT_EQ(window->hitTest({500, 300}, nullptr), second);
    view->scrollView()->setContentOffset({384, 0});
    auto third = (*view->viewControllers())[2]->view();
    EXPECT_EQ(window->hitTest({500, 300}, nullptr), third);
}

}  // namespace
