/*
 * Shows a content controller's view in a floating frame beside an anchor on a tablet, and takes it
 * down again. Presenting stores the anchor in window coordinates, puts the frame into the window
 * and calls place(), which picks a side and computes the frames; a changed size or a turned
 * interface runs place() again. While shown, a popover holds a strong reference to itself and
 * stands in a shared list of weak ones, from which the window-wide functions work. Dismissing
 * undoes both. Apart from a few helpers, the public calls assert the main thread.
 */
#include "platform/ui/UIPopoverController.h"
#include <algorithm>
#include "platform/ClassRegistry.h"
#include "platform/Log.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
// In order of presentation. The entries are weak, so the list keeps no popover alive; keepAlive_
// does that.
std::vector<std::weak_ptr<UIPopoverController>>& shownPopovers() {
    static std::vector<std::weak_ptr<UIPopoverController>> s;
    return s;
}
}  // namespace

// The content is not told of its popover yet: shared_from_this cannot be used in a constructor, so
// attachContent does it on presenting.
UIPopoverController::UIPopoverController(std::shared_ptr<UIViewController> content) : content_(std::move(content)) {}

UIPopoverController::~UIPopoverController() = default;

// Needs the controller to be owned by a shared_ptr already, since shared_from_this depends on it.
void UIPopoverController::attachContent() {
    if (!content_) return;
    content_->popover_ = std::static_pointer_cast<UIPopoverController>(shared_from_this());
}

void UIPopoverController::setContentViewController(std::shared_ptr<UIViewController> content, bool) {
    SC_ASSERT_MAIN_THREAD();
    if (content_ == content) return;
    // The link is cut before the old content's disappearance callbacks run, so they no longer find
    // this popover through it.
    if (content_) content_->popover_.reset();
    bool wasVisible = visible_;
    if (wasVisible && content_) {
        content_->beginAppearanceTransition(false, false);
        // Asking for the view could load it, just to remove it again.
        if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
        content_->endAppearanceTransition();
    }
    content_ = std::move(content);
    if (!content_) return;
    attachContent();
    if (wasVisible) {
        place();
        content_->beginAppearanceTransition(true, false);
        content_->endAppearanceTransition();
    }
}

CGSize UIPopoverController::popoverContentSize() const {
    SC_ASSERT_MAIN_THREAD();
    // A size set by hand wins over what the content asks for.
    if (sizeSet_ || !content_) return size_;
    // A navigation controller shows its top controller's size under its bar.
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(content_))
        if (auto top = nav->topViewController()) {
            CGSize s = top->contentSizeForViewInPopover();
            // A top controller asking for 320 × 400 gets 320 × 444 while the bar shows. With no
            // controller on the stack, the navigation controller's own size is used below.
            if (!nav->isNavigationBarHidden()) s.height += 44;
            return s;
        }
    return content_->contentSizeForViewInPopover();
}

// This is the size of the content; place() adds the border or the ground's insets around it. From
// here on contentSizeChanged has no effect.
void UIPopoverController::setPopoverContentSize(CGSize size, bool) {
    SC_ASSERT_MAIN_THREAD();
    size_ = size;
    sizeSet_ = true;
    if (visible_) place();
}

// The size passed in is not used: place() asks popoverContentSize afresh, which also counts a
// navigation bar.
void UIPopoverController::contentSizeChanged(CGSize) {
    if (visible_ && !sizeSet_) place();
}

