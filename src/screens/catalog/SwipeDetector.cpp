/*
 * Stores where a touch began in the view's coordinates, measures the move when it ends, and posts
 * a notification for a sideways one. touchesStart must come first, because checkSwipe measures
 * from the stored point.
 */
#include "screens/catalog/SwipeDetector.h"
#include <cmath>
#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"

using namespace platform;

bool SwipeDetector::isSwipe(double dx, double dy) {
    // Both comparisons are strict: (30, 10) passes since 30 > 12 and 30 > 20, while (30, 15) fails
    // since 30 is not above 30.
    return std::fabs(dx) > kMinimumDistance && std::fabs(dx) > kSidewaysFactor * std::fabs(dy);
}

void SwipeDetector::touchesStart(const UITouchSet& touches) {
    SC_ASSERT_MAIN_THREAD();
    auto view = view_.lock();
    if (!view || touches.empty()) return;
    start_ = touches.front()->locationInView(view.get());
}

void SwipeDetector::touchesEnd(const UITouchSet& touches) {
    SC_ASSERT_MAIN_THREAD();
    auto view = view_.lock();
    if (!view || touches.empty()) return;
    checkSwipe(touches.front()->locationInView(view.get()));
}

bool SwipeDetector::checkSwipe(CGPoint end) {
    SC_ASSERT_MAIN_THREAD();
    auto view = view_.lock();
    if (!view || !isSwipe(end.x - start_.x, end.y - start_.y)) return false;
    NotificationCenter::defaultCenter().post(end.x > start_.x ? kSwipeRight : kSwipeLeft, view.get());
    return true;
}
