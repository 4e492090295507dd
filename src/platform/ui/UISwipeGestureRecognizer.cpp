/*
 * Measures how far one finger has moved from where it went down and compares that, at each move,
 * with the directions in the mask. The first direction to reach the distance is recorded and
 * recognised; when no direction remains possible, or the finger lifts first, the gesture fails.
 */
#include "platform/ui/UISwipeGestureRecognizer.h"
#include <cmath>
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

namespace platform {

CGPoint UISwipeGestureRecognizer::startLocationInView(const UIView* view) const {
    SC_ASSERT_MAIN_THREAD();
    if (!view) return start_;
    auto window = view->window();
    return view->convertPointFromView(start_, window.get());
}

void UISwipeGestureRecognizer::touchesBegan(const UITouch& touch, const UIEvent*) {
    if (numberOfTouches() > 1) return setState(UIGestureRecognizerState::Failed);
    start_ = touch.locationInView(nullptr);
}

void UISwipeGestureRecognizer::touchesMoved(const UITouch& touch, const UIEvent*) {
    if (state() != UIGestureRecognizerState::Possible) return;
    CGPoint p = touch.locationInView(nullptr);
    double dx = p.x - start_.x, dy = p.y - start_.y;
    struct Way {
        unsigned direction;
        double along, across;
    } ways[] = {
        {UISwipeGestureRecognizerDirectionRight, dx, dy},
        {UISwipeGestureRecognizerDirectionLeft, -dx, dy},
        {UISwipeGestureRecognizerDirectionDown, dy, dx},
        {UISwipeGestureRecognizerDirectionUp, -dy, dx},
    };
    bool possible = false;
    for (const auto& way : ways) {
        // With only Right allowed, a move of (32, 5) is recognised and (10, 25) fails for drift.
        // With Down allowed too, (10, 25) stays possible, being 25 along and 10 across. Going
        // backwards is tolerated up to 20 points.
        if (!(direction_ & way.direction) || std::fabs(way.across) >= kMaximumDrift || way.along < -kMaximumDrift)
            continue;
        if (way.along >= kMinimumDistance) {
            recognized_ = way.direction;
            return setState(UIGestureRecognizerState::Recognized);
        }
        possible = true;
    }
    if (!possible) setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouch&, const UIEvent*) {
    if (state() == UIGestureRecognizerState::Possible) setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    recognized_ = 0;
}

}  // namespace platform
