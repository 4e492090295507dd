/*
 * Lays the picker over the key window and turns it by hand to match the status bar. showPicker()
 * orients the view, lays it out and attaches it inside an appearance transition; hidePicker()
 * undoes this inside a matching one. The transitions drive viewWillAppear() and
 * viewWillDisappear(), which hold the orientation subscription for just that span. The OK item is
 * made on first use, and fitOkButton() measures it again after each change of the toolbar's items,
 * layout or title.
 */
#include "screens/checkout/ZDRSinglePickerRollControllerIPhone.h"
#include <algorithm>
#include <cmath>
#include "foundation/ZDRLocalization.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ListShopConfig.h"
#include "platform/ui/TextMeasurer.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRButton.h"
#include "platform/ThreadChecker.h"

using namespace platform;

// Loads the view first, so the toolbar and title bar are asked for their part only once they have
// been set up.
double ZDRSinglePickerRollControllerIPhone::pickerHeight() {
    if (!isViewLoaded()) view();
    return toolbarHeight() + kWheelHeight + (hasTitleBar() ? kTitleHeight : 0);
}

// The result is in radians whatever the name says: 2 gives π, 3 gives π/2, 4 gives 3π/2, and other
// values mean upright.
double ZDRSinglePickerRollControllerIPhone::degreeForOrientation(int orientation) {
    switch (orientation) {
        case 2: return M_PI;
        case 3: return M_PI / 2;
        case 4: return 3 * M_PI / 2;
        default: return 0;
    }
}

void ZDRSinglePickerRollControllerIPhone::updateViewForOrientation() {
    SC_ASSERT_MAIN_THREAD();
    auto screen = UIScreen::mainScreen();
    int orientation = int(screen->statusBarOrientation());
    CGAffineTransform t = CGAffineTransformMakeRotation(degreeForOrientation(orientation));
    // Concat applies its first argument first, so the height shrinks along the view's own axis
    // before the turn. For orientation 3 the point (0, 100) becomes (0, 75) and then (-75, 0);
    // swapped, the squeeze would hit the other axis.
    if (orientation == 3 || orientation == 4) t = CGAffineTransformConcat(CGAffineTransformMakeScale(1, 0.75), t);
    view()->setTransform(t);
    view()->setFrame(screen->bounds());
    layoutNumPad();
}

void ZDRSinglePickerRollControllerIPhone::showPicker() {
    auto root = view();
    ZDRSinglePickerRollController::showPicker();
    updateViewForOrientation();
    beginAppearanceTransition(true, false);
    layoutPicker();
    if (auto window = UIWindow::keyWindow()) window->addSubview(root);
    endAppearanceTransition();
    tellPopupDelegateShown();
}

void ZDRSinglePickerRollControllerIPhone::hidePicker() {
    // Taken before the view is removed, because afterwards there is no superview to tell by.
    // Hiding a picker that is not on screen thus sends no disappearance callbacks, and the
    // isViewLoaded() test keeps it from loading a view merely to hide it.
    bool shown = isViewLoaded() && view()->superview();
    if (shown) beginAppearanceTransition(false, false);
    ZDRSinglePickerRollController::hidePicker();
    if (isViewLoaded()) view()->removeFromSuperview();
    if (shown) endAppearanceTransition();
}

ZDRSinglePickerRollControllerIPhone::~ZDRSinglePickerRollControllerIPhone() = default;

void ZDRSinglePickerRollControllerIPhone::viewWillAppear(bool animated) {
    ZDRSinglePickerRollController::viewWillAppear(animated);
    std::weak_ptr<ZDRSinglePickerRollControllerIPhone> weak =
        std::static_pointer_cast<ZDRSinglePickerRollControllerIPhone>(shared_from_this());
    // The handler holds the picker weakly, so the subscription does not keep it alive; the locked
    // pointer does so while hidePicker() runs.
    orientationObserver_ = NotificationCenter::defaultCenter().addObserver(
        UIApplicationDidChangeStatusBarOrientationNotification, nullptr, [weak](const Notification&) {
            if (auto picker = weak.lock()) picker->hidePicker();
        });
}

void ZDRSinglePickerRollControllerIPhone::viewWillDisappear(bool animated) {
    orientationObserver_.reset();
    ZDRSinglePickerRollController::viewWillDisappear(animated);
}

bool ZDRSinglePickerRollControllerIPhone::isShown() const {
    // view() is not const, hence the cast; it is asked only after the base has said yes.
    return ZDRSinglePickerRollController::isShown() && const_cast<ZDRSinglePickerRollControllerIPhone*>(this)->view()->superview();
}

