/*
 * Runs the tablet shell as a navigation controller whose stack starts with one scroll controller,
 * which holds the root grid as its base and later screens as pages. The root department is loaded
 * first; when its record arrives, or at the next appearance, the grid is pushed. Screens pushed
 * earlier wait in waitingForRoot_ and follow the grid. A configured bar is laid into the
 * platform's navigation bar, and its button presses come back here through the delegate methods.
 */
#include "shell/ZDRConfiguredBarViewController.h"
#include "config/ConfiguredBarHost.h"
#include "model/AggregateDepartment.h"
#include "model/ModelServices.h"
#include "model/RDepartment.h"
#include "model/RShop.h"
#include "platform/ClassRegistry.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AggregateRoutes.h"
#include "shell/AppDelegate.h"
#include "shell/RoutedObjects.h"
#include "shell/ScrollViewControllerIPad.h"
#include "shell/ShopNavigator.h"
#include "platform/Mutex.h"
#include "platform/ThreadChecker.h"

using platform::UIViewController;

namespace {


}  // namespace

ZDRConfiguredBarViewController::ZDRConfiguredBarViewController()
    : scrollViewController_(std::make_shared<ScrollViewControllerIPad>()) {}

// The root department keeps its listeners weakly: nothing to undo.
ZDRConfiguredBarViewController::~ZDRConfiguredBarViewController() = default;

// Needs a shared pointer that already owns the object, so it cannot be used in the constructor;
// listener and delegate are registered in later calls for that reason.
std::shared_ptr<ZDRConfiguredBarViewController> ZDRConfiguredBarViewController::self() {
    return std::static_pointer_cast<ZDRConfiguredBarViewController>(shared_from_this());
}

void ZDRConfiguredBarViewController::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) {
    auto services = ModelServices::shared();
    auto shop = services ? services->rshop() : nullptr;
    // Without services, a shop or an ident there is no root department, and the first screen
    // pushed then becomes the base itself.
    if (auto ident = shop ? shop->rootDepartmentIdent() : nullptr) {
        rootDepartment_ = AggregateDepartment::make(ident);
        rootDepartmentSubscription_ = rootDepartment_->addDepartmentListener(self());
    }
    navBar();
}

// Creates the bar on first use and returns the same one afterwards, so callers need not care
// whether initWithNavigatorURL has run.
std::shared_ptr<config::ZDRConfiguredBar> ZDRConfiguredBarViewController::navBar() {
    SC_ASSERT_MAIN_THREAD();
    if (navBar_) return navBar_;
    const auto frame = navigationBar()->bounds();
    auto& registry = platform::ClassRegistry::shared();
    const std::string className = registry.resolve("ZDRConfiguredBar");
    // A different class registered under this name replaces the standard bar. If it cannot be
    // created as a ZDRConfiguredBar, navBar_ stays null and the standard one is made below.
    if (!className.empty() && className != "ZDRConfiguredBar") {
        if (auto custom = registry.createAs<config::ZDRConfiguredBar>(className)) {
            custom->initWithFrame(frame, "navBarShop");
            navBar_ = custom;
        }
    }
    if (!navBar_) navBar_ = config::ZDRConfiguredBar::make(frame, "navBarShop");
    navBar_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    navBar_->setControlStates("shop");
    navBar_->hideLeft(true, false);
    navBar_->setHidden(false);
    navigationBar()->addSubview(navBar_);
    navBar_->setDelegate(self());
    return navBar_;
}

void ZDRConfiguredBarViewController::viewWillAppear(bool animated) {
    UINavigationController::viewWillAppear(animated);
    auto host = config::ConfiguredBarHost::current();
    navBar()->enablePDFButton(host && host->loggedIn());
    // Covers a record that was already there before the screen appeared; if it is still missing,
    // updatedDepartment tries again.
    pushRootDepartmentIfNeccessary();
}

