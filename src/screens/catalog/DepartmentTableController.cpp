/*
 * Shows the children of a department, the departments of a supplier or a list of objects handed
 * over in the query as table rows, with a search bar, a detail button and a footer that loads
 * further articles where these apply. An init route fills department_ or the object list and
 * subscribes; loaded records then come back through the listener callbacks, which refresh the
 * object list and push it to the fetched results controller. A sync replaces the aggregates by new
 * ones, so callbacks compare the sender with department_ before they act on it. Two pieces of
 * state steer the rest: goneFromCatalogue_ turns the screen into a note without rows, and a hidden
 * footer button means that the long tail has been asked for.
 */
#include "screens/catalog/DepartmentTableController.h"
#include <algorithm>
#include "config/ZDRShopConfig.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/search/ZDRSearchFilter.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/BulkRecordSource.h"
#include "model/ModelServices.h"
#include "model/RAction.h"
#include "model/RArticleDetail.h"
#include "model/RDepartment.h"
#include "model/RSupplier.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "screens/catalog/CatalogDataSource.h"
#include "screens/catalog/CatalogDelegate.h"
#include "screens/catalog/DepartmentPopAnimation.h"
#include "screens/catalog/DepartmentResultsController.h"
#include "screens/catalog/DepartmentScreenQuery.h"
#include "screens/catalog/DepartmentSplitContainer.h"
#include "screens/common/SupplierQueryValue.h"
#include "shell/TabIcons.h"
#include "shell/ZDRURL.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRViewControllerAdditions.h"
#include "toolkit/services/NavigationServices.h"

using platform::NavigatorQuery;
using platform::Value;

namespace {

// A missing key reads as false. Where absent and false must differ, as for "hidesBackButton", the
// caller checks query.count first.
bool queryFlag(const NavigatorQuery& query, const char* key) {
    auto it = query.find(key);
    return it != query.end() && it->second.toBool();
}

// Gives null alike for a missing key, a value that is no object and an object of another type, so
// callers have one case to handle.
template <class T>
std::shared_ptr<T> queryObject(const NavigatorQuery& query, const char* key) {
    auto it = query.find(key);
    if (it == query.end() || !it->second.isObject()) return nullptr;
    return std::dynamic_pointer_cast<T>(it->second.object());
}

// Null when there is no store; subscribe then goes without the user listener.
std::shared_ptr<User> localUser(const ScreenServices& services) {
    auto store = services.store();
    return store ? store->lUser() : nullptr;
}

}  // namespace

DepartmentTableController::DepartmentTableController() : TableModelTableViewController(platform::UITableViewStyle::Plain) {}

// The long-tail loader reports to this screen, so it is cut off first. Resetting the watch ends
// the department's listeners and releases its children.
DepartmentTableController::~DepartmentTableController() {
    if (longtail_) longtail_->resetDelegate();
    departmentWatch_.reset();
}

// ---- Construction

bool DepartmentTableController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>&,
                                                          const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    // The selector picks the route and the arguments are passed over: both routes take their
    // objects from the query. An unknown selector returns false and leaves the screen untouched.
    if (selector == "initWithDepartment:query:") {
        initWithDepartment(queryObject<AggregateDepartment>(query, "department"), query);
        return true;
    }
    // Without an action in the query the screen still opens, with an empty title and no articles,
    // and the selector counts as handled.
    if (selector == "initWithArticlesIds:" || selector == "initWithArticlesIds:query:") {
        auto action = queryObject<RArticlesAction>(query, "articlesAction");
        initWithArticlesIdsList(action ? action->title() : std::string(),
                                action ? action->articlesIdentifiers() : std::vector<uint32_t>{});
        return true;
    }
    return false;
}

void DepartmentTableController::initWithDepartment(std::shared_ptr<AggregateDepartment> department, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    auto supplier = SupplierQueryValue::fromQuery(query, "supplier");
    // A supplier stands in for the department when none was given and it names exactly one. Ids
    // {42} open department 42 under the supplier's name; ids {42, 43} leave department_ null here,
    // and initWithNavigatorURL is the route that lists several.
    if (!department && supplier && supplier->departmenIds().size() == 1) {
        department = AggregateDepartment::makeWithDepartmentId(supplier->departmenIds().front());
        viewTitle_ = supplier->name();
        // Keeps departmentAfterSync from putting the record's name in place of the supplier's.
        supplierTitled_ = true;
        page_ = supplier->page();
    } else if (department) {
        // Built once: a department whose record is not there yet is titled with the catalogue's name.
        auto record = department->department();
        viewTitle_ = record ? formatWithObjects(localized("placeholder"), {record->name()}) : localized("catalog");
    }
    department_ = std::move(department);
    // Its own results, so that the rows of a department too large to hold whole come from the department.
    if (department_) setFetchedResultsController(DepartmentResultsController::make(selfAsControllerDelegate()));
    // Listening starts before the list is taken: children at hand are taken by the next call, and
    // those that come later arrive through updatedChildren.
    subscribe();
    takeChildren();
    setSearchEnabled(ListShopConfig::getBoolean(config::kScopeShop, "hasDepartmentSearch"));
    setTitle(viewTitle_);
    applyCommonQuery(query);
}

