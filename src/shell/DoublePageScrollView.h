#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/RunLoopFwd.h"
#include "platform/ui/UIScrollView.h"
#include "shell/PageControlView.h"

namespace platform {
class UIPanGestureRecognizer;
class UIViewController;
}  // namespace platform

// The row of pages of the tablet shell, shared by the scroller and the hierarchy rebuilder: both see every
// change at once.
using PageList = std::vector<std::shared_ptr<platform::UIViewController>>;
using SharedPageList = std::shared_ptr<PageList>;

// As wide as the whole double-page scroller; passes every touch to its first subview (the one-page-wide scroll
// view), so that pages lying outside that subview's frame still get their touches.
class ExtendedHitAreaView : public platform::UIView {
public:
    using platform::UIView::UIView;
    std::shared_ptr<platform::UIView> hitTest(platform::CGPoint point, const platform::UIEvent* event) override;
    std::string className() const override { return "ExtendedHitAreaView"; }
};

// The paging scroll view of the double-page scroller. It is one page wide and does not clip; a touch (in its
// frame's coordinates, as the hit-area view passes it on) goes to the page under it, wherever that page lies.
class CustomScrollView : public platform::UIScrollView {
public:
    using platform::UIScrollView::UIScrollView;
    std::shared_ptr<platform::UIView> hitTest(platform::CGPoint point, const platform::UIEvent* event) override;
    bool shouldRecognizeSimultaneously() const { return true; }
    std::string className() const override { return "CustomScrollView"; }
};

// Shows a row of page screens side by side, pagesPerFrame of them (2) per width of the view, and pages through
// them one page at a time. The platform's paging scroll view pages by its own width only, so the scroll view
// inside is one page wide and does not clip; the hit-area view and the custom scroll view bring the touches of
// the pages outside its frame to them.
//
// A fast flick (over 5000 points per second) scrolls freely, without paging, and is stopped on the nearest page
// 1.5 s later if it still moves; a drag that is more vertical than horizontal (a table page being scrolled) is
// stopped where it is. The page indicator follows every scroll and asks to move by pages.
//
// While animationInProgress is set (the shell's zoom), layouts are only noted (needsLayoutAfterAnimation).
// Main thread only.
class DoublePageScrollView : public platform::UIView,
                             public platform::UIScrollViewDelegate,
                             public PageControlDelegate {
public:
    static std::shared_ptr<DoublePageScrollView> make(const platform::CGRect& frame);
    explicit DoublePageScrollView(const platform::CGRect& frame);  // use make()
    ~DoublePageScrollView() override;

    // The tag of the shading background that every page view gets once.
    static constexpr long kBackgroundTag = 753;
    // Flicks faster than this (points per second) scroll freely.
    static constexpr double kFlickVelocity = 5000;
    // How long a free flick may run before it is stopped on a page.
    static constexpr double kStopDecelerationDelay = 1.5;

    // Layout.
    void layoutView();
    void layoutSubviews() override;
    void updateContentSize();
    platform::CGPoint originForPage(uint32_t page) const;
    platform::CGRect frameForPage(uint32_t page) const;

    // Pages.
    void addToScrollView(const std::shared_ptr<platform::UIViewController>& controller, uint32_t page);
    void removeFromScrollView(const std::shared_ptr<platform::UIViewController>& controller);
    static bool hasBackgroundView(const platform::UIView& view);
    static std::shared_ptr<platform::UIView> backgroundForFrame(const platform::CGRect& frame);
    void updateControllerAtPage(int32_t page);
    void finishLayoutAfterRotation();
    void showOnLeftSide(uint32_t page, bool animated);
    void showOnRightSide(uint32_t page, bool animated);
    void showFirstPageAnimated(bool animated) { showOnLeftSide(0, animated); }
    void showLastPageAnimated(bool animated);
    // The page nearest to the left edge of the view.
    uint32_t currentPage() const;
    void updateScrollPercentage(platform::UIScrollView& scrollView);
    void scrollToController(const std::shared_ptr<platform::UIViewController>& controller);
    // Drops every page after the controller (nothing when it is not a page).
    void popToController(const std::shared_ptr<platform::UIViewController>& controller);
    void removeAllSubController();
    bool hasTableViewController() const { return !pages_->empty(); }
    // After the hierarchy rebuilder changed the row: 0 appended, 1 last replaced, 2 scrolled, 3 rebuilt.
    void rebuildFinishedWithAction(int32_t action);
    // A row of one department list page on a screen that shows two: its first row is selected as a touch would
    // select it, so that its first entry fills the second half. Done after every rebuild, and again when the
    // shell's zoom ends, because an entry that opens while the zoom runs (a department whose record came in
    // meanwhile) is ignored by the shell.
    void fillSecondHalf();

    // Page indicator.
    void pagesChangeRequest(int32_t change, PageControlView& pageControl) override;

    // Flicks.
    void stopDeceleration();
    std::shared_ptr<platform::UIPanGestureRecognizer> panGestureRecognizer();

    // Scroll view delegate.
    void scrollViewDidScroll(platform::UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(platform::UIScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::UIScrollView& scrollView) override;

    // Properties.
    const std::shared_ptr<PageControlView>& pageControl() const { return pageControl_; }
    void setPageControl(std::shared_ptr<PageControlView> pageControl) { pageControl_ = std::move(pageControl); }
    const SharedPageList& viewControllers() const { return pages_; }
    void setViewControllers(SharedPageList pages) { pages_ = pages ? std::move(pages) : std::make_shared<PageList>(); }
    uint32_t pagesPerFrame() const { return pagesPerFrame_; }
    void setPagesPerFrame(uint32_t pages) { pagesPerFrame_ = pages == 0 ? 1 : pages; }
    float pageWidth() const { return pageWidth_; }
    int32_t pageWhileRotating() const { return pageWhileRotating_; }
    void setPageWhileRotating(int32_t page) { pageWhileRotating_ = page; }
    int32_t pageWhileInBackground() const { return pageWhileInBackground_; }
    void setPageWhileInBackground(int32_t page) { pageWhileInBackground_ = page; }
    bool animationInProgress() const { return animationInProgress_; }
    void setAnimationInProgress(bool on) { animationInProgress_ = on; }
    bool needsLayoutAfterAnimation() const { return needsLayoutAfterAnimation_; }
    bool decelerate() const { return decelerate_; }
    bool hasPendingStop() const { return currentTimer_ != 0; }

    const std::shared_ptr<CustomScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ExtendedHitAreaView>& extendedHitAreaView() const { return hitArea_; }
    const std::shared_ptr<platform::UIView>& rightBackgroundView() const { return rightBackground_; }

    std::string className() const override { return "DoublePageScrollView"; }

private:
    void build();
    std::shared_ptr<ExtendedHitAreaView> hitArea_;
    std::shared_ptr<CustomScrollView> scrollView_;
    std::shared_ptr<PageControlView> pageControl_;
    SharedPageList pages_ = std::make_shared<PageList>();
    uint32_t pagesPerFrame_ = 2;
    float pageWidth_ = 0;
    std::shared_ptr<platform::UIPanGestureRecognizer> pan_;
    platform::CGRect oldFrame_;
    int32_t pageWhileRotating_ = -1;
    int32_t pageWhileInBackground_ = -1;
    bool animationInProgress_ = false;
    bool needsLayoutAfterAnimation_ = false;
    std::shared_ptr<platform::UIView> rightBackground_;
    platform::RunLoopTaskId currentTimer_ = 0;
    bool decelerate_ = true;
};
