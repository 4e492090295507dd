/*
 * Runs the catalogue search: a search bar over a list of results, from which an article can be put
 * into the basket through the shared picker. The search parts are set up once, on first use, and
 * the accessors for the bar, controller and data source all pass through that setup. Appearing and
 * disappearing keep the keyboard, the navigation bar and the active search in step. A tap on a
 * result's control fills the picker and remembers the cell, the results table then shrinks above
 * the picker, and it gets its full height back when the picker goes.
 */
#include "screens/catalog/SearchViewController.h"
#include <algorithm>
#include "config/BackgroundView.h"
#include "config/ZDRConfiguredBar.h"
#include "config/ZDRConfiguredViewFactory.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateImage.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "screens/common/CustomTableViewCell.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "shell/TabIcons.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "toolkit/ListShopConfig.h"

using namespace platform;

namespace {

// Used for the bar's own height and for the top of the table in viewDidAppear, so the two stay
// flush.
constexpr double kSearchBarHeight = 44;
constexpr double kFlyingIconSide = 60;

// Marks the view and everything in it for drawing: a bar drawn while it was still 0 wide keeps that empty
// picture through a resize otherwise.
void redrawSearchBarTree(UIView& view) {
    view.setNeedsDisplay();
    view.setNeedsLayout();
    for (const auto& subview : view.subviews()) redrawSearchBarTree(*subview);
}

}  // namespace

SearchViewController::SearchViewController() : TableModelTableViewController(UITableViewStyle::Plain) {
    std::string title = ZDRLocalizedString("search");
    setTitle(title);
    setTabBarItem(std::make_shared<UITabBarItem>(title, tabIcon(), 0));
    zdrTabBarItem_ = std::make_shared<ZDRTab>(title, tabIconOff(), tabIconOn(), TabIcons::tabItemFont());
}

SearchViewController::~SearchViewController() {
    // The search display outlives nothing of ours: it stops talking to the data source before both go.
    if (searchPrepared_) {
        auto& display = TableModelViewController::searchDisplayController();
        display->setDelegate(nullptr);
        display->setSearchResultsDataSource(nullptr);
        display->setSearchResultsDelegate(nullptr);
    }
}

void SearchViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) { prepareSearch(); }

// Safe to call repeatedly, since the flag lets the setup through once. It cannot run from the
// constructor: no shared_ptr owns the object there, so weak_from_this is expired and the call
// returns with the flag still unset, leaving the work to a later call.
void SearchViewController::prepareSearch() {
    SC_ASSERT_MAIN_THREAD();
    if (searchPrepared_ || weak_from_this().expired()) return;
    // Set before the rest because searchDatasource() at the end calls prepareSearch again and
    // would otherwise recurse without end. For the same reason the bar and the display controller
    // are fetched here through the base class.
    searchPrepared_ = true;
    // Results open during a sync that changed the catalogue would keep the names and prices from before it.
    observeCatalogueChanges([this] { TableModelViewController::searchDatasource()->searchAgainAfterCatalogueChange(); });
    auto& bar = TableModelViewController::searchBar();
    // The width stays 0 until loadView knows the view's bounds.
    bar->setFrame(CGRectMake(0, 0, 0, kSearchBarHeight));
    bar->setBackgroundColor(UIColor::clearColor());
    // Without a configured tint the platform's bar stays.
    bar->setTintColor(detaillook::colorIfPresent(detaillook::kShop, "searchTint"));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar->setAutoresizesSubviews(true);
    bar->setPlaceholder(ZDRLocalizedString("search_hint"));
    bar->traits().autocapitalizationType = UITextAutocapitalizationType::None;
    bar->traits().autocorrectionType = UITextAutocorrectionType::No;
    bar->setHidden(false);
    TableModelViewController::searchDisplayController();
    // Called for its side effect, which is to hand the data source its cell delegate.
    searchDatasource();
}

const std::shared_ptr<UISearchBar>& SearchViewController::searchBar() {
    SC_ASSERT_MAIN_THREAD();
    prepareSearch();
    return TableModelViewController::searchBar();
}

const std::shared_ptr<UISearchDisplayController>& SearchViewController::searchController() {
    SC_ASSERT_MAIN_THREAD();
    prepareSearch();
    return TableModelViewController::searchDisplayController();
}