// Two sources, tried in order: the objects in "objList", then a supplier's departments. An
// "objList" entry that is no AsynchronousDatasourceElement is dropped without a word, and if none
// remains the supplier is used as though the key were absent.
void DepartmentTableController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    std::vector<DatasourceElementPtr> objects;
    auto it = query.find("objList");
    if (it != query.end() && it->second.type() == Value::Type::Array)
        for (const auto& item : it->second.array())
            if (item.isObject())
                if (auto element = std::dynamic_pointer_cast<AsynchronousDatasourceElement>(item.object())) objects.push_back(element);
    if (!objects.empty()) {
        setObjectList(std::move(objects));
        setSearchEnabled(false);
        // An absent key leaves hidesBackButton_ unset, which is not the same as false: the
        // navigation item is touched only when a value was given.
        if (query.count("hidesBackButton")) hidesBackButton_ = queryFlag(query, "hidesBackButton");
        if (hidesBackButton_) navigationItem()->setHidesBackButton(*hidesBackButton_);
    } else {
        if (auto supplier = SupplierQueryValue::fromQuery(query, "supplier")) {
            viewTitle_ = supplier->name();
            page_ = supplier->page();
            // The ids are kept besides the aggregates made from them, because
            // supplierDepartmentsAfterSync makes every department again from its id. Ids {5, 9}
            // give two rows in that order.
            supplierDepartmentIds_ = supplier->departmenIds();
            for (uint32_t id : supplierDepartmentIds_) objects.push_back(AggregateDepartment::makeWithDepartmentId(id));
            setObjectList(std::move(objects));
        }
        setTitle(viewTitle_);
    }
    // Comes after the object list route, which turns the search off, and before subscribe, which
    // looks at searchEnabled() to decide whether to follow catalogue changes.
    if (queryFlag(query, "isPopover")) {
        setSearchEnabled(true);
        isSearchPopover_ = true;
    }
    subscribe();
}

// Wraps the ids in a department record of its own with ident 0, so that rows, search and listeners
// work as they do for a department of the catalogue.
void DepartmentTableController::initWithArticlesIdsList(const std::string& title, const std::vector<uint32_t>& articleIds) {
    SC_ASSERT_MAIN_THREAD();
    auto record = std::make_shared<RDepartment>(title, articleIds);
    auto department = AggregateDepartment::make(ZDRIdent32::make(0), record);
    initWithDepartment(department, {});
    // initWithDepartment has just set the name run through a format string; this puts the title
    // back exactly as given.
    viewTitle_ = title;
    setTitle(viewTitle_);
}

void DepartmentTableController::applyCommonQuery(const NavigatorQuery& query) {
    if (query.count("hidesBackButton")) {
        hidesBackButton_ = queryFlag(query, "hidesBackButton");
        navigationItem()->setHidesBackButton(*hidesBackButton_);
    }
    // An empty query, as initWithArticlesIdsList passes, makes modal_ false and leaves the left
    // bar button alone.
    modal_ = queryFlag(query, "modal");
    if (modal_)
        navigationItem()->setLeftBarButtonItem(actionItem("back", platform::UIBarButtonItemStyle::Done, &DepartmentTableController::dismissModal));
}

std::shared_ptr<platform::UIBarButtonItem> DepartmentTableController::actionItem(const std::string& titleKey,
                                                                                 platform::UIBarButtonItemStyle style,
                                                                                 void (DepartmentTableController::*action)()) {
    // The button ends up on this screen's own navigation item, so a strong capture would keep the
    // screen alive through itself. shared_from_this also means that a shared_ptr must already own
    // the screen here, so this cannot be called from the constructor.
    std::weak_ptr<DepartmentTableController> weak = std::static_pointer_cast<DepartmentTableController>(shared_from_this());
    return ZDRActivityBarButtonItem::make(localized(titleKey.c_str()), style, ListShopConfig::getColor(config::kScopeShop, "action"),
                                          [weak, action](platform::UIBarButtonItem&) {
                                              if (auto self = weak.lock()) (self.get()->*action)();
                                          });
}

// ---- Listening

void DepartmentTableController::subscribe() {
    // A second call would add the user listener and the catalogue observer twice, and each sync
    // would then be handled twice.
    if (subscribed_) return;
    subscribed_ = true;
    auto self = std::static_pointer_cast<DepartmentTableController>(shared_from_this());
    // The listener lists hold the screen weakly; each registration is a kept handle.
    watchDepartment();
    if (auto user = localUser(services())) keep(user->addUserListener(std::static_pointer_cast<UserListener>(self)));
    // A department made from the stores, or a supplier's departments, follow a sync that changed them; the
    // in-department search runs again over what the sync brought.
    if (department_ || !supplierDepartmentIds_.empty() || searchEnabled())
        observeCatalogueChanges([this] {
            // A department goes before supplier ids, so a screen opened from a supplier with a
            // single department is remade as a department.
            if (department_) departmentAfterSync();
            else if (!supplierDepartmentIds_.empty()) supplierDepartmentsAfterSync();
            // Last on purpose: the search filters are built from department_ and the object list,
            // which the calls above may have replaced.
            searchAgainAfterSync();
        });
}

