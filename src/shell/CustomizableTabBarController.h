#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "toolkit/ZDRTabBarController.h"

// The main tab bar on the toolkit's drawn bar, used at "tabBar" when the application has a project class
// "CustomTabBarController" derived from it. Like TabBarController it takes its tabs from the shop string
// "tabs"; it also hides the tabs named by "hiddenTabs" (every tab of the bar of that name, by its position on the
// bar; a name no tab has gives 2147483647, which hides nothing), takes the bar's
// tint from "navigationTint", never shows the arrow (a 49-point bar) and draws the selection plate unless
// "showTabSelection" says no. A "tabs" string that gives no tab is replaced by the standard tabs, as there.
//
// Fly-to-tab end points: v visible tabs (every one: the drawn bar has no "more" tab) share the bar's width w; a shown basket or account tab
// gives x = w / v × (shown tabs before it + 0.5), the middle of its slot; without one shown, the configured
// position, limited to the last visible tab, takes the place of the count; y is 22 points from the
// screen's bottom edge in the interface orientation. With no visible tab both end points are (0, 0).
// Recomputed at every appearance and after every rotation. Main thread only.
class CustomizableTabBarController : public ZDRTabBarController {
public:
    // Writes "showTabBarArrow" (default false) and "showTabSelection" (default true) from the shop
    // configuration into the query, then initialises the drawn controller with it.
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // The recognised names as tab URLs; basketTab and accountTab from their positions.
    std::vector<std::string> tabURLsWithTabs(const std::vector<std::string>& names);
    // The positions of the hidden names among the tab names (every position of a name, else kNotATab).
    static std::vector<uint32_t> hiddenIndexes(const std::vector<std::string>& tabs, const std::vector<std::string>& hidden);

    uint32_t basketTab() const { return basketTab_; }
    uint32_t accountTab() const { return accountTab_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    void updateBasketAnimationEndPoint();
    std::pair<platform::CGPoint, platform::CGPoint> animationEndPoints();

    std::string className() const override { return "CustomizableTabBarController"; }

    static constexpr uint32_t kNotATab = 2147483647u;
    static constexpr double kEndPointInset = 22;

private:
    uint32_t basketTab_ = 0;
    uint32_t accountTab_ = 0;
    std::vector<std::string> recognisedNames_;  // the names tabURLsWithTabs made URLs of, in order
    std::vector<std::string> tabNames_;         // the name of each tab of the bar
};