const std::shared_ptr<SearchDatasource>& SearchViewController::searchDatasource() {
    SC_ASSERT_MAIN_THREAD();
    prepareSearch();
    auto& source = TableModelViewController::searchDatasource();
    // Set on each call, not just in the setup. The delegate is null if the controller is no longer
    // owned by a shared_ptr or does not implement the delegate interface.
    source->setAsyncTableViewCellDelegate(std::dynamic_pointer_cast<AsyncTableViewCellDelegate>(weak_from_this().lock()));
    return source;
}

std::shared_ptr<UITableView> SearchViewController::searchResultsTableView() {
    return searchController()->searchResultsTableView();
}

// ---- Tab

std::string SearchViewController::iconImageName() { return TabIcons::iconImageName("searchTabIcon", "tabbar_search.pdf"); }
UIImagePtr SearchViewController::tabIcon() { return TabIcons::tabIcon(iconImageName()); }
UIImagePtr SearchViewController::tabIconOn() { return TabIcons::tabIconOn(iconImageName()); }
UIImagePtr SearchViewController::tabIconOff() { return TabIcons::tabIconOff(iconImageName()); }

// ---- Views

void SearchViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    prepareSearch();
    TableModelTableViewController::loadView();
    auto bounds = view()->bounds();
    auto background = std::make_shared<config::BackgroundView>(bounds, "search");
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Later subviews lie on top, so the background has to go in before the search bar or it would
    // cover it.
    view()->addSubview(background);
    auto& bar = searchBar();
    auto frame = bar->frame();
    frame.size.width = bounds.size.width;
    bar->setFrame(frame);
    view()->addSubview(bar);
    redrawSearchBarTree(*bar);
}

void SearchViewController::viewDidLoad() {
    TableModelTableViewController::viewDidLoad();
    if (ListShopConfig::getBoolean(config::kScopeShop, "fixedPopoverSize"))
        setContentSizeForViewInPopover(CGSizeMake(ListShopConfig::getFloat(config::kScopeShop, "fixedPopoverWidth"),
                                                  ListShopConfig::getFloat(config::kScopeShop, "fixedPopoverHeight")));
    auto results = searchResultsTableView();
    results->setTableFooterView(std::make_shared<UIView>());  // no separator lines below the last row
    // The data source gives each row its height; the table's own only where the shop sets one.
    float rowHeight = ListShopConfig::getFloat(config::kScopeShop, "defaultRowHeight");
    if (rowHeight > 0) results->setRowHeight(rowHeight);
}

void SearchViewController::viewDidAppear(bool animated) {
    TableModelTableViewController::viewDidAppear(animated);
    auto bounds = view()->bounds();
    // The table starts below the search bar: a view 480 high gives it 436 points from y 44, and a
    // view lower than the bar gives it height 0 instead of a negative one.
    tableView()->setFrame(CGRectMake(0, kSearchBarHeight, bounds.size.width, std::max(0.0, bounds.size.height - kSearchBarHeight)));
}

void SearchViewController::viewWillAppear(bool animated) {
    TableModelTableViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->setToolbarHidden(true, animated);
        // Back from a result with the search still on: the search keeps the bar hidden, as it had it.
        if (searchPrepared_ && searchController()->isActive()) navigation->setNavigationBarHidden(true, animated);
    }
    auto results = searchResultsTableView();
    // Tells a return to a list of hits from an arrival with nothing to show. Only the latter may
    // activate the search by itself; the former keeps its list and has its rows reloaded below.
    bool resultsInSight = results->superview() && !results->visibleCells().empty();
    if (ListShopConfig::getBoolean(config::kScopeSearch, "autoActivateSearch") && !resultsInSight) {
        searchController()->setActive(true, animated);
        searchBar()->becomeFirstResponder();
        // Comes after the activation because it reaches only controls that are already subviews of
        // the view.
        takeOverDimming();
    }
    if (resultsInSight) results->reloadData();
}

