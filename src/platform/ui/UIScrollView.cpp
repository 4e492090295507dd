/*
 * Keeps a view's content scrolled, zoomed and marked with indicators, where the scroll position is
 * simply the origin of the view's bounds. Drags, pinches and calls from code work out a wanted
 * offset and hand it to applyOffset(), which moves the bounds, asks for layout and tells the
 * subclass and then the delegate. Offsets take effect at once; the messages that end a glide or an
 * animated scroll come later from the single run-loop task held in pending_. The indicators hang
 * on three flags (flashing, dragging, decelerating), so updateScrollIndicators() must follow a
 * change that could show or hide them.
 */
#include "platform/ui/UIScrollView.h"
#include <algorithm>
#include <cmath>
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
// Past an edge a drag moves the content by half the finger's move (the rubber band).
constexpr double kRubberBand = 0.5;
// How far the content would glide per point-per-second of release velocity.
constexpr double kGlidePerVelocity = 0.2;
// A release faster than this (points per second) is a flick: with paging it turns a page.
constexpr double kFlickVelocity = 300;
}  // namespace

// Subviews lie in content coordinates and may reach far outside the visible part, hence the
// clipping. Both recognisers sit on the same view, and handlePan() itself gives way when a pinch
// is under way.
UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<UIPanGestureRecognizer>();
    pan_->addTarget([this](UIGestureRecognizer&) { handlePan(); });
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<UIPinchGestureRecognizer>();
    pinch_->addTarget([this](UIGestureRecognizer&) { handlePinch(); });
    addGestureRecognizer(pinch_);
}

// Draws the indicators of its scroll view over the content when the layer tree is pictured. It has no size of
// its own and sits at the origin, so it draws in the scroll view's bounds coordinates (content coordinates);
// the geometry is read at drawing time, so it always follows the offset and the sizes.
class UIScrollView::IndicatorLayer : public CALayer {
public:
    explicit IndicatorLayer(const UIScrollView* owner) : owner_(owner) {}
    // To be called before the scroll view lets go of the layer: the layer is shared and could be
    // pictured once more by another holder, and with no owner drawOwnLook() draws nothing.
    void forgetOwner() { owner_ = nullptr; }

protected:
    void drawOwnLook(CGContext& c) override {
        if (!owner_) return;
        auto fill = owner_->scrollIndicatorColor();
        bool rim = owner_->indicatorStyle() == UIScrollViewIndicatorStyle::Default;
        for (CGRect r : {owner_->verticalScrollIndicatorFrame(), owner_->horizontalScrollIndicatorFrame()}) {
            if (CGRectIsEmpty(r)) continue;
            // Half the shorter side gives fully round ends: an indicator 2.5 points thick gets a
            // radius of 1.25.
            double radius = std::min(r.size.width, r.size.height) / 2;
            c.saveGState();
            c.setFillColor(fill);
            c.beginPath();
            addRoundedRectToPath(c, r, radius);
            c.fillPath();
            if (rim) {
                c.setStrokeColor(UIColor::colorWithWhite(1, 0.5));
                c.setLineWidth(0.5);
                c.beginPath();
                addRoundedRectToPath(c, r, radius);
                c.strokePath();
            }
            c.restoreGState();
        }
    }

private:
    const UIScrollView* owner_;
};

// The delayed tasks capture a plain pointer to this view, so both must be cancelled before it
// goes, and the layer must drop its pointer too.
UIScrollView::~UIScrollView() {
    cancelPending();
    if (flashTask_) RunLoop::main()->cancel(flashTask_);
    if (indicatorLayer_) {
        indicatorLayer_->forgetOwner();
        indicatorLayer_->removeFromSuperlayer();
    }
}

// The indicator layer reads the style when it is pictured, so nothing needs redrawing.
void UIScrollView::setIndicatorStyle(UIScrollViewIndicatorStyle style) { indicatorStyle_ = style; }

