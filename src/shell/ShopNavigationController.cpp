/*
 * Sets up the catalogue tab and puts the root department's screen at the bottom of its navigation
 * stack. initWithNavigatorURL makes the tab items and subscribes to the root department; after
 * that, both viewDidAppear and updatedDepartment lead to pushRootDepartmentIfNeccessary. That
 * method gives up quietly while something is still missing and is tried again on the next of these
 * calls, until rootPushed_ records success.
 */
#include "shell/ShopNavigationController.h"
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateDepartment.h"
#include "model/ModelServices.h"
#include "model/RDepartment.h"
#include "model/RShop.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "shell/AggregateRoutes.h"
#include "shell/AppDelegate.h"
#include "shell/RoutedObjects.h"
#include "shell/ShopNavigator.h"
#include "shell/TabIcons.h"

ShopNavigationController::ShopNavigationController() = default;

// The aggregate holds its listeners weakly: this controller drops out of its list when it goes.
ShopNavigationController::~ShopNavigationController() = default;

// The configuration supplies a localisation key, not the text itself. Without services or
// configuration the key is ZDRShopConfig's default string. Each call looks the key up again.
std::string ShopNavigationController::tabTitle() {
    auto services = ModelServices::shared();
    auto config = services ? services->config() : nullptr;
    std::string key = config ? config->getString(config::kScopeCatalog, "tabTitle") : config::ZDRShopConfig::kDefaultString;
    return ZDRLocalizedString(key);
}

std::string ShopNavigationController::iconImageName() { return TabIcons::iconImageName("catalogTabIcon", "tabbar_shop.pdf"); }
platform::UIImagePtr ShopNavigationController::tabIcon() { return TabIcons::tabIcon(iconImageName()); }
platform::UIImagePtr ShopNavigationController::tabIconOn() { return TabIcons::tabIconOn(iconImageName()); }
platform::UIImagePtr ShopNavigationController::tabIconOff() { return TabIcons::tabIconOff(iconImageName()); }

void ShopNavigationController::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    // The bars take the tints every navigation controller of the navigator gets.
    auto services = ModelServices::shared();
    // The look also accepts a null configuration, as happens when there are no model services yet.
    config::ConfigLook look(services ? services->config() : nullptr);
    navigationBar()->setTintColor(look.colorOrDefault(config::kScopeShop, "navigationTint"));
    toolbar()->setTintColor(look.colorOrDefault(config::kScopeAccount, "navigationTint"));
    std::string title = tabTitle();
    setTabBarItem(std::make_shared<platform::UITabBarItem>(title, tabIcon(), 0));
    // The title goes to two items, the system's tab bar item above and this ZDRTab, so a later
    // title change must reach both.
    zdrTabBarItem_ = std::make_shared<ZDRTab>(title, tabIconOff(), tabIconOn(), TabIcons::tabItemFont());
    auto shop = services ? services->rshop() : nullptr;
    ZDRIdentPtr ident = shop ? shop->rootDepartmentIdent() : nullptr;
    // Without a shop or a root ident the tab starts with no department, and nothing is pushed
    // until setRootDepartment supplies one.
    if (ident) setRootDepartment(AggregateDepartment::make(ident));
}

void ShopNavigationController::setRootDepartment(std::shared_ptr<AggregateDepartment> department) {
    // Null while no shared_ptr owns the controller; the department is then stored but not listened
    // to.
    auto self = std::dynamic_pointer_cast<DepartmentListener>(weak_from_this().lock());
    // The old subscription ends before the department is replaced, so the previous aggregate no
    // longer reports here.
    rootDepartmentSubscription_.reset();
    rootDepartment_ = std::move(department);
    if (rootDepartment_ && self) rootDepartmentSubscription_ = rootDepartment_->addDepartmentListener(self);
}

void ShopNavigationController::viewDidAppear(bool animated) {
    UINavigationController::viewDidAppear(animated);
    pushRootDepartmentIfNeccessary();
}

void ShopNavigationController::pushRootDepartmentIfNeccessary() {
    SC_ASSERT_MAIN_THREAD();
    // Asking for the record starts its load; the listener brings us back here.
    if (rootPushed_ || !rootDepartment_ || !rootDepartment_->department()) return;
    auto shopNavigator = router_;
    if (!shopNavigator)
        if (auto delegate = AppDelegate::shared()) shopNavigator = delegate->navigation().shopNavigator();
    // Returning here or below leaves rootPushed_ false, so the next appearance or department
    // update tries again.
    if (!shopNavigator) return;
    auto screen = shopNavigator->viewControllerForAggregateDepartment(std::make_shared<AggregateDepartmentRoute>(rootDepartment_),
                                                                       {}, true);
    if (!screen) return;
    // Set only once a screen exists. From then on the guard at the top ends every further call,
    // including those after another setRootDepartment.
    rootPushed_ = true;
    // A screen opened on this tab before the record came (an article handed over from outside as the main
    // screens opened) stays on top, with the catalogue beneath it to go back to: it never becomes the tab's root.
    auto above = viewControllers();
    if (above.empty()) {
        pushViewController(screen, true);
    } else {
        // A stack of [article] becomes [catalogue, article]; it is set without animation because
        // the visible top screen stays the same.
        above.insert(above.begin(), screen);
        setViewControllers(std::move(above), false);
    }
    // The title is looked up afresh, so a configuration that changed since initWithNavigatorURL
    // shows from here on.
    std::string title = tabTitle();
    tabBarItem()->setTitle(title);
    if (zdrTabBarItem_) zdrTabBarItem_->setTitle(title);
}

void ShopNavigationController::updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject& aggregate) {
    // Ignores news from an aggregate that is no longer the root department.
    if (&aggregate != rootDepartment_.get()) return;
    std::weak_ptr<ShopNavigationController> weakSelf =
        std::dynamic_pointer_cast<ShopNavigationController>(weak_from_this().lock());
    // Only a weak pointer is queued, so a waiting update does not keep a closed controller alive.
    // Several queued updates still push one screen, because rootPushed_ stops the later ones.
    platform::MainLoop::post(weakSelf, [](auto& self) { self.pushRootDepartmentIfNeccessary(); });
}
