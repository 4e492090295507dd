#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/Position.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ScreenViewController.h"

class PositionList;
class ShoppingList;
class ZDRButton;

// The presenter of a shopping-list picker: closes it and takes over what it asks for. Each call is optional;
// handlesNewListButtonPressed says whether the presenter enters new lists itself (then the picker shows no
// new-list alert of its own).
class ShoppingListPickerDelegate {
public:
    virtual ~ShoppingListPickerDelegate() = default;
    virtual void dismissShoppingListPicker() {}
    virtual void dismissPopUp() {}
    virtual bool handlesNewListButtonPressed() const { return false; }
    virtual void newListButtonPressed() {}
};

// Adds a set of positions to a shopping list: the user picks one of the writable lists on a wheel ("add to the
// chosen list"), or names a new list in an alert ("into a new list"). Nothing in the application opens it; a
// presenter makes it, hands it the positions, becomes its delegate and shows it.
//
// Adding to a list puts each position at the front of the list, unless the list holds the article already, so
// the new positions come first, the last of them on top; the list is then stored. A new list's name is trimmed;
// an empty name is refused ("invalid_input") and the name alert comes back; the name of an existing writable
// list asks whether to add to that list instead. With no writable list the new-list entry starts at once.
//
// The wheel shows the writable lists read at the first request after each appearance; a save reads them anew
// and adds to the list the wheel shows, found among them by its id.
// Main thread only.
class ShoppingListPickerController : public ScreenViewController,
                                     public platform::UIPickerViewDataSource,
                                     public platform::UIPickerViewDelegate,
                                     public platform::UIAlertViewDelegate {
public:
    // Alert tags.
    static constexpr long kNewListAlertTag = 10, kExistingListAlertTag = 20, kRefusedNameAlertTag = 30;

    ShoppingListPickerController();

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    const std::vector<PositionPtr>& positions() const { return positions_; }
    void setPositions(std::vector<PositionPtr> positions) { positions_ = std::move(positions); }
    void setDelegate(const std::weak_ptr<ShoppingListPickerDelegate>& delegate) { delegate_ = delegate; }
    const platform::NSIndexPath& selectedIndexPath() const { return selectedIndexPath_; }

    // The add button: the picker closes, then the positions go into the list under the wheel (the one shown
    // there, found again among the lists read now; none when it is no longer a writable list).
    void save();
    // The positions into the writable list at the index (read now), which is stored.
    void save(long index);
    // The new list named with the alert's text.
    void saveNew(const std::string& typed);
    // A new list of the name holding the positions, stored.
    void storeNewList(const std::string& name);
    void loadNew();
    void dismissAndLoadNew();
    void showNewListAlert(const std::string& message);
    void dismissShoppingListPicker();
    long indexForName(const std::string& name) const;
    std::vector<std::shared_ptr<ShoppingList>> writeableShoppingListsNotCached() const;
    // The lists on the wheel: read at the first request after an appearance.
    const std::vector<std::shared_ptr<ShoppingList>>& writeableShoppingLists();
    // The list holds a position of the same article (the same key) already.
    static bool objectIsElementOf(const Position& position, const PositionList& list);

    const std::shared_ptr<platform::UIPickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<ZDRButton>& newListButton() const { return newListButton_; }
    const std::shared_ptr<ZDRButton>& addButton() const { return addButton_; }
    const std::shared_ptr<platform::UIAlertView>& newListAlert() const { return newListAlert_; }

    long numberOfComponentsInPickerView(platform::UIPickerView&) override { return 1; }
    long numberOfRowsInComponent(platform::UIPickerView&, long) override { return long(writeableShoppingLists().size()); }
    std::optional<std::string> titleForRow(platform::UIPickerView&, long row, long) override;
    void didSelectRow(platform::UIPickerView&, long row, long) override;
    void alertViewClickedButtonAtIndex(platform::UIAlertView& alert, long index) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    // Each position at the front of the list unless it holds the article already; the list is stored.
    void addPositionsTo(const std::shared_ptr<ShoppingList>& list);

    std::vector<PositionPtr> positions_;
    std::weak_ptr<ShoppingListPickerDelegate> delegate_;
    std::optional<std::vector<std::shared_ptr<ShoppingList>>> cachedLists_;
    platform::NSIndexPath selectedIndexPath_ = platform::NSIndexPath::indexPathForRow(0, 1);
    std::shared_ptr<platform::UIPickerView> pickerView_;
    std::shared_ptr<platform::UIView> pickerContainer_;
    std::shared_ptr<ZDRButton> newListButton_, addButton_;
    std::shared_ptr<platform::UIAlertView> newListAlert_, questionAlert_;
    std::string pendingName_;  // the new list's name while the existing-list question is open
};