// Refusals come before any state is touched. Called on a popover already shown, it moves it to the
// new anchor and returns true, without a second round of appearance callbacks.
bool UIPopoverController::presentPopoverFromRect(const CGRect& rect, const std::shared_ptr<UIView>& view,
                                                 unsigned arrowDirections, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (UIScreen::mainScreen()->idiom() != UIUserInterfaceIdiom::Pad) {
        SC_LOG_ERR("popovers are shown on a tablet only");
        return false;
    }
    if (!content_ || !view || !view->window()) {
        SC_LOG_WNG("refused to present a popover: no content, or its view is in no window");
        return false;
    }
    auto window = view->window();
    // A bar remembered from an earlier presentation must not go on letting touches through; the
    // bar button variant sets it again afterwards.
    itemBar_.reset();
    // Layouts that are due come first, so the anchor is where it will be drawn.
    UIView::runUpdatePass();
    anchor_ = view->convertRectToView(rect, nullptr);
    // The untransformed rectangle and its view are kept as well, so that interfaceTurned can work
    // the window rectangle out again.
    anchorRect_ = rect;
    anchorView_ = view;
    // No direction at all would leave place() without a side to choose, so zero means any.
    allowed_ = arrowDirections ? arrowDirections : UIPopoverArrowDirectionAny;
    bool wasVisible = visible_;
    // The frame is made once and used again for later presentations.
    if (!frame_) {
        frame_ = std::make_shared<UIPopoverView>();
        frame_->setBackgroundColor(UIColor::colorWithWhite(0.15));
        frame_->layer()->setCornerRadius(8);
        frame_->layer()->setShadowOpacity(0.5);
        frame_->layer()->setShadowRadius(10);
    }
    // Made once too. If the class cannot be created, the plain frame is used and the next
    // presentation tries again.
    if (!backgroundClass_.empty() && !background_) {
        background_ = ClassRegistry::shared().createAs<UIView>(backgroundClass_);
        if (!background_) SC_LOG_WNG("no popover background view class " + backgroundClass_);
        else {
            background_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            // Index 0 puts it under the content's view.
            frame_->insertSubviewAtIndex(background_, 0);
            // The ground draws the frame, arrow and all: the dark rim would show around the arrow.
            if (std::dynamic_pointer_cast<UIPopoverBackgroundView>(background_)) {
                frame_->setBackgroundColor(UIColor::clearColor());
                frame_->setOpaque(false);
                frame_->layer()->setCornerRadius(0);
                frame_->layer()->setShadowOpacity(0);
            }
        }
    }
    attachContent();
    // Has to come before place(), which does nothing for a frame that is in no window.
    window->addSubview(frame_);
    auto contentView = content_->view();
    if (contentView->superview() != frame_) frame_->addSubview(contentView);
    place();
    if (wasVisible) return true;
    visible_ = true;
    // The popover owns itself while shown, so the caller may drop its reference.
    // dismissPopoverAnimated breaks the cycle.
    keepAlive_ = std::static_pointer_cast<UIPopoverController>(shared_from_this());
    shownPopovers().push_back(keepAlive_);
    content_->beginAppearanceTransition(true, animated);
    auto self = keepAlive_;
    // The closure holds the popover until the transition ends. The content is checked then, as it
    // may have been set to none in the meantime.
    UIViewController::afterTransition(animated, 0.2, "presentPopover", [self] {
        if (self->content_) self->content_->endAppearanceTransition();
    });
    return true;
}

bool UIPopoverController::presentPopoverFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item,
                                                          unsigned arrowDirections, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto view = item ? item->view() : nullptr;
    if (!view || !view->window()) {
        SC_LOG_WNG("refused to present a popover from a bar button item that is not on screen");
        return false;
    }
    if (!presentPopoverFromRect(view->bounds(), view, arrowDirections, animated)) return false;
    // Done after presenting, because presentPopoverFromRect clears itemBar_. The nearest toolbar
    // or navigation bar above the item's view is the one whose touches pass the popover.
    for (auto bar = view->superview(); bar; bar = bar->superview())
        if (std::dynamic_pointer_cast<UIToolbar>(bar) || std::dynamic_pointer_cast<UINavigationBar>(bar)) {
            itemBar_ = bar;
            break;
        }
    return true;
}

