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
    uint32_t position = 0;
    for (const auto& name : names) {
        auto it = std::find_if(std::begin(kDrawnTabNames), std::end(kDrawnTabNames), [&](const DrawnTabName& t) { return name == t.name; });
        if (it == std::end(kDrawnTabNames)) continue;
        if (name == "basket") basketTab_ = position;
        if (name == "account") accountTab_ = position;
        urls.push_back(it->url());
        ++position;
    }
    return urls;
}

std::vector<uint32_t> CustomizableTabBarController::hiddenIndexes(const std::vector<std::string>& tabs,
                                                                  const std::vector<std::string>& hidden) {
    std::vector<uint32_t> indexes;
    for (const auto& name : hidden) {
        auto it = std::find(tabs.begin(), tabs.end(), name);
        indexes.push_back(it == tabs.end() ? kNotATab : static_cast<uint32_t>(it - tabs.begin()));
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
    setTabURLs(tabURLsWithTabs(tabs), hasNavigator() ? &navigator() : &TabBarController::applicationNavigator());
    setHiddenIndex(hiddenIndexes(tabs, TabBarController::splitNames(hiddenText)));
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
    size_t visible = bar ? std::min<size_t>(bar->visibleTabCount(), 5) : 0;
    // No visible tab to fly to: the end points rest at the origin.
    if (visible == 0) return {CGPoint{0, 0}, CGPoint{0, 0}};
    double v = static_cast<double>(visible);
    double s = bar->bounds().size.width / v;
    // Positions are taken as one byte, and a position beyond the visible tabs ends on the last one.
    auto x = [&](uint32_t position) {
        double p = std::min<double>(v - 1, static_cast<uint8_t>(position));
        return s * (p + 0.5);
    };
    auto orientation = interfaceOrientation();
    return {TabBarController::endPointForOrientation(orientation, x(basketTab_), kEndPointInset),
            TabBarController::endPointForOrientation(orientation, x(accountTab_), kEndPointInset)};
}

void CustomizableTabBarController::updateBasketAnimationEndPoint() {
    SC_ASSERT_MAIN_THREAD();
    auto points = animationEndPoints();
    TabBarController::storeAnimationEndPoints(points.first, points.second);
}
