#include "shell/CustomizableTabBarController.h"
#include <algorithm>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "platform/ThreadChecker.h"
#include "shell/ShopNavigator.h"
#include "shell/TabBarController.h"

using platform::CGPoint;

namespace {

struct DrawnTabName {
    const char* name;
    std::string (*url)();
};

const DrawnTabName kDrawnTabNames[] = {
    {"shop", &ShopNavigator::shopTabURLPath},         {"stores", &ShopNavigator::storesTabURLPath},
    {"search", &ShopNavigator::searchTabURLPath},     {"suppliers", &ShopNavigator::suppliersTabURLPath},
    {"basket", &ShopNavigator::basketTabURLPath},     {"info", &ShopNavigator::infoTabURLPath},
    {"gallery", &ShopNavigator::galleryTabURLPath},   {"video", &ShopNavigator::videoTabURLPath},
    {"account", &ShopNavigator::accountTabURLPath},   {"dashboard", &ShopNavigator::dashboardTabURLPath},
    {"myshop", &ShopNavigator::accountTabURLPath},    {"sync", &ShopNavigator::syncTabURLPath},
    {"promotion", &ShopNavigator::shopTabURLPath},
};

std::shared_ptr<config::ZDRShopConfig> drawnTabsConfig() {
    auto services = ModelServices::shared();
    return services ? services->config() : nullptr;
}

}  // namespace

void CustomizableTabBarController::initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) {
    auto config = drawnTabsConfig();
    bool arrow = false, selection = true;
    if (config) {
        bool found = false;
        bool value = config->getBoolean(config::kScopeShop, "showTabBarArrow", &found);
        if (found) arrow = value;
        value = config->getBoolean(config::kScopeShop, "showTabSelection", &found);
        if (found) selection = value;
    }
    platform::NavigatorQuery written = query;
    written["showTabBarArrow"] = platform::Value(arrow);
    written["showTabSelection"] = platform::Value(selection);
    ZDRTabBarController::initWithNavigatorURL(url, written);
}

std::vector<std::string> CustomizableTabBarController::tabURLsWithTabs(const std::vector<std::string>& names) {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::string> urls;
    recognisedNames_.clear();
    uint32_t position = 0;
    for (const auto& name : names) {
        auto it = std::find_if(std::begin(kDrawnTabNames), std::end(kDrawnTabNames), [&](const DrawnTabName& t) { return name == t.name; });
        if (it == std::end(kDrawnTabNames)) continue;
        if (name == "basket") basketTab_ = position;
        if (name == "account") accountTab_ = position;
        urls.push_back(it->url());
        recognisedNames_.push_back(name);
        ++position;
    }
    return urls;
}

std::vector<uint32_t> CustomizableTabBarController::hiddenIndexes(const std::vector<std::string>& tabs,
                                                                  const std::vector<std::string>& hidden) {
    std::vector<uint32_t> indexes;
    for (const auto& name : hidden) {
        size_t before = indexes.size();
        // Every tab of that name hides: "basket,shop,basket" hiding "basket" leaves only the shop.
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == name) indexes.push_back(static_cast<uint32_t>(i));
        if (indexes.size() == before) indexes.push_back(kNotATab);
    }
    return indexes;
}

void CustomizableTabBarController::viewDidLoad() {
    SC_ASSERT_MAIN_THREAD();
    ZDRTabBarController::viewDidLoad();
    auto config = drawnTabsConfig();
    config::ConfigLook look(config);
    if (auto tint = look.color(config::kScopeShop, "navigationTint")) setTintColor(tint);
    setShowArrow(false);
    std::string tabsText = config ? config->getString(config::kScopeShop, "tabs") : config::ZDRShopConfig::kDefaultString;
    std::string hiddenText =
        config ? config->getString(config::kScopeShop, "hiddenTabs") : config::ZDRShopConfig::kDefaultString;
    std::vector<std::string> tabs = TabBarController::splitNames(tabsText);
    auto urls = tabURLsWithTabs(tabs);
    // No tab at all would leave the user on an empty screen: the standard tabs take the place of none.
    if (urls.empty()) {
        TabBarController::noteStandardTabs(tabsText);
        urls = tabURLsWithTabs(TabBarController::splitNames(TabBarController::kStandardTabs));
    }
    auto kept = setTabURLs(urls, hasNavigator() ? &navigator() : &TabBarController::applicationNavigator());
    // The hidden names are looked up among the tabs the bar holds: a piece the bar does not know, or a tab whose
    // screen could not be made, would otherwise shift every later position and hide the wrong tab.
    tabNames_.clear();
    for (size_t index : kept) tabNames_.push_back(recognisedNames_[index]);
    setHiddenIndex(hiddenIndexes(tabNames_, TabBarController::splitNames(hiddenText)));
}

void CustomizableTabBarController::viewDidAppear(bool animated) {
    ZDRTabBarController::viewDidAppear(animated);
    updateBasketAnimationEndPoint();
}

void CustomizableTabBarController::didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) {
    ZDRTabBarController::didRotateFromInterfaceOrientation(from);
    updateBasketAnimationEndPoint();
}

std::pair<CGPoint, CGPoint> CustomizableTabBarController::animationEndPoints() {
    SC_ASSERT_MAIN_THREAD();
    auto bar = tabBar();
    // The drawn bar has no "more" tab: it lays every shown tab out side by side, so the slots are as many as
    // those (the platform's bar, which stops at five buttons, is the one that caps).
    size_t visible = bar ? bar->visibleTabCount() : 0;
    // No visible tab to fly to: the end points rest at the origin.
    if (visible == 0) return {CGPoint{0, 0}, CGPoint{0, 0}};
    double v = static_cast<double>(visible);
    double s = bar->bounds().size.width / v;
    // A tab shown on the bar is flown to where it is drawn: hidden tabs before it take no place, so its slot is
    // the number of shown tabs before it. Without such a tab the configured position is taken as one byte, and a
    // position beyond the visible tabs ends on the last one.
    auto x = [&](const char* name, uint32_t position) {
        double p = std::min<double>(v - 1, static_cast<uint8_t>(position));
        for (size_t i = tabNames_.size(); i-- > 0;) {
            if (tabNames_[i] != name) continue;
            if (bar->isTabHidden(i)) break;
            size_t shownBefore = 0;
            for (size_t j = 0; j < i; ++j)
                if (!bar->isTabHidden(j)) ++shownBefore;
            p = std::min<double>(v - 1, static_cast<double>(shownBefore));
            break;
        }
        return s * (p + 0.5);
    };
    auto orientation = interfaceOrientation();
    return {TabBarController::endPointForOrientation(orientation, x("basket", basketTab_), kEndPointInset),
            TabBarController::endPointForOrientation(orientation, x("account", accountTab_), kEndPointInset)};
}

void CustomizableTabBarController::updateBasketAnimationEndPoint() {
    SC_ASSERT_MAIN_THREAD();
    auto points = animationEndPoints();
    TabBarController::storeAnimationEndPoints(points.first, points.second);
}
