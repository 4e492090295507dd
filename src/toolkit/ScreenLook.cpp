/*
 * Forwards a screen's look-ups: flags, numbers, colours and fonts to ListShopConfig, localized
 * texts to the shared string table, and the tablet question to the main screen's profile. It holds
 * no state, so each answer reflects the configuration at that moment.
 */
#include "toolkit/ScreenLook.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/ListShopConfig.h"

bool ScreenLook::flag(const char* name, int scope) { return ListShopConfig::getBoolean(scope, name); }

bool ScreenLook::presentFlag(const char* name) {
    bool present = false;
    bool on = ListShopConfig::getBoolean(kShop, name, &present);
    // Both are needed: a value returned for a missing entry does not count as on.
    return present && on;
}

float ScreenLook::number(const char* name, bool* present) { return ListShopConfig::getFloat(kShop, name, present); }

platform::UIColorPtr ScreenLook::color(const char* name, int scope, bool* present) {
    return ListShopConfig::getColor(scope, name, present);
}

platform::UIFontPtr ScreenLook::font(const char* name, int scope) { return ListShopConfig::getFont(scope, name); }

std::string ScreenLook::text(const char* name, bool* present) {
    auto config = ListShopConfig::get();
    // ListShopConfig offers no string getter, so the case without a configuration is handled here.
    if (!config) {
        if (present) *present = false;
        return {};
    }
    return config->getString(kShop, name, present);
}

std::string ScreenLook::localized(const char* key) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey(key);
}

bool ScreenLook::isTablet() { return platform::UIScreen::mainScreen()->profile().isTablet(); }