// Chooses the side of the anchor, cuts the size to the space there, keeps the frame inside the
// margins, then sets the frame, the ground with its arrow, and the content. It can be repeated at
// will, as it works from the stored anchor alone and not from the previous frame.
void UIPopoverController::place() {
    if (!frame_ || !content_) return;
    auto window = frame_->window();
    if (!window) return;
    CGRect area = window->bounds();
    area.origin.y += UIScreen::mainScreen()->statusBarHeight();
    area.size.height -= UIScreen::mainScreen()->statusBarHeight();
    // The content gets its own size. A ground of the popover background view class draws the frame and the arrow
    // itself: the frame holds the arrow and reaches the anchor, and the content keeps inside the ground's insets
    // and off the arrow. The plain frame is a border around the content, the arrow's room left between.
    auto ground = std::dynamic_pointer_cast<UIPopoverBackgroundView>(background_);
    UIEdgeInsets insets = UIEdgeInsetsMake(kBorder, kBorder, kBorder, kBorder);
    // The arrow's room is counted once: as a gap outside the plain frame, or as extra size inside
    // the frame when a ground draws it.
    double gap = kArrowHeight, arrowIn = 0;
    if (ground) {
        insets = ground->contentViewInsets();
        gap = 0;
        arrowIn = std::max(0.0, ground->arrowHeight());
    }
    CGSize content = popoverContentSize();
    CGSize size = CGSizeMake(content.width + insets.left + insets.right, content.height + insets.top + insets.bottom);
    double m = kMargin;
    struct Side {
        UIPopoverArrowDirection dir;
        double room;  // space on that side
    };
    // With the area from 20 to 1024, an anchor at y 100 that is 44 high and no gap, there are 880
    // points less the margin below and 80 less the margin above.
    double below = area.origin.y + area.size.height - (anchor_.origin.y + anchor_.size.height) - gap - m;
    double above = anchor_.origin.y - area.origin.y - gap - m;
    double right = area.origin.x + area.size.width - (anchor_.origin.x + anchor_.size.width) - gap - m;
    double left = anchor_.origin.x - area.origin.x - gap - m;
    // The direction is where the arrow points, so Up means the popover lies below the anchor. The
    // order is the order of preference: below, above, right, left.
    const Side sides[] = {{UIPopoverArrowDirectionUp, below}, {UIPopoverArrowDirectionDown, above},
                          {UIPopoverArrowDirectionLeft, right}, {UIPopoverArrowDirectionRight, left}};
    const Side* chosen = nullptr;
    for (auto& s : sides) {
        if (!(allowed_ & s.dir)) continue;
        bool vertical = s.dir == UIPopoverArrowDirectionUp || s.dir == UIPopoverArrowDirectionDown;
        double need = (vertical ? size.height : size.width) + arrowIn;
        // The first allowed side that fits is taken, even if a later one is roomier. If none fits,
        // the roomiest wins: with 300 below, 200 above and 400 needed, it goes below and is cut to
        // 300.
        if (s.room >= need) {
            chosen = &s;
            break;
        }
        if (!chosen || s.room > chosen->room) chosen = &s;
    }
    // Relies on allowed_ holding at least one of the four directions.
    arrow_ = chosen->dir;
    bool vertical = arrow_ == UIPopoverArrowDirectionUp || arrow_ == UIPopoverArrowDirectionDown;
    // The arrow's room comes on its side of the frame, so the content moves off it.
    if (arrow_ == UIPopoverArrowDirectionUp) insets.top += arrowIn;
    else if (arrow_ == UIPopoverArrowDirectionDown) insets.bottom += arrowIn;
    else if (arrow_ == UIPopoverArrowDirectionLeft) insets.left += arrowIn;
    else insets.right += arrowIn;
    // Added after the side is chosen, because only then is it known which dimension the arrow
    // lengthens; the fit test has already counted it through arrowIn.
    if (vertical) size.height += arrowIn;
    else size.width += arrowIn;
    // Along the arrow the size is cut to the side's room, so the popover does not cover its
    // anchor. A negative room counts as zero.
    double w = vertical ? size.width : std::min(size.width, std::max(0.0, chosen->room));
    double h = vertical ? std::min(size.height, std::max(0.0, chosen->room)) : size.height;
    w = std::min(w, area.size.width - 2 * m);
    h = std::min(h, area.size.height - 2 * m);
    double x, y;
    if (vertical) {
        x = CGRectGetMidX(anchor_) - w / 2;
        y = arrow_ == UIPopoverArrowDirectionUp ? anchor_.origin.y + anchor_.size.height + gap
                                                : anchor_.origin.y - gap - h;
    } else {
        y = CGRectGetMidY(anchor_) - h / 2;
        x = arrow_ == UIPopoverArrowDirectionLeft ? anchor_.origin.x + anchor_.size.width + gap
                                                  : anchor_.origin.x - gap - w;
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow; a popover too large for the area then starts at the margin.
    x = std::clamp(x, area.origin.x + m, std::max(area.origin.x + m, area.origin.x + area.size.width - m - w));
    y = std::clamp(y, area.origin.y + m, std::max(area.origin.y + m, area.origin.y + area.size.height - m - h));
    frame_->setFrame(CGRectMake(x, y, w, h));
    if (background_) background_->setFrame(frame_->bounds());
    if (ground) {
        // Kept at the window's side, the frame no longer centres on the anchor: the arrow moves along its side
        // to where the anchor's middle is.
        ground->setArrowDirection(arrow_);
        // Measured from the frame's middle. A frame 320 wide pushed back to x 438 has its middle
        // at 598; with the anchor's middle at 740 the arrow moves 142 to the right.
        ground->setArrowOffset(vertical ? CGRectGetMidX(anchor_) - (x + w / 2) : CGRectGetMidY(anchor_) - (y + h / 2));
    }
    CGRect inside = UIEdgeInsetsInsetRect(frame_->bounds(), insets);
    // A frame cut very small can be smaller than its insets, which would give a negative size.
    inside.size.width = std::max(0.0, inside.size.width);
    inside.size.height = std::max(0.0, inside.size.height);
    content_->view()->setFrame(inside);
}

// Does not tell the delegate; the callers below that close a popover on their own account do so
// themselves.
void UIPopoverController::dismissPopoverAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!visible_) return;
    // Cleared first, so a dismissal called again from the content's callbacks returns at once.
    visible_ = false;
    auto self = std::static_pointer_cast<UIPopoverController>(shared_from_this());
    auto& s = shownPopovers();
    // Entries of popovers that are already gone are swept out on the way.
    s.erase(std::remove_if(s.begin(), s.end(), [&](auto& w) { return w.lock() == self || w.expired(); }), s.end());
    if (content_) content_->beginAppearanceTransition(false, animated);
    if (frame_) frame_->removeFromSuperview();
    // The self-reference moves into the closure, so the popover lives until the content's
    // disappearance has ended and can then be freed.
    auto keep = std::move(keepAlive_);
    UIViewController::afterTransition(animated, 0.2, "dismissPopover", [keep] {
        if (keep->content_) keep->content_->endAppearanceTransition();
    });
}

