#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "toolkit/ScreenViewController.h"

class ShoppingList;
class ZDRActivityBarButtonItem;
class ZDRGroupedTableViewHeaderFactory;

// Saves positions into a shopping list ("list/savetolist", modal): into a new list whose name the user types, or
// added to one of the user's writable lists chosen in the table. The query's "positions" (an array of positions)
// are saved; without it, copies of every basket position (the basket itself is not changed).
//
// The table: section 0 the name field ("as_new_list"); section 1, when the user has writable lists, one row per
// list ("add_to_existing_list"), a tap ticks it. A ticked list wins over a typed name; typing clears the tick.
// Save: neither a name nor a list asks for one ("no_selection_taken"); the name of an existing writable list asks
// whether to add to that list ("already_existing_list"; yes adds, no keeps the screen open); otherwise the new
// list is stored (it joins the user's lists in name order and becomes the last selected list). Adding to a list
// adds each position's quantity to that list's line of the same article, or appends it, in the list as the user
// lists hold it at the save (found by its id: they may have been read again meanwhile); a list gone or made
// read-only meanwhile takes nothing: the user is told and the table shows the lists as they are. Nothing is
// stored before a save; cancel stores nothing.
//
// Made by the router for one saving; main thread only.
class BasketSaveListViewController : public ScreenViewController,
                                     public platform::UITableViewDataSource,
                                     public platform::UITableViewDelegate,
                                     public platform::UITextFieldDelegate,
                                     public platform::UIAlertViewDelegate {
public:
    BasketSaveListViewController();

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    // The new, unnamed list of the positions to save. Without "positions" it is the basket's lines; while the
    // basket's stored lines are still being read (a start, a reload) they are taken once they are in, and a
    // save asked for meanwhile waits for them with its button spinning, so the list never holds only the few
    // lines changed during the read.
    void setQuery(const platform::NavigatorQuery& query);
    bool isWaitingForTheBasket() const { return waitingForBasket_; }

    const std::shared_ptr<ShoppingList>& shoppingList() const { return shoppingList_; }
    const std::vector<std::shared_ptr<ShoppingList>>& writeableShoppingLists() const { return writeableLists_; }
    const std::optional<platform::NSIndexPath>& selectedIndexPath() const { return selectedIndexPath_; }
    const std::shared_ptr<platform::UITextField>& textField() const { return textField_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ZDRActivityBarButtonItem>& saveButton() const { return saveButton_; }

    void save();
    // -1: the new list; else the writable list at that index takes the positions.
    void save(long index);
    void cancel();
    long indexForName(const std::string& name) const;
    void removeAccessoryViews();

    long numberOfSectionsInTableView(platform::UITableView&) override { return writeableLists_.empty() ? 1 : 2; }
    long numberOfRowsInSection(platform::UITableView&, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<std::string> titleForHeaderInSection(platform::UITableView&, long section) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void didDeselectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell,
                         const platform::NSIndexPath& path) override;
    void textFieldDidBeginEditing(platform::UITextField&) override { removeAccessoryViews(); }
    bool textFieldShouldReturn(platform::UITextField&) override;
    void alertViewClickedButtonAtIndex(platform::UIAlertView& alert, long index) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ZDRGroupedTableViewHeaderFactory& tableViewHeaderFactory();
    void takeBasketLines();

    std::shared_ptr<ShoppingList> shoppingList_;
    std::vector<std::shared_ptr<ShoppingList>> writeableLists_;
    std::optional<platform::NSIndexPath> selectedIndexPath_;
    std::shared_ptr<platform::UITableView> tableView_;
    std::shared_ptr<platform::UITextField> textField_;
    std::shared_ptr<ZDRActivityBarButtonItem> saveButton_;
    std::shared_ptr<ZDRGroupedTableViewHeaderFactory> headerFactory_;
    std::shared_ptr<platform::UIAlertView> existingListQuestion_;
    bool waitingForBasket_ = false, saveWaitingForBasket_ = false;
};
