/*
 * Turns a row's element into its cell: the element is looked up, a department teaser is swapped
 * for its department, and the result's class name decides between a real cell and a placeholder.
 */
#include "screens/catalog/CatalogDataSource.h"
#include "model/AggregateTeaser.h"
#include "platform/ClassRegistry.h"
#include "toolkit/CatalogRowCells.h"

std::shared_ptr<platform::UITableViewCell> CatalogDataSource::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                    const NSIndexPath& path) {
    auto controller = fetchedResultsController();
    DatasourceElementPtr element = controller ? controller->objectAtIndexPath(path) : nullptr;
    // A department teaser is drawn as its department's row.
    if (auto teaser = std::dynamic_pointer_cast<AggregateDepartmentTeaser>(element))
        if (teaser->aggregateDepartment()) element = teaser->aggregateDepartment();
    // Without a controller or an element the table still gets a cell, an empty one.
    if (!element) return std::make_shared<platform::UITableViewCell>();
    std::string className = cellClassNameForAsynchronousDatasourceElement(element);
    std::shared_ptr<platform::UITableViewCell> cell;
    if (platform::ClassRegistry::shared().resolve(className).empty())
        cell = catalogrows::placeholderCell(className, element);
    else
        cell = cellForAsynchronousDatasourceElement(table, element, path, cellDelegate_);
    // Tests the element after the swap, so a teaser drawn as its department gets the accessory
    // too.
    if (datasource::isKindOf(*element, "AggregateDepartment")) catalogrows::applyDepartmentAccessory(*cell);
    return cell;
}
