/*
 * Resolves tab icons and the tab font from the shop's settings, with a fallback for each. The
 * string lookups share one helper that reports a missing configuration and a missing entry alike,
 * so callers handle a single "not set" case.
 */
#include "shell/TabIcons.h"
#include <optional>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRFormat.h"
#include "model/ModelServices.h"
#include "toolkit/ZDRImageAdditions.h"

namespace TabIcons {

namespace {

constexpr double kTabPdfIconSide = 35;
constexpr double kTabItemFontSize = 10;

std::shared_ptr<config::ZDRShopConfig> tabIconsConfig() {
    auto services = ModelServices::shared();
    return services ? services->config() : nullptr;
}

std::optional<std::string> tabIconsString(const char* key) {
    auto config = tabIconsConfig();
    if (!config) return std::nullopt;
    bool found = false;
    // The found flag separates an absent entry from one that is present but empty; an empty string
    // counts as set and does not give the fallback.
    std::string value = config->getString(config::kScopeShop, key, &found);
    if (!found) return std::nullopt;
    return value;
}

platform::UIImagePtr tabStateIcon(const std::string& iconName, const char* stateKey) {
    auto state = tabIconsString(stateKey);
    if (!state) return tabIcon(iconName);
    // An icon name "tab_%@.png" with the state string "on" loads "tab_on.png". This path goes
    // straight to the bundle image, so the PDF drawing in tabIcon applies only without a state
    // string.
    return platform::UIImage::imageNamed(formatWithObjects(iconName, {*state}));
}

}  // namespace

std::string iconImageName(const std::string& key, const std::string& fallback) {
    return tabIconsString(key.c_str()).value_or(fallback);
}

platform::UIImagePtr tabIcon(const std::string& iconName) {
    // Matches ".pdf" anywhere in the name, in lower case only.
    if (iconName.find(".pdf") != std::string::npos)
        return ZDRAdditions::imageForPDF(iconName, platform::CGSize{kTabPdfIconSide, kTabPdfIconSide});
    return platform::UIImage::imageNamed(iconName);
}

platform::UIImagePtr tabIconOn(const std::string& iconName) { return tabStateIcon(iconName, "controlStateSelected"); }

platform::UIImagePtr tabIconOff(const std::string& iconName) { return tabStateIcon(iconName, "controlStateNormal"); }

platform::UIFontPtr tabItemFont() {
    if (auto font = config::ConfigLook(tabIconsConfig()).font(config::kScopeShop, "tabItemFont")) return font;
    return platform::UIFont::systemFontOfSize(kTabItemFontSize);
}

}  // namespace TabIcons
