#pragma once
#include <memory>
#include <string>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/services/ScreenServices.h"

// The menu rows that the account screens share: a subtitle cell with an icon named by a configuration string,
// scaled to the menu icon size, the title in the account scope's "bigBold" and "textColor", the configured
// accessory, the colour theme of the screen's key prefix and the grouped cell background; and the row height
// that fits both the font and the icon. Stateless; main thread only.
namespace platform {
class URLNavigator;
}

namespace accountmenu {

// The navigator of the screen's services; none when the screen was handed none (it then opens nothing).
platform::URLNavigator* navigator(const ScreenServices& services);

// Opens the screen of an application URL from `from`, animated. On a tablet, while `from` sits in a popover, the
// screen is made from the URL map and pushed inside the popover: handed to the navigator it would go behind the
// popover (into the configured bar's page shell, which never shows it). Elsewhere the navigator opens it.
void openURLFrom(platform::UIViewController& from, const ScreenServices& services, const std::string& url,
                 const platform::NavigatorQuery& query = {});

// "menuIconSizeX" by "menuIconSizeY" of the shop scope.
platform::CGSize iconSize();
// The image named by the configuration string `key` of `scope`, resized to `size`; none when the key or the
// image is missing.
platform::UIImagePtr icon(const char* key, int scope, platform::CGSize size);
// A reused cell of the identifier, or a new subtitle cell.
std::shared_ptr<platform::UITableViewCell> dequeueSubtitleCell(platform::UITableView& table, const std::string& identifier);
// The configured accessory: the image "accessoryImage", else an arrow in "accessoryArrowColor", else the
// disclosure arrow.
void applyAccessory(platform::UITableViewCell& cell);
// Icon and title; the detail text cleared.
void applyTitle(platform::UITableViewCell& cell, platform::UIImagePtr icon, const std::string& title);
// A detail text in the account scope's "small" font and "textColorLight".
void applyLightDetail(platform::UITableViewCell& cell, const std::string& detail);
// The colour theme of the prefix (when the shop uses themes), then the grouped background of `scope`.
void applyTheme(platform::UITableViewCell& cell, const std::string& prefix, const platform::NSIndexPath& path,
                platform::UITableView& table, int scope);
// A grouped table filling the parent (and resizing with it), on a clear ground, with the separator colour and
// style, the source and the delegate; added to the parent.
std::shared_ptr<platform::UITableView> addGroupedTable(platform::UIView& parent, platform::UIColorPtr separatorColor,
                                                       platform::UITableViewCellSeparatorStyle separatorStyle,
                                                       const std::shared_ptr<platform::UITableViewDataSource>& source,
                                                       const std::shared_ptr<platform::UITableViewDelegate>& delegate);
// The larger of bigBold's ascender − descender + 20 and the icon height + 8, each rounded.
double rowHeight(platform::CGSize iconSize);

}  // namespace accountmenu