void DepartmentTableController::watchDepartment() {
    // Ends the watch on the previous department. Its closure captured that department itself, so
    // although department_ may already point to the new one, the children released are those of
    // the old one.
    departmentWatch_.reset();
    if (!department_) return;
    auto self = std::static_pointer_cast<DepartmentTableController>(shared_from_this());
    std::vector<platform::Subscription> listeners;
    listeners.push_back(department_->addChildrenListener(std::static_pointer_cast<ChildrenListener>(self)));
    listeners.push_back(department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self)));
    listeners.push_back(department_->addLongtailListener(std::static_pointer_cast<LongtailListener>(self)));
    listeners.push_back(department_->addDepartmentDetailListener(std::static_pointer_cast<DepartmentDetailListener>(self)));
    // The closure below owns the registrations through this pointer, so they last as long as
    // departmentWatch_ does.
    auto held = std::make_shared<std::vector<platform::Subscription>>(std::move(listeners));
    // The listeners end first, then the department drops its children: the next screen for this department
    // loads them anew.
    departmentWatch_ = platform::Subscription([held, department = department_] {
        held->clear();
        department->releaseChildren();
    });
}

void DepartmentTableController::departmentAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    if (!department_) return;
    // The aggregate keeps the records it loaded, its children theirs: made again, the department reads the
    // record the sync wrote (its name, its articles) and its children their names, prices and stock, and an
    // article the sync took out leaves the list. A list of given articles keeps its record.
    auto again = departmentFromStoresAgain(department_);
    // Read before the fallback below fills again, since afterwards the two cases look the same. A
    // department remade from the stores may have a new name or be missing; one built again around
    // its old record has neither possibility.
    const bool fromStores = again != nullptr;
    if (!again)
        if (auto record = department_->department()) again = AggregateDepartment::make(department_->ident(), record);
    // Neither the stores nor an old record gave a department, so the present one stays, with its
    // listeners and rows.
    if (!again) return;
    titleFollowsRecord_ = fromStores && !supplierTitled_;
    // Lets loadDepartmentError take a "not found" as the department being gone from the catalogue.
    madeAfterSync_ = fromStores;
    department_ = std::move(again);
    // The table's delegate holds a department of its own, given to it in tableViewDelegate, and
    // would go on working with the old one.
    if (auto delegate = std::dynamic_pointer_cast<CatalogDelegate>(tableViewDelegateObject())) delegate->setDepartment(department_);
    // Has to follow the change of department_, because the listeners are added to whatever it
    // points to now.
    watchDepartment();
    // Until the new children come the rows shown stay.
    if (department_->childrenList()) updatedChildren(*department_);
}

void DepartmentTableController::updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // A null record counts neither as an answer for a supplier's department nor as a sign that the
    // department is back.
    if (!record) return;
    // Any other sender may be a supplier's department of the current round. One that belongs to no
    // round is ignored there.
    if (&aggregate != department_.get()) {
        supplierDepartmentAnswered(aggregate, false);
        return;
    }
    // A later sync brought the department back: its children follow as for any record.
    if (goneFromCatalogue_) takeBackFromGone();
}

void DepartmentTableController::loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // Only a record the stores no longer hold was taken out by the sync; any other failure (a store that could
    // not be read) says nothing of the catalogue.
    if (&aggregate != department_.get()) {
        supplierDepartmentAnswered(aggregate, isStorageNotFound(error));
        return;
    }
    // All three must hold: the department was made after a sync, the stores do not hold its
    // record, and it has no record at hand. A "not found" on a screen that has seen no sync
    // therefore leaves the rows as they are.
    if (!madeAfterSync_ || !isStorageNotFound(error) || department_->department()) return;
    showGoneFromCatalogue();
}

void DepartmentTableController::supplierDepartmentsAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    // The rows shown stay until every department has answered, then change in one reload.
    auto self = std::static_pointer_cast<DepartmentTableController>(shared_from_this());
    // A sync that comes while an earlier round is still waiting throws that round away. Its
    // aggregates leave the list, so an answer from one of them no longer matches in
    // supplierDepartmentAnswered.
    supplierDepartmentsWatch_.reset();
    supplierDepartmentsAgain_.clear();
    supplierDepartmentsAnswers_.clear();
    auto held = std::make_shared<std::vector<platform::Subscription>>();
    for (uint32_t id : supplierDepartmentIds_) {
        auto again = AggregateDepartment::makeWithDepartmentId(id);
        held->push_back(again->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self)));
        supplierDepartmentsAgain_.push_back(std::move(again));
    }
    // Must be in place before the loop below, as the last answer there ends the round and resets
    // this watch. That same answer empties supplierDepartmentsAgain_, which is why the loop walks
    // a copy.
    supplierDepartmentsWatch_ = platform::Subscription([held] { held->clear(); });
    // A record already at hand answers no listener.
    for (const auto& again : std::vector(supplierDepartmentsAgain_))
        if (again->department()) supplierDepartmentAnswered(*again, false);
}

