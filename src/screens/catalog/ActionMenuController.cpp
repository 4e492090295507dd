/*
 * Shows a column of action buttons on a panel at the bottom of a dimmed view, either in a host
 * view or, when modal, over the key window. The button types drive everything:
 * updateSizeConstraints derives the button width and the panel size from them, loadButtons builds
 * the buttons from that width, and layoutViews places panel and buttons, again on each change of
 * orientation. Taps go to a weakly held delegate, and the menu does not close itself; that takes a
 * call of dismissActionMenu. Sizes must be computed before buttons are built.
 */
#include "screens/catalog/ActionMenuController.h"
#include <algorithm>
#include <cmath>
#include <numbers>
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "screens/catalog/ActionMenuButton.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace {
bool isLandscape(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight;
}
}  // namespace

ActionMenuController::ActionMenuController(std::vector<int> buttonTypes, bool showCancelButton)
    : showCancelButton_(showCancelButton) {
    bool present = false;
    bool fixed = ListShopConfig::getBoolean(config::kScopeShop, "fixedPopoverSize", &present);
    // This is a lower bound for the menu's width, 320 unless the shop switches a fixed size on;
    // longer titles still widen the menu.
    fixedPopoverWidth_ = present && fixed ? ListShopConfig::getFloat(config::kScopeShop, "fixedPopoverWidth") : 320;
    buttonTypes_ = std::move(buttonTypes);
    if (showCancelButton_) buttonTypes_.push_back(kCancel);
    updateSizeConstraints();  // the popover size follows when the view is made
}

std::string ActionMenuController::titleForButtonType(int type) {
    static const char* const keys[] = {"add_to_basket", "new_list",        "extend_list", "with_sms",
                                       "with_mail",     "show_in_pdf",     "show_in_catalog", "cancel"};
    // The type is the index into the table, so the order of the keys must follow the type numbers:
    // 2 gives "extend_list". A type outside the table gives an empty title.
    if (type < 0 || type > kCancel) return {};
    return ZDRLocalizedString(keys[type]);
}

// Cancel is appended here as in the constructor, so callers leave it out of their types. The sizes
// come first because updateButtons builds with the new width; before the view is loaded it does
// nothing and loadView builds the buttons later.
void ActionMenuController::setButtonTypes(std::vector<int> buttonTypes) {
    SC_ASSERT_MAIN_THREAD();
    buttonTypes_ = std::move(buttonTypes);
    if (showCancelButton_) buttonTypes_.push_back(kCancel);
    updateSizeConstraints();
    updateButtons();
    setContentSizeForViewInPopover(minSize_);
}

void ActionMenuController::updateSizeConstraints() {
    auto font = UIFont::boldSystemFontOfSize(20);
    double widest = 0, running = kBorder;
    for (int type : buttonTypes_) {
        widest = std::max(widest, sizeWithFont(titleForButtonType(type), font).width);
        running += kButtonHeight + 5;
    }
    // With a widest title of 200 the buttons get 210 and the menu 210 plus both borders; if that
    // is below the fixed width, the buttons are stretched to fill the fixed width between the
    // borders.
    maxButtonWidth_ = widest + 10;
    double width = maxButtonWidth_ + 2 * kBorder;
    if (fixedPopoverWidth_ > width) {
        width = fixedPopoverWidth_;
        maxButtonWidth_ = fixedPopoverWidth_ - 2 * kBorder;
    }
    // The last button has no gap below it, hence the -5; cancel stands 5 further off, hence the
    // +5. Three buttons with cancel among them need two borders, three button heights and 15 (two
    // gaps of 5 and the extra 5).
    minSize_ = CGSizeMake(width, kBorder + running - 5 + (showCancelButton_ ? 5 : 0));
}

