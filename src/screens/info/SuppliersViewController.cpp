/*
 * Puts a search bar above a table of suppliers and opens a supplier's departments when a row is
 * chosen. Data source, table and search bar are made on first use; loadView joins them and makes
 * this controller the source's delegate. The same source serves the main table and the search
 * results table, and its messages decide which of them is reloaded or hidden. A change to the
 * catalogue starts a new read, whose answer comes back through suppliersArrived.
 */
#include "screens/info/SuppliersViewController.h"
#include "config/BackgroundView.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRFormat.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "screens/common/SupplierQueryValue.h"
#include "screens/info/InfoLook.h"
#include "screens/info/InfoSections.h"
#include "shell/ZDRURL.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/ListShopConfig.h"

using namespace platform;

// Without a data source given, suppliersDatasource reads one from the services when first asked,
// not during construction.
SuppliersViewController::SuppliersViewController() : SuppliersViewController(nullptr) {}

SuppliersViewController::SuppliersViewController(std::shared_ptr<SuppliersDatasource> datasource)
    : datasource_(std::move(datasource)) {
    setTitle(localized("suppliers"));
    setWantsFullScreenLayout(false);
    // The tab item takes its text from title(), so the title has to be set first.
    setTabBarItem(std::make_shared<UITabBarItem>(title(), tabIcon(), 0));
    setHidesBottomBarWhenPushed(false);
}

void SuppliersViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {}

std::string SuppliersViewController::iconImageName() {
    return infosections::tabIconName("suppliersTabIcon", "tabbar_suppliers.pdf");
}

UIImagePtr SuppliersViewController::tabIcon() { return infosections::tabIconNamed(iconImageName()); }

// The icon's name serves as a format that the configured state text is put into; without that
// text, the plain tab icon stands for both states.
UIImagePtr SuppliersViewController::tabIconOn() {
    bool present = false;
    std::string state = text("controlStateSelected", &present);
    return present ? UIImage::imageNamed(formatWithObjects(iconImageName(), {state})) : tabIcon();
}

UIImagePtr SuppliersViewController::tabIconOff() {
    bool present = false;
    std::string state = text("controlStateNormal", &present);
    return present ? UIImage::imageNamed(formatWithObjects(iconImageName(), {state})) : tabIcon();
}

std::shared_ptr<ZDRTab> SuppliersViewController::zdrTabBarItem() {
    // Built once and kept, so later calls give the same tab, with the icons and font found the
    // first time.
    if (!tab_) {
        bool present = false;
        auto font = ListShopConfig::getFont(config::kScopeShop, "tabItemFont", &present);
        tab_ = std::make_shared<ZDRTab>(title(), tabIconOff(), tabIconOn(), present ? font : UIFont::systemFontOfSize(10));
    }
    return tab_;
}

const std::shared_ptr<SuppliersDatasource>& SuppliersViewController::suppliersDatasource() {
    SC_ASSERT_MAIN_THREAD();
    // The first call starts the read, so the services must be set by then.
    if (!datasource_) datasource_ = SuppliersDatasource::readFrom(services());
    return datasource_;
}

const std::shared_ptr<UITableView>& SuppliersViewController::tableView() {
    SC_ASSERT_MAIN_THREAD();
    if (!table_) {
        CGRect bounds = view()->bounds();
        // Leaves the top 44 points to the search bar: in a view 367 high, the table starts at 44
        // and is 323 high. Both masks make the width follow the view, but only the table's height
        // stretches.
        table_ = std::make_shared<UITableView>(CGRectMake(0, 44, bounds.size.width, bounds.size.height - 44),
                                               UITableViewStyle::Plain);
        table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        table_->setDataSource(suppliersDatasource());
        table_->setTableDelegate(suppliersDatasource());
        table_->setBackgroundColor(ListShopConfig::getColor(config::kScopeCatalog, "tableViewBackgroundColor"));
        table_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    }
    return table_;
}

const std::shared_ptr<UISearchBar>& SuppliersViewController::searchBar() {
    SC_ASSERT_MAIN_THREAD();
    if (!searchBar_) {
        searchBar_ = std::make_shared<UISearchBar>(CGRectMake(0, 0, view()->bounds().size.width, 44));
        searchBar_->setBackgroundColor(UIColor::clearColor());
        searchBar_->setTintColor(infolook::barTint("searchTint"));
        searchBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        searchBar_->setAutoresizesSubviews(true);
        searchBar_->traits().autocapitalizationType = UITextAutocapitalizationType::None;
        searchBar_->traits().autocorrectionType = UITextAutocorrectionType::No;
        searchBar_->setPlaceholder(localized("supplier"));
        // The bar reports typing straight to the data source; this controller hears of it through
        // the delegate messages.
        searchBar_->setDelegate(suppliersDatasource());
    }
    return searchBar_;
}

void SuppliersViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    // An application frame 460 high gives a root of 367; the mask then fits it to the space it is
    // really given.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height - 44 - 49));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Comes before the table and the bar are made, since both take their size from view().
    setView(root);
    // The source is in place before the table asks it for rows, and it holds this controller
    // weakly, so the two do not keep each other alive.
    suppliersDatasource()->setDelegate(std::dynamic_pointer_cast<SuppliersDatasourceDelegate>(selfPtr()));
    tableView()->setBackgroundView(std::make_shared<config::BackgroundView>(tableView()->bounds(), "articleDetail"));
    root->addSubview(tableView());
    root->addSubview(searchBar());
    // Comes after the bar, which it is built around. Until this is set, the search methods below
    // do nothing or skip their search part.
    search_ = UISearchDisplayController::make(searchBar(), std::static_pointer_cast<UIViewController>(selfPtr()));
    // The suppliers as a sync that changed the catalogue left them: a supplier it took out no longer offers a
    // row, and one whose departments it changed opens them as they are now.
    observeCatalogueChanges([this] { SuppliersDatasource::readAgain(suppliersDatasource(), services()); });
}

void SuppliersViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    // hasSuppliers is false while the first read is pending, so the table is not reported as empty
    // before the answer is known.
    if (table_) noSuppliers_.update(*table_, localized("no_suppliers"), suppliersDatasource()->hasSuppliers());
    // The observer gets a weak pointer, so it does not keep the controller alive and does nothing
    // once that has gone.
    std::weak_ptr<SuppliersViewController> weak = std::static_pointer_cast<SuppliersViewController>(selfPtr());
    keyboardHidden_ = NotificationCenter::defaultCenter().addObserver(
        UIKeyboardDidHideNotification, nullptr, RunLoop::main(), [weak](const Notification&) {
            if (auto self = weak.lock()) self->zeroResultInsets();
        });
}

void SuppliersViewController::viewWillDisappear(bool animated) {
    ScreenViewController::viewWillDisappear(animated);
    // The keyboard is watched only between appearing and disappearing; viewWillAppear registers
    // again.
    keyboardHidden_.reset();
}

// Runs when a search starts and again whenever the keyboard has hidden, clearing the insets the
// results table has by then.
void SuppliersViewController::zeroResultInsets() {
    if (!search_) return;
    search_->searchResultsTableView()->setScrollIndicatorInsets(UIEdgeInsets{});
    search_->searchResultsTableView()->setContentInset(UIEdgeInsets{});
}

// Sent when editing begins, before any text is searched, so the results table has its source in
// time. The display's delegate is set too, because the end of the search reaches the source
// through it.
void SuppliersViewController::searchWillStart() {
    if (!search_) return;
    search_->setSearchResultsDataSource(suppliersDatasource());
    search_->setSearchResultsDelegate(suppliersDatasource());
    search_->setDelegate(suppliersDatasource());
}

void SuppliersViewController::searchDidStart() {
    // While a search is on, the source answers with hits whichever table asks, so the full list
    // cannot be shown behind the results.
    tableView()->setHidden(true);
    zeroResultInsets();
}

void SuppliersViewController::searchFinished() {
    // The table may have loaded hits during the search; it is reloaded before it is shown, so they
    // do not appear as the full list.
    tableView()->reloadData();
    tableView()->setHidden(false);
}

void SuppliersViewController::suppliersArrived() {
    if (table_) {
        table_->reloadData();
        // The store's answer is in: a shop without suppliers says so rather than showing a blank list.
        noSuppliers_.update(*table_, localized("no_suppliers"), suppliersDatasource()->hasSuppliers());
    }
    // The source has already searched the new suppliers again, so the results table only needs to
    // reload.
    if (search_ && suppliersDatasource()->isSearching()) searchResultsAvailable();
}

void SuppliersViewController::searchResultsAvailable() {
    if (!search_) return;
    auto& results = search_->searchResultsTableView();
    results->reloadData();
    // The search state goes along with the table, so the text for no hits belongs to a running
    // search.
    noHits_.update(*results, localized("no_search_results"), suppliersDatasource()->isSearching());
}

// A single department is opened directly: ids {12} give "catalog/department/12". None or several,
// such as {12, 40}, give "catalog/department", and the supplier in the query tells that screen
// whose departments are meant.
std::string SuppliersViewController::urlForSupplier(const RSupplier& supplier) {
    const auto& ids = supplier.departmenIds();
    if (ids.size() == 1) return ZDRURL::URL("catalog/department/" + std::to_string(ids.front()));
    return ZDRURL::URL("catalog/department");
}

void SuppliersViewController::selectedSupplier(const std::shared_ptr<const RSupplier>& chosen) {
    auto navigation = services().navigation();
    if (!chosen || !navigation) return;
    // Held here: the reference may be to a hit, which ending the search discards.
    const std::shared_ptr<const RSupplier> supplier = chosen;
    // The search hides the navigation bar while it is active: end it, so the supplier's screen has its bar and
    // its way back.
    if (search_ && search_->isActive()) search_->setActive(false, false);
    NavigatorQuery query{{"supplier", SupplierQueryValue::value(supplier)}};
    navigation->navigator().openURLAction(URLAction(urlForSupplier(*supplier), true).applyQuery(std::move(query)));
}
