#pragma once
#include <string>
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

// What a screen reads of the shop configuration (the shop scope unless given) and of the string table when it is
// built or drawn: read at each call, never cached, so a screen built after a shop change shows the new shop.
// Stateless; ScreenViewController inherits it, so a screen's code reads `color("navigationTint")`. Main thread
// only, like the configuration it reads through.
class ScreenLook {
public:
    static constexpr int kShop = config::kScopeShop;
    static constexpr int kInfo = config::kScopeInfo;

    static bool flag(const char* name, int scope = kShop);
    // On, and present.
    static bool presentFlag(const char* name);
    static float number(const char* name, bool* present = nullptr);
    static platform::UIColorPtr color(const char* name, int scope = kShop, bool* present = nullptr);
    static platform::UIFontPtr font(const char* name, int scope = kShop);
    // The shop's string of that name; empty (and not present) without a shop configuration.
    static std::string text(const char* name, bool* present = nullptr);
    // The string table's text for the key.
    static std::string localized(const char* key);
    static bool isTablet();
};