// Stacks the buttons from the top border down, with the same gaps that updateSizeConstraints
// counted; change one and the other must follow, or the panel no longer fits its buttons. The x
// given here is provisional, as centerButtons moves the buttons to the middle.
void ActionMenuController::loadButtons() {
    double y = kBorder;
    std::weak_ptr<ActionMenuController> weak = std::static_pointer_cast<ActionMenuController>(selfPtr());
    for (int type : buttonTypes_) {
        if (type == kCancel) y += 5;
        auto button = std::make_shared<ActionMenuButton>(CGRectMake(kBorder, y, maxButtonWidth_, kButtonHeight),
                                                         titleForButtonType(type));
        button->setTag(type);
        button->addTarget(this, [weak](UIControl& sender, const UIEvent*) {
            if (auto self = weak.lock()) self->actionSelected(static_cast<ActionMenuButton&>(sender));
        }, UIControlEventTouchUpInside);
        panel_->addSubview(button);
        y = button->frame().origin.y + button->frame().size.height + 5;
    }
    CGRect frame = panel_->frame();
    // y already stands one gap below the last button, so 5 comes off before the bottom border is
    // added.
    panel_->setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, y + kBorder - 5));
    buttonsLoaded_ = true;
}

void ActionMenuController::updateButtons() {
    if (!buttonsLoaded_ || !panel_) return;
    // Walks a copy of the subviews, because each removal changes the panel's own list.
    for (const auto& view : std::vector<std::shared_ptr<UIView>>(panel_->subviews())) view->removeFromSuperview();
    loadButtons();
    panel_->setNeedsDisplay();
    setContentSizeForViewInPopover(minSize_);
}

std::vector<std::shared_ptr<ActionMenuButton>> ActionMenuController::buttons() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<ActionMenuButton>> result;
    if (!panel_) return result;
    for (const auto& view : panel_->subviews())
        if (auto button = std::dynamic_pointer_cast<ActionMenuButton>(view)) result.push_back(button);
    return result;
}

void ActionMenuController::actionSelected(ActionMenuButton& button) {
    SC_ASSERT_MAIN_THREAD();
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // Cancel has its own delegate call, the same one a tap on the backdrop makes; the other
    // buttons are passed on whole, so that the delegate can read the type from the tag.
    if (button.tag() == kCancel) delegate->cancelButtonTapped();
    else delegate->actionMenuButtonTapped(button);
}

// One writable list is enough; without a store or its list services the answer is no.
bool ActionMenuController::hasWriteableShoppingLists() const {
    SC_ASSERT_MAIN_THREAD();
    auto store = services().store();
    auto lists = store ? store->userListServices() : nullptr;
    if (!lists) return false;
    for (const auto& list : lists->shoppingLists())
        if (list && !list->isReadOnly()) return true;
    return false;
}

void ActionMenuController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::loadView();
    // Over the window the menu's own view is clear, so that its backdrop dims the article below rather than
    // covering it with a flat grey.
    if (modal_) view()->setBackgroundColor(UIColor::clearColor());
    // Done before the bounds are read, so that backdrop and panel start from the size of the
    // turned view.
    if (modal_) updateViewForOrientation();
    CGRect bounds = view()->bounds();
    overlay_ = std::make_shared<UIButton>(bounds);
    overlay_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    overlay_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<ActionMenuController> weak = std::static_pointer_cast<ActionMenuController>(selfPtr());
    overlay_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock())
            if (auto delegate = self->delegate()) delegate->cancelButtonTapped();
    }, UIControlEventTouchUpInside);
    view()->addSubview(overlay_);
    panel_ = std::make_shared<UIView>(CGRectMake(0, bounds.size.height - minSize_.height, bounds.size.width, minSize_.height));
    panel_->setBackgroundColor(UIColor::blackColor());
    // The flexible top margin keeps the panel at the bottom edge when the view's height changes.
    panel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(panel_);
    loadButtons();
    setContentSizeForViewInPopover(minSize_);
}

