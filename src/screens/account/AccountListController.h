#pragma once
#include <memory>
#include <optional>
#include <string>
#include "model/UserListServices.h"
#include "platform/Date.h"
#include "platform/Subscription.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ScreenViewController.h"

class Order;
class PositionList;
class ShoppingList;

// The list overview ("account/list/(initWithAccountListMode:)"): the user's past orders ("order") or shopping
// lists (any other word), one row each, in the order the user-side lists hold them; a row opens the list detail
// ("account/detail/order" or "account/detail/list", the object under "list"). In the lists mode an Edit button
// (while there is a list) lets the user delete lists that are not read-only. The rows show the user-side lists as
// they were at the last reload (each appearance, each deletion, and each change the user-side lists tell of the
// orders or the lists: the stored ones read after the screen opened, a list deleted or replaced by the account
// while the screen shows): read at the first question after it and kept until the next, so counts, cells and
// actions agree. Owned by its navigation stack; main thread only.
class AccountListController : public ScreenViewController,
                              public platform::UITableViewDataSource,
                              public platform::UITableViewDelegate {
public:
    enum Mode { kModeShoppingLists = 0, kModeOrders = 1 };

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    void initWithAccountListMode(const std::string& mode);

    int accountListMode() const { return mode_; }
    std::string backgroundPrefix() const { return "accountList"; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::UILabel>& emptyLabel() const { return emptyLabel_; }

    // Text and detail of an order's row, by the account scope's "ordersByNumber", "orderListShowState" and
    // "orderListShowNumber". The time of day is left out for an order dated by its day alone.
    std::pair<std::string, std::string> textsForOrder(const Order& order) const;

    void editButtonAction();
    void setEditTitle(bool editing);
    std::string getEditTitle(bool editing) const;

    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    std::optional<platform::UITableViewCellEditingStyle> editingStyleForRowAtIndexPath(platform::UITableView& table,
                                                                                       const platform::NSIndexPath& path) override;
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(platform::UITableView& table, platform::UITableViewCellEditingStyle style,
                            const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell, const platform::NSIndexPath& path) override;
    void willBeginEditingRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void didEndEditingRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void setEditing(bool editing, bool animated) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::string className() const override { return "AccountListController"; }

private:
    // The user's orders or lists as the rows show them (only those of the mode), read at the first question after
    // each appearance and each deletion.
    struct Shown {
        UserListServices::List<Order> orders;
        UserListServices::List<ShoppingList> lists;
    };
    const Shown& shown();
    // The rows read again and shown, with the empty notice and (lists) the Edit button.
    void showRows();
    // Subscribes to the changes of the orders or the lists, by the mode (once, at the first appearance).
    void watchLists();
    // The order or list of a row, none outside the rows.
    std::shared_ptr<PositionList> shownListAt(long row);
    long rowCount();
    void updateEmptyLabel();

    int mode_ = kModeShoppingLists;
    std::shared_ptr<platform::UITableView> tableView_;
    std::shared_ptr<platform::UILabel> emptyLabel_;
    std::optional<Shown> shown_;
    std::optional<platform::NSIndexPath> swipeIndexPath_;
    class ListsWatcher;
    std::shared_ptr<ListsWatcher> watcher_;  // held here: the user-side lists hold their listeners weakly
    platform::Subscription listsChanged_;
    bool deletingRow_ = false;  // the row of the list being deleted leaves the table by its own animation
    platform::CGSize iconSize_{0, 0};
};