void ZDRConfiguredBarViewController::pushRootDepartmentIfNeccessary() {
    SC_ASSERT_MAIN_THREAD();
    // Makes repeated calls harmless: once anything is on the stack, a further update or appearance
    // pushes no second grid.
    if (!rootDepartment_ || !viewControllers().empty()) return;
    auto record = rootDepartment_->department();
    // Nothing is lost by returning here, as the listener calls again when the record comes.
    if (!record) return;
    auto app = AppDelegate::shared();
    auto router = app ? app->navigation().shopNavigator() : nullptr;
    if (!router) return;
    // The root has no siblings, so it is its own only neighbour and page 0 is the one that shows
    // it.
    platform::Value::Array neighbours{platform::Value(std::static_pointer_cast<platform::Object>(rootDepartment_))};
    platform::NavigatorQuery query{{"departmentStyle", platform::Value(3)},
                                   {"neighbours", platform::Value(std::move(neighbours))},
                                   {"pageNumber", platform::Value(0)}};
    rootDepartment_->releaseChildren();
    auto screen = router->viewControllerForAggregateDepartment(std::make_shared<AggregateDepartmentRoute>(rootDepartment_),
                                                               query, true);
    if (!screen) return;
    // Lets this one push pass the check in pushViewController that holds screens back. It must be
    // reset right after, and the push must come before the waiting page is added, which needs the
    // base beneath it.
    pushingRoot_ = true;
    pushViewController(screen, true);
    pushingRoot_ = false;
    // Moving the pointer out empties the member, so the waiting page is opened once.
    if (auto waiting = std::move(waitingForRoot_)) scrollViewController_->addViewController(waiting, false);
}

void ZDRConfiguredBarViewController::updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject& aggregate) {
    // Compared by address: only updates of the very object held here count, not those of another
    // aggregate.
    if (&aggregate != rootDepartment_.get()) return;
    std::weak_ptr<ZDRConfiguredBarViewController> weak = self();
    // The push touches views and asserts the main thread, so it is posted to the main loop instead
    // of being run inside the callback. The weak pointer keeps a queued call from extending the
    // controller's life.
    platform::MainLoop::post(weak, [](auto& controller) { controller.pushRootDepartmentIfNeccessary(); });
}

void ZDRConfiguredBarViewController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                        bool animated) {
    if (!controller) return;
    if (viewControllers().empty()) {
        // The base layer is the root grid. A screen opened before the root's record came (an article handed over
        // from outside as the main screens opened) waits for it and opens as a page then: taken as the base, it
        // left the shell with no grid and no way to the catalogue.
        if (rootDepartment_ && !pushingRoot_) {
            // There is room for one waiting screen; a later one pushed before the grid replaces
            // it.
            waitingForRoot_ = controller;
            return;
        }
        // The base is set before the scroll controller goes on the stack. From then on the stack
        // is not empty, and each further push ends up as a page below.
        scrollViewController_->setBaseViewController(controller);
        UINavigationController::pushViewController(scrollViewController_, animated);
        return;
    }
    scrollViewController_->addViewController(controller, animated);
}

// The navigator's push asks whether the controller was taken; a page the shell holds is not on this stack, so
// the plain answer (on the stack?) would be no, and the navigator would then show the page modally, outside the
// shell, with no way back to the grid.
bool ZDRConfiguredBarViewController::addSubcontroller(const std::shared_ptr<UIViewController>& controller,
                                                      bool animated, int) {
    // Controllers that hold others are refused, which leaves their presentation to the caller. A
    // screen that is merely parked until the grid opens still counts as taken.
    if (!controller || controller->canContainControllers()) return false;
    pushViewController(controller, animated);
    return true;
}

std::vector<std::shared_ptr<UIViewController>> ZDRConfiguredBarViewController::popToRootViewControllerAnimated(bool animated) {
    // The pages live in the scroll controller and not on the stack, so both have to be reset; the
    // returned list covers the stack only.
    scrollViewController_->popToRootViewController();
    return UINavigationController::popToRootViewControllerAnimated(animated);
}

void ZDRConfiguredBarViewController::setNavigationBarHidden(bool hidden, bool animated) {
    // The platform's own show and hide calls arrive here, so showing brings back the configured
    // bar and not the plain one.
    setNavigationBarMode(hidden ? 2 : 1, animated);
}

// Mode 0 shows the platform's bar with the configured bar hidden, mode 1 shows the configured bar
// inside it, and mode 2 hides the platform's bar and with it the configured one. Other values
// change neither.
void ZDRConfiguredBarViewController::setNavigationBarMode(int mode, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto bar = navBar();
    switch (mode) {
    case 0:
        if (animated) platform::UIView::beginAnimations("hideCustomNavigationBar");
        bar->setHidden(true);
        if (animated) platform::UIView::commitAnimations();
        UINavigationController::setNavigationBarHidden(false, animated);
        break;
    case 1:
        if (animated) platform::UIView::beginAnimations("showCustomNavigationBar");
        bar->setHidden(false);
        // Taken out and added again so that it lies above whatever was put into the navigation bar
        // in the meantime.
        bar->removeFromSuperview();
        navigationBar()->addSubview(bar);
        UINavigationController::setNavigationBarHidden(false, animated);
        if (animated) platform::UIView::commitAnimations();
        break;
    case 2:
        UINavigationController::setNavigationBarHidden(true, animated);
        break;
    default:
        break;
    }
}

