/*
 * Finds or builds the laid-out view of a table row. The row's position is the key and the record
 * pointer decides whether the stored view still holds.
 */
#include "screens/catalog/CellCache.h"
#include "screens/catalog/CellFactory.h"
#include "platform/ThreadChecker.h"

using namespace platform;

std::string CellCache::keyForIndexPath(const NSIndexPath& path) {
    // The comma keeps positions apart: section 1, row 12 gives "1,12" and section 11, row 2 gives
    // "11,2".
    return std::to_string(path.section) + "," + std::to_string(path.row);
}

std::shared_ptr<CellView> CellCache::cellViewForCell(const RCellPtr& cell, const NSIndexPath& path, const UITableView& table,
                                                     const std::string& identifier) {
    SC_ASSERT_MAIN_THREAD();
    std::string key = keyForIndexPath(path);
    double width = table.bounds().size.width;
    if (auto it = views_.find(key); it != views_.end()) {
        if (it->second->cell() == cell) {
            if (it->second->frame().size.width != width) it->second->layoutCellForWidth(width);
            return it->second;
        }
        // Dropped before the factory runs, so a record that gets no view leaves no entry of the
        // former record behind.
        views_.erase(it);
    }
    auto view = CellFactoryIPad::createCellViewWithCell(cell, UITableViewCellStyle::Default, identifier);
    if (!view) return nullptr;
    view->layoutCellForWidth(width);
    views_[key] = view;
    return view;
}
