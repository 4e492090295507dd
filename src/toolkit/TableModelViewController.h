#pragma once
#include <memory>
#include <vector>
#include "platform/ui/UIControl.h"
#include "config/ObservingDispatcher.h"
#include "model/RUser.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/SearchDatasource.h"
#include "toolkit/ZDRAsyncFetchedResultsController.h"

// The base of every list screen whose content comes from a fetched-results controller, the table form of
// ScreenViewController: it owns the controller (made on first use, the screen as delegate, grouped as isGrouped
// answers), hands it the elements the screen was opened with when its view loads, offers the search views when
// searchEnabled is set before the view loads, and marks itself for a refresh when the user's login state changes
// (carried out at the next appearance).
//
// Login state: the screen registers itself once as login-state listener of the remote user (of the installed
// ModelServices) when its view loads, or at a later appearance when the remote user was not loaded yet; the
// user keeps it weakly, and the screen unregisters when its view unloads or it goes. Main thread only.
class TableModelViewController : public ScreenViewController,
                                 public ZDRAsyncFetchedResultsControllerDelegate,
                                 public SearchDatasourceDelegate,
                                 public UserLoginStateListener {
public:
    TableModelViewController();
    ~TableModelViewController() override;
    // The URL navigator's entry: the same as plain creation (the query is not used).
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    const std::shared_ptr<ZDRAsyncFetchedResultsController>& fetchedResultsController();
    void setFetchedResultsController(std::shared_ptr<ZDRAsyncFetchedResultsController> controller) {
        fetchedResultsController_ = std::move(controller);
    }
    const std::vector<DatasourceElementPtr>& objectList() const { return objectList_; }
    void setObjectList(std::vector<DatasourceElementPtr> list) { objectList_ = std::move(list); }
    bool searchEnabled() const { return searchEnabled_; }
    void setSearchEnabled(bool enabled) { searchEnabled_ = enabled; }
    const std::shared_ptr<platform::UIPopoverController>& popoverViewController() const { return popover_; }
    void setPopoverViewController(std::shared_ptr<platform::UIPopoverController> popover) { popover_ = std::move(popover); }
    bool needsRefresh() const { return needsRefresh_; }
    void setNeedsRefresh(bool needs) { needsRefresh_ = needs; }
    const std::shared_ptr<platform::UIControl>& searchOverlay() const { return searchOverlay_; }
    const std::shared_ptr<platform::UISearchBar>& searchBar();
    // Made on first use over the search bar, the screen as contents.
    const std::shared_ptr<platform::UISearchDisplayController>& searchDisplayController();
    // Made on first use through the class-override lookup ("SearchDatasource") with the screen as owner; it
    // becomes the delegate of the search bar and of the search display, and the results' data source and
    // delegate.
    const std::shared_ptr<SearchDatasource>& searchDatasource();
    // The results table of the search data source (the one the screen made when search is enabled).
    std::shared_ptr<platform::UITableView> searchResultsTableView() override { return searchResultsTableView_; }
    // The binding of data objects to configured views, for subclasses; made on first use, dropped with the view.
    const std::shared_ptr<config::ObservingDispatcher>& dispatcher();
    // Whether the screen is registered as login-state listener.
    bool isObservingLoginState() const { return static_cast<bool>(loginStateSubscription_); }

    // What a subclass overrides.
    virtual bool isGrouped() const { return false; }
    // The table-model hooks, told by subclasses that change rows themselves; nothing in the base.
    virtual void rowCreated(const NSIndexPath&, platform::Object*) {}
    virtual void willRemoveRow(const NSIndexPath&, platform::Object*) {}
    virtual void rowRemoved(const NSIndexPath&, platform::Object*) {}
    virtual void sectionCreated(long, platform::Object*) {}
    virtual void sectionRemoved(long, platform::Object*) {}
    // Reloads the row (the table variant, while the view is in a window); nothing in the base.
    virtual void rowUpdated(const NSIndexPath& path) { (void)path; }
    void searchWillStart() override {}
    void searchDidStart() override {}
    void searchFinished() override {}
    void searchWillEnd() override {}
    void searchDidEnd() override {}
    // Marks the screen for a refresh.
    virtual void userStateDidChange() { needsRefresh_ = true; }
    // Brings the screen up to date when it is marked; the base clears the mark.
    virtual void refresh() { needsRefresh_ = false; }

    // The remote user's login state changed.
    void userLoginStateChanged(bool) override { userStateDidChange(); }

    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }
    // A text typed into the search bar whose hits are still on their way, or a hit's row still reading its record:
    // the results shown are not yet the text's own.
    bool isStillLoading() const override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;

protected:
    std::shared_ptr<ZDRAsyncFetchedResultsControllerDelegate> selfAsControllerDelegate();

private:
    // Registers once with the remote user, when there is one.
    void observeLoginState();
    void stopObservingLoginState();

    std::shared_ptr<ZDRAsyncFetchedResultsController> fetchedResultsController_;
    std::vector<DatasourceElementPtr> objectList_;
    bool searchEnabled_ = false;
    std::shared_ptr<platform::UIPopoverController> popover_;
    bool needsRefresh_ = false;
    std::shared_ptr<platform::UIControl> searchOverlay_;
    std::shared_ptr<platform::UITableView> searchResultsTableView_;
    std::shared_ptr<platform::UISearchBar> searchBar_;
    std::shared_ptr<platform::UISearchDisplayController> searchDisplayController_;
    std::shared_ptr<SearchDatasource> searchDatasource_;
    std::shared_ptr<config::ObservingDispatcher> dispatcher_;
    platform::Subscription loginStateSubscription_;
};
