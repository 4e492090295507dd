/*
 * Turns a visit to the sync tab into one start of the sync flow, with the two halves in two
 * appearance callbacks. viewDidAppear selects another tab, which takes this screen off, and
 * viewDidDisappear then starts the flow. The readyForSync_ flag carries the permission between
 * them when the drawn bar is used, while under the platform's bar the presence of that bar is
 * enough.
 */
#include "shell/SyncViewControllerTabPlaceholder.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "shell/SyncFlow.h"
#include "shell/SyncViewController.h"
#include "shell/TabIcons.h"
#include "toolkit/ZDRTabBarController.h"
#include "toolkit/ZDRViewControllerAdditions.h"


SyncViewControllerTabPlaceholder::SyncViewControllerTabPlaceholder() {
    setTitle(localized("sync"));
    setHidesBottomBarWhenPushed(true);
}

void SyncViewControllerTabPlaceholder::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) {
    std::string title = localized("sync");
    setTitle(title);
    setTabBarItem(std::make_shared<platform::UITabBarItem>(title, tabIcon(), 0));
    zdrTabBarItem_ = std::make_shared<ZDRTab>(title, tabIconOff(), tabIconOn(), TabIcons::tabItemFont());
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<ZDRTab> SyncViewControllerTabPlaceholder::zdrTabBarItem() {
    // The tab made here is kept, so later calls return the same object until a setter or
    // initWithNavigatorURL replaces it.
    if (!zdrTabBarItem_) zdrTabBarItem_ = std::make_shared<ZDRTab>(title(), nullptr);
    return zdrTabBarItem_;
}

void SyncViewControllerTabPlaceholder::viewWillAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(flag("syncNavigationbarHide"), false);
}

namespace {
// The drawn tab controller that holds the screen (up its parents), else the application's.
std::shared_ptr<ZDRTabBarController> drawnTabBarController(const platform::UIViewController& screen) {
    // The walk starts at the parent and goes outwards, so with nested drawn controllers the
    // nearest one is taken.
    for (auto parent = screen.parentViewController(); parent; parent = parent->parentViewController())
        if (auto drawn = std::dynamic_pointer_cast<ZDRTabBarController>(parent)) return drawn;
    return ZDRAdditions::customTabBarController();
}
}  // namespace

void SyncViewControllerTabPlaceholder::viewDidAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidAppear(animated);
    if (auto tabs = tabBarController()) {
        // No flag is set here because viewDidDisappear checks tabBarController() itself.
        tabs->setSelectedIndex(0);
    } else if (auto drawn = drawnTabBarController(*this)) {
        // Set before the selection changes: the switch can make this screen disappear within the
        // call, and viewDidDisappear would then find the flag still false and start nothing.
        readyForSync_ = true;
        // The first tab the user can see: a hidden first tab would leave the bar with no tab chosen.
        drawn->setSelectedIndex(drawn->firstShownIndex());
    }
}

void SyncViewControllerTabPlaceholder::viewDidDisappear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidDisappear(animated);
    // Read before the flag is cleared, so one appearance in the drawn bar starts the flow at most
    // once.
    bool start = tabBarController() != nullptr || readyForSync_;
    readyForSync_ = false;
    if (!start) return;
    if (auto flow = SyncFlow::current()) flow->startWithTransitionType(SyncFlow::kStartSync, nullptr);
}

std::string SyncViewControllerTabPlaceholder::iconImageName() { return SyncViewController::iconImageName(); }
platform::UIImagePtr SyncViewControllerTabPlaceholder::tabIcon() { return SyncViewController::tabIcon(); }
platform::UIImagePtr SyncViewControllerTabPlaceholder::tabIconOn() { return SyncViewController::tabIconOn(); }
platform::UIImagePtr SyncViewControllerTabPlaceholder::tabIconOff() { return SyncViewController::tabIconOff(); }
