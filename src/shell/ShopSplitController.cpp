/*
 * Drives a two-pane shop screen by opening URLs on two separate navigators. initWithNavigatorURL
 * makes the root and news aggregates, starts their loads and fills both URL maps, so it has to run
 * before viewWillAppear, which opens the root on the left and asks for the news on the right.
 * Later choices reach the right pane through loadRight, which may turn a department away, or
 * loadRightDepartment, which opens it regardless. Bar items belong to whichever screen tops a
 * pane, so they are put in place again when that screen or the orientation changes.
 */
#include "shell/ShopSplitController.h"
#include "config/ConfigLook.h"
#include "model/ModelServices.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "shell/AggregateRoutes.h"
#include "shell/AppDelegate.h"
#include "shell/ShopNavigator.h"
#include "shell/ZDRNavigationBar.h"
#include "shell/ZDRURL.h"
#include "toolkit/TableModelTableViewController.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// The shop configuration in force, as the model's services give it.
config::ConfigLook splitLook() {
    auto services = ModelServices::shared();
    return config::ConfigLook(services ? services->config() : nullptr);
}

std::string splitLocalized(const std::string& key) { return ZDRLocalization::sharedLocalization().localizedStringForKey(key); }


}  // namespace

ShopSplitController::ShopSplitController() = default;
ShopSplitController::~ShopSplitController() = default;

// Makes a new adapter at each call, so two results for one department are different objects around
// the same aggregate; compare aggregates or identifiers, not routes. Null gives null.
std::shared_ptr<RoutedDepartment> ShopSplitController::routed(const std::shared_ptr<AggregateDepartment>& department) {
    return department ? std::make_shared<AggregateDepartmentRoute>(department) : nullptr;
}

void ShopSplitController::initWithNavigatorURL(const std::string& url, const NavigatorQuery& query) {
    URLSplitViewController::initWithNavigatorURL(url, query);
    // The configured title is itself used as a localisation key; without one the literal key
    // "tabTitle" is looked up.
    auto title = splitLook().string(2, "tabTitle");
    setTitle(splitLocalized(title ? *title : "tabTitle"));
    // Without an application delegate, a shop or a root identifier no root aggregate is made here,
    // and viewWillAppear then opens nothing on the left unless setRootDepartment has supplied one.
    ZDRIdentPtr rootIdent;
    if (auto app = AppDelegate::shared())
        if (auto shop = app->rshop()) rootIdent = shop->rootDepartmentIdent();
    if (rootIdent) rootDepartment_ = AggregateDepartment::make(rootIdent);
    newsDepartment_ = AggregateDepartment::makeWithDepartmentId(kNewsDepartmentId);
    // Asking for the records starts their loads.
    if (rootDepartment_) rootDepartment_->department();
    newsDepartment_->department();
    setupURLRouting();
}

void ShopSplitController::setupURLRouting() {
    SC_ASSERT_MAIN_THREAD();
    auto app = AppDelegate::shared();
    // A router already held is kept, so a repeated setup fills the maps from the same one. A
    // router made here opens on the right navigator, where this screen shows its departments.
    if (!router_) {
        router_ = app ? app->navigation().shopNavigator() : nullptr;
        if (!router_) router_ = std::make_shared<ShopNavigator>(&rightNavigator());
    }
    // The panes' screens get the application's services as the main navigator's do.
    if (app) {
        leftNavigator().setControllerPreparer(app->navigator().controllerPreparer());
        rightNavigator().setControllerPreparer(app->navigator().controllerPreparer());
    }
    routeLeftNavigator();
    routeRightNavigator();
}

void ShopSplitController::routeLeftNavigator() {
    SC_ASSERT_MAIN_THREAD();
    if (router_) router_->addToURLMap(leftNavigator().urlMap());
}

