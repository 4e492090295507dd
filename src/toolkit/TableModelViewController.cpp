/*
 * Runs the life of a list screen: the results controller, search bar, search data source and
 * dispatcher are built by their getters on first use, and the view callbacks tie them together.
 * Loading the view subscribes to login changes, fills an empty controller with the stored elements
 * and, with search enabled, adds a hidden results table and a dimming overlay. A login change only
 * sets a mark, and the next appearance calls refresh(). Several steps use shared_from_this(), so a
 * shared_ptr must already own the screen.
 */
#include "toolkit/TableModelViewController.h"
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ThreadChecker.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRTableViewDataSource.h"

TableModelViewController::TableModelViewController() = default;

TableModelViewController::~TableModelViewController() = default;

void TableModelViewController::observeLoginState() {
    // Loading and each appearance both come through here, so this check keeps the screen from
    // registering twice; after an unload the handle is empty and the next load registers anew.
    if (loginStateSubscription_) return;
    auto store = services().store();
    auto user = store ? store->rUser() : nullptr;
    if (!user) return;  // not loaded yet: the next appearance tries again
    loginStateSubscription_ =
        user->addUserLoginStateListener(std::dynamic_pointer_cast<UserLoginStateListener>(shared_from_this()));
}

void TableModelViewController::stopObservingLoginState() { loginStateSubscription_.reset(); }

void TableModelViewController::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) {}

std::shared_ptr<ZDRAsyncFetchedResultsControllerDelegate> TableModelViewController::selfAsControllerDelegate() {
    return std::dynamic_pointer_cast<ZDRAsyncFetchedResultsControllerDelegate>(shared_from_this());
}

const std::shared_ptr<ZDRAsyncFetchedResultsController>& TableModelViewController::fetchedResultsController() {
    SC_ASSERT_MAIN_THREAD();
    // isGrouped() is asked only when the controller is made, so a later change of its answer has
    // no effect; a controller already put in through the setter is returned as it is.
    if (!fetchedResultsController_)
        fetchedResultsController_ = ZDRAsyncFetchedResultsController::make(selfAsControllerDelegate(), isGrouped());
    return fetchedResultsController_;
}

const std::shared_ptr<platform::UISearchBar>& TableModelViewController::searchBar() {
    SC_ASSERT_MAIN_THREAD();
    if (!searchBar_) {
        searchBar_ = std::make_shared<platform::UISearchBar>(platform::CGRectMake(0, 0, 70, 44));
        searchBar_->setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "clear"));
        searchBar_->setTintColor(ListShopConfig::getColor(config::kScopeShop, "searchTint"));
        // The 70 points are only a starting width, as the flexible mask lets the bar stretch with
        // the view that holds it.
        searchBar_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
        searchBar_->setAutoresizesSubviews(true);
        searchBar_->setPlaceholder("");
    }
    return searchBar_;
}

const std::shared_ptr<config::ObservingDispatcher>& TableModelViewController::dispatcher() {
    SC_ASSERT_MAIN_THREAD();
    if (!dispatcher_) dispatcher_ = std::make_shared<config::ObservingDispatcher>();
    return dispatcher_;
}

const std::shared_ptr<platform::UISearchDisplayController>& TableModelViewController::searchDisplayController() {
    SC_ASSERT_MAIN_THREAD();
    if (!searchDisplayController_)
        searchDisplayController_ = platform::UISearchDisplayController::make(
            searchBar(), std::static_pointer_cast<platform::UIViewController>(shared_from_this()));
    return searchDisplayController_;
}

bool TableModelViewController::isStillLoading() const {
    // Reads the field, not the getter, so that asking about loading does not build the search
    // parts.
    if (!searchDatasource_) return false;
    if (searchDatasource_->isSearching()) return true;
    // The table is asked through the screen's own accessor: the search screen keeps its results elsewhere.
    auto results = const_cast<TableModelViewController&>(*this).searchResultsTableView();
    if (!results || results->isHidden() || !results->window()) return false;
    // One pending row is enough: with visible hits of status 0, 1 and 0, the second ends the loop
    // with true. Cells of other classes and rows without an element are passed over.
    for (const auto& cell : results->visibleCells())
        if (auto row = std::dynamic_pointer_cast<AsyncTableViewCell>(cell))
            if (auto element = row->object(); element && element->status() == 1) return true;
    return false;
}

