#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "platform/ui/UINavigationController.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRTabBar.h"

namespace platform {
class URLNavigator;
}
class ZDRTabBarView;

// A tab controller drawn by the toolkit instead of the platform's: a list of view controllers, one per tab, the
// selected one's view above a ZDRTabBar in a ZDRTabBarView. Every tab screen offers its own ZDRTab
// (ZDRTabBarProtocol), directly or as the top screen of a navigation controller; a screen without one gets an
// empty tab, so the tab order always follows the controllers. The bar is hidden while the shown screen hides
// the bottom bar (hidesBottomBarWhenPushed or wantsFullScreenLayout), following the navigation controllers of
// the tabs, whose delegate this controller becomes.
//
// Public interface for the application: setTabURLs (the navigator's screens for URLs) and setHiddenIndex
// (tabs of the bar not shown), setSelectedIndex / previousSelectedIndex, hideTabBar / showTabBar, tintColor,
// and the navigator's container interface (a tab controller that shows the screens opened into it).
//
// Edge cases, decided here: an index that is not below the number of controllers selects
// nothing; a controller that is not one of the tabs is never selected (the navigator's addSubcontroller hands
// it to the selected tab instead); a touch on a tab index outside the bar does nothing; with every tab hidden
// the bar shows no tab while the selected screen stays shown.
//
// Appearance reaches the selected screen through the platform's forwarding (childViewControllersForAppearance),
// and so does rotation. A screen: main thread only; the base checks the life cycle, and the calls that change the
// tabs check too. The navigation controllers' will-show notifications are heard synchronously (they are posted on
// the main thread, and the bar must follow before the new screen shows); the subscription is kept by the base.
class ZDRTabBarController : public ScreenViewController,
                            public ZDRTabBarDelegate,
                            public platform::UINavigationControllerDelegate {
public:
    // Bar changes announced for the next screen shown (tabAction).
    enum TabAction : uint32_t { kTabActionNone = 0, kTabActionHide = 1, kTabActionShow = 4 };

    ZDRTabBarController();
    ~ZDRTabBarController() override;

    // "showTabBarArrow" and "showTabSelection" of the query (booleans; absent keys give false).
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // ---- Tabs
    const std::vector<std::shared_ptr<platform::UIViewController>>& viewControllers() const { return controllers_; }
    // Nothing for the same list; otherwise the tabs are loaded again and the first is selected.
    virtual void setViewControllers(std::vector<std::shared_ptr<platform::UIViewController>> controllers);
    // Makes the bar's tabs from the controllers (nothing before the view is loaded).
    void loadTabs();
    // The navigator the tab screens come from (the shared one unless set).
    platform::URLNavigator& navigator() const;
    void setNavigator(platform::URLNavigator* navigator) { navigator_ = navigator; }
    bool hasNavigator() const { return navigator_ != nullptr; }
    // The screen the navigator maps to each URL (skipped when none), as the root of a tab
    // (rootControllerForController); the list becomes the view controllers. Answers the positions among the URLs
    // of those that became tabs, in tab order, so a caller can name each tab by what it asked for.
    std::vector<size_t> setTabURLs(const std::vector<std::string>& urls, platform::URLNavigator* navigator = nullptr);
    // Indexes of the bar's tabs that are not shown. A selected tab that becomes hidden gives way to the first
    // shown one: the start would otherwise open on a screen whose tab the bar does not offer.
    void setHiddenIndex(std::vector<uint32_t> indexes);
    // The first tab the bar shows; 0 when none is shown (or there is no bar yet).
    uint32_t firstShownIndex() const;
    // The controller when it can contain controllers, else a new navigation controller of the navigator with it
    // as its root.
    std::shared_ptr<platform::UIViewController> rootControllerForController(
        const std::shared_ptr<platform::UIViewController>& controller, platform::URLNavigator* navigator = nullptr);

    // ---- Selection
    std::shared_ptr<platform::UIViewController> selectedViewController() const { return selected_; }
    // Nothing when already selected or when the controller is not one of the tabs.
    virtual void setSelectedViewController(const std::shared_ptr<platform::UIViewController>& controller);
    // 0 when nothing is selected.
    uint32_t selectedIndex() const;
    // Ignored unless below the number of controllers; otherwise selects and stores previousSelectedIndex.
    virtual void setSelectedIndex(uint32_t index);
    uint32_t previousSelectedIndex() const { return previousSelectedIndex_; }
    void setPreviousSelectedIndex(uint32_t index) { previousSelectedIndex_ = index; }
    // A touch on a tab: the selected navigation screen goes back to its root, another tab is selected.
    void tabBarDidSelectTabAtIndex(ZDRTabBar& tabBar, int32_t index) override;

    // ---- The bar
    const std::shared_ptr<ZDRTabBar>& tabBar() const { return tabBar_; }
    const std::shared_ptr<ZDRTabBarView>& tabBarView() const { return tabBarView_; }
    void hideTabBar(bool animated);
    void showTabBar(bool animated);
    platform::UIColorPtr tintColor() const;
    void setTintColor(platform::UIColorPtr color);
    bool showArrow() const { return showArrow_; }
    // A change goes to the bar, whose height becomes tabBarHeight.
    void setShowArrow(bool show);
    // 44 with the arrow, else 49.
    double tabBarHeight() const { return showArrow_ ? kArrowBarHeight : kBarHeight; }
    bool showTabSelection() const { return showTabSelection_; }
    void setShowTabSelection(bool show) { showTabSelection_ = show; }
    uint32_t tabAction() const { return tabAction_; }
    bool tabActionAnimated() const { return tabActionAnimated_; }
    // Between did-appear and did-disappear.
    bool visible() const { return visible_; }

    // ---- Hiding the bar for pushed screens
    void viewControllerChange(const platform::Notification& notification);
    void navigationControllerDidShowViewController(platform::UINavigationController& navigation,
                                                   const std::shared_ptr<platform::UIViewController>& shown,
                                                   bool animated) override;

    // ---- The navigator's container interface
    bool canContainControllers() const override { return true; }
    std::shared_ptr<platform::UIViewController> topSubcontroller() const override { return selected_; }
    // Selects a tab; hands any other controller to the selected tab.
    bool addSubcontroller(const std::shared_ptr<platform::UIViewController>& controller, bool animated,
                          int transition) override;
    void bringControllerToFront(const std::shared_ptr<platform::UIViewController>& controller, bool animated) override;

    // ---- View controller
    void loadView() override;
    void viewDidUnload() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const override;
    std::vector<std::shared_ptr<platform::UIViewController>> childViewControllersForAppearance() const override;
    std::string className() const override { return "ZDRTabBarController"; }

    static constexpr double kBarHeight = 49;
    static constexpr double kArrowBarHeight = 44;

private:
    // Whether the screen asks for the bar to be hidden (a navigation controller asks its top screen).
    static bool hidesBar(const std::shared_ptr<platform::UIViewController>& controller);
    std::shared_ptr<ZDRTab> tabFor(const std::shared_ptr<platform::UIViewController>& controller) const;
    // Drops a selected controller that is no longer a tab.
    void dropSelection();

    std::vector<std::shared_ptr<platform::UIViewController>> controllers_;
    std::shared_ptr<platform::UIViewController> selected_;
    std::shared_ptr<ZDRTabBar> tabBar_;
    std::shared_ptr<ZDRTabBarView> tabBarView_;
    platform::UIColorPtr pendingTint_;  // a tint set before the bar exists
    bool visible_ = false;
    bool showArrow_ = false;
    bool showTabSelection_ = false;
    uint32_t tabAction_ = kTabActionNone;
    bool tabActionAnimated_ = false;
    uint32_t previousSelectedIndex_ = 0;
    platform::URLNavigator* navigator_ = nullptr;
};
