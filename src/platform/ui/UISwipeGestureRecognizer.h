#pragma once
#include "platform/ui/UIGestureRecognizer.h"

namespace platform {

// The directions a swipe may take; a recogniser accepts any of those in its mask.
enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

// Recognises one finger moving kMinimumDistance points in one of its directions while straying less than
// kMaximumDrift points across it; discrete (recognised once, as soon as the distance is reached). A finger that
// lifts early, strays or goes the other way fails it. Main thread only, like every recogniser.
class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    unsigned direction() const { return direction_; }
    void setDirection(unsigned mask) { direction_ = mask; }
    // The direction the recognised swipe took (0 before one).
    unsigned recognizedDirection() const { return recognized_; }
    // Where the finger went down, in the view's coordinates.
    CGPoint startLocationInView(const UIView* view) const;

    static constexpr double kMinimumDistance = 30;
    static constexpr double kMaximumDrift = 20;

protected:
    void touchesBegan(const UITouch& touch, const UIEvent* event) override;
    void touchesMoved(const UITouch& touch, const UIEvent* event) override;
    void touchesEnded(const UITouch& touch, const UIEvent* event) override;
    void reset() override;

private:
    unsigned direction_ = UISwipeGestureRecognizerDirectionRight;
    unsigned recognized_ = 0;
    CGPoint start_;  // window coordinates
};

}  // namespace platform
