#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#include "model/Position.h"
#include "platform/ui/UIPickerView.h"
#include "toolkit/ScreenViewController.h"

class ShoppingList;
namespace platform {
class UIToolbar;
}
class ZDRActivityBarButtonItem;

// Asked to close the wheel (after a save, or a tap on the dimmed area).
class SaveListPickerPopupDelegate {
public:
    virtual ~SaveListPickerPopupDelegate() = default;
    virtual void dismissSaveListPicker() = 0;
};

// The wheel of the user's writable shopping lists: its user hands it positions, shows it, and the save item adds
// the positions to the list under the wheel and stores that list.
//
// The lists are read when the wheel is filled (updateShoppingLists) and kept as shown: the save takes the list
// the user saw under the wheel, not whatever list has that row by then, and a row beyond the lists shown (no
// writable list at all) saves nothing. The lists may be read again while the wheel is open (a load, an account
// update), which holds newer copies: the save goes into the copy held then, found by its id, so that what was
// changed in it meanwhile is kept. A list gone meanwhile (or become read-only) takes nothing: the user is told,
// and the wheel is filled again and stays open with the positions. With no writable list on the wheel the save
// takes nothing and says so before the wheel closes. A picker pushed onto a navigation controller (the tablet's
// popover) is filled as it appears, as no user fills it before. The view: a white panel at the bottom (toolbar with the save item over a
// 216-point wheel) above a dimmed area whose tap closes the wheel through the popup delegate.
//
// Made once by each user, which keeps it; main thread only.
class SaveListPickerRollController : public ScreenViewController,
                                     public platform::UIPickerViewDataSource,
                                     public platform::UIPickerViewDelegate {
public:
    SaveListPickerRollController();

    const std::vector<PositionPtr>& positions() const { return positions_; }
    void setPositions(std::vector<PositionPtr> positions) { positions_ = std::move(positions); }
    void setPopupDelegate(const std::weak_ptr<SaveListPickerPopupDelegate>& delegate) { popupDelegate_ = delegate; }
    const std::shared_ptr<platform::UIView>& presentingView() const { return presentingView_; }
    void setPresentingView(std::shared_ptr<platform::UIView> view) { presentingView_ = std::move(view); }

    // Reads the writable lists again and fills the wheel with them.
    void updateShoppingLists();
    void showPicker();
    void hidePicker();
    // The save: the positions into the list shown under the wheel, which is stored; then the delegate closes.
    void updateList();
    void cancel();
    platform::CGSize popupSize() const { return platform::CGSizeMake(popoverWidth_, 271); }
    // The user's lists that are not read-only, in the application's order, from the services' user-side lists.
    static std::vector<std::shared_ptr<ShoppingList>> writeableShoppingLists(const ScreenServices& services);
    // The writable list as the user lists hold it now of `shown` (a list read earlier): the same list, else
    // the one with its id; none when it is gone or read-only now.
    static std::shared_ptr<ShoppingList> currentCopyOf(const ScreenServices& services,
                                                       const std::shared_ptr<ShoppingList>& shown);
    // The lists on the wheel now.
    const std::vector<std::shared_ptr<ShoppingList>>& shownLists() const { return shown_; }
    int32_t selectedRow() const { return selectedRow_; }
    const std::shared_ptr<platform::UIPickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<platform::UIView>& pickerViewContainer() const { return container_; }

    long numberOfComponentsInPickerView(platform::UIPickerView&) override { return 1; }
    long numberOfRowsInComponent(platform::UIPickerView&, long) override { return long(shown_.size()); }
    std::optional<std::string> titleForRow(platform::UIPickerView&, long row, long) override;
    void didSelectRow(platform::UIPickerView&, long row, long) override { selectedRow_ = int32_t(row); }
    // The wheel's width less a margin, so that a list's whole name shows (half the panel cut longer names).
    std::optional<double> widthForComponent(platform::UIPickerView& wheel, long) override {
        return std::max(popoverWidth_ / 2, wheel.bounds().size.width - 20);
    }

    // The bar's size of title in the save item (its button draws larger than the bar's other items otherwise),
    // the button as wide as that title needs.
    static void fitSaveItemToBar(ZDRActivityBarButtonItem& item);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::vector<PositionPtr> positions_;
    std::weak_ptr<SaveListPickerPopupDelegate> popupDelegate_;
    std::shared_ptr<platform::UIView> presentingView_;
    std::shared_ptr<platform::UIPickerView> pickerView_;
    std::shared_ptr<platform::UIToolbar> toolbar_;
    std::shared_ptr<platform::UIView> container_;
    std::shared_ptr<ZDRActivityBarButtonItem> saveItem_;
    std::vector<std::shared_ptr<ShoppingList>> shown_;
    int32_t selectedRow_ = 0;
    double popoverWidth_ = 320;
};