void ActionMenuController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // Only the modal menu turns itself, so only it listens for orientation changes. The handler
    // captures this; viewDidDisappear ends the subscription and must run for each appearance.
    if (modal_)
        observe(UIApplicationDidChangeStatusBarOrientationNotification, nullptr,
                [this](const Notification&) { updateViewForOrientation(); });
    updateViewForOrientation();
    updateButtonStates();
}

void ActionMenuController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    ZDRAdditions::forcePopoverSize(*this);
}

void ActionMenuController::viewDidDisappear(bool animated) {
    ScreenViewController::viewDidDisappear(animated);
    // Brings back the navigation bar that updateButtonStates hid.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    endSubscriptions();
}

void ActionMenuController::updateButtonStates() {
    bool writable = hasWriteableShoppingLists();
    // Tag 2 is "extend_list", which needs a writable list to extend; the other buttons stay as
    // they are.
    for (const auto& button : buttons())
        if (button->tag() == 2) button->setEnabled(writable);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

// The result is in radians, ready for the rotation transform: LandscapeLeft gives pi / 2, portrait
// and anything else 0.
double ActionMenuController::degreeForOrientation(UIInterfaceOrientation orientation) {
    switch (orientation) {
    case UIInterfaceOrientation::PortraitUpsideDown: return std::numbers::pi;
    case UIInterfaceOrientation::LandscapeLeft: return std::numbers::pi / 2;
    case UIInterfaceOrientation::LandscapeRight: return 3 * std::numbers::pi / 2;
    default: return 0;
    }
}

void ActionMenuController::updateViewForOrientation() {
    if (!isViewLoaded()) return;
    if (modal_) {
        auto orientation = interfaceOrientation();
        view()->setTransform(CGAffineTransformMakeRotation(degreeForOrientation(orientation)));
        if (panel_)
            panel_->setTransform(isLandscape(orientation) ? CGAffineTransformMakeScale(1, 0.75) : CGAffineTransformIdentity);
        // The frame is set after the turn and before layoutViews, which works from the bounds that
        // result.
        view()->setFrame(UIScreen::mainScreen()->bounds());
    }
    layoutViews();
}

void ActionMenuController::layoutViews() {
    SC_ASSERT_MAIN_THREAD();
    if (!panel_ || !overlay_) return;
    CGRect bounds = view()->bounds();
    overlay_->setFrame(bounds);
    double height = minSize_.height;
    // Matches the 0.75 scale that updateViewForOrientation puts on the panel: a panel of 200 takes
    // up 150 in landscape. Both factors must stay equal, or the squeezed buttons no longer fill
    // the panel.
    if (modal_ && isLandscape(interfaceOrientation())) height *= 0.75;
    panel_->setFrame(CGRectMake(0, bounds.size.height - height, bounds.size.width, height));
    centerButtons(bounds.size.width / 2);
}

// Moves the buttons sideways only; their height in the stack stays as loadButtons set it.
void ActionMenuController::centerButtons(double x) {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& button : buttons()) {
        CGPoint centre = button->center();
        button->setCenter(CGPointMake(x, centre.y));
    }
}

void ActionMenuController::showActionMenuInView(const std::shared_ptr<UIView>& target) {
    SC_ASSERT_MAIN_THREAD();
    // A modal menu ignores the target and goes over the key window; without a host nothing is
    // shown.
    std::shared_ptr<UIView> host = modal_ ? std::static_pointer_cast<UIView>(UIWindow::keyWindow()) : target;
    if (!host) return;
    view()->setFrame(host->bounds());
    host->addSubview(view());
    // The view is put into the host directly, so the appearance calls are made by hand; they lay
    // out the menu, set the button states and start the subscription.
    viewWillAppear(false);
    viewDidAppear(false);
}

void ActionMenuController::dismissActionMenu() {
    SC_ASSERT_MAIN_THREAD();
    // Only a menu that is on show is taken down, so a second call does nothing. viewDidDisappear
    // is called by hand as the counterpart of showActionMenuInView.
    if (isViewLoaded() && view()->superview()) {
        view()->removeFromSuperview();
        viewDidDisappear(false);
    }
}
