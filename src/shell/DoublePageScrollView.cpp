/*
 * Lays a list of page controllers side by side in a horizontally scrolling row, one or more to a
 * frame. The scroll view is only one page wide and does not clip, so paging moves by one page
 * while its neighbour is drawn beside it; the two hit-test classes carry touches to that
 * neighbour. Changes to the list are followed by rebuildFinishedWithAction(), which places the
 * pages and scrolls to the last one. Frame changes go through layoutView(), which derives the page
 * width that every origin, offset and page number here depends on. The scroll callbacks then
 * settle a drag on a page boundary.
 */
#include "shell/DoublePageScrollView.h"
#include <algorithm>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "shell/SwipeNavigationIPad.h"
#include "platform/ThreadChecker.h"

using platform::CGPoint;
using platform::CGRect;
using platform::CGRectMake;
using platform::UIView;
using platform::UIViewController;

namespace {

// Falls back to black when the shop configuration gives no colour.
platform::UIColorPtr doublePageBackgroundColor() {
    auto color = config::ConfigLook().color(config::kScopeShop, "scrollViewBackground");
    return color ? color : platform::UIColor::blackColor();
}

}  // namespace

// A point inside this area that the first subview does not claim still goes to that subview. The
// scroll view covers only the first page's width, so without this a drag begun beside it would not
// scroll the row.
std::shared_ptr<UIView> ExtendedHitAreaView::hitTest(CGPoint point, const platform::UIEvent* event) {
    if (!pointInside(point, event)) return nullptr;
    if (subviews().empty()) return std::static_pointer_cast<UIView>(shared_from_this());
    auto first = subviews().front();
    if (auto hit = first->hitTest(point, event)) return hit;
    return first;
}

