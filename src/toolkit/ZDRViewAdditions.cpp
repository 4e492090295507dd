/*
 * Free functions that add layout, measuring and presentation helpers to platform views. The edge
 * and size setters read a view's frame, change one part and write it back whole, and the alignment
 * and web view helpers build on them. Other functions measure label text, choose where an action
 * sheet appears and rebuild a navigation stack so that a changed bottom-bar setting applies. A
 * process-wide switch decides whether setContainerCenter filters the centres it is given, and a
 * factory tints new navigation controllers.
 */
#include "toolkit/ZDRViewAdditions.h"
#include <atomic>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"

using platform::CGPoint;
using platform::CGRect;
using platform::CGSize;
using platform::UIView;

namespace ZDRAdditions {

namespace {
// The change is a plain function pointer, so the lambdas passed in cannot capture; the new value
// travels as a separate argument.
void changeViewFrame(UIView& view, void (*change)(CGRect&, double), double value) {
    CGRect frame = view.frame();
    change(frame, value);
    view.setFrame(frame);
}
}  // namespace

double left(const UIView& view) { return view.frame().origin.x; }
double top(const UIView& view) { return view.frame().origin.y; }
double right(const UIView& view) { return view.frame().origin.x + view.frame().size.width; }
double bottom(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }
double centerX(const UIView& view) { return view.center().x; }
double centerY(const UIView& view) { return view.center().y; }
double width(const UIView& view) { return view.frame().size.width; }
double height(const UIView& view) { return view.frame().size.height; }
CGPoint origin(const UIView& view) { return view.frame().origin; }
CGSize size(const UIView& view) { return view.frame().size; }

void setLeft(UIView& view, double x) { changeViewFrame(view, [](CGRect& f, double v) { f.origin.x = v; }, x); }
void setTop(UIView& view, double y) { changeViewFrame(view, [](CGRect& f, double v) { f.origin.y = v; }, y); }
// Moves the view and keeps its width: a right edge of 100 with a width of 30 gives x = 70. Set the
// width first when changing both, since setWidth keeps the left edge.
void setRight(UIView& view, double x) {
    changeViewFrame(view, [](CGRect& f, double v) { f.origin.x = v - f.size.width; }, x);
}
void setBottom(UIView& view, double y) {
    changeViewFrame(view, [](CGRect& f, double v) { f.origin.y = v - f.size.height; }, y);
}
void setCenterX(UIView& view, double x) { view.setCenter({x, view.center().y}); }
void setCenterY(UIView& view, double y) { view.setCenter({view.center().x, y}); }
void setWidth(UIView& view, double w) { changeViewFrame(view, [](CGRect& f, double v) { f.size.width = v; }, w); }
void setHeight(UIView& view, double h) { changeViewFrame(view, [](CGRect& f, double v) { f.size.height = v; }, h); }
void setOrigin(UIView& view, CGPoint origin) {
    CGRect frame = view.frame();
    frame.origin = origin;
    view.setFrame(frame);
}
void setSize(UIView& view, CGSize size) {
    CGRect frame = view.frame();
    frame.size = size;
    view.setFrame(frame);
}

// Searches depth first and returns the first match, or null. The starting view itself is not
// tested.
std::shared_ptr<UIView> findFirstResponderBeneathView(const UIView& view) {
    for (const auto& subview : view.subviews()) {
        if (subview->isFirstResponder()) return subview;
        if (auto found = findFirstResponderBeneathView(*subview)) return found;
    }
    return nullptr;
}

// Centres the two views as one row with the spacer between them, shifted right by 1. For a width
// of 320, views of 100 and 60 and a spacer of 10, the centres are 126 and 216, so the views span
// 76 to 176 and 186 to 246. The parameter hides the width() function, hence the qualified calls.
void alignView1View2(UIView& view1, UIView& view2, double width, double spacer) {
    setCenterX(view1, std::ceil((width - ZDRAdditions::width(view2) - spacer) * 0.5) + 1);
    setCenterX(view2, std::ceil((width + ZDRAdditions::width(view1) + spacer) * 0.5) + 1);
}

CGSize sizeForWidth(const platform::UILabel& label, double width, platform::NSLineBreakMode mode) {
    // Empty text measures as a zero size, without even the height of one line.
    if (label.text().empty()) return {};
    return platform::sizeWithFont(label.text(), label.font(), width, mode);
}
CGSize sizeForWidth(const platform::UILabel& label, double width) {
    return sizeForWidth(label, width, label.lineBreakMode());
}
CGSize sizeConstrainedToSize(const platform::UILabel& label, CGSize size, platform::NSLineBreakMode mode) {
    if (label.text().empty()) return {};
    return platform::sizeWithFont(label.text(), label.font(), size, mode);
}
CGSize sizeConstrainedToSize(const platform::UILabel& label, CGSize size) {
    return sizeConstrainedToSize(label, size, label.lineBreakMode());
}

double ZDRLineHeight(const platform::UIFont& font) { return font.lineHeight(); }

double resizeVertical(platform::UIWebView& webView) {
    CGRect before = webView.frame();
    // Collapsed before measuring, so the old height is no longer in place when the content is
    // measured; origin and width are restored from the saved frame.
    setHeight(webView, 1);
    // The fitted height is the content's height in the view's width.
    double fitted = webView.contentHeight();
    webView.setFrame(platform::CGRectMake(before.origin.x, before.origin.y, before.size.width, fitted));
    return fitted;
}

// Takes the first anchor that exists: the bar button item, on iPad only, then the tab bar, then
// the navigation toolbar, then the controller's own view. A controller inside both kinds of
// container therefore uses the tab bar.
void showFromViewController(platform::UIActionSheet& sheet, platform::UIViewController& controller,
                            const std::shared_ptr<platform::UIBarButtonItem>& item) {
    if (item && ZDRDeviceHardware::isIpad()) {
        sheet.showFromBarButtonItem(item, true);
        return;
    }
    if (auto tabs = controller.tabBarController()) {
        sheet.showFromTabBar(tabs->tabBar());
        return;
    }
    if (auto navigation = controller.navigationController()) {
        sheet.showFromToolbar(navigation->toolbar());
        return;
    }
    sheet.showInView(controller.view());
}

// The flag takes effect when a controller is pushed, so the top one is popped and pushed again
// without animation. The local shared pointer keeps it alive in between.
void hideTabbar(platform::UINavigationController& navigation, bool hide) {
    auto top = navigation.topViewController();
    if (!top || top->hidesBottomBarWhenPushed() == hide) return;
    top->setHidesBottomBarWhenPushed(hide);
    if (navigation.viewControllers().size() == 1) {
        // A root controller cannot be popped, so an empty one is slipped beneath it for the pop
        // and push, and the last call removes it from the stack again.
        navigation.setViewControllers({std::make_shared<platform::UIViewController>(), top}, false);
        navigation.popViewControllerAnimated(false);
        navigation.pushViewController(top, false);
        navigation.setViewControllers({top}, false);
        return;
    }
    navigation.popViewControllerAnimated(false);
    navigation.pushViewController(top, false);
}

// Refuses a centre, returning false, when a screen-sized view sitting directly in a window would
// be moved off its own middle. Sizes and centres also match with their sides swapped, to allow for
// rotation: for a 320 x 480 view on such a screen, (160, 240) and (240, 160) are applied and (160,
// 260) is not. The comparisons are exact.
bool setCenterCustom(UIView& view, CGPoint center) {
    CGSize own = view.bounds().size;
    CGSize screen = platform::UIScreen::mainScreen()->bounds().size;
    auto superview = view.superview();
    bool inWindow = superview && dynamic_cast<platform::UIWindow*>(superview.get());
    bool ownMiddle = (center.x == own.width / 2 && center.y == own.height / 2) ||
                     (center.x == own.height / 2 && center.y == own.width / 2);
    bool screenSized = (own.width == screen.width && own.height == screen.height) ||
                       (own.height == screen.width && own.width == screen.height);
    if (inWindow && !ownMiddle && screenSized) return false;
    view.setCenter(center);
    return true;
}

namespace {
// One flag for the whole process, atomic so that it can be switched and read from different
// threads.
std::atomic<bool>& centerSuppression() {
    static std::atomic<bool> installed{false};
    return installed;
}
}  // namespace

void installConditionalCenterSuppression() { centerSuppression() = true; }
bool isConditionalCenterSuppressionInstalled() { return centerSuppression(); }
void uninstallConditionalCenterSuppression() { centerSuppression() = false; }

// The switch affects callers of this function; a direct setCenter on the view bypasses it. The
// result tells whether the centre was applied.
bool setContainerCenter(UIView& view, CGPoint center) {
    if (isConditionalCenterSuppressionInstalled()) return setCenterCustom(view, center);
    view.setCenter(center);
    return true;
}

void installNavigationTint(platform::URLNavigator& navigator) {
    navigator.setNavigationControllerFactory([] {
        auto navigation = std::make_shared<platform::UINavigationController>();
        // Created inside the factory, so the colours are looked up for each new controller and not
        // once at installation.
        config::ConfigLook look;
        navigation->navigationBar()->setTintColor(look.colorOrDefault(config::kScopeShop, "navigationTint"));
        navigation->toolbar()->setTintColor(look.colorOrDefault(config::kScopeAccount, "navigationTint"));
        return navigation;
    });
}

}  // namespace ZDRAdditions
