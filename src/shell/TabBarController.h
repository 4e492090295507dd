#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "platform/ui/UITabBarController.h"

namespace platform {
class URLNavigator;
}

// The application's root screen once start-up is over (the URL path "tabBar"): the platform's tab controller
// with the shop's main sections as tabs, in the order of the shop string "tabs" (names separated by ","; only
// exact names count, an unknown or empty piece is skipped and not counted). Each name gives the application URL
// of its tab's root screen; a URL without a screen gives no tab, but the names after it keep their counted
// positions. The tab screens set their own titles and icons. When the string gives no tab at all (the shop's
// settings could not be read, or name no "tabs"), the bar shows the standard tabs (`kStandardTabs`) instead of
// an empty screen the user could not leave, and says so in the log.
//
// The controller keeps the application delegate's fly-to-tab end points current: the centres of the basket
// and the account tab buttons in screen coordinates of the interface orientation, recomputed 0.1 s after every
// appearance and at every device orientation notification. A tab beyond the bar's five buttons uses the last
// button ("More"); with no button at all both end points are (0, 0).
//
// It is its own delegate and lets every tab be selected, also the selected one. Main thread only.
class TabBarController : public platform::UITabBarController, public platform::UITabBarControllerDelegate {
public:
    TabBarController();
    ~TabBarController() override;

    // The recognised names of the pieces, in order and each once (a name given again keeps its first place), as
    // tab URLs; the positions of "basket" and "account" among them (0 when absent).
    struct Tabs {
        std::vector<std::string> urls;
        uint32_t basketTab = 0;
        uint32_t accountTab = 0;
    };
    static Tabs tabURLsWithTabs(const std::vector<std::string>& names);
    // The pieces of a "tabs" string: split at every ",", empty pieces kept.
    static std::vector<std::string> splitNames(const std::string& text);
    // The tabs of a shop whose settings give none: the catalogue, the search, the basket, the favourites and the
    // account, the sections every shop of the application has.
    static constexpr const char* kStandardTabs = "shop,search,basket,favorites,account";
    // Logs that the "tabs" string TEXT gave no tab and the standard tabs are shown in its place.
    static void noteStandardTabs(const std::string& text);

    // The navigator the tab screens come from: the application's unless set.
    void setNavigator(platform::URLNavigator* navigator) { navigator_ = navigator; }

    uint32_t basketTab() const { return basketTab_; }
    uint32_t accountTab() const { return accountTab_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool tabBarControllerShouldSelectViewController(platform::UITabBarController&,
                                                    const std::shared_ptr<platform::UIViewController>&) override {
        return true;
    }

    // Computes both end points (basket, account) and stores them on the application delegate.
    void updateBasketAnimationEndPoint();
    std::pair<platform::CGPoint, platform::CGPoint> animationEndPoints();

    // Helpers the drawn tab bar controller shares: the navigator the tabs' screens come from (the application
    // delegate's, else the shared one) and the delegate's end points.
    static platform::URLNavigator& applicationNavigator();
    static void storeAnimationEndPoints(platform::CGPoint basket, platform::CGPoint account);
    // The end point of a button centre x (in bar coordinates) for an interface orientation, with h the distance
    // of the centre from the screen's bottom edge in portrait.
    static platform::CGPoint endPointForOrientation(platform::UIInterfaceOrientation orientation, double x, double h);

    std::string className() const override { return "TabBarController"; }

    static constexpr double kEndPointDelay = 0.1;

private:
    uint32_t basketTab_ = 0;
    uint32_t accountTab_ = 0;
    platform::Subscription orientationObserver_;
    platform::URLNavigator* navigator_ = nullptr;
};