// Redirects a tap on any control directly inside the view to dismissAutoActivatedSearch. Deeper
// controls are not touched.
void SearchViewController::takeOverDimming() {
    auto background = detaillook::colorIfPresent(detaillook::kShop, "emptySearchBackground");
    std::weak_ptr<SearchViewController> weak = std::static_pointer_cast<SearchViewController>(shared_from_this());
    for (const auto& subview : view()->subviews()) {
        auto control = std::dynamic_pointer_cast<UIControl>(subview);
        if (!control) continue;
        // A null target stands for all targets, as in UIKit. Clearing them first also keeps a
        // second appearance from stacking another handler, which would dismiss twice for one tap.
        control->removeTarget(nullptr, control->allControlEvents());
        // The handler holds the controller weakly, since the controller owns the view, the view
        // its controls and the controls this handler; a strong pointer would close that ring and
        // keep them all alive.
        control->addTarget(this, [weak](UIControl&, const UIEvent*) {
            if (auto self = weak.lock()) self->dismissAutoActivatedSearch();
        }, UIControlEventTouchUpInside);
        if (background) control->setBackgroundColor(background);
    }
}

void SearchViewController::viewWillDisappear(bool animated) {
    TableModelTableViewController::viewWillDisappear(animated);
    searchBar()->resignFirstResponder();
    // The active search hid the navigation bar for itself; the result opened over it shows the bar and its way
    // back.
    if (searchController()->isActive())
        if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

std::shared_ptr<UITableView> SearchViewController::keyboardCoveredTable() {
    // Asking for the table must not set up the search as a side effect, so before the setup the
    // answer is null.
    return searchPrepared_ ? searchResultsTableView() : nullptr;
}

// Brings the visible results up to date in place, then lets the base class refresh, which happens
// even when the search was never prepared.
void SearchViewController::refresh() {
    SC_ASSERT_MAIN_THREAD();
    if (needsRefresh() && searchPrepared_) {
        auto results = searchResultsTableView();
        std::vector<NSIndexPath> reload;
        for (const auto& cell : results->visibleCells()) {
            // The first matching kind decides, so a cell that is both a sub view and a container
            // is only marked. Cells of no known kind cannot refresh themselves; their paths are
            // collected and reloaded in one call after the loop. With two async cells and one
            // plain cell in sight, one row is reloaded.
            if (auto element = std::dynamic_pointer_cast<config::ZDRConfiguredSubViewProtocol>(cell)) {
                element->setNeedsReload();
            } else if (auto container = std::dynamic_pointer_cast<config::ZDRConfiguredContainerViewProtocol>(cell)) {
                container->refresh();
            } else if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) {
                async->setNeedsRefresh();
            } else if (auto path = results->indexPathForCell(*cell)) {
                reload.push_back(*path);
            }
        }
        if (!reload.empty()) results->reloadRowsAtIndexPaths(reload, UITableViewRowAnimation::None);
    }
    TableModelTableViewController::refresh();
}

// ---- Results

void SearchViewController::searchFinished() {
    TableModelTableViewController::searchFinished();
    showWhetherAnythingWasFound();
}

void SearchViewController::searchResultsUpdated() {
    TableModelTableViewController::searchResultsUpdated();
    showWhetherAnythingWasFound();
}

// Runs both when a search ends and when its results change later, so the remark and its wording
// follow each new answer.
void SearchViewController::showWhetherAnythingWasFound() {
    SC_ASSERT_MAIN_THREAD();
    // Without this check the accessors below would set up the search just to report on it.
    if (!searchPrepared_) return;
    auto results = searchResultsTableView();
    if (!results) return;
    // A text typed and its answer in: an empty list means no hit (an empty text shows no list at all).
    bool asked = !TableModelViewController::searchBar()->text().empty();
    // Nothing here and the shop's server could not be asked: that is not "no results".
    const char* key = searchDatasource()->remoteSearchFailed() ? "search_shop_unreachable" : "no_search_results";
    noHits_.update(*results, ZDRLocalizedString(key), asked);
}

// ---- Closing

bool SearchViewController::closePickerIfShown() {
    auto picker = ZDRSinglePicker::singlePicker();
    if (!picker || !picker->isShown()) return false;
    picker->hidePicker();
    return true;
}

void SearchViewController::dismissAutoActivatedSearch() {
    SC_ASSERT_MAIN_THREAD();
    // With the picker open, the first tap closes just the picker; a second one ends the search and
    // leaves the screen.
    if (closePickerIfShown()) return;
    bool animated = ListShopConfig::getBoolean(config::kScopeSearch, "autoActivatedSearchDismissAnimated");
    searchController()->setActive(false, animated);
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(animated);
}

void SearchViewController::dismissTopBarPopover() {
    if (auto shell = ZDRConfiguredBarViewController::instance()) shell->dismissVisiblePopoverAnimated(true);
}