// The view's own bounds are not checked, because pages beyond them must be touchable too. The
// point counts from the visible left edge, so the scroll offset is added before a page's origin is
// taken off: with pages 512 wide and an offset of 512, a touch at x 600 falls on page 2 (origin
// 1024) at x 88. A point no page claims goes to the scroll view itself.
std::shared_ptr<UIView> CustomScrollView::hitTest(CGPoint point, const platform::UIEvent* event) {
    const double offsetX = contentOffset().x;
    for (const auto& subview : subviews()) {
        CGPoint inSubview{point.x + offsetX - subview->frame().origin.x, point.y};
        if (!subview->pointInside(inSubview, event)) continue;
        if (auto hit = subview->hitTest(inSubview, event)) return hit;
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

DoublePageScrollView::DoublePageScrollView(const CGRect& frame) : UIView(frame), oldFrame_(platform::CGRectZero) {}

DoublePageScrollView::~DoublePageScrollView() {
    // A flick may have left its one-shot timer pending.
    if (currentTimer_) platform::MainLoop::cancel(currentTimer_);
}

// build() calls shared_from_this(), which needs an owning shared_ptr, so it cannot run in the
// constructor. Create the view here: one constructed directly has no scroll view, and most methods
// dereference it.
std::shared_ptr<DoublePageScrollView> DoublePageScrollView::make(const CGRect& frame) {
    auto view = std::make_shared<DoublePageScrollView>(frame);
    view->build();
    return view;
}

void DoublePageScrollView::build() {
    auto background = doublePageBackgroundColor();
    setBackgroundColor(background);
    const unsigned flexible = platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight;
    scrollView_ = std::make_shared<CustomScrollView>(bounds());
    // The page to the right of the scroll view's own frame must stay visible; the surrounding
    // hitArea_ does the clipping at the full width instead.
    scrollView_->setClipsToBounds(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    scrollView_->setDelegate(std::static_pointer_cast<DoublePageScrollView>(shared_from_this()));
    scrollView_->setBackgroundColor(background);
    scrollView_->setPagingEnabled(true);
    scrollView_->setAutoresizingMask(flexible);
    hitArea_ = std::make_shared<ExtendedHitAreaView>(bounds());
    hitArea_->setClipsToBounds(true);
    hitArea_->setAutoresizingMask(flexible);
    hitArea_->setBackgroundColor(background);
    hitArea_->addSubview(scrollView_);
    addSubview(hitArea_);
    decelerate_ = true;
    rightBackground_ = std::make_shared<UIView>();
    rightBackground_->setBackgroundColor(background);
    scrollView_->addSubview(rightBackground_);
}

void DoublePageScrollView::layoutSubviews() {
    // Layout passes that leave the frame alone must not re-place the pages, as that would send
    // each of them disappearance and appearance calls again.
    if (frame() != oldFrame_) layoutView();
    oldFrame_ = frame();
}

void DoublePageScrollView::layoutView() {
    SC_ASSERT_MAIN_THREAD();
    // Moving pages during an animation would disturb it, so only the wish is recorded.
    // layoutSubviews() still stores the new frame as the old one, which makes this flag the only
    // trace of the postponed layout.
    if (animationInProgress_) {
        needsLayoutAfterAnimation_ = true;
        return;
    }
    needsLayoutAfterAnimation_ = false;
    if (pageControl_) pageControl_->setNumberOfPages(static_cast<uint32_t>(pages_->size()));
    // A negative width counts as 0, since converting it to an unsigned number would be undefined.
    // A frame 1024 wide with two pages to a frame gives a page width of 512.
    const auto width = static_cast<uint32_t>(std::max(0.0, frame().size.width));
    pageWidth_ = static_cast<float>(width / pagesPerFrame_);
    scrollView_->setFrame(CGRectMake(0, 0, pageWidth_, frame().size.height));
    updateContentSize();
    const auto count = static_cast<int32_t>(pages_->size());
    // A value of -1 means no turn is under way, and every page is placed anew. During a turn only
    // the remembered page and the one after it are placed; finishLayoutAfterRotation() does the
    // rest.
    if (pageWhileRotating_ == -1) {
        for (int32_t page = 0; page < count; ++page) updateControllerAtPage(page);
    } else {
        for (int32_t page = pageWhileRotating_; page <= pageWhileRotating_ + 1 && page < count; ++page)
            updateControllerAtPage(page);
        showOnLeftSide(static_cast<uint32_t>(std::max(0, pageWhileRotating_)), false);
    }
    // The page shown when the row went out of sight comes back only when nothing newer says which page to show:
    // a turn of the device while the row is in sight keeps the page in sight at the turn.
    if (pageWhileInBackground_ != -1 && pageWhileRotating_ == -1)
        showOnLeftSide(static_cast<uint32_t>(std::max(0, pageWhileInBackground_)), false);
    // The remembered page is used up or overruled by now; kept, it would pull the row back at a
    // later layout.
    pageWhileInBackground_ = -1;
}

void DoublePageScrollView::updateContentSize() {
    SC_ASSERT_MAIN_THREAD();
    const size_t n = pages_->size();
    // With two pages to a frame the content is one page short of the row, because the scroll view
    // is itself one page wide. Four pages of 512 give 1536, so the largest offset is 1024: page 2
    // on the left and page 3 on the right.
    double width = n == 1 || pagesPerFrame_ == 1 ? pageWidth_ : double(int64_t(n) - 1) * pageWidth_;
    const double height = scrollView_->frame().size.height;
    scrollView_->setContentSize({width, height});
    // Covers the space after the last page, two pages wide. With one page of 512 it spans x 512 to
    // 1536, which fills the empty right half.
    CGRect right = frameForPage(static_cast<uint32_t>(n));
    right.size.width *= 2;
    rightBackground_->setFrame(right);
    scrollView_->bringSubviewToFront(rightBackground_);
}

CGPoint DoublePageScrollView::originForPage(uint32_t page) const { return {double(page) * pageWidth_, 0}; }

CGRect DoublePageScrollView::frameForPage(uint32_t page) const {
    SC_ASSERT_MAIN_THREAD();
    CGPoint origin = originForPage(page);
    return CGRectMake(origin.x, origin.y, pageWidth_, scrollView_->frame().size.height);
}

// The tag marks a page that already has its shading, so that adding it again does not stack a
// second one.
bool DoublePageScrollView::hasBackgroundView(const UIView& view) {
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& sub) { return sub->tag() == kBackgroundTag; });
}

std::shared_ptr<UIView> DoublePageScrollView::backgroundForFrame(const CGRect& frame) {
    auto background = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    background->setTag(kBackgroundTag);
    background->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth |
                                    platform::UIViewAutoresizingFlexibleHeight);
    // The background must not take touches meant for the page.
    background->setUserInteractionEnabled(false);
    // Fits the image to the page for its height, then stretches it over the full width. Fitted to
    // a height of 20 in a page 700 high, the bottom shade sits at y 680. The flexible margin on
    // the opposite side keeps each shade at its edge on resizing; a missing image just leaves its
    // shade out.
    auto shade = [&](const char* name, bool top) {
        auto image = platform::UIImage::imageNamed(name);
        if (!image) return;
        auto fitted = image->resizedImageWithContentMode(platform::UIViewContentMode::ScaleAspectFit, frame.size,
                                                         platform::CGInterpolationQuality::High);
        if (!fitted) return;
        const double height = fitted->size().height;
        auto view = std::make_shared<platform::UIImageView>(fitted);
        view->setFrame(CGRectMake(0, top ? 0 : frame.size.height - height, frame.size.width, height));
        view->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth |
                                  (top ? platform::UIViewAutoresizingFlexibleBottomMargin
                                       : platform::UIViewAutoresizingFlexibleTopMargin));
        background->addSubview(view);
    };
    shade("tableShaderTop.png", true);
    shade("tableShaderBottom.png", false);
    return background;
}