const std::shared_ptr<SearchDatasource>& TableModelViewController::searchDatasource() {
    SC_ASSERT_MAIN_THREAD();
    if (!searchDatasource_) {
        auto source = std::dynamic_pointer_cast<SearchDatasource>(
            platform::ClassRegistry::shared().createOverridden("SearchDatasource"));
        // Covers a lookup that yields nothing as well as one that yields another class, since the
        // cast gives null for both.
        if (!source) source = std::make_shared<SearchDatasource>();
        source->setStore(services().store());
        source->initWithSearchDelegate(std::dynamic_pointer_cast<SearchDatasourceDelegate>(shared_from_this()));
        // Stored before the wiring below, so a call back into this getter finds the source in
        // place instead of building a second one.
        searchDatasource_ = source;
        auto& display = searchDisplayController();
        display->searchBar()->setDelegate(source);
        display->setDelegate(source);
        display->setSearchResultsDataSource(source);
        display->setSearchResultsDelegate(source);
    }
    return searchDatasource_;
}

void TableModelViewController::viewDidLoad() {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidLoad();
    observeLoginState();
    // A mutable list fills its controller itself; a controller that holds elements already (reused) keeps them.
    if (!datasource::isKindOf(*this, "MutableListViewController")) {
        auto& controller = fetchedResultsController();
        // setObjectList() only stores, and this is where the elements are handed on; a list set
        // later does not reach the controller by itself.
        if (controller->numberOfSections() == 0) controller->updateWithObjectList(objectList_, false);
    }
    navigationItem()->setBackBarButtonItem(std::make_shared<platform::UIBarButtonItem>(
        ZDRLocalization::sharedLocalization().localizedStringForKey("back"), platform::UIBarButtonItemStyle::Plain));
    if (searchEnabled_) {
        auto bounds = view()->bounds();
        auto table = std::dynamic_pointer_cast<platform::UITableView>(
            platform::ClassRegistry::shared().createOverridden("UITableView"));
        if (!table) table = std::make_shared<platform::UITableView>();
        table->setFrame(bounds);
        table->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
        table->setHidden(true);
        // The first load builds the source and its search display here; after an unload the kept
        // source is hooked to the new table.
        table->setDataSource(searchDatasource());
        table->setTableDelegate(searchDatasource());
        searchResultsTableView_ = table;
        view()->addSubview(table);

        searchOverlay_ = std::make_shared<platform::UIControl>(bounds);
        searchOverlay_->setBackgroundColor(platform::UIColor::blackColor());
        searchOverlay_->setAlpha(0.5);
        searchOverlay_->setHidden(true);
        // The screen owns the overlay and the overlay keeps this handler, so a strong pointer
        // would form a cycle and neither would be freed.
        std::weak_ptr<TableModelViewController> weak =
            std::static_pointer_cast<TableModelViewController>(shared_from_this());
        searchOverlay_->addTarget(this, [weak](platform::UIControl&, const platform::UIEvent*) {
            if (auto self = weak.lock())
                if (self->searchBar_) self->searchBar_->resignFirstResponder();
        }, platform::UIControlEventTouchUpInside);
        view()->addSubview(searchOverlay_);
    }
}

void TableModelViewController::viewDidUnload() {
    SC_ASSERT_MAIN_THREAD();
    // Only parts tied to the view go. The results controller, search bar and search data source
    // stay, so a controller that has sections is not refilled on reload.
    searchResultsTableView_.reset();
    searchOverlay_.reset();
    dispatcher_.reset();
    stopObservingLoginState();
    platform::UIViewController::viewDidUnload();
}

void TableModelViewController::viewWillAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewWillAppear(animated);
    observeLoginState();
    // Runs on each appearance, marked or not, so an override has to check needsRefresh() itself
    // and clear the mark as the base does.
    refresh();
}
