#pragma once
#include <memory>
#include "platform/RunLoopFwd.h"
#include "platform/ui/UIView.h"

namespace platform {

class CALayer;
class UIScrollView;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;

// The look of the scroll indicators: dark with a light rim (shows on any background), black, or white (for dark
// backgrounds).
enum class UIScrollViewIndicatorStyle { Default, Black, White };

// The scroll view's delegate. Every message is optional: the defaults do nothing (and viewForZoomingInScrollView
// answers none, which turns zooming off).
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    // The target offset may be changed by the delegate (where deceleration comes to rest).
    virtual void scrollViewWillEndDragging(UIScrollView&, CGPoint /*velocity*/, CGPoint* /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView&, UIView* /*view*/) {}
    virtual void scrollViewDidZoom(UIScrollView&) {}
    virtual void scrollViewDidEndZooming(UIScrollView&, UIView* /*view*/, double /*scale*/) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView&) {}
};

// A view that shows a part of a larger content: the content offset is the origin of its bounds, so subviews
// placed in content coordinates move as it scrolls. The offset may run from −inset.top/−inset.left to the
// content size plus the bottom/right inset less the bounds size.
//
// A pan recogniser drags the content (rubber-banding past the edges when it bounces, clamped otherwise). On
// release the offset comes to rest at once where deceleration would take it (the nearest page with paging,
// always within the edges), and the did-end-decelerating message arrives on a later turn of the main loop after
// kDecelerationDuration on its clock, like the animations of this layer. Animated offset changes likewise report
// did-end-scrolling-animation later.
//
// Scroll indicators are drawn over the content (a layer above every subview's) while the content is dragged or
// glides, and for kIndicatorFlashDuration after flashScrollIndicators(), on the main loop's clock; a direction
// shows one only when its content is larger than the view and its shows...ScrollIndicator flag is on. Their
// length is the visible part of the content, never below kMinimumIndicatorLength.
//
// Zooming scales the delegate's view for zooming by a transform: the content size becomes that view's size times
// the zoom scale (clamped to minimum and maximum), set in code or by a two-finger pinch. Main thread only.
class UIScrollView : public UIView {
public:
    explicit UIScrollView(const CGRect& frame = CGRectZero);
    ~UIScrollView() override;

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }

    CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    void setContentOffset(CGPoint offset, bool animated);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const UIEdgeInsets& insets);
    UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const UIEdgeInsets& insets) { indicatorInsets_ = insets; }
    // The offsets the content may rest at.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;
    // Scrolls as little as possible so that the rectangle (content coordinates) is in view.
    void scrollRectToVisible(const CGRect& rect, bool animated);
    // The move of the scroll-to-top gesture (a tap on the status bar), asking the delegate first.
    void scrollToTop();

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool enabled) { directionalLock_ = enabled; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool can) { canCancelContentTouches_ = can; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;
    UIScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(UIScrollViewIndicatorStyle style);
    // Shows the indicators for a moment.
    void flashScrollIndicators();
    int indicatorFlashes() const { return indicatorFlashes_; }
    // Whether the indicators are on screen now, and where (in the view's bounds; empty: that one is not shown).
    bool areScrollIndicatorsShown() const { return indicatorLayer_ != nullptr; }
    CGRect verticalScrollIndicatorFrame() const;
    CGRect horizontalScrollIndicatorFrame() const;
    // The fill of the indicators in the current style.
    UIColorPtr scrollIndicatorColor() const;
    static constexpr double kIndicatorFlashDuration = 1.0;
    static constexpr double kIndicatorThickness = 2.5;
    static constexpr double kIndicatorInset = 2.5;
    static constexpr double kMinimumIndicatorLength = 7;

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return false; }

    // Zoom.
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale);
    void setZoomScale(double scale, bool animated);
    // Zooms so that the rectangle (in the zoomed view's own coordinates) fills the bounds as far as the scale
    // limits allow, and scrolls it into the middle.
    void zoomToRect(const CGRect& rect, bool animated);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }

    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    // Two fingers zoom the delegate's view for zooming (nothing without one), keeping the content under their
    // midpoint in place; the scale stays within the limits.
    const std::shared_ptr<UIPinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

    // How long deceleration and animated scrolling take on the main loop's clock.
    static constexpr double kDecelerationDuration = 0.4;
    static constexpr double kScrollAnimationDuration = 0.3;

protected:
    // Called after every change of the offset (before the delegate hears of it).
    virtual void contentOffsetDidChange() {}
    // The offset clamped into the resting range.
    CGPoint clampedOffset(CGPoint offset) const;

private:
    void handlePan();
    void handlePinch();
    void applyOffset(CGPoint offset);
    void finishDeceleration();
    void cancelPending();
    // Adds the indicator layer when the indicators should show, removes it when not.
    void updateScrollIndicators();
    class IndicatorLayer;

    std::weak_ptr<UIScrollViewDelegate> delegate_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_, indicatorInsets_;
    bool scrollEnabled_ = true, pagingEnabled_ = false, bounces_ = true;
    bool alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false, directionalLock_ = false;
    bool scrollsToTop_ = true, showsHorizontal_ = true, showsVertical_ = true;
    bool delaysContentTouches_ = true, canCancelContentTouches_ = true;
    double decelerationRate_ = kDecelerationRateNormal;
    int indicatorFlashes_ = 0;
    UIScrollViewIndicatorStyle indicatorStyle_ = UIScrollViewIndicatorStyle::Default;
    bool flashing_ = false;
    RunLoopTaskId flashTask_ = 0;
    std::shared_ptr<IndicatorLayer> indicatorLayer_;
    bool tracking_ = false, dragging_ = false, decelerating_ = false, zooming_ = false;
    double minimumZoomScale_ = 1, maximumZoomScale_ = 1, zoomScale_ = 1;
    bool bouncesZoom_ = true;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    double pinchStartScale_ = 1;
    CGPoint dragStartOffset_;
    RunLoopTaskId pending_ = 0;
};

}  // namespace platform