UIColorPtr UIScrollView::scrollIndicatorColor() const {
    SC_ASSERT_MAIN_THREAD();
    switch (indicatorStyle_) {
        case UIScrollViewIndicatorStyle::White: return UIColor::colorWithWhite(1, 0.5);
        case UIScrollViewIndicatorStyle::Black: return UIColor::colorWithWhite(0, 0.5);
        case UIScrollViewIndicatorStyle::Default: break;
    }
    // Default leaves the switch and lands here. Its fill is fainter than Black's (0.35 against
    // 0.5) because drawOwnLook() adds a light rim to it.
    return UIColor::colorWithWhite(0, 0.35);
}

// A flash during a flash restarts the time: with calls at 0 and 0.6 seconds the indicators go out
// at 1.6, not at 1. The task clears flashTask_ first, so a finished task is not cancelled later.
void UIScrollView::flashScrollIndicators() {
    SC_ASSERT_MAIN_THREAD();
    ++indicatorFlashes_;
    flashing_ = true;
    if (flashTask_) RunLoop::main()->cancel(flashTask_);
    flashTask_ = RunLoop::main()->postDelayed(
        [this] {
            flashTask_ = 0;
            flashing_ = false;
            updateScrollIndicators();
        },
        Clock::fromSeconds(kIndicatorFlashDuration), this);
    updateScrollIndicators();
}

// The existence of the layer is itself the shown state, which the frame methods test. Calling this
// again with the flags unchanged does nothing.
void UIScrollView::updateScrollIndicators() {
    bool shown = flashing_ || dragging_ || decelerating_;
    if (shown && !indicatorLayer_) {
        indicatorLayer_ = std::make_shared<IndicatorLayer>(this);
        // Above every subview's layer, whatever is added later.
        indicatorLayer_->setZPosition(1e9);
        layer()->addSublayer(indicatorLayer_);
    } else if (!shown && indicatorLayer_) {
        indicatorLayer_->forgetOwner();
        indicatorLayer_->removeFromSuperlayer();
        indicatorLayer_.reset();
    }
}

namespace {
// Where an indicator runs along one axis: the track (the view's extent less the insets, the indicator inset at
// both ends and, when both show, room for the other one at the far end) and the part of it the visible content
// takes.
struct Span {
    double start = 0, length = 0;
};
// With a view of 100, content of 400 and no insets or reserve, the track is 95 and the length 95 ×
// 100 / 400 = 23.75. At offset 150 of a range of 300 the fraction is 0.5, so the start is 2.5 +
// 71.25 × 0.5 = 38.125.
Span indicatorSpan(double offset, double view, double content, double insetBefore, double insetAfter,
                   double reserve) {
    double track = view - insetBefore - insetAfter - 2 * UIScrollView::kIndicatorInset - reserve;
    if (track <= 0 || content <= 0) return {};
    double length = std::max(UIScrollView::kMinimumIndicatorLength, std::min(track, track * view / content));
    double range = content - view;
    // Clamped so that the indicator stops at the end of its track while the content is pulled past
    // an edge. Content no larger than the view has no range, and the test avoids dividing by zero.
    double fraction = range > 0 ? std::clamp(offset / range, 0.0, 1.0) : 0;
    return {insetBefore + UIScrollView::kIndicatorInset + (track - length) * fraction, length};
}
}  // namespace

CGRect UIScrollView::verticalScrollIndicatorFrame() const {
    SC_ASSERT_MAIN_THREAD();
    CGRect b = bounds();
    if (!indicatorLayer_ || !showsVertical_ || contentSize_.height <= b.size.height) return CGRectZero;
    // When both indicators show, each gives up thickness plus inset (5 points) at its far end, so
    // that they don't cross in the corner.
    bool both = showsHorizontal_ && contentSize_.width > b.size.width;
    Span s = indicatorSpan(b.origin.y, b.size.height, contentSize_.height, indicatorInsets_.top,
                           indicatorInsets_.bottom, both ? kIndicatorThickness + kIndicatorInset : 0);
    if (s.length <= 0) return CGRectZero;
    // The bounds' origin is added because the layer draws in content coordinates; this keeps the
    // indicator still on the screen while the content moves beneath it.
    return CGRectMake(b.origin.x + b.size.width - indicatorInsets_.right - kIndicatorInset - kIndicatorThickness,
                      b.origin.y + s.start, kIndicatorThickness, s.length);
}

