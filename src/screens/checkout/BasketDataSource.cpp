/*
 * Supplies the basket table's cells and carries out its swipe deletions. Both look up the element
 * by index path in the same fetched results controller; a deletion changes the basket only and
 * does not touch the table here.
 */
#include "screens/checkout/BasketDataSource.h"
#include "model/AggregatePosition.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "platform/ThreadChecker.h"
#include "screens/common/ListCellNaming.h"

std::string BasketDataSource::cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const {
    // No element gives an empty class name.
    return element ? listcells::cellClassName(element->viewClassName(), listcells::ListCellPrefix::Basket) : std::string();
}

std::shared_ptr<platform::UITableViewCell> BasketDataSource::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                   const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto element = fetchedResultsController()->objectAtIndexPath(path);
    return cellForAsynchronousDatasourceElement(table, element, path, delegate_);
}

void BasketDataSource::commitEditingStyle(platform::UITableView&, platform::UITableViewCellEditingStyle style,
                                          const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (style != platform::UITableViewCellEditingStyle::Delete) return;
    // An element of another type casts to null and is left alone by the test below.
    auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(fetchedResultsController()->objectAtIndexPath(path));
    auto store = services_.store();
    auto basket = store ? store->basket() : nullptr;
    // Deleted by ident and not by row number, so the basket's own order need not match the
    // table's.
    if (aggregate && aggregate->position() && basket) basket->deletePositionWithIdent(aggregate->position()->ident());
}