void ShopSplitController::routeRightNavigator() {
    SC_ASSERT_MAIN_THREAD();
    // The map entry must not keep the screen alive, hence the weak pointer. shared_from_this needs
    // a shared_ptr that already owns the screen, so routing cannot be set up from the constructor.
    std::weak_ptr<ShopSplitController> weak = std::static_pointer_cast<ShopSplitController>(shared_from_this());
    // "routeSelection/3/0" arrives as the arguments "3" and "0" and selects row 3 of section 0 on
    // the left. The entry returns no screen even on success, so the URL itself pushes nothing on
    // the right.
    rightNavigator().urlMap().from(ZDRURL::URL("routeSelection/(selectRow:)/(inSection:)"), URLMapKind::Push,
                                   [weak](const std::vector<std::string>& arguments, const NavigatorQuery&) {
                                       auto self = weak.lock();
                                       if (!self || arguments.size() < 2) return std::shared_ptr<UIViewController>();
                                       return self->selectRow(std::atol(arguments[0].c_str()),
                                                              std::atol(arguments[1].c_str()));
                                   });
    if (router_) router_->addToURLMap(rightNavigator().urlMap());
}

bool ShopSplitController::isPortrait() const {
    auto o = UIApplication::shared().statusBarOrientation();
    return o == UIInterfaceOrientation::Portrait || o == UIInterfaceOrientation::PortraitUpsideDown;
}

void ShopSplitController::viewWillAppear(bool animated) {
    URLSplitViewController::viewWillAppear(animated);
    if (rootDepartment_) {
        NavigatorQuery query{{"department", Value(std::static_pointer_cast<Object>(routed(rootDepartment_)))}};
        ShopNavigator::navigateWithNavigator(leftNavigator(), routed(rootDepartment_), query, false);
    }
    // Opens the news only if its record is already there and lists articles; otherwise the right
    // pane stays as it is, and nothing here tries again when the load ends.
    loadRight(newsDepartment_, true);
}

void ShopSplitController::viewDidAppear(bool animated) {
    URLSplitViewController::viewDidAppear(animated);
    if (isPortrait()) updateSplitViewButton();
}

void ShopSplitController::viewWillDisappear(bool animated) {
    URLSplitViewController::viewWillDisappear(animated);
    // Reads the field rather than navigationBar(), which would build a bar just to find that it
    // has no popover.
    if (navigationBar_)
        if (auto search = navigationBar_->searchViewPopover(); search && search->isPopoverVisible())
            search->dismissPopoverAnimated(true);
}

void ShopSplitController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    URLSplitViewController::didRotateFromInterfaceOrientation(from);
    if (navigationBar_) {
        if (auto search = navigationBar_->searchViewPopover(); search && search->isPopoverVisible())
            search->dismissPopoverAnimated(true);
        navigationBar_->updateBasketAnimationEndPoint();
    }
    if (isPortrait()) updateSplitViewButton();
}

// Sets the button on the screen that tops the right pane at this moment, replacing that screen's
// left item. A screen opened later does not inherit it, which is why loadRightDepartment calls
// this after opening.
void ShopSplitController::updateSplitViewButton() {
    auto button = splitViewButton();
    button->setTitle(splitLocalized("catalog"));
    if (auto top = rightTopViewController()) top->navigationItem()->setLeftBarButtonItem(button);
}

// Acts as a tap on the row would, by calling the table's own delegate. The class name must match
// exactly: a table screen registered under another name is ignored, even if it derives from the
// same class.
std::shared_ptr<UIViewController> ShopSplitController::selectRow(long row, long section) {
    SC_ASSERT_MAIN_THREAD();
    auto top = leftTopViewController();
    if (!top || top->className() != "DepartmentTableController") return nullptr;
    auto table = std::dynamic_pointer_cast<TableModelTableViewController>(top);
    if (!table) return nullptr;
    auto view = table->tableView();
    if (auto delegate = view ? view->tableDelegate() : nullptr)
        delegate->didSelectRowAtIndexPath(*view, NSIndexPath::indexPathForRow(row, section));
    return nullptr;
}

// Both callers rule out a null department first. The style sent is 1, not the 2 by which the
// router chooses the showcase.
void ShopSplitController::openRight(const std::shared_ptr<AggregateDepartment>& department) {
    auto route = routed(department);
    NavigatorQuery query{{"department", Value(std::static_pointer_cast<Object>(route))}, {"departmentStyle", Value(1)}};
    ShopNavigator::navigateWithNavigator(rightNavigator(), route, query, false);
}

