#pragma once
#include <memory>
#include "platform/ui/UIView.h"

// Tells a sideways swipe over a view from the touches it is given: a swipe when, between touch start and touch
// end (or cancel), the finger moved more than 12 points sideways and more than twice as far sideways as up or
// down. Posts "NOTIFICATION_SWIPE_RIGHT" or "NOTIFICATION_SWIPE_LEFT" with the view as object. The view is not
// kept. Main thread only.
class SwipeDetector {
public:
    static constexpr const char* kSwipeRight = "NOTIFICATION_SWIPE_RIGHT";
    static constexpr const char* kSwipeLeft = "NOTIFICATION_SWIPE_LEFT";
    static constexpr double kMinimumDistance = 12;
    static constexpr double kSidewaysFactor = 2;

    explicit SwipeDetector(const std::shared_ptr<platform::UIView>& view) : view_(view) {}

    void touchesStart(const platform::UITouchSet& touches);
    void touchesEnd(const platform::UITouchSet& touches);
    // Posts the notification of a swipe ending at the point (in the view); false when the move is no swipe.
    bool checkSwipe(platform::CGPoint end);

    // Whether a move of dx sideways and dy up or down is a swipe.
    static bool isSwipe(double dx, double dy);

private:
    std::weak_ptr<platform::UIView> view_;
    platform::CGPoint start_{};
};
