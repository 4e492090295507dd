/*
 * Tells how a screen is being shown and adjusts the bars, title and margins around it, asking the
 * controller, the navigator or the screen at the moment of the call. Margins and insets share one
 * route: the key gets its device suffix, the configuration is read under that key, and a fallback
 * applies when nothing is found. The tab controller lookup relies on the one piece of state kept
 * here, the URL source, which has to be set before the lookup can open anything.
 */
#include "toolkit/ZDRViewControllerAdditions.h"
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/ZDRTabBarController.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRViewAdditions.h"

namespace ZDRAdditions {

namespace {

// The key, with "Ipad" on a tablet when the controller is not in a popover.
std::string deviceConfigKey(const platform::UIViewController* controller, const std::string& key) {
    bool inPopover = controller && controller->isInPopover();
    // The suffixed key replaces the plain one. On a tablet outside a popover a value configured
    // only as "formInsets" is not found, and the caller goes on to its own fallback.
    return ZDRDeviceHardware::isIpad() && !inPopover ? key + "Ipad" : key;
}

double cellsMargin(const platform::UIViewController* controller, platform::UITableView& table, const char* key) {
    if (table.style() != platform::UITableViewStyle::Grouped) return 0;
    // What counts is whether a value is present, so a configured 0 gives no margin instead of
    // falling through to the table's.
    if (auto margin = config::ConfigLook().floatValue(config::kScopeShop, deviceConfigKey(controller, key))) return *margin;
    // The qualification is needed: a bare cellsMargin would stop at the three-argument function
    // around this line. A table margin of 20 gives 10 for each side.
    return ZDRAdditions::cellsMargin(table) / 2;
}

}  // namespace

bool isPopover(const platform::UIViewController& controller) { return controller.isInPopover(); }

bool pushInPopover(platform::UIViewController& from, platform::URLNavigator& navigator, const std::string& url,
                   const platform::NavigatorQuery& query) {
    if (!platform::UIScreen::mainScreen()->profile().isTablet() || !isPopover(from)) return false;
    auto navigation = from.navigationController();
    // The screen is made only when there is a stack to push it on, so a caller that gets false for
    // want of one can open the URL without a second screen having been built.
    auto screen = navigation ? navigator.controllerForURL(url, query) : nullptr;
    if (!screen) return false;
    navigation->pushViewController(screen, true);
    return true;
}

bool isModal(const platform::UIViewController& controller) {
    auto navigation = controller.navigationController();
    // An empty stack has no front element to read, so it is answered before the comparison.
    if (!navigation || navigation->viewControllers().empty()) return false;
    return navigation->viewControllers().front().get() == &controller;
}

bool isVisible(platform::UIViewController& controller) {
    // The loaded test comes first, so that asking about visibility never reaches view() on a
    // controller that has not loaded it.
    return controller.isViewLoaded() && controller.view()->window() != nullptr;
}

void forcePopoverSize(platform::UIViewController& controller) {
    platform::CGSize size = controller.contentSizeForViewInPopover();
    // The smaller size makes the second write a real change even though the size ends as it began:
    // 320 by 480 passes through 319 by 479 and returns.
    controller.setContentSizeForViewInPopover({size.width - 1, size.height - 1});
    controller.setContentSizeForViewInPopover(size);
}

namespace {
// Returns a reference to a static made on first use, so the setter and the lookup work on the same
// object and neither depends on the order of static initialisation.
std::function<std::string()>& tabBarURLSource() {
    static std::function<std::string()> source;
    return source;
}
}  // namespace

void setTabBarURLSource(std::function<std::string()> source) { tabBarURLSource() = std::move(source); }

std::shared_ptr<ZDRTabBarController> customTabBarController() {
    auto& navigator = platform::URLNavigator::shared();
    if (auto tabs = std::dynamic_pointer_cast<ZDRTabBarController>(navigator.rootViewController())) return tabs;
    const auto& source = tabBarURLSource();
    // Calling an empty std::function throws, so a missing source has to be caught here.
    if (!source) return nullptr;
    // The source is asked again on each lookup that gets this far. The URL is opened before the
    // type is known, so a null answer can still have opened a screen.
    return std::dynamic_pointer_cast<ZDRTabBarController>(navigator.openURLAction(platform::URLAction(source(), false)));
}

std::shared_ptr<platform::UIViewController> presentingViewController() {
    auto controller = platform::URLNavigator::shared().topViewController();
    while (controller) {
        auto presented = controller->presentedViewController();
        // A controller that names itself as presented would keep the loop running forever, so it
        // ends the walk too.
        if (!presented || presented == controller) break;
        controller = presented;
    }
    return controller;
}

std::shared_ptr<platform::UIView> dropShadowViewForFormSheet(const platform::UIViewController& controller) {
    return controller.formSheetContainerView();
}

void setTabBarHidden(platform::UIViewController& controller, bool hidden) {
    // The change falls on the top controller of the stack, which need not be the one passed in.
    if (auto navigation = controller.navigationController()) hideTabbar(*navigation, hidden);
}

void setToolbarHidden(platform::UIViewController& controller, bool hidden) {
    if (auto navigation = controller.navigationController()) navigation->setToolbarHidden(hidden, false);
}

platform::UIEdgeInsets configuredEdgeInset(const platform::UIViewController& controller, int scope) {
    auto rect = config::ConfigLook().rect(scope, deviceConfigKey(&controller, "formInsets"));
    if (!rect) return {};
    // The order is top, left, bottom, right: a rectangle with x 10, y 20, width 30 and height 40
    // gives top 20, left 10, bottom 40 and right 30.
    return platform::UIEdgeInsetsMake(rect->y, rect->x, rect->height, rect->width);
}

double cellsMarginLeftForTableView(const platform::UIViewController* controller, platform::UITableView& table) {
    return cellsMargin(controller, table, "formCellsMarginLeft");
}

double cellsMarginRightForTableView(const platform::UIViewController* controller, platform::UITableView& table) {
    return cellsMargin(controller, table, "formCellsMarginRight");
}

void setTitleImage(platform::UIViewController& controller, const std::string& imageName) {
    controller.navigationItem()->setTitleView(std::make_shared<platform::UIImageView>(platform::UIImage::imageNamed(imageName)));
}

std::shared_ptr<platform::UIViewController> viewController(const platform::UIResponder& responder) {
    // Looks one step up the chain only; a view whose next responder is another view gives none,
    // even with a controller further up.
    return std::dynamic_pointer_cast<platform::UIViewController>(responder.nextResponder());
}

double heightForRotation() {
    auto screen = platform::UIScreen::mainScreen();
    platform::CGSize size = screen->bounds().size;
    // Treats the bounds as upright whichever way the device is held: 320 by 480 answers 480
    // upright and 320 in landscape.
    return platform::UIInterfaceOrientationIsLandscape(screen->statusBarOrientation()) ? size.width : size.height;
}

}  // namespace ZDRAdditions
