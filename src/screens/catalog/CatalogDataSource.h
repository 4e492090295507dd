#pragma once
#include <memory>
#include "toolkit/ZDRTableViewDataSource.h"

// The department table's data source: a row per element of the screen's results controller, the cell named
// by the element's kind ("%@Cell", so the customer's drawn cells take their place), a department teaser drawn
// as its department's row, and the shop's accessory on every department row (CatalogRowCells). A missing cell
// class gives a plain placeholder row with the element's name. Main thread only.
class CatalogDataSource : public ZDRTableViewDataSource {
public:
    explicit CatalogDataSource(std::shared_ptr<ZDRAsyncFetchedResultsController> controller,
                               std::weak_ptr<AsyncTableViewCellDelegate> cellDelegate = {})
        : ZDRTableViewDataSource(std::move(controller)), cellDelegate_(std::move(cellDelegate)) {}

    // "ArticleCell" (nothing reads it; the tablet variant answers "ArticleCellIPad").
    virtual std::string articleCellIdentifier() const { return "ArticleCell"; }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const NSIndexPath& path) override;

private:
    std::weak_ptr<AsyncTableViewCellDelegate> cellDelegate_;
};
