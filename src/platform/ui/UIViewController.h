#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/Value.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

namespace platform {

class UINavigationController;
class UITabBarController;
class UISplitViewController;
class UIPopoverController;

// The query of a navigation: string keys to values (aggregates as objects, numbers, strings).
using NavigatorQuery = Value::Dictionary;

// Orientation masks, as the platform numbers them.
enum UIInterfaceOrientationMask : unsigned {
    UIInterfaceOrientationMaskPortrait = 1 << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
    UIInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};
inline unsigned maskOf(UIInterfaceOrientation o) { return 1u << static_cast<int>(o); }

enum class UIModalPresentationStyle : int { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3 };
enum class UIModalTransitionStyle : int { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

// Where a controller is in its appearance: the platform's four states.
enum class UIAppearanceState : int { Disappeared = 0, Appearing = 1, Appeared = 2, Disappearing = 3 };

// A view controller: it owns one view (made on first use: loadView, then viewDidLoad) and is told when the view
// appears and disappears, when the interface rotates and when memory runs short. Controllers live in
// std::shared_ptr; a parent keeps its children, a child knows its parent weakly.
//
// Appearance. The callbacks come in the platform's order: will-appear / will-disappear when a transition starts,
// did-appear / did-disappear when it ends: at once for a transition without animation, on a later turn of the
// main loop (after the transition's duration on the loop's clock) with animation. A container forwards them to
// the children it shows (childViewControllersForAppearance), the parent before the children. A controller gets
// only callbacks that change its state: a second will-appear while appearing is not sent.
//
// Presentation. presentViewController puts a controller over this one's screen (full screen, or as a form
// sheet in the middle of a tablet's screen; on a phone a form sheet is full screen), with a transition style;
// dismissViewController takes it away again and calls the completion once the transition has ended. The
// presenting / presented chain is kept: the presenting controller is the root of this controller's parent
// chain (the container that fills the screen).
//
// Main thread only.
class UIViewController : public UIResponder {
public:
    UIViewController();
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The URL navigator's initialisers (see URLNavigator). The navigator creates a controller through the class
    // registry and then calls one of these. initWithNavigatorURL does nothing by default. The selector form
    // receives a pattern's initialiser name ("initWithArticle:query:") with the matched segments; a controller
    // that does not know the name answers false and stays as created.
    virtual void initWithNavigatorURL(const std::string& url, const NavigatorQuery& query);
    virtual bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                           const NavigatorQuery& query);
    // Containers (navigation, tab and split controllers) answer true; the navigator wraps other controllers in
    // a navigation controller where it needs a container.
    virtual bool canContainControllers() const { return false; }
    // The navigator's container interface, which custom containers implement too. topSubcontroller: the child
    // shown now (none for a plain controller). addSubcontroller: shows the controller inside this one (a plain
    // controller hands it to its navigation controller); false when it cannot. bringControllerToFront: makes a
    // child that is shown already the one on top (a navigation stack pops to it, a tab controller selects it).
    virtual std::shared_ptr<UIViewController> topSubcontroller() const { return nullptr; }
    virtual bool addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated, int transition);
    virtual void bringControllerToFront(const std::shared_ptr<UIViewController>& controller, bool animated) {
        (void)controller;
        (void)animated;
    }

    // The view.
    std::shared_ptr<UIView> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(std::shared_ptr<UIView> view);
    // Makes the view; the default is a plain white view of the screen's application frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    // Releases the view when it is in no window (viewDidUnload follows), like a memory warning does.
    virtual void didReceiveMemoryWarning();

    // Appearance callbacks.
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // The callbacks without changing state in between start and end (containers and transitions use these).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    UIAppearanceState appearanceState() const { return appearance_; }
    // True while the controller has appeared (and not begun to disappear).
    bool isVisible() const { return appearance_ == UIAppearanceState::Appeared; }
    // The children whose views the container shows now; the default: the children whose views lie in this
    // controller's view.
    virtual std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const;

