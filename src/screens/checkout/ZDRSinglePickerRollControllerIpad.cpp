/*
 * Shows the picker in one of two places, chosen anew on each showPicker(): inside the popover that
 * already holds the presenting view's controller, or in a popover of its own. hidePicker() tells
 * the two apart by whether its own popover is visible. The confirming button is a plain control in
 * the picker group, made in loadView() and placed by layoutPicker(), so the toolbar carries no
 * such item. The popover is built on first need and used again afterwards.
 */
#include "screens/checkout/ZDRSinglePickerRollControllerIpad.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRButton.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace {
constexpr double kOkButtonGap = 5, kOkButtonHeight = 45;

// The controller whose view is the view or one of its superviews.
std::shared_ptr<UIViewController> controllerOfView(const std::shared_ptr<UIView>& view) {
    // A view's next responder is a controller only for that controller's root view, so the climb
    // stops at the nearest such view. isViewLoaded() is tested first because view() would
    // otherwise load one just for the comparison.
    for (auto v = view; v; v = v->superview())
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(v->nextResponder()))
            if (controller->isViewLoaded() && controller->view() == v) return controller;
    return nullptr;
}
}  // namespace

ZDRSinglePickerRollControllerIpad::~ZDRSinglePickerRollControllerIpad() = default;

double ZDRSinglePickerRollControllerIpad::pickerHeight() {
    if (!isViewLoaded()) view();
    return toolbarHeight() + 270 + (hasTitleBar() ? kTitleHeight : 0);
}

void ZDRSinglePickerRollControllerIpad::loadView() {
    // The base must run first: it provides the picker group the button is added to.
    ZDRSinglePickerRollController::loadView();
    std::weak_ptr<ZDRSinglePickerRollControllerIpad> weak =
        std::static_pointer_cast<ZDRSinglePickerRollControllerIpad>(shared_from_this());
    // The frame's origin and width are provisional; layoutPicker() puts the button in its place
    // under the wheel.
    okButton_ = std::make_shared<ZDRButton>(CGRectMake(0, 0, 160, kOkButtonHeight),
                                            ListShopConfig::getFont(config::kScopeShop, "pickerOkButtonFont"),
                                            ZDRLocalizedString("add"));
    okButton_->setTintColor(ListShopConfig::getColor(config::kScopeShop, "navigationTint"));
    okButton_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto picker = weak.lock()) picker->saveObject();
    }, UIControlEventTouchUpInside);
    pickerGroup()->addSubview(okButton_);
}

void ZDRSinglePickerRollControllerIpad::layoutPicker() {
    ZDRSinglePickerRollController::layoutPicker();
    // Layout may be asked for before loadView() has made the button.
    if (!okButton_) return;
    double w = view()->bounds().size.width;
    CGRect wheel = pickerView()->frame();
    // Half the width, centred: a view 320 wide gives a button 160 wide at x = 80, five points
    // below the wheel.
    okButton_->setFrame(CGRectMake(w / 4, CGRectGetMaxY(wheel) + kOkButtonGap, w / 2, kOkButtonHeight));
}

void ZDRSinglePickerRollControllerIpad::setPickerMode(int mode) {
    ZDRSinglePickerRollController::setPickerMode(mode);
    // Leaving the keypad always enables the button again, so a disabled state set there does not
    // carry over to the wheel.
    if (mode != PickerMode::Keypad && okButton_) okButton_->setEnabled(true);
}

void ZDRSinglePickerRollControllerIpad::showPicker() {
    auto root = view();
    ZDRSinglePickerRollController::showPicker();
    auto presenting = presentingView();
    auto presentingController = controllerOfView(presenting);
    if (presenting && presentingController && ZDRAdditions::isPopover(*presentingController)) {
        // Over the caller's screen, inside the popover it already is in.
        beginAppearanceTransition(true, false);
        // The view may still carry another transform or frame from an earlier showing, so both are
        // set anew before it is attached.
        root->setTransform(CGAffineTransformIdentity);
        root->setFrame(presenting->bounds());
        presenting->addSubview(root);
        layoutPicker();
        endAppearanceTransition();
    } else {
        // Made once; later showings only renew its size and anchor.
        if (!ownPopover_) {
            auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
            ownPopover_ = std::make_shared<UIPopoverController>(self);
            ownPopover_->setDelegate(std::dynamic_pointer_cast<UIPopoverControllerDelegate>(self));
            // The shop's background needs both the setting and a class of that name among those
            // handed in by setServices(), which must therefore run before the first showing.
            if (ListShopConfig::getBoolean(config::kScopeShop, "useCustomPopoverBackground") &&
                classes_ && classes_->hasClass("CustomPopoverBackgroundView"))
                ownPopover_->setPopoverBackgroundViewClass("CustomPopoverBackgroundView");
        }
        // Set on every showing, since the height changes with the title bar.
        setContentSizeForViewInPopover({320, pickerHeight()});
        ownPopover_->setPopoverContentSize({320, pickerHeight()});
        auto near = nearView();
        if (presenting && near) {
            CGRect nearFrame = near->frame();
            // The rectangle starts at 0, 0 because it is in the near view's own coordinates;
            // passing the frame's origin would count the view's offset twice.
            CGRect from = near->convertRectToView(CGRectMake(0, 0, nearFrame.size.width, nearFrame.size.height), presenting.get());
            ownPopover_->presentPopoverFromRect(from, presenting, UIPopoverArrowDirectionAny, true);
        }
    }
    tellPopupDelegateShown();
}

