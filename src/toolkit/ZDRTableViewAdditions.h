#pragma once
#include <optional>
#include "platform/ui/Geometry.h"
#include "platform/ui/UITableView.h"

// Table and cell additions (UITableView and UITableViewCell (ZDRAdditions)): the shop's own accessory images
// and zebra colours for list cells, the side margins of grouped tables and their section titles as the
// platform lays them out on a tablet, and stepping through index paths. Main thread only.

// A cell that paints its own zebra background from its row index (the asynchronous cells do); the zebra
// addition hands it the row instead of setting a background colour.
class ZDRRowIndexedCell {
public:
    virtual ~ZDRRowIndexedCell() = default;
    virtual void setRowIndex(long row) = 0;
};

namespace ZDRAdditions {

// The standard accessory type, then: the disclosure indicator shows the bundle arrow
// "contentbar_pfeil_pos.png" fitted into 20 × 20; the check mark the image of the configured string
// "checkbox_image" fitted into 30 × 30; none and the detail button remove the accessory view; other types
// leave it.
void setAccessoryTypeZDR(platform::UITableViewCell& cell, platform::UITableViewCellAccessoryType type);
platform::UITableViewCellAccessoryType accessoryTypeZDR(const platform::UITableViewCell& cell);
// The same for the editing accessory.
void setEditingAccessoryTypeZDR(platform::UITableViewCell& cell, platform::UITableViewCellAccessoryType type);
platform::UITableViewCellAccessoryType editingAccessoryTypeZDR(const platform::UITableViewCell& cell);
// Selected: the check mark of setAccessoryTypeZDR; not selected: check mark type with the image of the
// configured string "checkbox_notselected_image" fitted into 30 × 30.
void setSelectionAccessory(platform::UITableViewCell& cell, bool selected);
// Zebra colour 2 ("zebra2") when the row modulo 2 equals the flag (0 for false), else zebra colour 1
// ("zebra1"); a row-indexed cell takes the row instead.
void setZebraWithIndexPath(platform::UITableViewCell& cell, const platform::NSIndexPath& path, bool reverse = false);
// The zebra colours and the arrow image are made once per process, on first use; tests that change the
// configuration forget them.
void forgetCellLooks();

// The horizontal inset of grouped cells: 0 for a plain table, 10 on a phone; on a tablet by the width w:
// w − 10 up to 20, 10 below 400, else 6 % of w within 31 to 45.
double cellsMargin(const platform::UITableView& table);
// The margins that the table's view controller (the nearest up the responder chain) gives.
double cellsMarginLeft(platform::UITableView& table);
double cellsMarginRight(platform::UITableView& table);
double cellsMarginsTotal(platform::UITableView& table);
// The extra inset of section titles by the table's width (0 for a plain table).
double marginForSectionTitle(const platform::UITableView& table);
platform::UIEdgeInsets titleInsets(platform::UITableView& table);
// The next row, on into the next section that has rows; past the last the first row of the table when
// wrapping, else none. Empty sections are passed over (none when the table has no row).
std::optional<platform::NSIndexPath> nextIndexPath(platform::UITableView& table, const platform::NSIndexPath& path,
                                                   bool wrap = true);
// The previous row, back into the last row of the section before that has rows; before the first the last row
// of the table when wrapping, else none. Empty sections are passed over.
std::optional<platform::NSIndexPath> previousIndexPath(platform::UITableView& table, const platform::NSIndexPath& path,
                                                       bool wrap = true);

}  // namespace ZDRAdditions
