/*
 * Resolves theme colours and dresses grouped table cells from the shop configuration. A helper
 * keeps the configuration it found when made, and its colour lookups go on using that one. The
 * static cell method instead reads the configuration in force at each call.
 */
#include "config/ThemeHelper.h"
#include "config/ConfigLook.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UITableView.h"

namespace config {

ThemeHelper::ThemeHelper(const std::string& prefix) {
    ConfigLook look;
    config_ = look.config();
    useColorTheme_ = look.boolean(kScopeShop, "useColorThemes");
    // A prefix of "Basket" reads "BasketTheme" first and turns to "Theme" only when that entry is
    // absent.
    if (auto theme = look.string(kScopeShop, prefix + "Theme")) theme_ = *theme;
    else if (auto fallback = look.string(kScopeShop, "Theme")) theme_ = *fallback;
}

platform::UIColorPtr ThemeHelper::colorForKey(std::string_view key) const {
    if (!useColorTheme_) return nullptr;
    ConfigLook look(config_);
    // For the key "textColor" and the theme "Dark" this asks for "textColorDark", and the next
    // line for "textColor".
    if (auto themed = look.color(kScopeShop, std::string(key) + theme_)) return themed;
    if (auto plain = look.color(kScopeShop, key)) return plain;
    return platform::UIColor::purpleColor();
}

void ThemeHelper::setCellBackgroundForCell(platform::UITableViewCell& cell, const platform::NSIndexPath& path,
                                           platform::UITableView& table, int configScope) {
    ConfigLook look;
    auto selected = look.colorOrDefault(configScope, "selectedCellBackground");
    auto background = look.colorOrDefault(configScope, "groupedBackgroundColor");
    auto separator = look.colorOrDefault(configScope, "groupedSeparatorColor");
    auto corner = look.colorOrDefault(configScope, "groupedCornerColor");
    double radius = look.floatValue(configScope, "groupedCornerRadius").value_or(0);
    // Set before the toolkit is asked for, so that a cell still gets its plain colour when none is
    // installed.
    cell.setBackgroundColor(background);
    auto toolkit = ViewToolkit::current();
    if (!toolkit) return;
    cell.setBackgroundView(toolkit->groupedCellBackground(table, path, background, separator, corner, radius));
    if (cell.selectionStyle() != platform::UITableViewCellSelectionStyle::None)
        cell.setSelectedBackgroundView(toolkit->groupedCellBackground(table, path, selected, separator, corner, radius));
}

}  // namespace config