// The system is for version 7 and later: the scroll view forwards appearance itself, so pages get no
// appearance calls of their own here.
void DoublePageScrollView::addToScrollView(const std::shared_ptr<UIViewController>& controller, uint32_t page) {
    SC_ASSERT_MAIN_THREAD();
    if (!controller) return;
    auto view = controller->view();
    // The frame comes first, because the background below takes its size from it.
    view->setFrame(frameForPage(page));
    if (!hasBackgroundView(*view)) view->insertSubviewAtIndex(backgroundForFrame(view->frame()), 0);
    scrollView_->addSubview(view);
    // The pages are no children of a container that forwards appearance, and they lay themselves out as they
    // appear (an article page places its picture, price and stock boxes then): the row tells them itself.
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
}

void DoublePageScrollView::removeFromScrollView(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    // Asking for the view would load it, only to remove it again.
    if (!controller || !controller->isViewLoaded()) return;
    controller->beginAppearanceTransition(false, false);
    controller->view()->removeFromSuperview();
    controller->endAppearanceTransition();
}

// Takes the page out and puts it back, so it gets the frame for the current page width and a full
// round of appearance calls. Page numbers outside the list are ignored. updateLayout() comes last
// because it should see the new frame.
void DoublePageScrollView::updateControllerAtPage(int32_t page) {
    SC_ASSERT_MAIN_THREAD();
    if (page < 0 || size_t(page) >= pages_->size()) return;
    auto controller = (*pages_)[size_t(page)];
    removeFromScrollView(controller);
    addToScrollView(controller, static_cast<uint32_t>(page));
    if (auto swipe = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller)) swipe->updateLayout();
}

void DoublePageScrollView::finishLayoutAfterRotation() {
    SC_ASSERT_MAIN_THREAD();
    // The turned frame is laid out on the next layout pass, after the turn is over: laid out now, while the page
    // in sight at the turn is known, the offset moves to that page's origin at the new page width. Left to the
    // pass, the old offset in points stayed and showed the row shifted by part of a page.
    if (frame() != oldFrame_) {
        layoutView();
        oldFrame_ = frame();
    }
    // During the turn layoutView() placed at most two pages, so the others still have frames of
    // the old width.
    for (size_t page = 0; page < pages_->size(); ++page) updateControllerAtPage(static_cast<int32_t>(page));
    if (pageWhileRotating_ != -1 && !animationInProgress_)
        showOnLeftSide(static_cast<uint32_t>(std::max(0, pageWhileRotating_)), false);
    // Cleared last: layoutView() and the offset above both need the page remembered at the turn.
    pageWhileRotating_ = -1;
}

void DoublePageScrollView::showOnLeftSide(uint32_t page, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    scrollView_->setContentOffset(originForPage(page), animated);
}

