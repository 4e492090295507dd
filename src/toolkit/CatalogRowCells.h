#pragma once
#include <memory>
#include <string>
#include "model/AsynchronousDatasourceElement.h"
#include "platform/ui/UITableView.h"

// What the catalogue's lists (the department table, the search results) do alike to their rows: the cell of a
// class that is not there, and the accessory of a department row. Main thread only.
namespace catalogrows {

// A plain cell standing in for a missing cell class (CatalogPlaceholderCell), so a list without its drawn cells
// still reads.
std::shared_ptr<platform::UITableViewCell> placeholderCell(const std::string& className,
                                                           const DatasourceElementPtr& element);

// The accessory of a department row, in this order of preference: an image view of the image named by the
// shop string "accessoryImage"; a drawn arrow (ZDRAccessoryView, clear fill and stroke) in the shop colour
// "accessoryArrowColor", given the cell's accessory type; the toolkit's standard disclosure accessory.
void applyDepartmentAccessory(platform::UITableViewCell& cell);

}  // namespace catalogrows