// Collects one answer per department and changes the rows when the last one is in. For ids {5, 9,
// 12} with 9 taken out, the first two answers only fill the map; the third builds the list {5,
// 12}, in the supplier's order whatever order the answers came in.
void DepartmentTableController::supplierDepartmentAnswered(AggregateObject& aggregate, bool gone) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find_if(supplierDepartmentsAgain_.begin(), supplierDepartmentsAgain_.end(),
                           [&](const auto& department) { return department.get() == &aggregate; });
    // Answered once: a record's later refresh is not a second answer.
    if (it == supplierDepartmentsAgain_.end() || supplierDepartmentsAnswers_.count(&aggregate)) return;
    // True means the department stays. A failure other than "not found" arrives here with gone
    // false, so a store that could not be read does not cost a department its row.
    supplierDepartmentsAnswers_[&aggregate] = !gone;
    if (supplierDepartmentsAnswers_.size() < supplierDepartmentsAgain_.size()) return;
    std::vector<DatasourceElementPtr> list;
    for (const auto& department : supplierDepartmentsAgain_)
        if (supplierDepartmentsAnswers_[department.get()]) list.push_back(department);
    // Ends the round before the rows change: with the list empty, a further call for one of these
    // aggregates finds no match and returns. The departments that stay are held by the local list.
    supplierDepartmentsAgain_.clear();
    supplierDepartmentsAnswers_.clear();
    supplierDepartmentsWatch_.reset();
    setObjectList(std::move(list));
    // Every department of the supplier is gone, so the screen says so instead of showing an empty
    // table.
    if (objectList().empty()) {
        showGoneFromCatalogue();
        return;
    }
    if (goneFromCatalogue_) takeBackFromGone();
    replaceRows();
}

void DepartmentTableController::showGoneFromCatalogue() {
    SC_ASSERT_MAIN_THREAD();
    // Set first, since updateTableFooter at the end reads it to choose the note over the long-tail
    // footer, and installSearchBar reads it to keep the search bar away.
    goneFromCatalogue_ = true;
    // Nothing listed here leads anywhere now: the rows go in one reload, and neither the search nor the long
    // tail nor the detail offers what the catalogue no longer holds.
    if (auto results = std::dynamic_pointer_cast<DepartmentResultsController>(fetchedResultsController()))
        results->setArticleRows(nullptr);
    setObjectList({});
    replaceRows();
    // Cut off before it is dropped, so that a load still running does not report rows to a screen
    // that has been emptied.
    if (longtail_) longtail_->resetDelegate();
    longtail_.reset();
    if (activityView_) activityView_->stopAnimating();
    // Takes away the detail button and nothing else: the info button for a supplier's page can sit
    // in the same place and stays.
    if (detailButton_ && navigationItem()->rightBarButtonItem() == detailButton_) navigationItem()->setRightBarButtonItem(nullptr);
    if (searchEnabled() && isViewLoaded()) {
        if (auto& display = searchDisplayController(); display->isActive()) display->setActive(false, false);
        // With the header gone, installSearchBar finds the place free and can put the bar back if
        // the department returns.
        if (tableView()->tableHeaderView() == searchBar()) tableView()->setTableHeaderView(nullptr);
    }
    updateTableFooter();
}

void DepartmentTableController::showGoneNote() {
    auto& table = tableView();
    // viewWillAppear leads here each time the screen shows. The note is kept only if it sits in
    // the footer of the present table; after the view was unloaded and built again the old note
    // fails this test and a new one is made.
    if (goneNote_ && goneNote_->superview() && goneNote_->superview() == table->tableFooterView()) return;
    const double width = table->bounds().size.width;
    goneNote_ = catalogueNote(width, localized("department_gone_from_catalogue"));
    // The footer ends 20 points below the note: a note whose lower edge is at 60 gives a footer 80
    // high.
    auto footer = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, width, platform::CGRectGetMaxY(goneNote_->frame()) + 20));
    footer->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    footer->addSubview(goneNote_);
    table->setTableFooterView(footer);
}

void DepartmentTableController::takeBackFromGone() {
    SC_ASSERT_MAIN_THREAD();
    // Cleared before installSearchBar is called below, which returns at once while the flag is
    // set.
    goneFromCatalogue_ = false;
    goneNote_.reset();
    // Without a view there is nothing to repair: the flag is down, and loadView, viewDidLoad and
    // viewWillAppear set up the parts when the view is built.
    if (!isViewLoaded()) return;
    tableView()->setTableFooterView(footerView_ ? footerView_ : std::make_shared<platform::UIView>(platform::CGRectZero));
    // A hidden button would read as a long tail already asked for, and updateTableFooter could
    // start loading without a tap.
    if (footerButton_) footerButton_->setHidden(false);
    installSearchBar();
    // With a page the right place belongs to the info button that viewDidLoad put there.
    if (detailButton_ && !page_) navigationItem()->setRightBarButtonItem(detailButton_);
}

void DepartmentTableController::searchAgainAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    if (!searchEnabled() || goneFromCatalogue_) return;
    // The hits were made from the records before the sync: a renamed department, a new price or an article the
    // sync took out shows as the catalogue holds it now. The filters follow the rows listed now.
    searchWillStart();
    // Runs once searchWillStart has set the new filters; the other way round the hits would be
    // picked with the old lists of idents.
    searchDatasource()->searchAgainAfterCatalogueChange();
}