void ZDRConfiguredBarViewController::setNavigationBarTitle(const std::string& title, bool hideHomeButton) {
    SC_ASSERT_MAIN_THREAD();
    navBar()->hideCatalogTitle(false, true, title, !hideHomeButton);
    navBar()->hideHomeButton(hideHomeButton, true);
}

void ZDRConfiguredBarViewController::hideDimView() {
    SC_ASSERT_MAIN_THREAD();
    if (dimView_) dimView_->setHidden(true);
}

void ZDRConfiguredBarViewController::dismissVisiblePopoverAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    navBar()->dismissVisiblePopoverAnimated(animated);
}

void ZDRConfiguredBarViewController::openURL(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    // An open popover is closed even when the URL is empty or leads to no screen.
    navBar()->dismissVisiblePopoverAnimated(false);
    if (url.empty()) return;
    // The screen is pushed here directly, so it becomes a page of this shell; openURLWithAction
    // leaves the choice of place to the navigator.
    if (auto screen = platform::URLNavigator::shared().controllerForURL(url)) pushViewController(screen, false);
}

void ZDRConfiguredBarViewController::openURLWithAction(const platform::URLAction* action) {
    SC_ASSERT_MAIN_THREAD();
    navBar()->dismissVisiblePopoverAnimated(false);
    if (action) platform::URLNavigator::shared().openURLAction(*action);
}

void ZDRConfiguredBarViewController::showTopView() {
    if (auto top = topViewController()) {
        top->view()->setHidden(false);
        top->view()->setUserInteractionEnabled(true);
    }
}

bool ZDRConfiguredBarViewController::backButtonPressed(platform::UIButton*) {
    platform::MutexLock lock(buttonLock_);
    navBar()->dismissVisiblePopoverAnimated(true);
    // The last screen on the stack is the shell's scroll controller, which must stay, so with
    // exactly one entry only the popover is closed.
    if (viewControllers().size() != 1) popViewControllerAnimated(false);
    return true;
}

bool ZDRConfiguredBarViewController::homeButtonPressed(platform::UIButton*) {
    platform::MutexLock lock(buttonLock_);
    navBar()->dismissVisiblePopoverAnimated(true);
    popToRootViewControllerAnimated(false);
    // The button states follow the pop, so the bar matches the screen that is now in front.
    navBar()->setControlStates("shop");
    showTopView();
    return true;
}

bool ZDRConfiguredBarViewController::shopButtonPressed(platform::UIButton* sender) {
    platform::MutexLock lock(buttonLock_);
    navBar()->dismissVisiblePopoverAnimated(true);
    // A press on the bar's own shop button means home. A press from another button, or without a
    // sender, goes the longer way below and also reports the checkpoint.
    if (sender && sender->tag() == navBar()->indexForButton("shop")) return homeButtonPressed(sender);
    if (auto host = config::ConfiguredBarHost::current()) host->passCheckpoint("Fullscreen Home");
    popToShopController();
    navBar()->setControlStates("shop");
    showTopView();
    return true;
}

bool ZDRConfiguredBarViewController::catalogTitlePressed(platform::UIButton*) {
    scrollViewController_->showFirstPage();
    return true;
}

bool ZDRConfiguredBarViewController::pdfButtonPressed(platform::UIButton*) {
    navBar()->dismissVisiblePopoverAnimated(true);
    auto& navigator = platform::URLNavigator::shared();
    auto screen = navigator.controllerForURL(ShopNavigator::pdfTabURLPath());
    if (!screen) return true;
    // Wrapped in a navigation controller of its own, because it is presented over the shell and
    // not added as a page.
    auto nav = platform::UINavigationController::withRoot(screen);
    auto top = navigator.topViewController();
    // The presenter is the navigation controller of the screen now in front. Without one nothing
    // is shown, and the press still counts as handled.
    auto presenter = top ? top->navigationController() : nullptr;
    if (presenter) presenter->presentViewController(nav, true);
    return true;
}

// Looks the shell up from the screen in front instead of storing it. The result is null when there
// is no such screen or when its navigation controller is of another class, so callers must check
// it.
std::shared_ptr<ZDRConfiguredBarViewController> ZDRConfiguredBarViewController::instance() {
    auto top = platform::URLNavigator::shared().topViewController();
    if (!top) return nullptr;
    return std::dynamic_pointer_cast<ZDRConfiguredBarViewController>(top->navigationController());
}
