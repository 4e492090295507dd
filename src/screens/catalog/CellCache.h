#pragma once
#include <map>
#include <memory>
#include <string>
#include "platform/ui/UITableView.h"
#include "screens/catalog/CellView.h"

// One laid-out cell view per row of the tablet article detail, so that a row's height and its view come from the
// same layout. A view is kept until its row shows another record (then replaced) or the cache goes. Owned by the
// screen; main thread only.
class CellCache {
public:
    static std::string keyForIndexPath(const platform::NSIndexPath& path);
    // The stored view of the row when it shows this record (laid out again for a new table width), else a new
    // view from the tablet's cell factory, laid out for the table's width and stored.
    std::shared_ptr<CellView> cellViewForCell(const RCellPtr& cell, const platform::NSIndexPath& path,
                                              const platform::UITableView& table, const std::string& identifier);
    void clearCache() { views_.clear(); }
    size_t size() const { return views_.size(); }

private:
    std::map<std::string, std::shared_ptr<CellView>> views_;
};