void ZDRSinglePickerRollControllerIpad::viewDidAppear(bool animated) {
    if (ZDRAdditions::isPopover(*this) || (ownPopover_ && ownPopover_->isPopoverVisible())) {
        setContentSizeForViewInPopover({320, pickerHeight()});
        // The view can appear more than once during one showing, and one subscription is enough.
        if (!orientationObserver_) {
            std::weak_ptr<ZDRSinglePickerRollControllerIpad> weak =
                std::static_pointer_cast<ZDRSinglePickerRollControllerIpad>(shared_from_this());
            orientationObserver_ = NotificationCenter::defaultCenter().addObserver(
                UIApplicationDidChangeStatusBarOrientationNotification, nullptr, [weak](const Notification&) {
                    if (auto picker = weak.lock()) picker->orientationChanged();
                });
        }
    }
    ZDRSinglePickerRollController::viewDidAppear(animated);
}

void ZDRSinglePickerRollControllerIpad::hidePicker() {
    // The base's part runs first for both places; what follows only takes the view off the screen.
    ZDRSinglePickerRollController::hidePicker();
    if (ownPopover_ && ownPopover_->isPopoverVisible()) {
        ownPopover_->dismissPopoverAnimated(true);
        // Dismissing a popover from code does not call the did-dismiss delegate method, so the
        // subscription is dropped here as well.
        orientationObserver_.reset();
    } else if (isViewLoaded()) {
        bool shown = view()->superview() != nullptr;
        if (shown) beginAppearanceTransition(false, false);
        view()->removeFromSuperview();
        if (shown) endAppearanceTransition();
    }
}

void ZDRSinglePickerRollControllerIpad::popoverControllerDidDismissPopover(UIPopoverController&) {
    orientationObserver_.reset();
    // A touch outside closes the popover without passing through hidePicker(), so the use has to
    // be ended here.
    endUse();
}

bool ZDRSinglePickerRollControllerIpad::isShown() const {
    // A visible popover is answer enough; the superview test serves the case inside another
    // screen's popover.
    if (ownPopover_ && ownPopover_->isPopoverVisible()) return true;
    return ZDRSinglePickerRollController::isShown() && const_cast<ZDRSinglePickerRollControllerIpad*>(this)->view()->superview();
}

void ZDRSinglePickerRollControllerIpad::updateToolBarItems() {
    if (!toolbar_) return;
    bool same = datasource() ? datasource()->saveSamePosition() : saveSamePosition();
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (hasAmountField()) items = {toggleButton_, flexibleSpace(), numFieldButton_, flexibleSpace()};
    // Without an amount field the bar holds the trash alone, or nothing at all.
    if (same) items.push_back(deleteButton_);
    toolbar_->setItems(items);
}

void ZDRSinglePickerRollControllerIpad::setOkButtonText(const std::string& text) {
    // Before loadView() there is no button and the text is dropped, so set it once the view is
    // loaded.
    if (okButton_) okButton_->setTitle(text);
}
std::string ZDRSinglePickerRollControllerIpad::okButtonText() const { return okButton_ ? okButton_->title() : std::string(); }
// No button yet counts as enabled.
bool ZDRSinglePickerRollControllerIpad::isOkButtonEnabled() const { return !okButton_ || okButton_->isEnabled(); }
void ZDRSinglePickerRollControllerIpad::setOkButtonEnabled(bool enabled) {
    if (okButton_) okButton_->setEnabled(enabled);
}
