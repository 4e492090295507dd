#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "config/ConfigValues.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace config {

class ZDRShopConfig;

// The configuration's values as the UI layer draws them.
platform::UIColorPtr uiColor(const Color& color);
// None when a named font cannot be made.
platform::UIFontPtr uiFont(const Font& font);

// Reads the look of the shop from one configuration (by default the view host's), telling absent entries
// apart: the readers answer none for an absent entry, the ...OrDefault readers the configuration's default.
// Without a configuration every entry is absent. Read when views are built or drawn, never cached.
class ConfigLook {
public:
    ConfigLook();
    explicit ConfigLook(std::shared_ptr<const ZDRShopConfig> config);

    const std::shared_ptr<const ZDRShopConfig>& config() const { return config_; }

    bool boolean(int scope, std::string_view name) const;  // false when absent
    platform::UIColorPtr color(int scope, std::string_view name) const;
    platform::UIColorPtr colorOrDefault(int scope, std::string_view name) const;
    std::optional<float> floatValue(int scope, std::string_view name) const;
    std::optional<int32_t> integer(int scope, std::string_view name) const;
    std::optional<std::string> string(int scope, std::string_view name) const;
    std::optional<ZDRShopConfigRect> rect(int scope, std::string_view name) const;
    platform::UIFontPtr font(int scope, std::string_view name) const;
    platform::UIFontPtr fontOrDefault(int scope, std::string_view name) const;
    // The bundle image named by the string entry; none when the entry is absent or names no image (a name the
    // bundle has no readable picture of is named in the log).
    platform::UIImagePtr image(int scope, std::string_view name) const;

    // Names in the log, once a process for each entry and picture, a picture the configuration names that the
    // bundle lacks or cannot read: the look goes on without it, and whoever mends the bundle learns which file.
    static void nameMissingImage(std::string_view entry, const std::string& imageName);

private:
    std::shared_ptr<const ZDRShopConfig> config_;
};

}  // namespace config