    // Rotation.
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const;
    // Portrait, and the landscapes (all orientations on a tablet).
    virtual unsigned supportedInterfaceOrientations() const;
    virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) { (void)to; (void)duration; }
    virtual void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation to, double duration) { (void)to; (void)duration; }
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) { (void)from; }
    UIInterfaceOrientation interfaceOrientation() const;
    // The controller that decides whether the interface of the window whose root this is turns: the last
    // full-screen controller presented over it (a form sheet does not decide), else the root itself.
    static std::shared_ptr<UIViewController> decidingController(const std::shared_ptr<UIViewController>& root);

    // Title and items.
    const std::string& title() const { return title_; }
    // Sets the navigation item's title too (and the tab bar item's when it has none).
    virtual void setTitle(std::string title);
    const std::shared_ptr<UINavigationItem>& navigationItem();
    // Made on first use; a navigation controller without one of its own answers its root controller's.
    virtual std::shared_ptr<UITabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabBarItem_ = std::move(item); }
    // The back button of the navigation item, shown on the next controller's bar.
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }
    bool wantsFullScreenLayout() const { return fullScreenLayout_; }
    void setWantsFullScreenLayout(bool wants) { fullScreenLayout_ = wants; }
    CGSize contentSizeForViewInPopover() const { return popoverSize_; }
    // A popover that shows this controller (or its navigation controller) takes the new size.
    void setContentSizeForViewInPopover(CGSize size);
    // Toolbar items shown by the navigation controller's toolbar while this controller is on top.
    const std::vector<std::shared_ptr<UIBarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated) { (void)animated; editing_ = editing; }

    // Containers.
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>&) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>&) {}
    // The nearest navigation, tab and split controllers among the parents (a popover's or presented
    // controller's own containers included).
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;
    std::shared_ptr<UISplitViewController> splitViewController() const;

    // Modal presentation.
    UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { presentationStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    void presentModalViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
        presentViewController(controller, animated);
    }
    // On a presenting controller: dismisses what it presented (and everything presented above that). On a
    // presented controller: asks its presenting controller to dismiss it.
    void dismissViewController(bool animated, std::function<void()> completion = nullptr);
    void dismissModalViewController(bool animated) { dismissViewController(animated); }
    // What this controller, or the nearest parent that presents, presents.
    std::shared_ptr<UIViewController> presentedViewController() const;
    // The controller that presented this one, or that presented one of its parents.
    std::shared_ptr<UIViewController> presentingViewController() const;
    // The same as presentedViewController, under the older name.
    std::shared_ptr<UIViewController> modalViewController() const { return presentedViewController(); }
    // Is a transition of presentation running (presented, or dismissed, but not ended)?
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // How the controller is shown. isInPopover: the view of its navigation controller (or its own view without
    // one) lies in a popover. formSheetContainerView: the form-sheet frame around this controller or one of its
    // parents, or none.
    bool isInPopover() const;
    std::shared_ptr<UIView> formSheetContainerView() const;

    // The responder chain: the controller answers its view's superview.
    std::shared_ptr<UIResponder> nextResponder() const override;

    // Durations of the transitions with animation.
    static constexpr double kPushDuration = 0.35;
    static constexpr double kModalDuration = 0.4;

    // Runs the function after a transition: at once without animation, else on a later turn of the main loop
    // after the duration (the transition is written to the animation log under the name).
    static void afterTransition(bool animated, double duration, const std::string& name, std::function<void()> done);

protected:
    // Appearance moves to the children after this controller's own callback.
    void forwardAppearance(bool appearing, bool begin, bool animated);
    // Called on the root presented controller when it is shown and taken away.
    friend class UIWindow;
    friend class UIPopoverController;
    friend class UINavigationController;
    friend class UITabBarController;
    friend class UISplitViewController;
    void setParent(const std::shared_ptr<UIViewController>& parent) { parent_ = parent; }
    std::shared_ptr<UIViewController> selfPtr() const;
    // The root of the parent chain.
    std::shared_ptr<UIViewController> rootOfParents() const;
    bool hasOwnTabBarItem() const { return static_cast<bool>(tabBarItem_); }
    // The popover that shows this controller directly, if any.
    std::weak_ptr<UIPopoverController> popover_;

private:
    void dismissPresented(bool animated, std::function<void()> completion);
    std::shared_ptr<UIView> view_;
    std::string title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    std::vector<std::shared_ptr<UIBarButtonItem>> toolbarItems_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::shared_ptr<UIView> presentationContainer_;  // the form sheet's frame, or none
    std::shared_ptr<UIView> dimmingView_;
    UIAppearanceState appearance_ = UIAppearanceState::Disappeared;
    bool appearanceAnimated_ = false;
    UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::CoverVertical;
    CGSize popoverSize_{320, 1100};
    bool hidesBottomBar_ = false;
    bool fullScreenLayout_ = false;
    bool editing_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
};

// The frame of a form sheet: a view of its own class, so the question "am I in a form sheet" is asked directly.
class UIFormSheetView : public UIView {
public:
    using UIView::UIView;
    // The form sheet's size on a tablet.
    static constexpr double kWidth = 540;
    static constexpr double kHeight = 620;
};

// The frame in which a popover shows its content.
class UIPopoverView : public UIView {
public:
    using UIView::UIView;
};

// The controller's view frame for a controller that fills a window: the screen, less the status bar unless the
// controller wants a full-screen layout, in the orientation of the status bar.
CGRect rootViewFrame(bool fullScreenLayout);

}  // namespace platform
