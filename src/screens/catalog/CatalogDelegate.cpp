/*
 * Clears the look of the previously selected row just before another row is selected.
 */
#include "screens/catalog/CatalogDelegate.h"
#include "model/AggregateDepartment.h"
#include "toolkit/FastDrawingTableViewCell.h"
#include "platform/ThreadChecker.h"

std::optional<NSIndexPath> CatalogDelegate::willSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    // Must run here, while the table still reports the previous row as selected.
    deselectHighlightedCell(table);
    return path;
}

void CatalogDelegate::deselectHighlightedCell(platform::UITableView& table) {
    SC_ASSERT_MAIN_THREAD();
    auto selected = table.indexPathForSelectedRow();
    if (!selected) return;
    auto cell = table.cellForRowAtIndexPath(*selected);
    // A selected row that is scrolled away may have no cell to clear.
    if (!cell) return;
    cell->setHighlighted(false, false);
    if (auto accessory = cell->accessoryView()) accessory->setHidden(true);
    redrawCell(*cell);
}