void ShopSplitController::loadRight(const std::shared_ptr<AggregateDepartment>& department, bool didLoadLeft) {
    SC_ASSERT_MAIN_THREAD();
    if (!department) return;
    // Identifiers are compared by value, so a second aggregate of the root counts as the root too.
    // The pointer test against newsDepartment_ ends the recursion: were the root itself department
    // 20676, the news aggregate would match it and the call would repeat without end. With the
    // test, the second call goes straight on to the record.
    if (rootDepartment_ && department != newsDepartment_ && department->ident() && rootDepartment_->ident() &&
        *department->ident() == *rootDepartment_->ident()) {
        loadRight(newsDepartment_, true);
        return;
    }
    auto record = department->department();
    if (record && !record->articleIds().empty()) openRight(department);
    (void)didLoadLeft;
}

// Unlike loadRight, this does not swap the root for the news: a root passed here opens as itself.
void ShopSplitController::loadRightDepartment(const std::shared_ptr<AggregateDepartment>& department, bool) {
    SC_ASSERT_MAIN_THREAD();
    if (!department) return;
    openRight(department);
    updateSplitViewButton();
}

// The title view is shrunk to nothing for whatever department is on top; only the root, matched by
// identifier, also gets the button with home. A null identifier changes the title alone.
void ShopSplitController::navBarTable(const ZDRIdentPtr& ident) {
    SC_ASSERT_MAIN_THREAD();
    auto top = leftTopViewController();
    if (!top) return;
    if (auto titleView = top->navigationItem()->titleView()) titleView->setFrame(CGRectZero);
    if (ident && rootDepartment_ && rootDepartment_->ident() && *ident == *rootDepartment_->ident()) {
        // The bar is shared by both panes, so it is pointed at the left stack before its back
        // button is taken for that stack.
        navigationBar()->setNavigationController(top->navigationController());
        top->navigationItem()->setLeftBarButtonItem(navigationBar()->backButtonWithHomeButton());
    }
}

void ShopSplitController::navBarView() {
    SC_ASSERT_MAIN_THREAD();
    auto top = rightTopViewController();
    if (!top) return;
    auto item = top->navigationItem();
    item->setRightBarButtonItem(navigationBar()->menu());
    auto search = navigationBar()->search();
    auto toolbar = search->customView();
    // The holder takes the toolbar's size as it is now; without a toolbar an empty holder of zero
    // size still becomes the title view.
    auto holder = std::make_shared<UIView>(toolbar ? toolbar->bounds() : CGRectZero);
    if (toolbar) holder->addSubview(toolbar);
    item->setTitleView(holder);
    item->setHidesBackButton(true);
    if (isPortrait()) updateSplitViewButton();
}

void ShopSplitController::homeRequest() {
    SC_ASSERT_MAIN_THREAD();
    // The stacks are cut back first, so the news opens above the right root and not on top of the
    // departments visited before.
    popToRootController(false, false);
    loadRight(newsDepartment_, true);
}

void ShopSplitController::backRequestLeft() { popLeftController(true); }

void ShopSplitController::backRequestRight() {
    SC_ASSERT_MAIN_THREAD();
    // The right stack stays: only searched for a screen opened under the left navigator's URL.
}

void ShopSplitController::popToRootController(bool animateLeft, bool animateRight) {
    SC_ASSERT_MAIN_THREAD();
    if (auto left = leftNavigationController()) left->popToRootViewControllerAnimated(animateLeft);
    if (auto right = rightNavigationController()) right->popToRootViewControllerAnimated(animateRight);
}

void ShopSplitController::popControllers(bool animateLeft, bool animateRight) {
    SC_ASSERT_MAIN_THREAD();
    if (auto left = leftNavigationController()) left->popViewControllerAnimated(animateLeft);
    if (auto right = rightNavigationController()) right->popViewControllerAnimated(animateRight);
}

void ShopSplitController::popLeftController(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (auto left = leftNavigationController()) left->popViewControllerAnimated(animated);
}

// Made on first use and then kept, so navBarTable and navBarView work on the same bar.
const std::shared_ptr<ZDRNavigationBar>& ShopSplitController::navigationBar() {
    SC_ASSERT_MAIN_THREAD();
    if (!navigationBar_) navigationBar_ = ZDRNavigationBar::make();
    return navigationBar_;
}