// Copies the department's children into the object list. While they are not at hand nothing
// changes, so rows already shown stay.
void DepartmentTableController::takeChildren() {
    if (!department_) return;
    if (auto children = department_->childrenList()) {
        std::vector<DatasourceElementPtr> list(children->begin(), children->end());
        setObjectList(std::move(list));
        // Before the view loads the controller is still to be filled with the list (viewDidLoad).
        if (isViewLoaded())
            if (auto results = std::dynamic_pointer_cast<DepartmentResultsController>(fetchedResultsController()))
                results->setArticleRows(department_);
    }
}

void DepartmentTableController::updatedChildren(AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // An answer from a department that a sync has since replaced is dropped.
    if (&aggregate != department_.get()) return;
    if (goneFromCatalogue_) takeBackFromGone();
    // Children come once the record is in: after a sync the title is the name it holds now.
    if (titleFollowsRecord_)
        if (auto record = department_->department()) {
            // Taken down at the first use, so the title changes once for each sync and not with
            // every later update of the children.
            titleFollowsRecord_ = false;
            viewTitle_ = formatWithObjects(localized("placeholder"), {record->name()});
            setTitle(viewTitle_);
        }
    // Comes before replaceRows, which reads the object list that this call fills.
    takeChildren();
    replaceRows();
}

void DepartmentTableController::replaceRows() {
    // Detached, the table takes the whole change as one reload.
    auto& table = tableView();
    // Before the view is loaded there is no parent, so attached is false and just the results
    // controller gets the new list.
    auto parent = isViewLoaded() ? view() : nullptr;
    bool attached = parent && table->superview().get() == parent.get();
    if (attached) table->removeFromSuperview();
    fetchedResultsController()->updateWithObjectList(objectList(), true);
    if (attached) parent->addSubview(table);
    if (attached) table->reloadData();
}

void DepartmentTableController::updatedDepartmentDetail(const RecordPtr<RDepartmentDetail>& detail, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (&aggregate != department_.get()) return;
    // The button is only ever switched on here. loadView creates it disabled if the detail page is
    // not at hand yet, and this is where the page's later arrival is noticed.
    if (detailButton_ && detail && detail->page()) detailButton_->setEnabled(true);
}

// The new value is not needed: prices shown or hidden, the rows have to be drawn again.
void DepartmentTableController::updatedPriceVisibility(bool) {
    SC_ASSERT_MAIN_THREAD();
    if (isViewLoaded()) tableView()->reloadData();
}

// ---- Table parts

std::shared_ptr<ZDRTableViewDataSource> DepartmentTableController::tableViewDataSource() {
    // Data source and delegate are both built over the same fetched results controller, so a row
    // index means the same element to both.
    auto self = std::dynamic_pointer_cast<AsyncTableViewCellDelegate>(shared_from_this());
    return std::make_shared<CatalogDataSource>(fetchedResultsController(), self);
}

std::shared_ptr<ZDRTableViewDelegate> DepartmentTableController::tableViewDelegate() {
    auto delegate = std::make_shared<CatalogDelegate>(fetchedResultsController());
    delegate->setDepartment(department_);
    return delegate;
}

std::string DepartmentTableController::iconImageName() const {
    SC_ASSERT_MAIN_THREAD();
    auto config = ListShopConfig::get();
    bool found = false;
    std::string name = config ? config->getString(config::kScopeShop, "catalogTabIcon", &found) : std::string();
    // The found flag decides, not the text: a name reported as found is used even if it is empty,
    // and the default stands in for a setting that is not there.
    return found ? name : "tabbar_shop.pdf";
}

platform::UIImagePtr DepartmentTableController::tabIcon() const { return TabIcons::tabIcon(iconImageName()); }

// ---- The view

