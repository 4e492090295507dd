#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "model/AsynchronousDatasourceElement.h"
#include "platform/ui/UITableViewCell.h"

class AsyncTableViewCellDelegate;

// How a list names and makes the cell of an element. The name is the element's view class name ("Article",
// "Department", "ArticlePosition", "ListPosition", "Teaser", "Configurator", "DepartmentTeaser") followed by
// "Cell", with the prefix of the list in front:
//
//   list                          prefix          an article position's cell
//   catalogue, favourites          (none)          ArticlePositionCell
//   search, scan results           Search          SearchArticlePositionCell
//   basket                         Basket          BasketArticlePositionCell
//   a shopping list's detail       List            ListArticlePositionCell
//   checkout fulfilment step       Fullfillment    FullfillmentArticlePositionCell
//
// The cell is made through the class-override lookup, so the customer's drawn cell ("Custom" and the name)
// takes the place of the plain one; a name without class gives a plain cell reading the localised
// "expected_other_class" with the name, so a list of kinds nobody draws still shows every row. Main thread.
namespace listcells {

enum class ListCellPrefix { None, Search, Basket, List, Fullfillment };

std::string prefixText(ListCellPrefix prefix);
// The cell class name of a view class name in a list of that prefix; also the reuse identifier.
std::string cellClassName(const std::string& viewClassName, ListCellPrefix prefix);
// A new cell of the named class (see above), or the placeholder. An asynchronous cell gets the delegate and,
// for an element, is bound to it and the row.
std::shared_ptr<platform::UITableViewCell> makeListCell(const std::string& className, const DatasourceElementPtr& element,
                                                        uint32_t row,
                                                        const std::weak_ptr<AsyncTableViewCellDelegate>& delegate = {});
// The placeholder of a name without class.
std::shared_ptr<platform::UITableViewCell> placeholderCell(const std::string& className);

}  // namespace listcells
