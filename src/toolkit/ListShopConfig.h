#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

// The shop configuration that the list classes (results controller, table screens, data source and delegate)
// read when they are built or drawn, never cached: the one set here (tests, a screen that shows another
// shop's look), else the application's, which the application hands in at launch as a source asked at each
// read (a new shop or a reset replaces its configuration). Without either every getter answers the
// configuration's default for a missing entry. Any thread.
class ListShopConfig {
public:
    using Source = std::function<std::shared_ptr<const config::ZDRShopConfig>()>;

    static void set(std::shared_ptr<const config::ZDRShopConfig> config);
    // The application's configuration; none removes it.
    static void setApplicationSource(Source source);
    static std::shared_ptr<const config::ZDRShopConfig> get();

    static bool getBoolean(int scope, std::string_view name, bool* successful = nullptr);
    static float getFloat(int scope, std::string_view name, bool* successful = nullptr);
    static platform::UIColorPtr getColor(int scope, std::string_view name, bool* successful = nullptr);
    static platform::UIFontPtr getFont(int scope, std::string_view name, bool* successful = nullptr);

    static platform::UIColorPtr colorFrom(const config::Color& color);
    static platform::UIFontPtr fontFrom(const config::Font& font);
};