void DepartmentTableController::loadView() {
    TableModelTableViewController::loadView();
    // The detail button, for a department with a detail page.
    auto record = department_ ? department_->department() : nullptr;
    if (record && record->hasDetail()) {
        std::weak_ptr<DepartmentTableController> weak = std::static_pointer_cast<DepartmentTableController>(shared_from_this());
        detailButton_ = std::make_shared<platform::UIBarButtonItem>(localized("departmentdetail"), platform::UIBarButtonItemStyle::Bordered,
                                                                    [weak](platform::UIBarButtonItem&) {
                                                                        if (auto self = weak.lock()) self->showDetail();
                                                                    });
        auto detail = department_->departmentDetail();
        // Disabled until the detail has a page, because showDetail does nothing without one;
        // updatedDepartmentDetail enables it later.
        detailButton_->setEnabled(detail && detail->page());
        navigationItem()->setRightBarButtonItem(detailButton_);
    }
    // The long-tail footer.
    if (ListShopConfig::getBoolean(config::kScopeShop, "hasLongtail")) {
        double width = view()->bounds().size.width;
        // The footer is as high as an article row, so it looks like one more row of the list.
        double height = ListShopConfig::getFloat(config::kScopeCatalog, "articleRowHeight");
        footerView_ = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, width, height));
        footerView_->setBackgroundColor(ListShopConfig::getColor(config::kScopeCatalog, "footerBackgroundColor"));
        footerView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
        footerButton_ = platform::UIButton::buttonWithType(platform::UIButtonType::Custom);
        footerButton_->setFrame(footerView_->bounds());
        footerButton_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
        footerButton_->setTitle(localized("load_more"), platform::UIControlStateNormal);
        footerButton_->setTitleColor(ListShopConfig::getColor(config::kScopeCatalog, "footerTextColor"), platform::UIControlStateNormal);
        std::weak_ptr<DepartmentTableController> weak = std::static_pointer_cast<DepartmentTableController>(shared_from_this());
        // The button belongs to this screen's view, so the handler holds the screen weakly to
        // avoid a cycle.
        footerButton_->addTarget(this, [weak](platform::UIControl&, const platform::UIEvent*) {
            if (auto self = weak.lock()) self->loadLongtail();
        }, platform::UIControlEventTouchUpInside);
        footerView_->addSubview(footerButton_);
        activityView_ = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::Gray);
        // Stopping the indicator is then enough to hide it; no other code has to set its
        // visibility.
        activityView_->setHidesWhenStopped(true);
        // The middle of the footer: a width of 320 and a height of 60 give the point (160, 30).
        // The flexible left and right margins keep it centred when the width changes.
        activityView_->setCenter(platform::CGPointMake(width / 2, height / 2));
        activityView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin | platform::UIViewAutoresizingFlexibleRightMargin);
        footerView_->addSubview(activityView_);
    }
    // The in-department search.
    if (searchEnabled()) {
        auto& bar = searchBar();
        auto frame = bar->frame();
        frame.size.width = kSearchBarWidth;
        bar->setFrame(frame);
        bar->setTintColor(ListShopConfig::getColor(config::kScopeShop, "navigationTint"));
        bar->setPlaceholder(localized("search_hint"));
        searchDisplayController();
        searchDatasource();
    }
    setContentSizeForViewInPopover(platform::CGSizeMake(kPopoverWidth, kPopoverHeight));
}

void DepartmentTableController::viewDidLoad() {
    TableModelTableViewController::viewDidLoad();
    auto& table = tableView();
    if (auto results = std::dynamic_pointer_cast<DepartmentResultsController>(fetchedResultsController());
        results && department_ && department_->childrenList()) {
        // Fills the controller with children that came before the view did: takeChildren puts them
        // in the object list but passes over the controller until the view is loaded.
        results->setArticleRows(department_);
        table->reloadData();
    }
    table->setSeparatorStyle(platform::UITableViewCellSeparatorStyle::SingleLine);
    bool hasBackground = false;
    auto background = ListShopConfig::getColor(config::kScopeCatalog, "tableViewBackgroundColor", &hasBackground);
    if (hasBackground && background) table->setBackgroundColor(background);
    // Without the long tail an empty footer keeps separator lines from following the last row.
    table->setTableFooterView(footerView_ ? footerView_ : std::make_shared<platform::UIView>(platform::CGRectZero));
    // Takes the place of a detail button that loadView may have set, as both use the right side.
    if (page_)
        navigationItem()->setRightBarButtonItem(actionItem("info", platform::UIBarButtonItemStyle::Bordered, &DepartmentTableController::showInfo));
    if (animatePop_)
        navigationItem()->setLeftBarButtonItem(actionItem("catalog", platform::UIBarButtonItemStyle::Plain, &DepartmentTableController::animateOnPop));
}

void DepartmentTableController::animateOnPop() {
    SC_ASSERT_MAIN_THREAD();
    auto navigation = navigationController();
    if (!navigation) return;
    // A phone in landscape passes 33 to the animation; a tablet, and a phone in portrait, pass 44.
    const bool landscapePhone = !platform::DeviceProfile::current().isTablet() &&
                                platform::UIInterfaceOrientationIsLandscape(interfaceOrientation());
    auto ident = department_ ? department_->ident() : nullptr;
    // No department (an article list): nothing on the root screen matches, the picture shrinks to the origin.
    DepartmentPopAnimation::popToTile(*navigation, ident ? *ident : *ZDRIdent32::make(0), landscapePhone ? 33 : 44);
}

// Null without a navigation service. Callers can cast the result unchecked, since dynamic_cast of
// a null pointer gives null.
std::shared_ptr<platform::UIViewController> DepartmentTableController::topOfNavigator() const {
    SC_ASSERT_MAIN_THREAD();
    auto navigation = services().navigation();
    return navigation ? navigation->navigator().topViewController() : nullptr;
}

void DepartmentTableController::updateRight() {
    SC_ASSERT_MAIN_THREAD();
    if (auto delegate = std::dynamic_pointer_cast<CatalogDelegate>(tableViewDelegateObject()); delegate && tableView())
        delegate->deselectHighlightedCell(*tableView());
    auto top = topOfNavigator();
    // Does nothing more unless the top screen is a split container; with one, department_ is
    // handed over even when it is null.
    if (auto* split = dynamic_cast<DepartmentSplitContainer*>(top.get())) split->showDepartmentOnRight(department_);
}