// Puts the page before it on the left. Page 0 has none and goes to the left itself, which also
// keeps the unsigned subtraction from wrapping.
void DoublePageScrollView::showOnRightSide(uint32_t page, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    showOnLeftSide(page == 0 ? 0 : page - 1, animated);
}

void DoublePageScrollView::showLastPageAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (pages_->empty()) return;
    const auto last = static_cast<uint32_t>(pages_->size() - 1);
    if (pagesPerFrame_ == 1) showOnLeftSide(last, animated);
    else showOnRightSide(last, animated);
}

// The page whose origin is nearest the offset, with an exact half going to the later one. At a
// width of 512, offset 200 gives page 0, while 700 gives floor(444 / 512) + 1 = 1. Negative
// offsets and a row not yet laid out give 0.
uint32_t DoublePageScrollView::currentPage() const {
    SC_ASSERT_MAIN_THREAD();
    const double x = scrollView_->contentOffset().x;
    if (pageWidth_ <= 0 || x < pageWidth_ / 2.0) return 0;
    return static_cast<uint32_t>(std::floor((x - pageWidth_ / 2.0) / pageWidth_)) + 1;
}

void DoublePageScrollView::updateScrollPercentage(platform::UIScrollView& scrollView) {
    SC_ASSERT_MAIN_THREAD();
    if (!pageControl_) return;
    const auto offset = static_cast<int64_t>(scrollView.contentOffset().x);
    // Adding one page width makes up for the page left out of the content size. For four pages of
    // 512 with two to a frame the whole is 2048, and offset 1024 reports 0.5. The value is the
    // left edge's place in the row, so it stays below 1 at the last page.
    const auto whole = static_cast<uint64_t>(std::max(0.0, scrollView.contentSize().width + pageWidth_));
    pageControl_->setScrollPercentage(whole == 0 ? 0.0f : static_cast<float>(double(offset) / double(whole)));
}

void DoublePageScrollView::scrollToController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    // The list may have grown since the last layout, and the offset below must lie within the
    // content.
    updateContentSize();
    auto it = std::find(pages_->begin(), pages_->end(), controller);
    if (it == pages_->end()) return;
    showOnRightSide(static_cast<uint32_t>(it - pages_->begin()), true);
}

// Drops every page after the given one, from the end, and keeps that one; an unknown controller
// changes nothing. Content size and offset are left as they are; rebuildFinishedWithAction()
// updates them for actions 0, 1 and 3.
void DoublePageScrollView::popToController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(pages_->begin(), pages_->end(), controller);
    if (it == pages_->end()) return;
    const size_t keep = size_t(it - pages_->begin()) + 1;
    while (pages_->size() > keep) {
        removeFromScrollView(pages_->back());
        pages_->pop_back();
    }
}

void DoublePageScrollView::removeAllSubController() {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& controller : *pages_) removeFromScrollView(controller);
    pages_->clear();
}

// Call it after the list has changed. Actions 0 and 1 place only the last page and scroll to it
// with animation; action 3 lays out the whole row and jumps there. Other values go straight to
// fillSecondHalf().
void DoublePageScrollView::rebuildFinishedWithAction(int32_t action) {
    SC_ASSERT_MAIN_THREAD();
    const size_t n = pages_->size();
    if ((action == 0 || action == 1) && n > 0) {
        addToScrollView(pages_->back(), static_cast<uint32_t>(n - 1));
        if (pageControl_) pageControl_->setNumberOfPages(static_cast<uint32_t>(n));
        // The content must be widened before the scroll: a third page of 512 makes it 1024, which
        // allows the offset of 512 that shows pages 1 and 2.
        updateContentSize();
        updateScrollPercentage(*scrollView_);
        showLastPageAnimated(true);
    } else if (action == 3) {
        layoutView();
        showLastPageAnimated(false);
    }
    fillSecondHalf();
}

void DoublePageScrollView::fillSecondHalf() {
    SC_ASSERT_MAIN_THREAD();
    // Acts only when a single page stands in a frame with room for more. If that page is a
    // department list, its first row is selected as though touched.
    if (pages_->size() != 1 || pagesPerFrame_ < 2) return;
    if (auto list = std::dynamic_pointer_cast<DepartmentListPageIPad>(pages_->front()))
        list->selectRowAsTouched(platform::NSIndexPath::indexPathForRow(0, 0));
}

