/*
 * Builds the parts that the account menus draw with, each as a free function that reads its fonts,
 * colours and sizes from the shop configuration on every call. A row is made in a fixed order: a
 * cell is dequeued, given its icon and title, then perhaps a detail text, and themed last. The
 * order matters because the title step clears the detail, and the theme step replaces colours set
 * earlier and looks at whether a detail text is there.
 */
#include "screens/account/AccountMenuLook.h"
#include <algorithm>
#include <cmath>
#include "config/ThemeHelper.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/CatalogRowCells.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace accountmenu {

// The pointer is borrowed from the navigation service, so callers test it for null and don't
// delete it.
URLNavigator* navigator(const ScreenServices& services) {
    auto navigation = services.navigation();
    return navigation ? &navigation->navigator() : nullptr;
}

void openURLFrom(UIViewController& from, const ScreenServices& services, const std::string& url,
                 const NavigatorQuery& query) {
    // The qualified name is needed: inside its own initializer the local variable already hides
    // the function of the same name.
    auto* navigator = accountmenu::navigator(services);
    // The null test comes first because the popover push dereferences the navigator. A true result
    // means the popover has taken the screen, and opening the URL as well would show it twice.
    if (!navigator || ZDRAdditions::pushInPopover(from, *navigator, url, query)) return;
    navigator->openURLAction(URLAction(url, true).applyQuery(query));
}

CGSize iconSize() {
    return CGSizeMake(ListShopConfig::getFloat(config::kScopeShop, "menuIconSizeX"),
                      ListShopConfig::getFloat(config::kScopeShop, "menuIconSizeY"));
}

UIImagePtr icon(const char* key, int scope, CGSize size) {
    auto config = ListShopConfig::get();
    bool present = false;
    std::string name = config ? config->getString(scope, key, &present) : std::string();
    if (!present || name.empty()) return nullptr;
    auto image = UIImage::imageNamed(name);
    // A size with a zero or negative side, such as 30 by 0, leaves the image at its own size
    // instead of scaling it.
    if (!image || size.width <= 0 || size.height <= 0) return image;
    return image->resizedImage(size, CGInterpolationQuality::High);
}

// A reused cell still carries the texts, image and accessory of its last row, so the caller has to
// set or clear each of them.
std::shared_ptr<UITableViewCell> dequeueSubtitleCell(UITableView& table, const std::string& identifier) {
    if (auto cell = table.dequeueReusableCellWithIdentifier(identifier)) return cell;
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, identifier);
}

void applyAccessory(UITableViewCell& cell) { catalogrows::applyDepartmentAccessory(cell); }

void applyTitle(UITableViewCell& cell, UIImagePtr icon, const std::string& title) {
    // A null icon is passed on too, so that a reused cell loses the image of its former row.
    cell.imageView()->setImage(std::move(icon));
    cell.textLabel()->setText(title);
    cell.textLabel()->setFont(ListShopConfig::getFont(config::kScopeAccount, "bigBold"));
    cell.textLabel()->setTextColor(ListShopConfig::getColor(config::kScopeAccount, "textColor"));
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText("");
}

void applyLightDetail(UITableViewCell& cell, const std::string& detail) {
    if (!cell.detailTextLabel()) return;
    cell.detailTextLabel()->setText(detail);
    cell.detailTextLabel()->setFont(ListShopConfig::getFont(config::kScopeAccount, "small"));
    cell.detailTextLabel()->setTextColor(ListShopConfig::getColor(config::kScopeAccount, "textColorLight"));
}

void applyTheme(UITableViewCell& cell, const std::string& prefix, const NSIndexPath& path, UITableView& table, int scope) {
    config::ThemeHelper theme(prefix);
    if (theme.useColorTheme()) {
        cell.textLabel()->setTextColor(theme.textColor());
        cell.textLabel()->setHighlightedTextColor(theme.selectedTextColor());
        auto detail = cell.detailTextLabel();
        // The detail is coloured only when it has text, so the detail must be set before the theme
        // is applied.
        if (detail && !detail->text().empty()) {
            detail->setTextColor(theme.lightTextColor());
            detail->setHighlightedTextColor(theme.lightTextColor());
        }
    }
    config::ThemeHelper::setCellBackgroundForCell(cell, path, table, scope);
}

std::shared_ptr<UITableView> addGroupedTable(UIView& parent, UIColorPtr separatorColor,
                                             UITableViewCellSeparatorStyle separatorStyle,
                                             const std::shared_ptr<UITableViewDataSource>& source,
                                             const std::shared_ptr<UITableViewDelegate>& delegate) {
    auto table = std::make_shared<UITableView>(parent.bounds(), UITableViewStyle::Grouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setSeparatorColor(std::move(separatorColor));
    table->setSeparatorStyle(separatorStyle);
    table->setBackgroundColor(UIColor::clearColor());
    parent.addSubview(table);
    table->setDataSource(source);
    table->setTableDelegate(delegate);
    return table;
}

double rowHeight(CGSize iconSize) {
    // With an ascender of 17.2 and a descender of -4.6 the font needs 17.2 + 4.6 + 20 = 41.8,
    // rounded to 42. An icon 30 high needs 38, so the row is 42 high; an icon 40 high needs 48 and
    // wins. Without a font the first figure is 20.
    auto font = ListShopConfig::getFont(config::kScopeAccount, "bigBold");
    double byFont = font ? std::round(font->ascender() - font->descender() + 20) : 20;
    return std::max(byFont, std::round(iconSize.height + 8));
}

}  // namespace accountmenu