// True means the touch is none of the popover's concern: it is not shown, the point lies in its
// own frame, or the touch reaches the bar it came from or a passthrough view.
bool UIPopoverController::letsTouchThrough(CGPoint windowPoint) const {
    SC_ASSERT_MAIN_THREAD();
    if (!visible_ || !frame_) return true;
    // The frame is a direct subview of the window, so its rectangle and the point share the same
    // coordinates.
    if (CGRectContainsPoint(frame_->frame(), windowPoint)) return true;
    auto window = frame_->window();
    if (!window) return true;
    // By the view the touch would reach, so a hidden or covered passthrough view lets nothing through.
    auto hit = window->hitTest(windowPoint, nullptr);
    if (!hit) return false;
    if (auto bar = itemBar_.lock(); bar && hit->isDescendantOfView(bar.get())) return true;
    return std::any_of(passthrough_.begin(), passthrough_.end(),
                       [&](const std::shared_ptr<UIView>& v) { return v && hit->isDescendantOfView(v.get()); });
}

// Returns true just when the touch closed the popover. A touch let through and a refusal by the
// delegate both give false.
bool UIPopoverController::touchOutside(CGPoint windowPoint) {
    SC_ASSERT_MAIN_THREAD();
    if (!visible_ || letsTouchThrough(windowPoint)) return false;
    auto d = delegate_.lock();
    if (d && !d->popoverControllerShouldDismissPopover(*this)) return false;
    dismissPopoverAnimated(true);
    if (d) d->popoverControllerDidDismissPopover(*this);
    return true;
}