// The same as the vertical one with the axes exchanged: it runs along x and hangs from the bottom
// edge.
CGRect UIScrollView::horizontalScrollIndicatorFrame() const {
    SC_ASSERT_MAIN_THREAD();
    CGRect b = bounds();
    if (!indicatorLayer_ || !showsHorizontal_ || contentSize_.width <= b.size.width) return CGRectZero;
    bool both = showsVertical_ && contentSize_.height > b.size.height;
    Span s = indicatorSpan(b.origin.x, b.size.width, contentSize_.width, indicatorInsets_.left,
                           indicatorInsets_.right, both ? kIndicatorThickness + kIndicatorInset : 0);
    if (s.length <= 0) return CGRectZero;
    return CGRectMake(b.origin.x + s.start,
                      b.origin.y + b.size.height - indicatorInsets_.bottom - kIndicatorInset - kIndicatorThickness,
                      s.length, kIndicatorThickness);
}

// Zero means that no task is waiting, so this may be called at any time.
void UIScrollView::cancelPending() {
    if (pending_) RunLoop::main()->cancel(pending_);
    pending_ = 0;
}

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const {
    SC_ASSERT_MAIN_THREAD();
    CGSize b = bounds().size;
    CGPoint min = minimumContentOffset();
    // Raised to the minimum when the content is shorter than the view, which also keeps the bounds
    // given to std::clamp in order. Content of 1000 with a bottom inset of 50 in a view of 400
    // ends at 650; content of 200 would give −150 and rests at the minimum instead.
    return {std::max(min.x, contentSize_.width + contentInset_.right - b.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - b.height)};
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

// The offset is not touched, even if the new content ends before it; setZoomScale() clamps it
// afterwards for its own case.
void UIScrollView::setContentSize(CGSize size) {
    SC_ASSERT_MAIN_THREAD();
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void UIScrollView::setContentInset(const UIEdgeInsets& insets) {
    SC_ASSERT_MAIN_THREAD();
    if (insets == contentInset_) return;
    // The content keeps its place on the screen: the offset moves by the change of the top and left insets.
    CGPoint offset = contentOffset();
    // Raising the top inset from 0 to 64 at offset 0 gives −64, so the top of the content sits
    // just below the inset.
    offset.x -= insets.left - contentInset_.left;
    offset.y -= insets.top - contentInset_.top;
    // Stored before the offset moves, since the subclass or the delegate may ask for the insets or
    // the limits while it is told of the scroll.
    contentInset_ = insets;
    applyOffset(offset);
}

// The bounds change first, so whoever is told reads the new offset. An equal offset ends here
// without a message, which also stops a delegate that sets the same offset again from looping.
// Nothing is clamped: callers that need the limits use clampedOffset() first.
void UIScrollView::applyOffset(CGPoint offset) {
    CGRect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    contentOffsetDidChange();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(CGPoint offset) { applyOffset(offset); }

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!animated || !UIView::areAnimationsEnabled()) return applyOffset(offset);
    // A waiting end message is dropped, so of several animated scrolls in quick succession only
    // the last one reports its end.
    cancelPending();
    applyOffset(offset);
    pending_ = RunLoop::main()->postDelayed(
        [this] {
            // Cleared before the delegate is called, because the delegate may start another
            // animated scroll and its new task id must not be overwritten.
            pending_ = 0;
            if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
        },
        Clock::fromSeconds(kScrollAnimationDuration), this);
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    CGRect visible = bounds();
    CGPoint offset = visible.origin;
    // Moves one axis only as far as needed. With 100 to 500 in view, a rectangle from 450 to 600
    // moves the origin to 200; one that starts before the origin, or is longer than the view, is
    // shown from its start.
    auto axis = [](double& origin, double extent, double lo, double hi) {
        if (hi - lo > extent || lo < origin) origin = lo;
        else if (hi > origin + extent) origin = hi - extent;
    };
    CGRect r = CGRectStandardize(rect);
    axis(offset.x, visible.size.width, CGRectGetMinX(r), CGRectGetMaxX(r));
    axis(offset.y, visible.size.height, CGRectGetMinY(r), CGRectGetMaxY(r));
    offset = clampedOffset(offset);
    if (offset != visible.origin) setContentOffset(offset, animated);
}

void UIScrollView::scrollToTop() {
    SC_ASSERT_MAIN_THREAD();
    // The horizontal offset is kept. The delegate can refuse the move; if it agrees it hears of
    // the end even when the content was already at the top.
    if (!scrollsToTop_) return;
    auto d = delegate();
    if (d && !d->scrollViewShouldScrollToTop(*this)) return;
    applyOffset({contentOffset().x, minimumContentOffset().y});
    if (d) d->scrollViewDidScrollToTop(*this);
}

// Stops only the dragging: offsets set in code and the pinch go on working.
void UIScrollView::setScrollEnabled(bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

void UIScrollView::handlePan() {
    auto state = pan_->state();
    // Two fingers zoom rather than drag.
    if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed) {
        if (pan_->numberOfTouches() > 1 || pinch_->hasRecognized()) return;
        // A drag refused at its beginning leaves dragging_ off, so its later moves are ignored
        // here and its release further down.
        if (state == UIGestureRecognizerState::Changed && !dragging_) return;
    }
    if (state == UIGestureRecognizerState::Began) {
        // A finger that catches gliding content ends the glide now. The task goes first, then
        // finishDeceleration() sends the end message in its place, so it arrives once.
        cancelPending();
        if (decelerating_) finishDeceleration();
        tracking_ = dragging_ = true;
        // Each move is worked out from this offset and the translation since the start, not from
        // the last offset; otherwise the rubber band's halving would add up from move to move.
        dragStartOffset_ = contentOffset();
        updateScrollIndicators();
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    }
    if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed) {
        CGPoint t = pan_->translationInView(this);
        // The insets are room to scroll into: results short of the table's height under a keyboard's inset scroll.
        bool canX = contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width ||
                    alwaysBounceHorizontal_;
        bool canY = contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height ||
                    alwaysBounceVertical_;
        // The larger movement wins and is judged again at each move; a tie goes to the vertical.
        if (directionalLock_) {
            if (std::fabs(t.x) > std::fabs(t.y)) t.y = 0;
            else t.x = 0;
        }
        // The content follows the finger, so a finger moving down lowers the offset. Pulled 60
        // points down from offset 0 with no insets, wanted is −60, clamped is 0, and the bounce
        // leaves −30.
        CGPoint wanted{dragStartOffset_.x - (canX ? t.x : 0), dragStartOffset_.y - (canY ? t.y : 0)};
        CGPoint clamped = clampedOffset(wanted);
        if (bounces_) {
            wanted.x = clamped.x + (wanted.x - clamped.x) * kRubberBand;
            wanted.y = clamped.y + (wanted.y - clamped.y) * kRubberBand;
        } else {
            wanted = clamped;
        }
        applyOffset(wanted);
        return;
    }
    if (state != UIGestureRecognizerState::Ended && state != UIGestureRecognizerState::Cancelled) return;
    if (!dragging_) return;
    tracking_ = dragging_ = false;
    // A cancelled drag counts as having no speed: it doesn't glide, but is still brought back
    // within the edges or to a page.
    CGPoint velocity = state == UIGestureRecognizerState::Ended ? pan_->velocityInView(this) : CGPoint{};
    CGPoint current = contentOffset();
    CGPoint target{current.x - velocity.x * kGlidePerVelocity, current.y - velocity.y * kGlidePerVelocity};
    if (pagingEnabled_) {
        CGSize page = bounds().size;
        // Velocity is the finger's, so a negative one goes forward. With pages of 320 and a start
        // at 320, a release at 500 has moved 180, more than 160, and goes to 640. The start is
        // rounded because a drag can begin between two pages.
        auto snap = [](double start, double now, double v, double size) {
            if (size <= 0) return now;
            double startPage = std::round(start / size);
            double moved = now - start;
            // A flick or a drag past half a page turns one page; no more than one at a time.
            if (moved > size / 2 || v < -kFlickVelocity) return (startPage + 1) * size;
            if (moved < -size / 2 || v > kFlickVelocity) return (startPage - 1) * size;
            return startPage * size;
        };
        target = {snap(dragStartOffset_.x, current.x, velocity.x, page.width),
                  snap(dragStartOffset_.y, current.y, velocity.y, page.height)};
    }
    target = clampedOffset(target);
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, &target);
    // Decided after the delegate could change the target, whose choice is not clamped again. A
    // target equal to the present offset means no glide and no decelerating messages.
    bool decelerate = target != current;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return updateScrollIndicators();
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    applyOffset(target);
    pending_ = RunLoop::main()->postDelayed(
        [this] {
            pending_ = 0;
            finishDeceleration();
        },
        Clock::fromSeconds(kDecelerationDuration), this);
}

