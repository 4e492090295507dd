#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "toolkit/ScreenViewController.h"

class ShoppingList;
class ZDRGroupedTableViewHeaderFactory;
namespace platform {
class UIPopoverController;
}

// Asks for the name of a shopping list, checks it and stores the list: a grouped table of one row holding the
// name field, under Cancel and Save.
//
// Modes. New list ("account/newList"): the query's "positionList" (a fresh list with the chosen positions, or
// none: an empty list is made) is named and stored. Rename ("account/renameList/…", or a list given without
// "newList" = "YES"): the given list gets the new name. Save (or the return key) trims blanks and line breaks at
// both ends; an empty name and the name of an existing writable list (exactly, case and all) are refused with an
// alert, and the screen stays with the typed text. A rename names the list as the lists hold it now (an account
// update may have replaced it since the screen opened); one gone or read-only meanwhile is named in an alert
// ("list_no_longer_there") and nothing is stored. Cancel stores nothing. Main thread only.
class AccountListNameController : public ScreenViewController,
                                  public platform::UITableViewDataSource,
                                  public platform::UITableViewDelegate,
                                  public platform::UITextFieldDelegate,
                                  public platform::UIAlertViewDelegate {
public:
    AccountListNameController();

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;

    const std::shared_ptr<ShoppingList>& shoppingList() const { return shoppingList_; }
    bool isNewList() const { return newList_; }
    const std::shared_ptr<platform::UITextField>& textField() const { return textField_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }

    std::string titleForNavigationBar() const;
    std::string titleForTextField() const;
    // The index of the first list of that exact name among the user's writable lists, -1 when none.
    long indexForName(const std::string& name) const;
    void save();
    void cancel();
    void close();

    long numberOfRowsInSection(platform::UITableView&, long) override { return 1; }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<std::string> titleForHeaderInSection(platform::UITableView&, long section) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    bool textFieldShouldReturn(platform::UITextField&) override;
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView&, long) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    ZDRGroupedTableViewHeaderFactory& tableViewHeaderFactory();

    std::shared_ptr<ShoppingList> shoppingList_;
    bool newList_ = true;
    std::shared_ptr<platform::UIPopoverController> popover_;
    std::shared_ptr<platform::UITableView> tableView_;
    std::shared_ptr<platform::UITextField> textField_;
    std::shared_ptr<ZDRGroupedTableViewHeaderFactory> headerFactory_;
};