const std::shared_ptr<ZDRActivityBarButtonItem>& ZDRSinglePickerRollControllerIPhone::okButtonBarItem() {
    SC_ASSERT_MAIN_THREAD();
    // Built once and kept, so title and enabled state survive a change of toolbar items. The
    // item's handler is owned through the picker, so a strong pointer in it would be a cycle.
    if (!okButtonBarItem_) {
        std::weak_ptr<ZDRSinglePickerRollControllerIPhone> weak =
            std::static_pointer_cast<ZDRSinglePickerRollControllerIPhone>(shared_from_this());
        okButtonBarItem_ = ZDRActivityBarButtonItem::make(ZDRLocalizedString("add"), UIBarButtonItemStyle::Bordered,
                                                          ListShopConfig::getColor(config::kScopeShop, "action"),
                                                          [weak](UIBarButtonItem&) {
                                                              if (auto picker = weak.lock()) picker->saveObject();
                                                          });
    }
    return okButtonBarItem_;
}

void ZDRSinglePickerRollControllerIPhone::updateToolBarItems() {
    if (!toolbar_) return;
    // A data source's answer goes before the picker's own setting.
    bool same = datasource() ? datasource()->saveSamePosition() : saveSamePosition();
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (hasAmountField()) {
        items = {toggleButton_, flexibleSpace(), numFieldButton_, flexibleSpace()};
        if (same) items.push_back(deleteButton_);
    } else {
        // The flexible space is what pushes OK to the right edge, with or without the trash in
        // front of it.
        items = same ? std::vector<std::shared_ptr<UIBarButtonItem>>{deleteButton_, flexibleSpace()}
                     : std::vector<std::shared_ptr<UIBarButtonItem>>{flexibleSpace()};
    }
    items.push_back(okButtonBarItem());
    toolbar_->setItems(items);
    // Must follow setItems(), as the fitting measures the views of the items now in the bar.
    fitOkButton();
}

void ZDRSinglePickerRollControllerIPhone::layoutPicker() {
    ZDRSinglePickerRollController::layoutPicker();
    fitOkButton();
}

void ZDRSinglePickerRollControllerIPhone::fitOkButton() {
    SC_ASSERT_MAIN_THREAD();
    // The toolbar's rule: a margin before the first item and after each one that is not a flexible space.
    constexpr double kBarMargin = 5, kTitlePadding = 12, kLargestTitle = 17, kSmallestTitle = 11;
    if (!toolbar_ || !okButtonBarItem_ || !okButtonBarItem_->button()) return;
    double width = toolbar_->bounds().size.width;
    // Before its first layout the bar has no width to share out; layoutPicker() fits the button
    // again later.
    if (width <= 0) return;
    double others = kBarMargin;
    for (const auto& view : toolbar_->buttonViews()) {
        const auto& item = view->item();
        if (!item || item == okButtonBarItem_ || item->systemItem() == UIBarButtonSystemItem::FlexibleSpace) continue;
        others += view->preferredWidth() + kBarMargin;
    }
    const std::string& title = okButtonBarItem_->buttonTitle();
    // With a bar 320 wide and other items of 40, 100 and 30, others is 5 + 45 + 105 + 35 = 190 and
    // the room is 125. A title asking for 110 gets 110, one asking for 150 gets 125, and a
    // negative room counts as 0.
    double fitted = std::max(0.0, std::min(ZDRButton::widthForText(title, nullptr), std::floor(width - others - kBarMargin)));
    double size = kLargestTitle;
    // Steps down a point at a time from 17 and stops at 11 even if the title is still too wide
    // there.
    while (size > kSmallestTitle && sizeWithFont(title, UIFont::boldSystemFontOfSize(size)).width + kTitlePadding > fitted)
        size -= 1;
    auto& button = okButtonBarItem_->button();
    // A title that fits at 17 passes null, which replaces a smaller font set for an earlier,
    // longer title.
    button->setNormalTitleFont(size < kLargestTitle ? UIFont::boldSystemFontOfSize(size) : nullptr);
    CGRect frame = button->frame();
    frame.size.width = fitted;
    button->setFrame(frame);
    if (auto container = okButtonBarItem_->customView()) {
        CGRect box = container->frame();
        box.size.width = fitted;
        container->setFrame(box);
    }
    if (const auto& spinner = okButtonBarItem_->activityIndicator()) {
        CGRect spot = spinner->frame();
        // Centres the spinner on whole points: 20 wide in 125 gives 52.
        spot.origin.x = std::floor((fitted - spot.size.width) / 2);
        spinner->setFrame(spot);
    }
    toolbar_->setNeedsLayout();
}

void ZDRSinglePickerRollControllerIPhone::setOkButtonText(const std::string& text) {
    // The accessor makes the item if need be, so a text set before the first toolbar update is
    // kept.
    okButtonBarItem()->setTitle(text);
    fitOkButton();
}
std::string ZDRSinglePickerRollControllerIPhone::okButtonText() const {
    return okButtonBarItem_ ? okButtonBarItem_->buttonTitle() : std::string();
}
// Before the item exists it counts as enabled, and asking does not create it.
bool ZDRSinglePickerRollControllerIPhone::isOkButtonEnabled() const { return !okButtonBarItem_ || okButtonBarItem_->isEnabled(); }
void ZDRSinglePickerRollControllerIPhone::setOkButtonEnabled(bool enabled) { okButtonBarItem()->setEnabled(enabled); }
