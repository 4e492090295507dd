/*
 * Keeps one row highlighted across taps and cell reuse. A tap clears the old highlight, opens the
 * row and remembers the new one; willDisplayCell then reapplies it from the remembered path and
 * table.
 */
#include "screens/catalog/CatalogDelegateIPad.h"
#include <algorithm>
#include "platform/ThreadChecker.h"
#include "toolkit/FastDrawingTableViewCell.h"

bool CatalogDelegateIPad::isIndexPathReady(platform::UITableView& table, const NSIndexPath& path) {
    // The section is checked first, so the row count is only asked for a section that exists: with
    // 3 sections, section 3 stops before that call.
    return path.section >= 0 && path.row >= 0 && path.section < table.numberOfSections() &&
           path.row < table.numberOfRowsInSection(path.section);
}

bool CatalogDelegateIPad::setHighlightedForIndexPath(const NSIndexPath& path, const std::shared_ptr<platform::UITableView>& table) {
    SC_ASSERT_MAIN_THREAD();
    if (!table || !isIndexPathReady(*table, path)) return false;
    // Remembered before the cell is looked up, so a row without a cell now is highlighted once it
    // is displayed.
    highlightedPath_ = path;
    highlightedTable_ = table;
    if (auto cell = table->cellForRowAtIndexPath(path)) {
        cell->setHighlighted(true, false);
        redrawCell(*cell);
    }
    return true;
}

void CatalogDelegateIPad::scrollToIndexPath(const NSIndexPath& path, platform::UITableView& table) {
    if (!isIndexPathReady(table, path)) return;
    auto cell = table.cellForRowAtIndexPath(path);
    auto visible = table.visibleCells();
    if (cell && std::find(visible.begin(), visible.end(), cell) != visible.end()) return;
    table.scrollToRowAtIndexPath(path, platform::UITableViewScrollPosition::None, true);
}

void CatalogDelegateIPad::removeHighlightning() {
    SC_ASSERT_MAIN_THREAD();
    auto table = highlightedTable_.lock();
    // The table may be gone or have fewer rows by now; the path and table are forgotten in either
    // case.
    if (table && highlightedPath_ && isIndexPathReady(*table, *highlightedPath_))
        if (auto cell = table->cellForRowAtIndexPath(*highlightedPath_)) {
            cell->setHighlighted(false, false);
            redrawCell(*cell);
        }
    highlightedPath_.reset();
    highlightedTable_.reset();
}

void CatalogDelegateIPad::didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    // Comes before the new row is remembered, because setHighlightedForIndexPath overwrites the
    // old path without clearing its cell.
    removeHighlightning();
    auto swipe = swipe_.lock();
    if (swipe)
        if (auto page = page_.lock()) swipe->popToController(page);
    CatalogDelegate::didSelectRowAtIndexPath(table, path);
    if (swipe) {
        setHighlightedForIndexPath(path, std::static_pointer_cast<platform::UITableView>(table.shared_from_this()));
    }
}

void CatalogDelegateIPad::willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell, const NSIndexPath& path) {
    CatalogDelegate::willDisplayCell(table, cell, path);
    // The table is compared as well, since an equal path in another table is a different row.
    if (highlightedPath_ && *highlightedPath_ == path && highlightedTable_.lock().get() == &table) cell.setHighlighted(true, false);
}
