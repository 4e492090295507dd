/*
 * Supplies the cells of the list detail table and carries out swipe deletions on the list behind
 * it. A row request fetches the element at the path and then splits: suggestions get a cell with a
 * header band, while other elements take the inherited cell path and are then linked to the
 * table's delegate. Rows are read from the fetched results controller but deletions go to
 * positionList_, so both have to describe the same list. The cell delegate is held weakly and
 * passed on as cells are prepared, so it should be set before the table asks for rows.
 */
#include "screens/common/AccountListDetailDataSource.h"
#include "model/AggregatePosition.h"
#include "model/AggregateSuggestionPosition.h"
#include "model/ShoppingList.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/common/SuggestionHeader.h"
#include "screens/common/SelectableListViewCell.h"
#include "screens/common/ListDetailInteraction.h"
#include "screens/common/ListCellNaming.h"
#include "toolkit/AsyncTableViewCell.h"

std::string AccountListDetailDataSource::cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const {
    // A null element gives an empty name instead of being dereferenced.
    return element ? listcells::cellClassName(element->viewClassName(), listcells::ListCellPrefix::List) : std::string();
}

std::string AccountListDetailDataSource::cellIdentifierForAsynchronousDatasourceElement(const DatasourceElementPtr& element,
                                                                                        bool isSuggestionCell) const {
    SC_ASSERT_MAIN_THREAD();
    // This tests the list mode, not interactionMode_: in the favourites all suggestion rows share
    // one reuse identifier, elsewhere they use their class name.
    if (isSuggestionCell && mode() == AccountListMode::Favorites) return "SuggestionCell";
    return cellClassNameForAsynchronousDatasourceElement(element);
}

std::shared_ptr<platform::UITableViewCell> AccountListDetailDataSource::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                              const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto element = fetchedResultsController()->objectAtIndexPath(path);
    if (std::dynamic_pointer_cast<AggregateSuggestionPosition>(element)) return suggestionCell(table, element, path);
    auto cell = cellForAsynchronousDatasourceElement(table, element, path, delegate_);
    // The list rows follow the interaction mode that the table's delegate holds.
    if (auto listCell = std::dynamic_pointer_cast<SelectableListViewCell>(cell))
        listCell->setTableViewDelegate(std::dynamic_pointer_cast<ListDetailInteraction>(table.tableDelegate()));
    return cell;
}

std::shared_ptr<platform::UITableViewCell> AccountListDetailDataSource::suggestionCell(platform::UITableView& table,
                                                                                       const DatasourceElementPtr& element,
                                                                                       const NSIndexPath& path) {
    auto identifier = cellIdentifierForAsynchronousDatasourceElement(element, true);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = listcells::makeListCell(cellClassNameForAsynchronousDatasourceElement(element), nullptr, 0, delegate_);
    // The static cast relies on cellForRowAtIndexPath having tested the element's type; another
    // caller would have to do the same.
    auto suggestion = std::static_pointer_cast<AggregateSuggestionPosition>(element);
    // A reused cell still carries its header, so it is looked up by tag first; adding one each
    // time would stack headers.
    auto header = cell->viewWithTag(kSuggestionHeaderTag);
    if (!header) {
        header = std::dynamic_pointer_cast<platform::UIView>(platform::ClassRegistry::shared().createOverridden("SuggestionHeaderView"));
        if (header) {
            // The width is taken once, when the header is made: a cell 320 points wide gets a 320
            // by 20 band at its top.
            header->setFrame(platform::CGRectMake(0, 0, cell->bounds().size.width, 20));
            header->setTag(kSuggestionHeaderTag);
            header->setBackgroundColor(platform::UIColor::whiteColor());
            cell->addSubview(header);
        }
    }
    // Text and colours are set on each use, because a reused header still shows its previous
    // suggestion; a missing name clears the text.
    if (auto look = std::dynamic_pointer_cast<SuggestionHeader>(header)) {
        look->setSuggestionTextColor(platform::UIColor::whiteColor());
        look->setSuggestionText(suggestion->name().value_or(""));
        look->setSuggestionBackgroundColor(suggestion->color());
    }
    if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) {
        async->setDelegate(delegate_);
        async->setAggregateObject(element, uint32_t(path.row));
    }
    cell->setAccessoryType(platform::UITableViewCellAccessoryType::None);
    cell->setSelectionStyle(platform::UITableViewCellSelectionStyle::None);
    return cell;
}

void AccountListDetailDataSource::commitEditingStyle(platform::UITableView&, platform::UITableViewCellEditingStyle style,
                                                     const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (style != platform::UITableViewCellEditingStyle::Delete) return;
    auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(fetchedResultsController()->objectAtIndexPath(path));
    // A list that is not mutable fails this cast, and the swipe then changes nothing.
    auto list = std::dynamic_pointer_cast<MutablePositionList>(positionList_);
    if (!aggregate || !aggregate->position() || !list) return;
    // Deletion goes by identity, not row number, so it does not depend on rows and positions
    // having the same order.
    list->deletePositionWithIdent(aggregate->position()->ident());
    // Outside a batch nothing else would store a shopping list; inside one, its save or cancel decides.
    if (auto shoppingList = std::dynamic_pointer_cast<ShoppingList>(list); shoppingList && !shoppingList->isMutating())
        shoppingList->storeSelf();
}

PositionPtr AccountListDetailDataSource::articleInBasket(const PositionPtr& position, const PositionList* basket) {
    if (!position || !basket) return nullptr;
    // The first match wins, and a position without an identity matches nothing, not even another
    // one without.
    for (const auto& candidate : basket->positions())
        if (candidate && candidate->ident() && position->ident() && candidate->ident()->isEqual(*position->ident()))
            return candidate;
    return nullptr;
}
