#pragma once
#include <string>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/ListShopConfig.h"

// What the screens of the shop, login and sync flow read of the shop configuration (shop scope unless given)
// and the string table, when they are built or drawn, never cached.
namespace flowlook {

inline constexpr int kShop = config::kScopeShop;
inline constexpr int kInfo = config::kScopeInfo;

inline bool flag(const char* name, int scope = kShop) { return ListShopConfig::getBoolean(scope, name); }
// On, and present.
inline bool presentFlag(const char* name) {
    bool present = false;
    bool on = ListShopConfig::getBoolean(kShop, name, &present);
    return present && on;
}
inline float number(const char* name, bool* present = nullptr) { return ListShopConfig::getFloat(kShop, name, present); }
inline platform::UIColorPtr color(const char* name, int scope = kShop, bool* present = nullptr) {
    return ListShopConfig::getColor(scope, name, present);
}
inline platform::UIFontPtr font(const char* name, int scope = kShop) { return ListShopConfig::getFont(scope, name); }
inline std::string text(const char* name, bool* present = nullptr) {
    auto config = ListShopConfig::get();
    if (!config) {
        if (present) *present = false;
        return {};
    }
    return config->getString(kShop, name, present);
}
inline std::string localized(const char* key) { return ZDRLocalization::sharedLocalization().localizedStringForKey(key); }
inline bool isTablet() { return platform::UIScreen::mainScreen()->profile().isTablet(); }

}  // namespace flowlook
