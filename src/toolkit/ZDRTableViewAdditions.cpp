/*
 * Dresses list cells with accessory images and zebra colours, works out the side insets of grouped
 * tables and their titles, and steps through index paths. The zebra colours and the disclosure
 * arrow sit in one process-wide cache that the setters fill on demand and forgetCellLooks empties,
 * while check mark images are fetched from the configuration at each call. The left and right
 * margins depend on the view controller found up the responder chain, and titleInsets adds the
 * title's own inset to them.
 */
#include "toolkit/ZDRTableViewAdditions.h"
#include <algorithm>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using platform::UITableViewCellAccessoryType;

namespace ZDRAdditions {

namespace {

// The colours and the arrow are filled at different moments, hence two flags. They are flags
// rather than null tests, so an arrow that could not be loaded is remembered as null and not tried
// again for each cell.
struct CellLooks {
    bool made = false;
    platform::UIColorPtr zebra1, zebra2;
    platform::UIImagePtr arrow;
    bool arrowMade = false;
};

// Hands out a reference to the cache itself: setAccessoryTypeZDR writes the arrow through it and
// forgetCellLooks overwrites it.
CellLooks& cellLooks() {
    static CellLooks looks;
    if (!looks.made) {
        config::ConfigLook look;
        looks.zebra1 = look.colorOrDefault(config::kScopeShop, "zebra1");
        looks.zebra2 = look.colorOrDefault(config::kScopeShop, "zebra2");
        looks.made = true;
    }
    return looks;
}

// A null image stays null. Aspect fit keeps the proportions, so `side` bounds the longer edge.
platform::UIImagePtr fittedAccessoryImage(const platform::UIImagePtr& image, double side) {
    if (!image) return nullptr;
    return image->resizedImageWithContentMode(platform::UIViewContentMode::ScaleAspectFit, {side, side},
                                              platform::CGInterpolationQuality::High);
}

platform::UIImagePtr arrowImage() {
    return fittedAccessoryImage(platform::UIImage::imageNamed("contentbar_pfeil_pos.png"), 20);
}

platform::UIImagePtr configuredSizedImage(const char* key, double side) {
    return fittedAccessoryImage(config::ConfigLook().image(config::kScopeShop, key), side);
}

// Gives a view even for a null image, so a missing picture does not turn into the null that
// removes the accessory view.
std::shared_ptr<platform::UIImageView> accessoryImageView(const platform::UIImagePtr& image) {
    return std::make_shared<platform::UIImageView>(image);
}

// The accessory view of a type; `keep` is set when the type leaves the view as it is.
std::shared_ptr<platform::UIView> accessoryViewFor(UITableViewCellAccessoryType type, platform::UIImagePtr arrow,
                                                   bool* keep) {
    *keep = false;
    // A null result has two meanings, told apart by `keep`: remove the present view (false) or
    // leave it alone (true). There is no default branch, so a type not listed here ends up with
    // `keep` set.
    switch (type) {
    case UITableViewCellAccessoryType::DisclosureIndicator:
        return accessoryImageView(arrow);
    case UITableViewCellAccessoryType::Checkmark:
        return accessoryImageView(configuredSizedImage("checkbox_image", 30));
    case UITableViewCellAccessoryType::None:
    case UITableViewCellAccessoryType::DetailDisclosureButton:
        return nullptr;
    }
    *keep = true;
    return nullptr;
}

// The result owns nothing; use it at once, as the margin functions do, and don't store it. It is
// null while no controller is above the table.
const platform::UIViewController* controllerOf(platform::UITableView& table) {
    std::shared_ptr<platform::UIResponder> responder = table.nextResponder();
    while (responder) {
        if (auto controller = dynamic_cast<platform::UIViewController*>(responder.get())) return controller;
        responder = responder->nextResponder();
    }
    return nullptr;
}

}  // namespace

void setAccessoryTypeZDR(platform::UITableViewCell& cell, UITableViewCellAccessoryType type) {
    // The type is set even where an image view stands in for it, because accessoryTypeZDR reads it
    // back from the cell.
    cell.setAccessoryType(type);
    platform::UIImagePtr arrow;
    if (type == UITableViewCellAccessoryType::DisclosureIndicator) {
        auto& looks = cellLooks();
        if (!looks.arrowMade) {
            looks.arrow = arrowImage();
            looks.arrowMade = true;
        }
        // Cells share this one image, but each gets its own image view, since a view can sit in
        // only one parent.
        arrow = looks.arrow;
    }
    bool keep = false;
    auto view = accessoryViewFor(type, arrow, &keep);
    if (!keep) cell.setAccessoryView(view);
}

UITableViewCellAccessoryType accessoryTypeZDR(const platform::UITableViewCell& cell) { return cell.accessoryType(); }

void setEditingAccessoryTypeZDR(platform::UITableViewCell& cell, UITableViewCellAccessoryType type) {
    cell.setEditingAccessoryType(type);
    bool keep = false;
    // The editing arrow bypasses the cache and is loaded and fitted at each call.
    auto view = accessoryViewFor(type, type == UITableViewCellAccessoryType::DisclosureIndicator ? arrowImage() : nullptr,
                                 &keep);
    if (!keep) cell.setEditingAccessoryView(view);
}

UITableViewCellAccessoryType editingAccessoryTypeZDR(const platform::UITableViewCell& cell) {
    return cell.editingAccessoryType();
}

void setSelectionAccessory(platform::UITableViewCell& cell, bool selected) {
    if (selected) {
        setAccessoryTypeZDR(cell, UITableViewCellAccessoryType::Checkmark);
        return;
    }
    // Both states carry the check mark type, so accessoryTypeZDR cannot tell them apart; only the
    // image differs. Going through setAccessoryTypeZDR here would show the selected image.
    cell.setAccessoryType(UITableViewCellAccessoryType::Checkmark);
    cell.setAccessoryView(accessoryImageView(configuredSizedImage("checkbox_notselected_image", 30)));
}

void setZebraWithIndexPath(platform::UITableViewCell& cell, const platform::NSIndexPath& path, bool reverse) {
    // Such a cell gets the row only; `reverse` does not reach it.
    if (auto indexed = dynamic_cast<ZDRRowIndexedCell*>(&cell)) {
        indexed->setRowIndex(path.row);
        return;
    }
    auto& looks = cellLooks();
    // Without `reverse`, row 0 takes zebra2 and row 1 zebra1; with it, row 0 takes zebra1 and row
    // 1 zebra2.
    cell.setBackgroundColor(path.row % 2 == (reverse ? 1 : 0) ? looks.zebra2 : looks.zebra1);
}

// Cells already dressed are not repainted; the new configuration shows when they are next set up.
void forgetCellLooks() { cellLooks() = CellLooks{}; }

double cellsMargin(const platform::UITableView& table) {
    if (table.style() == platform::UITableViewStyle::Plain) return 0;
    if (!ZDRDeviceHardware::isIpad()) return 10;
    double w = table.frame().size.width;
    if (w <= 20) return w - 10;
    if (w < 400) return 10;
    // The limits apply at both ends: 400 gives 24, raised to 31; 600 gives 36; 800 gives 48, cut
    // to 45.
    return std::min(std::max(w * 0.06, 31.0), 45.0);
}

double cellsMarginLeft(platform::UITableView& table) { return cellsMarginLeftForTableView(controllerOf(table), table); }

double cellsMarginRight(platform::UITableView& table) {
    return cellsMarginRightForTableView(controllerOf(table), table);
}

double cellsMarginsTotal(platform::UITableView& table) { return cellsMarginLeft(table) + cellsMarginRight(table); }

double marginForSectionTitle(const platform::UITableView& table) {
    if (table.style() == platform::UITableViewStyle::Plain) return 0;
    double w = table.frame().size.width;
    // Exactly 400 still belongs to the narrow band here, whereas cellsMargin counts it to the wide
    // one.
    if (w <= 400) return 19;
    if (w < 547) return 40;
    // From 547 on, bands 13 points wide, except the one from 625 to 639.
    static const double starts[] = {547, 560, 573, 586, 599, 612, 625, 639, 652, 665, 678, 691, 704, 717};
    // Each start reached adds one point: a width of 600 passes five of them and gives 45, and from
    // 717 on all fourteen give 54.
    double margin = 40;
    for (double start : starts)
        if (w >= start) margin += 1;
    return margin;
}

platform::UIEdgeInsets titleInsets(platform::UITableView& table) {
    double title = marginForSectionTitle(table);
    // The order is top, left, bottom, right. With a title inset of 45 and margins of 36, both
    // sides get 81.
    return platform::UIEdgeInsetsMake(0, title + cellsMarginLeft(table), 0, title + cellsMarginRight(table));
}

// Stepping passes over empty sections: a row of an empty section is no row the table can show or scroll to.
std::optional<platform::NSIndexPath> nextIndexPath(platform::UITableView& table, const platform::NSIndexPath& path,
                                                   bool wrap) {
    if (path.row + 1 < table.numberOfRowsInSection(path.section)) return platform::NSIndexPath{path.section, path.row + 1};
    long sections = table.numberOfSections();
    // With sections of 2, 0 and 3 rows, the step from section 0, row 1 leads to section 2, row 0.
    for (long s = path.section + 1; s < sections; ++s)
        if (table.numberOfRowsInSection(s) > 0) return platform::NSIndexPath{s, 0};
    if (!wrap) return std::nullopt;
    // The search starts over at section 0 and includes the current section, so a table with a
    // single row yields that same row.
    for (long s = 0; s < sections; ++s)
        if (table.numberOfRowsInSection(s) > 0) return platform::NSIndexPath{s, 0};
    return std::nullopt;
}

std::optional<platform::NSIndexPath> previousIndexPath(platform::UITableView& table, const platform::NSIndexPath& path,
                                                       bool wrap) {
    // The row count is not asked here, so the path must name an existing row.
    if (path.row > 0) return platform::NSIndexPath{path.section, path.row - 1};
    auto lastRowOf = [&](long s) -> std::optional<platform::NSIndexPath> {
        long rows = table.numberOfRowsInSection(s);
        if (rows <= 0) return std::nullopt;
        return platform::NSIndexPath{s, rows - 1};
    };
    for (long s = path.section - 1; s >= 0; --s)
        if (auto last = lastRowOf(s)) return last;
    if (!wrap) return std::nullopt;
    // With sections of 2, 0 and 3 rows, stepping back from the very first row lands on section 2,
    // row 2.
    for (long s = table.numberOfSections() - 1; s >= 0; --s)
        if (auto last = lastRowOf(s)) return last;
    return std::nullopt;
}

}  // namespace ZDRAdditions
