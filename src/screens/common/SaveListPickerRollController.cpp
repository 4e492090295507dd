/*
 * Lets the user choose one of their writable lists on a wheel and puts the waiting positions into
 * it. Filling the wheel takes a snapshot of the lists, and the row titles, the selected row and
 * the save all refer to that snapshot. The save then looks up the present copy of the chosen list,
 * changes and stores it, and closes through the delegate. The positions must be set before the
 * save, and they are dropped only once it has run to its end.
 */
#include "screens/common/SaveListPickerRollController.h"
#include <cmath>
#include "foundation/ZDRLocalization.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRButton.h"

using namespace platform;

SaveListPickerRollController::SaveListPickerRollController() {
    // A width of 0 or less, set or missing, falls back to 320, so the popover size and the column
    // width always have a positive base.
    if (flag("fixedPopoverSize")) popoverWidth_ = number("fixedPopoverWidth");
    if (popoverWidth_ <= 0) popoverWidth_ = 320;
}

std::vector<std::shared_ptr<ShoppingList>> SaveListPickerRollController::writeableShoppingLists(const ScreenServices& services) {
    std::vector<std::shared_ptr<ShoppingList>> lists;
    auto userLists = services.userLists();
    // Having no user lists at all gives the same empty result as having only read-only ones;
    // updateList tells the two apart when it words its alert.
    if (!userLists) return lists;
    for (const auto& list : userLists->shoppingLists())
        if (list && !list->isReadOnly()) lists.push_back(list);
    return lists;
}

std::shared_ptr<ShoppingList> SaveListPickerRollController::currentCopyOf(const ScreenServices& services,
                                                                           const std::shared_ptr<ShoppingList>& shown) {
    if (!shown) return nullptr;
    const auto lists = writeableShoppingLists(services);
    // The same object is looked for first, over the whole vector, since this is the only match
    // possible for a list that has no id yet. Ids are compared by value, as a reload may have made
    // new objects for the same lists.
    for (const auto& list : lists)
        if (list == shown) return list;
    const auto id = shown->id_();
    if (!id || id->size() == 0) return nullptr;  // a new list is held as itself while its id is chosen
    for (const auto& list : lists)
        if (list->id_() && *list->id_() == *id) return list;
    return nullptr;
}

void SaveListPickerRollController::updateShoppingLists() {
    SC_ASSERT_MAIN_THREAD();
    shown_ = writeableShoppingLists(services());
    // Called for its effect: it loads the view if need be, and pickerView_ is null until loadView
    // has run.
    view();
    pickerView_->reloadComponent(0);
    // The row number is carried over, not the list that was on it. With row 4 selected and 3 lists
    // left, the selection moves to row 2; with none left it returns to 0, and the wheel is not
    // asked to select a row it lacks.
    if (shown_.empty()) selectedRow_ = 0;
    else if (selectedRow_ >= int32_t(shown_.size())) selectedRow_ = int32_t(shown_.size()) - 1;
    if (!shown_.empty()) pickerView_->selectRow(selectedRow_, 0, false);
}

std::optional<std::string> SaveListPickerRollController::titleForRow(UIPickerView&, long row, long) {
    if (row < 0 || row >= long(shown_.size())) return std::nullopt;
    return shown_[size_t(row)]->name();
}

// Lays the view over the presenting view, or over the key window when none is set; with neither,
// nothing is shown. It does not read the lists itself.
void SaveListPickerRollController::showPicker() {
    SC_ASSERT_MAIN_THREAD();
    auto host = presentingView_ ? presentingView_ : std::static_pointer_cast<UIView>(UIWindow::keyWindow());
    if (!host) return;
    view()->setFrame(host->bounds());
    host->addSubview(view());
}

void SaveListPickerRollController::hidePicker() {
    SC_ASSERT_MAIN_THREAD();
    // Asking for the view would load it, so a picker never shown is left unloaded.
    if (isViewLoaded()) view()->removeFromSuperview();
}

void SaveListPickerRollController::updateList() {
    SC_ASSERT_MAIN_THREAD();
    std::shared_ptr<ShoppingList> shown;
    // Stays null when the wheel is empty, which is how the code below tells "nothing to choose"
    // from "the chosen list is gone".
    if (selectedRow_ >= 0 && selectedRow_ < int32_t(shown_.size())) shown = shown_[size_t(selectedRow_)];
    auto target = currentCopyOf(services(), shown);
    if (shown && !target) {
        // Removed (or made read-only) since the wheel was filled: the positions stay for another list.
        log::write(LogLevel::Warning, "nothing saved: the list \u201c" + shown->name() + "\u201d is no longer writable");
        // The wheel is refilled before the alert, so the user returns to lists that can take the
        // positions. The return skips the closing steps and the clearing of positions_, so a
        // second save can still use them.
        updateShoppingLists();
        std::make_shared<UIAlertView>(
            localized("list_selection"),
            ZDRLocalization::sharedLocalization().localizedFormat("list_no_longer_there", {shown->name()}), nullptr,
            localized("ok"))
            ->show();
        return;
    }
    if (target) {
        target->updateWithPositions(positions_);
        if (auto userLists = services().userLists()) userLists->storeShoppingList(target);
    } else {
        // An empty wheel: closing without a word would leave the user taking the articles for kept.
        // A user whose lists are all the shop's (read-only) has lists: telling them they have none would be false.
        log::write(LogLevel::Info, "nothing saved: no writable list under the wheel");
        auto userLists = services().userLists();
        const bool holdsLists = userLists && !userLists->shoppingLists().empty();
        std::make_shared<UIAlertView>(localized("list_selection"),
                                      localized(holdsLists ? "no_writable_list_to_add_to" : "no_list_to_add_to"),
                                      nullptr, localized("ok"))
            ->show();
    }
    // The delegate is held weakly and may be gone, so the view is also removed here directly.
    // Clearing the positions last keeps a later save from adding them a second time.
    if (auto delegate = popupDelegate_.lock()) delegate->dismissSaveListPicker();
    hidePicker();
    positions_.clear();
}

