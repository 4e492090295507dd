#pragma once
#include <memory>
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"

namespace platform {
class UIView;
class UILabel;
class UIWebView;
class UIActionSheet;
class UIBarButtonItem;
class UIViewController;
class UINavigationController;
class URLNavigator;
}  // namespace platform

// Small extensions of the platform's view classes that the whole interface leans on (UIView, UILabel,
// UIFont, UIWebView, UIActionSheet and UINavigationController (ZDRAdditions)). Main thread only.
namespace ZDRAdditions {

// Frame geometry: a write changes only the named quantity and keeps the rest of the frame.
double left(const platform::UIView& view);
double top(const platform::UIView& view);
double right(const platform::UIView& view);
double bottom(const platform::UIView& view);
double centerX(const platform::UIView& view);
double centerY(const platform::UIView& view);
double width(const platform::UIView& view);
double height(const platform::UIView& view);
platform::CGPoint origin(const platform::UIView& view);
platform::CGSize size(const platform::UIView& view);
void setLeft(platform::UIView& view, double x);
void setTop(platform::UIView& view, double y);
// The origin moves so that the right edge lies at x.
void setRight(platform::UIView& view, double x);
void setBottom(platform::UIView& view, double y);
void setCenterX(platform::UIView& view, double x);
void setCenterY(platform::UIView& view, double y);
void setWidth(platform::UIView& view, double width);
void setHeight(platform::UIView& view, double height);
void setOrigin(platform::UIView& view, platform::CGPoint origin);
void setSize(platform::UIView& view, platform::CGSize size);

// The first responder among the view's subviews, depth first in order; none.
std::shared_ptr<platform::UIView> findFirstResponderBeneathView(const platform::UIView& view);
// Centres the two views side by side within the width, `spacer` apart (centre y values kept).
void alignView1View2(platform::UIView& view1, platform::UIView& view2, double width, double spacer);

// The label's text measured with its font (no text measures zero): on one line cut to the width, or in lines
// within the size; without a mode, the label's own.
platform::CGSize sizeForWidth(const platform::UILabel& label, double width, platform::NSLineBreakMode mode);
platform::CGSize sizeForWidth(const platform::UILabel& label, double width);
platform::CGSize sizeConstrainedToSize(const platform::UILabel& label, platform::CGSize size,
                                       platform::NSLineBreakMode mode);
platform::CGSize sizeConstrainedToSize(const platform::UILabel& label, platform::CGSize size);

// The font's line height.
double ZDRLineHeight(const platform::UIFont& font);

// Makes the web view as high as its content, keeping its origin and width; answers that height.
double resizeVertical(platform::UIWebView& webView);

// Shows the sheet from the bar button item on a tablet; otherwise from the controller's tab bar, else its
// navigation controller's toolbar, else in its view.
void showFromViewController(platform::UIActionSheet& sheet, platform::UIViewController& controller,
                            const std::shared_ptr<platform::UIBarButtonItem>& item = nullptr);

// Sets whether the top controller hides the bottom bar and re-pushes it (without animation) so that the bar
// follows; nothing when it already is so.
void hideTabbar(platform::UINavigationController& navigation, bool hide);

// The re-centre rule for full-screen containers: a view directly in a window, as large as the screen (either
// way round), keeps its centre unless the new centre is its own middle; any other view is re-centred. Answers
// whether the centre was applied.
bool setCenterCustom(platform::UIView& view, platform::CGPoint center);
// Conditional centre suppression, installed once by the application as the first step of its launch: from
// then on every re-centre of a navigation container's view made through setContainerCenter passes through
// setCenterCustom. The UI layer itself never re-centres a container behind the application's back, so the
// rule acts where the application's own code moves one.
void installConditionalCenterSuppression();
bool isConditionalCenterSuppressionInstalled();
// Removes it again (the end of the application's run, tests).
void uninstallConditionalCenterSuppression();
// Re-centres a navigation container's view: through setCenterCustom once the suppression is installed, else
// as asked. Answers whether the centre was applied.
bool setContainerCenter(platform::UIView& view, platform::CGPoint center);

// Every navigation controller that the navigator makes from now on takes the configured tints: its bar
// "navigationTint" of the shop scope, its toolbar "navigationTint" of the account scope (read when it is made).
void installNavigationTint(platform::URLNavigator& navigator);

}  // namespace ZDRAdditions
