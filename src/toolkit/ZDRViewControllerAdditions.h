#pragma once
#include <functional>
#include <memory>
#include <string>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIViewController.h"

namespace platform {
class URLNavigator;
class UIResponder;
class UIView;
class UIViewController;
class UITableView;
}  // namespace platform
class ZDRTabBarController;

// View-controller additions (UIViewController(ZDRAdditions)): how a screen is shown (popover, root of a modal
// stack, form sheet), the application's tab controller and the top presented controller, hiding the tab bar or
// the toolbar, and the form insets and grouped-table margins that the shop configuration gives per device.
// The questions about presentation ask the UI layer directly. Main thread only.
namespace ZDRAdditions {

bool isPopover(const platform::UIViewController& controller);
// On a tablet, while `from` sits in a popover: the screen of the URL, made from the navigator's map, pushed inside
// the popover (handed to the navigator it would go behind the popover, into the configured bar's page shell, which
// never shows it). False elsewhere, or when no screen comes of the URL: the caller hands the URL to the navigator.
bool pushInPopover(platform::UIViewController& from, platform::URLNavigator& navigator, const std::string& url,
                   const platform::NavigatorQuery& query);
// The first controller of its navigation controller's stack; false without a navigation controller.
bool isModal(const platform::UIViewController& controller);
// The view is loaded and lies in a window.
bool isVisible(platform::UIViewController& controller);
// Makes an enclosing popover take the controller's size again.
void forcePopoverSize(platform::UIViewController& controller);
// The URL navigator's root when it is the drawn tab controller. Otherwise the tab bar's URL is opened (not
// animated) and the controller it gives is answered when it is the drawn tab controller; none else (also when
// no tab bar URL is installed).
std::shared_ptr<ZDRTabBarController> customTabBarController();
// Where the tab bar's application URL comes from (the router installs it at launch; none removes it).
void setTabBarURLSource(std::function<std::string()> source);
// The URL navigator's top controller followed down what it presents to the last one.
std::shared_ptr<platform::UIViewController> presentingViewController();
// The form-sheet frame around the controller or one of its parents, or none.
std::shared_ptr<platform::UIView> dropShadowViewForFormSheet(const platform::UIViewController& controller);
void setTabBarHidden(platform::UIViewController& controller, bool hidden);
void setToolbarHidden(platform::UIViewController& controller, bool hidden);
// The rectangle "formInsets" (on a tablet outside a popover "formInsetsIpad") of the scope as insets: its x, y,
// width and height are the left, top, right and bottom insets; zero when absent.
platform::UIEdgeInsets configuredEdgeInset(const platform::UIViewController& controller, int scope = 0);
// The float "formCellsMarginLeft" / "formCellsMarginRight" (with "Ipad" on a tablet outside a popover), else
// half the table's cell margin; 0 for a plain table. Without a controller, as outside a popover.
double cellsMarginLeftForTableView(const platform::UIViewController* controller, platform::UITableView& table);
double cellsMarginRightForTableView(const platform::UIViewController* controller, platform::UITableView& table);
// The navigation item's title view becomes an image view of the bundle image.
void setTitleImage(platform::UIViewController& controller, const std::string& imageName);
// The responder's next responder when that is a view controller, else none.
std::shared_ptr<platform::UIViewController> viewController(const platform::UIResponder& responder);
// The screen's width in a landscape status-bar orientation, else its height.
double heightForRotation();

}  // namespace ZDRAdditions
