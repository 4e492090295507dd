/*
 * Makes the rows of the fulfilment list. The base class turns a row's element into a cell through
 * the class name chosen here, with the screen as the cell's action delegate. The cell is then
 * given what only the screen knows: its stripe, the list's order and, for the drawn cell, the
 * quantity of the whole order line.
 */
#include "screens/checkout/CheckoutFullfillmentDataSource.h"
#include "platform/ThreadChecker.h"
#include "model/AggregateObject.h"
#include "model/Position.h"
#include "screens/checkout/CustomFullfillmentArticlePositionCell.h"
#include "screens/common/ListCellAggregate.h"
#include "screens/common/FullfillmentPositionCell.h"
#include "screens/common/ListCellNaming.h"

std::string CheckoutFullfillmentDataSource::cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const {
    return element ? listcells::cellClassName(element->viewClassName(), listcells::ListCellPrefix::Fullfillment) : std::string();
}

std::shared_ptr<platform::UITableViewCell> CheckoutFullfillmentDataSource::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                                 const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto element = fetchedResultsController()->objectAtIndexPath(path);
    auto cell = cellForAsynchronousDatasourceElement(table, element, path, delegate_);
    if (!cell) return cell;
    cell->setSelectionStyle(platform::UITableViewCellSelectionStyle::None);
    if (auto row = std::dynamic_pointer_cast<FullfillmentPositionCell>(cell))
        if (auto owner = dataSourceDelegate_.lock()) {
            row->setZebraIndex(owner->zebraIndexForIndexPath(path));
            row->setIsSortedByArticleId(owner->isSortedByArticleId());
            auto shown = std::dynamic_pointer_cast<AggregateObject>(element);
            auto position = shown ? listcell::position(*shown) : nullptr;
            // The number is set even when no position is found; 0 then means that the row's own
            // quantity counts.
            if (auto drawn = std::dynamic_pointer_cast<CustomFullfillmentArticlePositionCell>(cell))
                drawn->setLineNumber(position ? owner->lineNumberForPosition(*position) : 0);
        }
    return cell;
}