// Only leaves the navigation stack: no list is changed, and the positions stay until they are
// replaced or saved.
void SaveListPickerRollController::cancel() {
    SC_ASSERT_MAIN_THREAD();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void SaveListPickerRollController::loadView() {
    auto frame = presentingView_ ? presentingView_->frame() : UIScreen::mainScreen()->bounds();
    auto root = std::make_shared<UIView>(frame);
    root->setBackgroundColor(UIColor::clearColor());
    root->setOpaque(false);
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    toolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, 0, popoverWidth_, 44));
    toolbar_->setTintColor(color("navigationBarTint"));
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The save item belongs to this controller, so a strong reference in its handler would keep
    // both alive forever. shared_from_this also means that the controller must be owned by a
    // shared_ptr before its view is loaded.
    std::weak_ptr<SaveListPickerRollController> weak =
        std::dynamic_pointer_cast<SaveListPickerRollController>(shared_from_this());
    saveItem_ = ZDRActivityBarButtonItem::make(localized("save"), UIBarButtonItemStyle::Bordered, color("action"),
                                               [weak](UIBarButtonItem&) {
                                                   if (auto self = weak.lock()) self->updateList();
                                               });
    fitSaveItemToBar(*saveItem_);
    toolbar_->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace), saveItem_});

    pickerView_ = std::make_shared<UIPickerView>(CGRectMake(0, 44, popoverWidth_, 216));
    auto self = std::dynamic_pointer_cast<SaveListPickerRollController>(shared_from_this());
    pickerView_->setDataSource(self);
    pickerView_->setDelegate(self);
    pickerView_->setShowsSelectionIndicator(true);
    pickerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);

    // Wheel, toolbar and 10 points of white below them make 270. In a frame 480 high the panel
    // starts at 210 and the dimmed area covers 0 to 210. On a resize the panel keeps its height
    // and its place at the bottom, while the dimmed area takes up the change.
    const double panelHeight = 216 + 44 + 10;
    container_ = std::make_shared<UIView>(CGRectMake(0, frame.size.height - panelHeight, frame.size.width, panelHeight));
    container_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    container_->setBackgroundColor(UIColor::whiteColor());
    // These frames replace the popover widths given above: both parts span the panel, whatever its
    // width.
    toolbar_->setFrame(CGRectMake(0, 0, frame.size.width, 44));
    pickerView_->setFrame(CGRectMake(0, 44, frame.size.width, 216));
    container_->addSubview(toolbar_);
    container_->addSubview(pickerView_);

    auto dim = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height - panelHeight));
    dim->setBackgroundColor(UIColor::blackColor());
    dim->setAlpha(0.5);
    dim->setOpaque(false);
    dim->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The dimmed view has no action of its own, so a clear button of the same frame, added after
    // it and so lying on top, takes the tap. Without a delegate the tap does nothing.
    auto closer = UIButton::buttonWithType(UIButtonType::Custom);
    closer->setFrame(dim->frame());
    closer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    closer->addTarget(
        this,
        [weak](UIControl&, const UIEvent*) {
            if (auto self = weak.lock())
                if (auto delegate = self->popupDelegate_.lock()) delegate->dismissSaveListPicker();
        },
        UIControlEventTouchUpInside);
    root->addSubview(container_);
    root->addSubview(dim);
    root->addSubview(closer);
    setView(root);
}

void SaveListPickerRollController::fitSaveItemToBar(ZDRActivityBarButtonItem& item) {
    constexpr double kTitlePadding = 20;  // as the bar's own buttons
    const auto& button = item.button();
    if (!button) return;
    auto font = UIFont::boldSystemFontOfSize(UIFont::kSmallSystemFontSize);
    button->setNormalTitleFont(font);
    // Measured in the font just set, and rounded up so that a fraction of a point does not cut the
    // title: a text 33.4 wide gives 34 + 20 = 54. The button, its container and the spinner's
    // place must all follow this one width.
    const double width = std::ceil(sizeWithFont(item.buttonTitle(), font).width) + kTitlePadding;
    CGRect frame = button->frame();
    frame.size.width = width;
    button->setFrame(frame);
    if (auto container = item.customView()) {
        CGRect box = container->frame();
        box.size.width = width;
        container->setFrame(box);
    }
    if (const auto& spinner = item.activityIndicator()) {
        CGRect spot = spinner->frame();
        // Centres the spinner in the new width: at 54 wide, a spinner of 20 starts at 17. Rounding
        // down keeps it on a whole point.
        spot.origin.x = std::floor((width - spot.size.width) / 2);
        spinner->setFrame(spot);
    }
}

void SaveListPickerRollController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    updateShoppingLists();
}

void SaveListPickerRollController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // Tested once, as the view loads: the title and the cancel item appear only if the controller
    // is already on a navigation stack, so the push has to come before anything that loads the
    // view. The back button is hidden, which leaves cancel as the bar's way out.
    if (navigationController()) {
        navigationItem()->setTitle(localized("list_selection"));
        navigationItem()->setHidesBackButton(true);
        std::weak_ptr<SaveListPickerRollController> weak =
            std::dynamic_pointer_cast<SaveListPickerRollController>(shared_from_this());
        navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            localized("cancel"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
                if (auto self = weak.lock()) self->cancel();
            }));
    }
}