void DepartmentTableController::loadNavbar() {
    SC_ASSERT_MAIN_THREAD();
    auto top = topOfNavigator();
    if (auto* split = dynamic_cast<DepartmentSplitContainer*>(top.get()))
        split->loadNavbarForDepartment(department_ ? department_->ident() : nullptr);
}

// Drops the parts that loadView makes, so that the next load builds new ones. The methods that use
// them outside loadView test for null, as a callback may come while there is no view.
void DepartmentTableController::viewDidUnload() {
    detailButton_.reset();
    activityView_.reset();
    footerButton_.reset();
    footerView_.reset();
    TableModelTableViewController::viewDidUnload();
}

void DepartmentTableController::viewWillAppear(bool animated) {
    TableModelTableViewController::viewWillAppear(animated);
    if (auto nav = navigationController()) nav->setToolbarHidden(true, animated);
    // Done at each appearance, because the long-tail record may have arrived or the department may
    // have gone while another screen was in front.
    updateTableFooter();
    installSearchBar();
}

void DepartmentTableController::viewDidAppear(bool animated) {
    TableModelTableViewController::viewDidAppear(animated);
    if (isSearchPopover_) ZDRAdditions::forcePopoverSize(*this);
}

void DepartmentTableController::refresh() {
    if (needsRefresh())
        if (auto results = searchResultsTableView(); results && !results->isHidden()) {
            // Cells on screen are marked before the reload so that they fetch their content again;
            // cells of another class are passed over.
            for (auto& cell : results->visibleCells())
                if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) async->setNeedsRefresh();
            results->reloadData();
        }
    // Called last, so that needsRefresh() above is read before the base class does its own
    // refresh.
    TableModelTableViewController::refresh();
}

void DepartmentTableController::installSearchBar() {
    // A department the catalogue no longer holds has nothing to search.
    if (!searchEnabled() || !isViewLoaded() || goneFromCatalogue_) return;
    auto& table = tableView();
    // A header already in place ends the call. Otherwise every return to the screen would set the
    // scroll offset again and lose the user's position.
    if (table->tableHeaderView()) return;
    auto& bar = searchBar();
    table->setTableHeaderView(bar);
    // The bar starts out of sight above the first row.
    table->setContentOffset(platform::CGPointMake(0, bar->frame().size.height));
}

// ---- Long tail

void DepartmentTableController::updateTableFooter() {
    if (!isViewLoaded()) return;
    if (goneFromCatalogue_) {
        showGoneNote();
        return;
    }
    if (!footerView_) return;
    auto record = department_ ? department_->department() : nullptr;
    // The footer is offered while the long tail is not loaded and the record lists enough
    // articles. A department with exactly kLongtailMinimumArticles articles still gets it.
    if (department_ && !department_->longtailLoaded() && record && record->articleIds().size() >= kLongtailMinimumArticles) {
        auto frame = footerView_->frame();
        frame.size.height = ListShopConfig::getFloat(config::kScopeCatalog, "articleRowHeight");
        footerView_->setFrame(frame);
        tableView()->setTableFooterView(footerView_);
        // A hidden button means a load was asked for, so coming back to the screen in the meantime
        // shows the indicator again and not a bare footer.
        if (footerButton_->isHidden()) activityView_->startAnimating();
        else activityView_->stopAnimating();
    } else if (footerButton_ && footerButton_->isHidden()) {
        // The user has asked and the footer no longer has to be offered, for instance because the
        // long-tail record is in: go on to its articles.
        loadLongtailArticles();
    }
}

void DepartmentTableController::loadLongtail() {
    SC_ASSERT_MAIN_THREAD();
    if (!footerButton_) return;
    // Marks the load as asked for; updatedLongtail, loadLongtailError and updateTableFooter all go
    // by this.
    footerButton_->setHidden(true);
    activityView_->startAnimating();
    // If the id list is not at hand, the tap ends here with the indicator running, and
    // updatedLongtail carries on when the list comes.
    if (department_ && department_->longtail()) loadLongtailArticles();
}

// Second step of the long tail: from the list of ids to the articles. The loader made here answers
// through loadLongtailSuccessful or loadLongtailError.
void DepartmentTableController::loadLongtailArticles() {
    // An existing longtail_ means the articles are loading or loaded, so several paths may call
    // this and one load is started. A failure resets it, which opens the way for another try.
    if (!tableView()->tableFooterView() || longtail_ || !department_) return;
    auto record = department_->longtail();
    if (!record) return;
    // An empty list is a finished load, not an error: the footer goes away and no loader is made.
    if (record->ids().empty()) {
        tableView()->setTableFooterView(std::make_shared<platform::UIView>(platform::CGRectZero));
        if (activityView_) activityView_->stopAnimating();
        return;
    }
    auto store = services().store();
    longtail_ = AggregateLongtail::make(record->ids(),
                                        std::dynamic_pointer_cast<AggregateLongtailDelegate>(shared_from_this()),
                                        BulkRecordSource::over(store ? store->ra() : nullptr));
}

