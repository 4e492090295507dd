#pragma once
#include <memory>
#include <string_view>
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

// The shop configuration that the list classes (results controller, table screens, data source and delegate)
// read when they are built or drawn, never cached: the one set here (tests, a screen that shows another
// shop's look), else the application's (ModelServices::config). Without either every getter answers the
// configuration's default for a missing entry.
class ListShopConfig {
public:
    static void set(std::shared_ptr<const config::ZDRShopConfig> config);
    static std::shared_ptr<const config::ZDRShopConfig> get();

    static bool getBoolean(int scope, std::string_view name, bool* successful = nullptr);
    static float getFloat(int scope, std::string_view name, bool* successful = nullptr);
    static platform::UIColorPtr getColor(int scope, std::string_view name, bool* successful = nullptr);
    static platform::UIFontPtr getFont(int scope, std::string_view name, bool* successful = nullptr);

    static platform::UIColorPtr colorFrom(const config::Color& color);
    static platform::UIFontPtr fontFrom(const config::Font& font);
};
