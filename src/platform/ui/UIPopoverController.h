#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/Object.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIViewController.h"

namespace platform {

enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1 << 0,
    UIPopoverArrowDirectionDown = 1 << 1,
    UIPopoverArrowDirectionLeft = 1 << 2,
    UIPopoverArrowDirectionRight = 1 << 3,
    UIPopoverArrowDirectionAny = 0xF,
    UIPopoverArrowDirectionUnknown = ~0u,
};

class UIPopoverController;

// The ground a popover draws its frame and arrow with: a view of the class a popover is given as its
// popoverBackgroundViewClass derives from this to be told where the arrow goes. The popover lays it over its
// whole frame, the arrow included; it tells it the side the arrow points from (one of the four directions) and
// the offset of the anchor's middle from the middle of that side (positive to the right or down), and places the
// content inside contentViewInsets, with arrowHeight more on the arrow's side, so the content leaves the arrow
// and the frame's rim uncovered. The sizes are the drawing's own, the same for every view of a class.
class UIPopoverBackgroundView : public UIView {
public:
    using UIView::UIView;
    virtual double arrowOffset() const = 0;
    virtual void setArrowOffset(double offset) = 0;
    virtual unsigned arrowDirection() const = 0;
    virtual void setArrowDirection(unsigned direction) = 0;
    // The arrow's width along its side, and how far it reaches out from the frame.
    virtual double arrowBase() const = 0;
    virtual double arrowHeight() const = 0;
    virtual UIEdgeInsets contentViewInsets() const = 0;
};

class UIPopoverControllerDelegate {
public:
    virtual ~UIPopoverControllerDelegate() = default;
    // Asked before a touch outside the popover dismisses it.
    virtual bool popoverControllerShouldDismissPopover(UIPopoverController&) { return true; }
    // Told after a touch outside dismissed it (not after dismissPopover in code).
    virtual void popoverControllerDidDismissPopover(UIPopoverController&) {}
};

// A popover on a tablet: the content controller's view in a frame (UIPopoverView) with an arrow that points at
// a rectangle of a view or at a bar button item. The frame is placed on the side the first allowed arrow
// direction gives room for (up: below the rectangle, down: above, left: to the right, right: to the left), and
// kept inside the window; when the interface turns it is placed again at its anchor. Without a background view
// class the frame is a dark rim of kBorder around the content, kArrowHeight off the anchor; with a
// UIPopoverBackgroundView the frame is that view, its arrow touching the anchor, and the content sits within its
// insets (a background view of any other class fills the plain frame, beneath the content). The content appears when the popover is presented and disappears when it is
// dismissed (did-disappear on a later turn with animation). A touch that begins outside it (the window asks
// touchOutside) asks the delegate and dismisses, and goes no further; touches on the passthrough views do not. On a phone presenting is refused, as the platform
// does. The popover keeps itself alive while it is visible; it goes when the screen whose view holds its anchor
// begins to disappear (dismissPopoversAnchoredIn). Main thread only.
class UIPopoverController : public Object {
public:
    explicit UIPopoverController(std::shared_ptr<UIViewController> content);
    ~UIPopoverController() override;

    const std::shared_ptr<UIViewController>& contentViewController() const { return content_; }
    void setContentViewController(std::shared_ptr<UIViewController> content, bool animated = false);
    // The content's size in a popover until set here.
    CGSize popoverContentSize() const;
    void setPopoverContentSize(CGSize size, bool animated = false);
    const std::vector<std::shared_ptr<UIView>>& passthroughViews() const { return passthrough_; }
    void setPassthroughViews(std::vector<std::shared_ptr<UIView>> views) { passthrough_ = std::move(views); }
    // The class name of the background view (a registered UIView class), or empty for the default frame.
    const std::string& popoverBackgroundViewClass() const { return backgroundClass_; }
    void setPopoverBackgroundViewClass(std::string name) { backgroundClass_ = std::move(name); }
    void setDelegate(const std::shared_ptr<UIPopoverControllerDelegate>& delegate) { delegate_ = delegate; }

    // False (and nothing shown) on a phone, without a window, or when the anchor is not on screen.
    bool presentPopoverFromRect(const CGRect& rect, const std::shared_ptr<UIView>& view, unsigned arrowDirections,
                                bool animated);
    bool presentPopoverFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, unsigned arrowDirections,
                                         bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return visible_; }
    UIPopoverArrowDirection popoverArrowDirection() const { return arrow_; }
    // The frame in the window, while visible.
    std::shared_ptr<UIPopoverView> popoverView() const { return frame_; }
    // The background view made from popoverBackgroundViewClass, while visible.
    std::shared_ptr<UIView> backgroundView() const { return background_; }

    // Whether a touch at a point of the window goes on to the views as usual: it is inside the popover, or the
    // view it hits lies in a passthrough view or in the bar holding the bar button item the popover was
    // presented from (so the bar's other items work while it shows). Any other touch is outside.
    bool letsTouchThrough(CGPoint windowPoint) const;
    // A touch at a point of the window outside the popover: dismisses unless the touch goes through (above) or
    // the delegate refuses. True when the popover was dismissed. The window calls it for a touch that begins
    // outside the popover on top (or, let through by that one, outside one beneath it that does not let it
    // through), and that touch reaches nothing beneath.
    bool touchOutside(CGPoint windowPoint);
    // The visible popover whose frame lies highest in the window, or none.
    static std::shared_ptr<UIPopoverController> topPopoverIn(const UIWindow& window);
    // The visible popovers of the window, the one whose frame lies highest first.
    static std::vector<std::shared_ptr<UIPopoverController>> popoversIn(const UIWindow& window);

    // The popovers that show now, oldest first.
    static std::vector<std::shared_ptr<UIPopoverController>> visiblePopovers();
    // A popover goes with the screen that presented it: the visible popovers whose anchor lies in the view (a
    // screen's view that begins to disappear: popped, covered, its tab left) are dismissed, and their delegates
    // told as after a touch outside. A popover whose anchor view is gone is dismissed too. Answers how many went.
    static size_t dismissPopoversAnchoredIn(const UIView& view, bool animated);
    // After the interface turned: each visible popover points again at its anchor where the turned layout put
    // it, inside the turned window; one whose anchor has left the window is dismissed, its delegate told.
    static void interfaceTurned();

    static constexpr double kArrowHeight = 13;
    static constexpr double kMargin = 10;
    // The frame's border around the content: the frame is the content's size and this on each side.
    static constexpr double kBorder = 4;

private:
    friend class UIViewController;
    void contentSizeChanged(CGSize size);
    void place();
    void attachContent();
    std::shared_ptr<UIViewController> content_;
    CGSize size_{0, 0};
    bool sizeSet_ = false;
    std::vector<std::shared_ptr<UIView>> passthrough_;
    std::string backgroundClass_;
    std::weak_ptr<UIPopoverControllerDelegate> delegate_;
    bool visible_ = false;
    UIPopoverArrowDirection arrow_ = UIPopoverArrowDirectionUnknown;
    unsigned allowed_ = UIPopoverArrowDirectionAny;
    CGRect anchor_{};  // in window coordinates
    CGRect anchorRect_{};  // in the anchor view's coordinates, as presented
    std::weak_ptr<UIView> anchorView_;
    // The toolbar or navigation bar holding the bar button item presented from; touches on it go through.
    std::weak_ptr<UIView> itemBar_;
    std::shared_ptr<UIPopoverView> frame_;
    std::shared_ptr<UIView> background_;
    std::shared_ptr<UIPopoverController> keepAlive_;
};

}  // namespace platform
