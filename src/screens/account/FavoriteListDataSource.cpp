/*
 * Turns the favourites held by the fetched results controller into table rows and carries out
 * their deletion. Drawing and deleting both look the element up by index path at the moment of the
 * call, so no copy of the rows is kept here that could fall out of step.
 */
#include "screens/account/FavoriteListDataSource.h"
#include "model/AggregatePosition.h"
#include "model/ArticlePosition.h"
#include "model/FavoriteList.h"
#include "platform/ThreadChecker.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/ListCellNaming.h"

// The delegate is held weakly: it is the screen that creates this source, which must not keep that
// screen alive.
FavoriteListDataSource::FavoriteListDataSource(std::shared_ptr<ZDRAsyncFetchedResultsController> controller,
                                               std::shared_ptr<FavoriteList> favoriteList,
                                               std::weak_ptr<AsyncTableViewCellDelegate> delegate)
    : ZDRTableViewDataSource(std::move(controller)), favoriteList_(std::move(favoriteList)), delegate_(std::move(delegate)) {}

// The name derives from the element's own view class name, without a list prefix; a null element
// gives an empty name.
std::string FavoriteListDataSource::cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const {
    return element ? listcells::cellClassName(element->viewClassName(), listcells::ListCellPrefix::None) : std::string();
}

std::shared_ptr<platform::UITableViewCell> FavoriteListDataSource::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                         const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto element = fetchedResultsController()->objectAtIndexPath(path);
    auto cell = cellForAsynchronousDatasourceElement(table, element, path, delegate_);
    // The quantity button stays usable while the table edits.
    if (cell) cell->setEditingAccessoryView(cell->accessoryView());
    // A favourite marks an article, its number is no line's: priced as the catalogue prices the article.
    if (auto row = std::dynamic_pointer_cast<CustomArticleCell>(cell)) row->setPricedAsCatalogueRow(true);
    return cell;
}

void FavoriteListDataSource::commitEditingStyle(platform::UITableView&, platform::UITableViewCellEditingStyle style,
                                                const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // Any style but Delete, or a missing list, changes nothing.
    if (style != platform::UITableViewCellEditingStyle::Delete || !favoriteList_) return;
    auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(fetchedResultsController()->objectAtIndexPath(path));
    // A null element fails the first cast, and an aggregate around anything but an article
    // position fails the second; either way nothing is removed.
    if (!aggregate || !std::dynamic_pointer_cast<ArticlePosition>(aggregate->position())) return;
    // The list receives the wrapped position, not the aggregate around it.
    favoriteList_->removeArticlePosition(aggregate->position());
}
