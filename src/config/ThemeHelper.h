#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "platform/Object.h"
#include "platform/ui/UIColor.h"

namespace platform {
class UITableView;
class UITableViewCell;
struct NSIndexPath;
}  // namespace platform

namespace config {

class ZDRShopConfig;

// Colours by key, optionally per colour theme, and the grouped backgrounds of table cells. With "useColorThemes"
// on, a colour key is read first followed by the theme name ("<prefix>Theme", else "Theme"), then alone, and a
// colour missing in both forms shows purple; with themes off every themed colour is none. Reads the view
// host's configuration once, when made. Main thread only.
class ThemeHelper : public platform::Object {
public:
    explicit ThemeHelper(const std::string& prefix);

    bool useColorTheme() const { return useColorTheme_; }
    const std::string& theme() const { return theme_; }
    void setTheme(std::string theme) { theme_ = std::move(theme); }

    // The themed colour of the key; none when themes are off.
    platform::UIColorPtr colorForKey(std::string_view key) const;
    platform::UIColorPtr backgroundColor() const { return colorForKey("BackgroundColor"); }
    platform::UIColorPtr groupedBackgroundColor() const { return colorForKey("groupedBackgroundColor"); }
    platform::UIColorPtr groupedSeparatorColor() const { return colorForKey("groupedSeparatorColor"); }
    platform::UIColorPtr groupedCornerColor() const { return colorForKey("groupedCornerColor"); }
    platform::UIColorPtr selectedCellBackground() const { return colorForKey("selectedCellBackground"); }
    platform::UIColorPtr textColor() const { return colorForKey("textColor"); }
    platform::UIColorPtr selectedTextColor() const { return colorForKey("selectedTextColor"); }
    platform::UIColorPtr lightTextColor() const { return colorForKey("textColorLight"); }
    platform::UIColorPtr tableSectionTitle() const { return colorForKey("tableSectionTitle"); }
    platform::UIColorPtr tableSectionTitleShadow() const { return colorForKey("tableSectionTitleShadow"); }

    // Gives the cell the grouped background of its place in its section, in the colours of the scope
    // ("groupedBackgroundColor", "groupedSeparatorColor", "groupedCornerColor", "groupedCornerRadius"), and,
    // unless it shows no selection, a selected background filled with "selectedCellBackground".
    static void setCellBackgroundForCell(platform::UITableViewCell& cell, const platform::NSIndexPath& path,
                                         platform::UITableView& table, int configScope);

    std::string className() const override { return "ThemeHelper"; }

private:
    std::shared_ptr<const ZDRShopConfig> config_;
    bool useColorTheme_ = false;
    std::string theme_;
};

}  // namespace config
