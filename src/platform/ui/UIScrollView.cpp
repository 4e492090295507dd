#include "platform/ui/UIScrollView.h"
#include <algorithm>
#include <cmath>
#include "platform/Clock.h"
#include "platform/ui/UIGestureRecognizer.h"

namespace platform {

namespace {
// Past an edge a drag moves the content by half the finger's move (the rubber band).
constexpr double kRubberBand = 0.5;
// How far the content would glide per point-per-second of release velocity.
constexpr double kGlidePerVelocity = 0.2;
// A release faster than this (points per second) is a flick: with paging it turns a page.
constexpr double kFlickVelocity = 300;
}  // namespace

UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<UIPanGestureRecognizer>();
    pan_->addTarget([this](UIGestureRecognizer&) { handlePan(); });
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<UIPinchGestureRecognizer>();
    pinch_->addTarget([this](UIGestureRecognizer&) { handlePinch(); });
    addGestureRecognizer(pinch_);
}

UIScrollView::~UIScrollView() { cancelPending(); }

void UIScrollView::cancelPending() {
    if (pending_) RunLoop::main()->cancel(pending_);
    pending_ = 0;
}

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const {
    CGSize b = bounds().size;
    CGPoint min = minimumContentOffset();
    return {std::max(min.x, contentSize_.width + contentInset_.right - b.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - b.height)};
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void UIScrollView::setContentSize(CGSize size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void UIScrollView::setContentInset(const UIEdgeInsets& insets) {
    if (insets == contentInset_) return;
    // The content keeps its place on the screen: the offset moves by the change of the top and left insets.
    CGPoint offset = contentOffset();
    offset.x -= insets.left - contentInset_.left;
    offset.y -= insets.top - contentInset_.top;
    contentInset_ = insets;
    applyOffset(offset);
}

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
    if (!animated || !UIView::areAnimationsEnabled()) return applyOffset(offset);
    cancelPending();
    applyOffset(offset);
    pending_ = RunLoop::main()->postDelayed(
        [this] {
            pending_ = 0;
            if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
        },
        Clock::fromSeconds(kScrollAnimationDuration), this);
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    CGRect visible = bounds();
    CGPoint offset = visible.origin;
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
    if (!scrollsToTop_) return;
    auto d = delegate();
    if (d && !d->scrollViewShouldScrollToTop(*this)) return;
    applyOffset({contentOffset().x, minimumContentOffset().y});
    if (d) d->scrollViewDidScrollToTop(*this);
}

void UIScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

void UIScrollView::handlePan() {
    auto state = pan_->state();
    // Two fingers zoom rather than drag.
    if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed) {
        if (pan_->numberOfTouches() > 1 || pinch_->hasRecognized()) return;
        if (state == UIGestureRecognizerState::Changed && !dragging_) return;
    }
    if (state == UIGestureRecognizerState::Began) {
        cancelPending();
        if (decelerating_) finishDeceleration();
        tracking_ = dragging_ = true;
        dragStartOffset_ = contentOffset();
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    }
    if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed) {
        CGPoint t = pan_->translationInView(this);
        bool canX = contentSize_.width > bounds().size.width || alwaysBounceHorizontal_;
        bool canY = contentSize_.height > bounds().size.height || alwaysBounceVertical_;
        if (directionalLock_) {
            if (std::fabs(t.x) > std::fabs(t.y)) t.y = 0;
            else t.x = 0;
        }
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
    CGPoint velocity = state == UIGestureRecognizerState::Ended ? pan_->velocityInView(this) : CGPoint{};
    CGPoint current = contentOffset();
    CGPoint target{current.x - velocity.x * kGlidePerVelocity, current.y - velocity.y * kGlidePerVelocity};
    if (pagingEnabled_) {
        CGSize page = bounds().size;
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
    bool decelerate = target != current;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return;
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

void UIScrollView::finishDeceleration() {
    if (!decelerating_) return;
    decelerating_ = false;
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
    double ratio = zoomScale_ / before;
    CGPoint onScreen{mid.x - offset.x, mid.y - offset.y};
    applyOffset(clampedOffset({mid.x * ratio - onScreen.x, mid.y * ratio - onScreen.y}));
}

void UIScrollView::setZoomScale(double scale) { setZoomScale(scale, false); }

void UIScrollView::setZoomScale(double scale, bool animated) {
    auto d = delegate();
    std::shared_ptr<UIView> view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view) return;
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    zooming_ = true;
    d->scrollViewWillBeginZooming(*this, view.get());
    auto apply = [&] {
        zoomScale_ = scale;
        CGSize size = view->bounds().size;
        view->setTransform(CGAffineTransformMakeScale(scale, scale));
        view->setCenter({size.width * scale / 2, size.height * scale / 2});
        setContentSize({size.width * scale, size.height * scale});
    };
    if (animated) UIView::animateWithDuration(kScrollAnimationDuration, apply);
    else apply();
    applyOffset(clampedOffset(contentOffset()));
    d->scrollViewDidZoom(*this);
    zooming_ = false;
    d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {
    CGRect r = CGRectStandardize(rect);
    CGSize b = bounds().size;
    if (r.size.width <= 0 || r.size.height <= 0) return;
    setZoomScale(std::min(b.width / r.size.width, b.height / r.size.height), animated);
    CGPoint mid{CGRectGetMidX(r) * zoomScale_, CGRectGetMidY(r) * zoomScale_};
    setContentOffset(clampedOffset({mid.x - b.width / 2, mid.y - b.height / 2}), animated);
}

}  // namespace platform
