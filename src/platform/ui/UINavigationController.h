#pragma once
#include <memory>
#include <vector>
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"

namespace platform {

class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(UINavigationController&, const std::shared_ptr<UIViewController>&, bool) {}
    virtual void navigationControllerDidShowViewController(UINavigationController&, const std::shared_ptr<UIViewController>&, bool) {}
};

// The notifications beside the delegate's will-show and did-show calls; the navigation controller is the
// sender. User info: the controller that becomes visible, the one that was (none at the first show), and
// whether the transition is animated.
inline constexpr const char* UINavigationControllerWillShowViewControllerNotification =
    "UINavigationControllerWillShowViewControllerNotification";
inline constexpr const char* UINavigationControllerDidShowViewControllerNotification =
    "UINavigationControllerDidShowViewControllerNotification";
inline constexpr const char* UINavigationControllerNextVisibleViewController =
    "UINavigationControllerNextVisibleViewController";
inline constexpr const char* UINavigationControllerLastVisibleViewController =
    "UINavigationControllerLastVisibleViewController";
inline constexpr const char* UINavigationControllerTransitionIsAnimated = "UINavigationControllerTransitionIsAnimated";

// A stack of view controllers of which the top one is shown, under a navigation bar that shows the top
// controller's navigation item (with a back button that pops) and above an optional toolbar with the top
// controller's toolbar items. Every change of the top controller runs one transition: the delegate's
// will-show (and its notification), the old top's will-disappear, the new top's will-appear, then after the
// transition (at once without animation) did-disappear, did-appear and did-show. While the navigation
// controller itself is not visible, the stack changes without appearance callbacks. A controller that is on
// the stack already, or is a navigation controller, cannot be pushed. Subclasses may override push and the pops
// (they all end in setViewControllers). Main thread only.
class UINavigationController : public UIViewController {
public:
    UINavigationController() = default;
    // A navigation controller with the controller as its root.
    static std::shared_ptr<UINavigationController> withRoot(const std::shared_ptr<UIViewController>& root);

    bool canContainControllers() const override { return true; }
    std::shared_ptr<UIViewController> topSubcontroller() const override { return topViewController(); }
    // Pushes the controller; false when it cannot be pushed.
    bool addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated, int transition) override;
    void bringControllerToFront(const std::shared_ptr<UIViewController>& controller, bool animated) override;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    virtual void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // The popped controller, or none with one controller or fewer on the stack.
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    // The popped controllers; none when the controller is not on the stack.
    virtual std::vector<std::shared_ptr<UIViewController>> popToViewController(
        const std::shared_ptr<UIViewController>& controller, bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);

    std::shared_ptr<UIViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top controller, or what it presents when it presents something.
    std::shared_ptr<UIViewController> visibleViewController() const;

    const std::shared_ptr<UINavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
    virtual void setNavigationBarHidden(bool hidden, bool animated);
    const std::shared_ptr<UIToolbar>& toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden) { setToolbarHidden(hidden, false); }
    virtual void setToolbarHidden(bool hidden, bool animated);

    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }

    // Is a transition with animation running?
    bool isInTransition() const { return transitions_ > 0; }

    std::shared_ptr<UITabBarItem> tabBarItem() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The bars take the height of the new orientation (32 points in landscape on a phone).
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation to, double duration) override;
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    // The area in which the top controller's view lies, in the navigation controller's view.
    CGRect contentFrame() const;
    void layoutBars();

private:
    void changeStack(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    void showTop(const std::shared_ptr<UIViewController>& oldTop, const std::shared_ptr<UIViewController>& newTop,
                 bool animated);
    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIToolbar> toolbar_;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    int transitions_ = 0;
    unsigned long stackChanges_ = 0;  // the stack changes that moved the top, to tell the latest transition
};

}  // namespace platform