// The flag is cleared before the delegate is told, so isDecelerating() already answers false
// there, and a second call does nothing.
void UIScrollView::finishDeceleration() {
    if (!decelerating_) return;
    decelerating_ = false;
    updateScrollIndicators();
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void UIScrollView::handlePinch() {
    auto state = pinch_->state();
    auto d = delegate();
    if (!d || !d->viewForZoomingInScrollView(*this)) return;
    if (state == UIGestureRecognizerState::Began) pinchStartScale_ = zoomScale_;
    if (state != UIGestureRecognizerState::Began && state != UIGestureRecognizerState::Changed) return;
    // The content point under the fingers' midpoint stays under it.
    CGPoint mid = pinch_->centroidInView(this);
    CGPoint offset = contentOffset();
    double before = zoomScale_;
    setZoomScale(pinchStartScale_ * pinch_->scale());
    if (before <= 0) return;
    // Taken from the scale in force after the limits, not from the fingers. A midpoint at 300 with
    // offset 200 lies 100 into the view; going from scale 1 to 2 gives 300 × 2 − 100 = 500.
    double ratio = zoomScale_ / before;
    CGPoint onScreen{mid.x - offset.x, mid.y - offset.y};
    applyOffset(clampedOffset({mid.x * ratio - onScreen.x, mid.y * ratio - onScreen.y}));
}

void UIScrollView::setZoomScale(double scale) { setZoomScale(scale, false); }

void UIScrollView::setZoomScale(double scale, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto d = delegate();
    std::shared_ptr<UIView> view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) return;
    // If the minimum is set above the maximum, the minimum wins and the clamp's bounds stay in
    // order.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    zooming_ = true;
    d->scrollViewWillBeginZooming(*this, view.get());
    // Scaling works about the view's centre, so the centre moves to half the scaled size to keep
    // the top left corner at the content's origin. A view of 200 × 100 at scale 2 gets its centre
    // at (200, 100) and a content size of 400 × 200. The locals are captured by reference, so this
    // must run before the method returns.
    auto apply = [&] {
        zoomScale_ = scale;
        CGSize size = view->bounds().size;
        view->setTransform(CGAffineTransformMakeScale(scale, scale));
        view->setCenter({size.width * scale / 2, size.height * scale / 2});
        setContentSize({size.width * scale, size.height * scale});
    };
    if (animated) UIView::animateWithDuration(kScrollAnimationDuration, apply);
    else apply();
    // Zooming out can leave the offset beyond the smaller content, so it is pulled back before the
    // delegate hears of the zoom.
    applyOffset(clampedOffset(contentOffset()));
    d->scrollViewDidZoom(*this);
    zooming_ = false;
    d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    CGRect r = CGRectStandardize(rect);
    CGSize b = bounds().size;
    if (r.size.width <= 0 || r.size.height <= 0) return;
    // The smaller ratio lets the whole rectangle fit: 100 × 100 in bounds of 320 × 480 asks for
    // 3.2, not 4.8. The midpoint below then uses zoomScale_, as the limits may have allowed less.
    setZoomScale(std::min(b.width / r.size.width, b.height / r.size.height), animated);
    CGPoint mid{CGRectGetMidX(r) * zoomScale_, CGRectGetMidY(r) * zoomScale_};
    setContentOffset(clampedOffset({mid.x - b.width / 2, mid.y - b.height / 2}), animated);
}

}  // namespace platform
