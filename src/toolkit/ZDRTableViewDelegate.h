#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/Subscription.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/ZDRAsyncFetchedResultsController.h"

class DepartmentListener;

// How a list opens the screen of a selected element. The application's router implements it (it turns model
// objects into application URLs); until one is installed, selecting opens nothing.
class TableSelectionNavigator {
public:
    virtual ~TableSelectionNavigator() = default;
    // Opens the element's screen with the query, from the controller that shows the table.
    virtual void navigateToObject(const std::shared_ptr<platform::UIViewController>& from,
                                  const DatasourceElementPtr& element, const platform::NavigatorQuery& query,
                                  bool animated) = 0;
    // The screen of an application URL path ("catalog/article/detail/17"), made through the URL map with an empty
    // query; none when the map has no entry.
    virtual std::shared_ptr<platform::UIViewController> controllerForPath(const std::string& path) = 0;
};

// The table delegate over a fetched-results controller: row heights from the shop configuration by the kind of
// element, section headers for a grouped list, the zebra colours (the row index of list cells) before display,
// and the detail screen
// of a selected department, article or basket position. A department row selected before its record has come
// (the tablet's page shell selects a list's first row as soon as the list is placed) opens once the record is
// in, unless another row is selected first. Main thread only.
class ZDRTableViewDelegate : public platform::UITableViewDelegate {
public:
    explicit ZDRTableViewDelegate(std::shared_ptr<ZDRAsyncFetchedResultsController> controller);

    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    // The header: 320 x 20, configured background, a label at (10, 0) of 310 x 20 with the configured font and
    // text colour.
    virtual std::shared_ptr<platform::UIView> viewWithTitle(const std::string& title);
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) override;

    const std::shared_ptr<ZDRAsyncFetchedResultsController>& fetchedResultsController() const { return controller_; }

    // The router that opens selected elements (one per process; the shell installs it).
    static void setNavigator(std::shared_ptr<TableSelectionNavigator> navigator);
    static std::shared_ptr<TableSelectionNavigator> navigator();

private:
    void selectWhenLoaded(platform::UITableView& table, const NSIndexPath& path, const DatasourceElementPtr& element);
    std::shared_ptr<ZDRAsyncFetchedResultsController> controller_;
    std::shared_ptr<DepartmentListener> pendingListener_;  // the row waiting for its record
    platform::Subscription pendingSubscription_;
};

// The nearest view controller up the responder chain of the view, or none.
std::shared_ptr<platform::UIViewController> owningViewController(const platform::UIView& view);
