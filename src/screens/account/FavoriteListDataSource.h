#pragma once
#include <memory>
#include <string>
#include "toolkit/ZDRTableViewDataSource.h"

class FavoriteList;

// The favourites table's rows: an "ArticlePositionCell" per favourite (its customer variant through the
// class-override lookup) with the favourites screen as the cells' delegate; the cell keeps its accessory while the
// table edits. Every row can be swiped away, and a removal is final at once: the favourites list drops the
// article and deletes the stored favourite. Owned by the favourites screen; main thread only.
class FavoriteListDataSource : public ZDRTableViewDataSource {
public:
    FavoriteListDataSource(std::shared_ptr<ZDRAsyncFetchedResultsController> controller,
                           std::shared_ptr<FavoriteList> favoriteList,
                           std::weak_ptr<AsyncTableViewCellDelegate> delegate);

    const std::shared_ptr<FavoriteList>& favoriteList() const { return favoriteList_; }
    const std::weak_ptr<AsyncTableViewCellDelegate>& delegate() const { return delegate_; }

    std::string cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView&, const NSIndexPath&) override { return true; }
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(platform::UITableView& table, platform::UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override;

private:
    std::shared_ptr<FavoriteList> favoriteList_;
    std::weak_ptr<AsyncTableViewCellDelegate> delegate_;
};
