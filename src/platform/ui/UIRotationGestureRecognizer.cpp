/*
 * Turns the changing angle between two touches into a running rotation and drives the recognizer's
 * state from it. The second touch sets the starting angle, each move adds a step, and lifting ends
 * or fails the gesture.
 */
#include "platform/ui/UIRotationGestureRecognizer.h"
#include <cmath>
#include <numbers>

namespace platform {

// Reads two touches without checking, so callers must first see that numberOfTouches() is 2.
double UIRotationGestureRecognizer::fingerAngle() const {
    const auto& t = activeTouches();
    CGPoint a = t[0]->locationInView(nullptr), b = t[1]->locationInView(nullptr);
    return std::atan2(b.y - a.y, b.x - a.x);
}

void UIRotationGestureRecognizer::touchesBegan(const UITouch&, const UIEvent*) {
    if (numberOfTouches() != 2) return;
    lastAngle_ = fingerAngle();
    rotation_ = 0;
    tracking_ = true;
}

void UIRotationGestureRecognizer::touchesMoved(const UITouch&, const UIEvent*) {
    if (numberOfTouches() != 2 || !tracking_) return;
    // Going from 3.1 to -3.1 radians is a raw difference of -6.2, which the remainder turns into a
    // step of about 0.083.
    double angle = fingerAngle();
    // The step since the last move, taken the short way round, so that the turns add up past a half turn.
    double step = std::remainder(angle - lastAngle_, 2 * std::numbers::pi);
    lastAngle_ = angle;
    rotation_ += step;
    if (state() == UIGestureRecognizerState::Possible) {
        // The sum is not cleared here, so the rotation at Began already includes the turn that
        // passed the threshold.
        if (std::fabs(rotation_) > kHysteresis) setState(UIGestureRecognizerState::Began);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIRotationGestureRecognizer::touchesEnded(const UITouch&, const UIEvent*) {
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else if (state() == UIGestureRecognizerState::Possible && numberOfTouches() <= 1)
        setState(UIGestureRecognizerState::Failed);
}

void UIRotationGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    lastAngle_ = rotation_ = 0;
    tracking_ = false;
}

}  // namespace platform