// Closes the popovers whose anchor lies in the view and returns how many. One whose anchor no
// longer exists is closed too. The delegate is told afterwards but not asked for leave, unlike in
// touchOutside.
size_t UIPopoverController::dismissPopoversAnchoredIn(const UIView& view, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    size_t dismissed = 0;
    // Goes over a copy of strong references, since each dismissal changes the shared list.
    for (auto& popover : visiblePopovers()) {
        auto anchor = popover->anchorView_.lock();
        // A popover's own content never takes its popover along (its anchor lies outside it).
        if (anchor && !anchor->isDescendantOfView(&view)) continue;
        if (anchor && popover->frame_ && anchor->isDescendantOfView(popover->frame_.get())) continue;
        auto delegate = popover->delegate_.lock();
        popover->dismissPopoverAnimated(animated);
        if (delegate) delegate->popoverControllerDidDismissPopover(*popover);
        ++dismissed;
    }
    return dismissed;
}

void UIPopoverController::interfaceTurned() {
    SC_ASSERT_MAIN_THREAD();
    auto shown = visiblePopovers();
    // Spares the layout pass when nothing is shown.
    if (shown.empty()) return;
    // The anchors move with the turned layout; lay it out before reading where they are.
    UIView::runUpdatePass();
    for (auto& popover : shown) {
        // A delegate told of an earlier dismissal in this loop may have closed this popover as
        // well.
        if (!popover->visible_) continue;
        auto anchor = popover->anchorView_.lock();
        auto window = popover->frame_ ? popover->frame_->window() : nullptr;
        // With the anchor gone or moved to another window there is nothing left to point at, so
        // the popover closes, without animation.
        if (!anchor || !window || anchor->window() != window) {
            auto delegate = popover->delegate_.lock();
            popover->dismissPopoverAnimated(false);
            if (delegate) delegate->popoverControllerDidDismissPopover(*popover);
            continue;
        }
        popover->anchor_ = anchor->convertRectToView(popover->anchorRect_, nullptr);
        popover->place();
    }
}

std::shared_ptr<UIPopoverController> UIPopoverController::topPopoverIn(const UIWindow& window) {
    auto shown = popoversIn(window);
    return shown.empty() ? nullptr : shown.front();
}

// Ordered from front to back: later subviews lie on top, so the window's subviews are walked from
// the end and matched against the popovers' frames.
std::vector<std::shared_ptr<UIPopoverController>> UIPopoverController::popoversIn(const UIWindow& window) {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<UIPopoverController>> inWindow;
    auto shown = visiblePopovers();
    if (shown.empty()) return inWindow;
    const auto& views = window.subviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        for (auto& popover : shown)
            if (popover->visible_ && popover->frame_ == *it) inWindow.push_back(popover);
    return inWindow;
}

// Returns strong references, so the popovers outlive a dismissal during the caller's loop. Entries
// whose popover is gone are passed over.
std::vector<std::shared_ptr<UIPopoverController>> UIPopoverController::visiblePopovers() {
    std::vector<std::shared_ptr<UIPopoverController>> out;
    for (auto& w : shownPopovers())
        if (auto p = w.lock()) out.push_back(p);
    return out;
}

}  // namespace platform
