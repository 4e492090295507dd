#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "platform/ui/UIView.h"

namespace platform {

class UIViewController;

// The root of a view tree on the screen. It takes the touches (from the driver or a test) and delivers them:
// the touched view is found by hit testing, the gesture recognisers of that view and of its superviews see every
// touch first, and the view gets the touch messages (cancelled once a recogniser that cancels touches has
// recognised). While a popover shows in the window, a touch that begins outside it (and off its passthrough
// views) goes to the popover as a touch outside and to no view; with more than one up, to the topmost that does
// not let it through (a tap outside them all closes the top one only). Shake motions go to the first responder, else
// to the window. Main thread only.
class UIWindow : public UIView {
public:
    explicit UIWindow(const CGRect& frame = CGRectZero);
    ~UIWindow() override;

    // The key window is the one made key last (and still alive).
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static std::shared_ptr<UIWindow> keyWindow();
    // The windows alive, in the order they were made.
    static std::vector<std::shared_ptr<UIWindow>> allWindows();

    // The controller whose view fills the window, put below the window's other subviews (a waiting overlay
    // added before stays above it). It appears at once; the previous root disappears and loses what it
    // presented. Defined with the view controllers.
    const std::shared_ptr<UIViewController>& rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    // Touches at points of the window's coordinates; the clock is the main run loop's.
    std::shared_ptr<UITouch> touchDown(CGPoint point);
    // `at` gives the move its time on the main loop's clock (a scripted stroke's own pace) instead of now.
    void touchMove(const std::shared_ptr<UITouch>& touch, CGPoint point, std::optional<double> at = std::nullopt);
    void touchUp(const std::shared_ptr<UITouch>& touch);
    void touchCancel(const std::shared_ptr<UITouch>& touch);
    // Down and up at the point.
    void tap(CGPoint point);
    void shake();

    // Two touch-downs within this time and distance make a double tap.
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr double kMultiTapDistance = 10;

private:
    void deliver(const std::shared_ptr<UITouch>& touch, UITouchPhase phase);
    double lastTapTime_ = -1;
    CGPoint lastTapPoint_;
    int lastTapCount_ = 0;
    std::shared_ptr<UIViewController> root_;
};

}  // namespace platform