// ---- Quick add

std::shared_ptr<UIView> SearchViewController::presentingView() { return view(); }

// Opens the quantity picker for the tapped result. A cell whose object is not an article only
// loses the keyboard.
void SearchViewController::actionOccurredForCell(AsyncTableViewCell& cell, Object* sender) {
    SC_ASSERT_MAIN_THREAD();
    searchBar()->resignFirstResponder();
    auto article = std::dynamic_pointer_cast<AggregateArticle>(cell.object());
    if (!article) return;
    // The amount starts at one quantity step: a step of 6 gives 6, and a step of 0 is raised to 1
    // so that the picker never starts with nothing.
    uint32_t step = std::max<uint32_t>(1, article->quantityStep());
    article->setAmount(int32_t(step));
    auto picker = ZDRSinglePicker::singlePicker();
    if (!picker) return;
    picker->setServices(services());
    auto position = std::make_shared<ArticlePosition>(article->articleId(), step);
    auto store = services().store();
    picker->setSaveList(store ? store->basket() : nullptr);
    picker->setSaveSamePosition(ListShopConfig::getBoolean(config::kScopeShop, "pickerSaveSamePosition"));
    article->setAmount(int32_t(step));
    auto picture = CustomTableViewCell::shownIconOf(cell);
    auto flying = std::make_shared<UIImageView>(
        picture ? picture->resizedImage(CGSizeMake(kFlyingIconSide, kFlyingIconSide), CGInterpolationQuality::High) : nullptr);
    // A null view means window coordinates, as in UIKit, so the flying picture starts at the
    // cell's top left corner wherever the table is scrolled.
    CGPoint origin = cell.convertPointToView(CGPointMake(0, 0), nullptr);
    flying->setFrame(CGRectMake(origin.x, origin.y, kFlyingIconSide, kFlyingIconSide));
    picker->setAnimationView(flying);
    picker->createDataSourceWithObject(std::make_shared<ZDRPickerArticleObject>(article), position, false);
    picker->setPopupDelegate(std::dynamic_pointer_cast<ZDRSinglePickerPopupDelegate>(shared_from_this()));
    picker->setPresentingView(presentingView());
    // The sender may be null or something other than a view; the picker then gets no view to sit
    // near.
    if (auto control = dynamic_cast<UIView*>(sender))
        picker->setNearView(std::static_pointer_cast<UIView>(control->shared_from_this()));
    // Has to be set before the picker opens, as willShowSinglePicker scrolls to this cell. It is
    // held weakly, so a cell gone by then is simply not scrolled to.
    cell_ = std::static_pointer_cast<UITableViewCell>(cell.shared_from_this());
    picker->addQtyForContext(kPickerContextSearchResults);
}

void SearchViewController::willShowSinglePicker(ZDRSinglePicker& picker) {
    if (isTablet()) return;  // the tablet's picker lies in a popover
    auto results = searchResultsTableView();
    auto frame = results->frame();
    double top = picker.pickerTop();
    // The picker's top in the results table's superview.
    if (auto superview = results->superview()) top = superview->convertPointFromView(CGPointMake(0, top), nullptr).y;
    // With the table at y 44 and the picker's top at 260, 216 points remain; a picker reaching
    // above the table leaves 0. The frame is set before scrolling, because what counts as visible
    // depends on the new height.
    frame.size.height = std::max(0.0, top - frame.origin.y);
    results->setFrame(frame);
    if (auto cell = cell_.lock())
        if (auto path = results->indexPathForCell(*cell)) results->scrollToRowAtIndexPath(*path, UITableViewScrollPosition::None, true);
}

// The frame is worked out afresh from the view and the bar instead of being restored from a saved
// one, so it also fits if the view changed size while the picker was open.
void SearchViewController::singlePickerDismissed() {
    // Checked first because asking for the view of an unloaded controller would load it.
    if (!isViewLoaded() || !searchPrepared_) return;
    auto results = searchResultsTableView();
    if (!results->superview()) return;
    // The results cover the screen below the search bar again.
    auto bounds = view()->bounds();
    double top = CGRectGetMaxY(searchBar()->frame());
    // With the bar's lower edge at 44 and the view ending at 480, the table gets 436 points.
    results->setFrame(CGRectMake(bounds.origin.x, top, bounds.size.width, std::max(0.0, CGRectGetMaxY(bounds) - top)));
}