void DoublePageScrollView::pagesChangeRequest(int32_t change, PageControlView&) {
    const int64_t n = static_cast<int64_t>(pages_->size());
    int64_t target = int64_t(currentPage()) + change;
    // The upper limit comes first and 0 second, because the upper one can be negative: one page
    // with two to a frame gives -1, which must end as 0. With four pages, a step of +1 from page 2
    // stays at 2, so the frame remains full.
    target = std::min(target, n - int64_t(pagesPerFrame_));
    target = std::max<int64_t>(target, 0);
    showOnLeftSide(static_cast<uint32_t>(target), true);
}

std::shared_ptr<platform::UIPanGestureRecognizer> DoublePageScrollView::panGestureRecognizer() {
    SC_ASSERT_MAIN_THREAD();
    if (!pan_) pan_ = scrollView_->panGestureRecognizer();
    if (!pan_) {
        // Without a recogniser from the accessor, the last pan recogniser attached to the scroll
        // view is taken. The result is kept for later calls.
        for (const auto& recognizer : scrollView_->gestureRecognizers())
            if (auto pan = std::dynamic_pointer_cast<platform::UIPanGestureRecognizer>(recognizer)) pan_ = pan;
    }
    return pan_;
}

void DoublePageScrollView::stopDeceleration() {
    SC_ASSERT_MAIN_THREAD();
    // If the flick is still gliding, an animated move to the nearest page takes over from it.
    if (scrollView_->isDecelerating()) showOnLeftSide(currentPage(), true);
    // The one-shot timer has fired, so its id must not be cancelled later.
    currentTimer_ = 0;
}

void DoublePageScrollView::scrollViewDidScroll(platform::UIScrollView& scrollView) { updateScrollPercentage(scrollView); }

void DoublePageScrollView::scrollViewDidEndDragging(platform::UIScrollView& scrollView, bool) {
    auto pan = panGestureRecognizer();
    if (!pan) return;
    const CGPoint velocity = pan->velocityInView(&scrollView);
    if (std::fabs(velocity.x) > kFlickVelocity) {
        // With paging off a fast flick can glide past more than one page until the timer stops it.
        // A timer from an earlier flick is cancelled first, so only one is pending, and it holds
        // the view weakly so as not to keep it alive.
        scrollView.setPagingEnabled(false);
        if (currentTimer_) platform::MainLoop::cancel(currentTimer_);
        std::weak_ptr<DoublePageScrollView> weak = std::static_pointer_cast<DoublePageScrollView>(shared_from_this());
        currentTimer_ = platform::MainLoop::addTimer(weak, platform::Clock::fromSeconds(kStopDecelerationDelay), false,
                                                     [](DoublePageScrollView& self) { self.stopDeceleration(); });
        return;
    }
    const CGPoint translation = pan->translationInView(this);
    const double x = scrollView.contentOffset().x;
    // A slow, mostly vertical drag inside the content should not carry the row sideways. Clearing
    // decelerate_ makes scrollViewWillBeginDecelerating() stop the glide at once.
    if (std::fabs(translation.y) > std::fabs(translation.x) && x >= 0 &&
        x + pageWidth_ < scrollView.contentSize().width) {
        scrollView.setPagingEnabled(false);
        decelerate_ = false;
    }
}

void DoublePageScrollView::scrollViewWillBeginDecelerating(platform::UIScrollView& scrollView) {
    if (decelerate_) return;
    // Setting the present offset without animation ends the motion where it is. The flag is then
    // set again, so only this one glide is suppressed.
    scrollView.setContentOffset(scrollView.contentOffset(), false);
    decelerate_ = true;
}

void DoublePageScrollView::scrollViewDidEndDecelerating(platform::UIScrollView& scrollView) {
    // Both branches at the end of a drag may have turned paging off. A glide without paging can
    // stop between pages, so the row is also moved to the nearest one.
    scrollView.setPagingEnabled(true);
    showOnLeftSide(currentPage(), true);
}