void DepartmentTableController::updatedLongtail(const RecordPtr<RIdList>&, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // A list that arrives before any tap is left alone; loadLongtail finds it at hand when the tap
    // comes.
    if (&aggregate != department_.get() || !footerButton_ || !footerButton_->isHidden()) return;
    loadLongtailArticles();
}

void DepartmentTableController::loadLongtailError(const platform::ErrorPtr&, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // Only a load the user asked for is told; the record is asked for again at the next tap.
    if (&aggregate != department_.get() || !footerButton_ || !footerButton_->isHidden() || longtail_) return;
    // Goes on to the overload without arguments, which the article loader uses as well, so both
    // steps fail in the same way for the user.
    loadLongtailError();
}

void DepartmentTableController::loadLongtailSuccessful() {
    SC_ASSERT_MAIN_THREAD();
    // The load is complete, so the button and its indicator give way to an empty footer and cannot
    // be tapped a second time.
    tableView()->setTableFooterView(std::make_shared<platform::UIView>(platform::CGRectZero));
    if (activityView_) activityView_->stopAnimating();
    if (!longtail_) return;
    std::vector<DatasourceElementPtr> list(longtail_->objectList().begin(), longtail_->objectList().end());
    // The articles go to the results controller and not into objectList(), which is what keeps
    // them out of the filters built in searchWillStart.
    fetchedResultsController()->updateWithObjectList(list, false);
}

void DepartmentTableController::loadLongtailError() {
    SC_ASSERT_MAIN_THREAD();
    auto alert = std::make_shared<platform::UIAlertView>(localized("error"), localized("longtail_load_error"), nullptr,
                                                         localized("ok"), std::vector<std::string>{});
    alert->show();
    // Showing the button again takes the screen back to the state before the tap, so the next tap
    // starts the load over.
    if (footerButton_) footerButton_->setHidden(false);
    if (activityView_) activityView_->stopAnimating();
    // The failed loader is cut off and then dropped; were it kept, loadLongtailArticles would see
    // it and refuse to start again.
    if (longtail_) longtail_->resetDelegate();
    longtail_.reset();
}

// ---- Search

void DepartmentTableController::searchWillStart() {
    // Only the department's own plain rows are searched, by exact class: the long-tail articles loaded on demand
    // and the configurator and teaser tiles stay out of both filters.
    std::vector<ZDRIdentPtr> departments, articles;
    // Sorts the rows into two lists of idents. Departments 3 and 4 in the list and the article
    // rows 10 and 11 of a windowed department give {3, 4} and {10, 11}; elements without an ident
    // are left out.
    for (const auto& element : objectList()) {
        if (!element || !element->ident()) continue;
        if (element->className() == "AggregateDepartment") departments.push_back(element->ident());
        else if (element->className() == "AggregateArticle") articles.push_back(element->ident());
    }
    // A windowed department's articles are rows, not elements of the list.
    if (department_)
        for (size_t row = 0; row < department_->articleRowCount(); ++row)
            articles.push_back(ZDRIdent32::make(department_->articleIdAtRow(row)));
    // A popover sets no filters, so its search is not narrowed to the rows listed. Elsewhere the
    // filter for departments comes first and the one for articles second.
    if (!isSearchPopover_)
        searchDatasource()->setSearchFilters(
            {ZDRSearchFilterUtil::filterAcceptIdents(departments), ZDRSearchFilterUtil::filterAcceptIdents(articles)});
    TableModelTableViewController::searchWillStart();
}

// Without the search the base class answers, and searchDisplayController is not called at all.
std::shared_ptr<platform::UITableView> DepartmentTableController::searchResultsTableView() {
    if (!searchEnabled()) return TableModelTableViewController::searchResultsTableView();
    return searchDisplayController()->searchResultsTableView();
}

// ---- Bar actions

void DepartmentTableController::showDetail() {
    SC_ASSERT_MAIN_THREAD();
    auto detail = department_ ? department_->departmentDetail() : nullptr;
    auto navigation = services().navigation();
    // Checked again at the tap, since the detail is read from the department anew and may have no
    // page.
    if (!detail || !detail->page() || !navigation) return;
    navigation->navigator().openURLAction(
        platform::URLAction(ZDRURL::URL(services().store(), "catalog/department/detail/page/modal"), true)
            .applyQuery({{"page", Value(std::shared_ptr<platform::Object>(std::const_pointer_cast<RPage>(detail->page())))}}));
}

void DepartmentTableController::showInfo() {
    SC_ASSERT_MAIN_THREAD();
    auto navigation = services().navigation();
    // page_ comes from a supplier in the query, so a screen opened without one has nothing to show
    // here.
    if (!page_ || !navigation) return;
    navigation->navigator().openURLAction(
        platform::URLAction(ZDRURL::URL(services().store(), "catalog/article/detail/page"), true)
            .applyQuery({{"page", Value(std::shared_ptr<platform::Object>(std::const_pointer_cast<RPage>(page_)))},
                         {"htmlPagesFullScreen", true}}));
}

// actionItem takes a method without arguments, so this supplies the one for the animation.
void DepartmentTableController::dismissModal() { dismissModalViewController(true); }
