/*
 * Runs a one-field form that ends in a stored ShoppingList. An init method turns the query into
 * shoppingList_ and newList_, loadView builds the table and the single text field, and the cell
 * callback puts that field into the row. The Save button and the return key meet in save(), which
 * checks first the text and then the lists held by the services, and leaves with an alert at the
 * first failure. The list object is changed only after the last check, so a refused or cancelled
 * entry leaves nothing to undo. Init has to come before the view loads, since viewDidLoad takes
 * its titles from those two fields.
 */
#include "screens/account/AccountListNameController.h"
#include "foundation/ZDRLocalization.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/account/ListNaming.h"
#include "screens/common/PositionListObject.h"
#include "screens/common/SaveListPickerRollController.h"
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

AccountListNameController::AccountListNameController() { setHidesBottomBarWhenPushed(isTablet()); }

// Chooses the mode from two query entries. No "positionList", or one that is not a ShoppingList,
// gives a null list and so a new one; a list with "newList" equal to "YES" is also new; a list
// with the flag absent or spelled otherwise, such as "yes", is a rename.
void AccountListNameController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    shoppingList_ = std::dynamic_pointer_cast<ShoppingList>(PositionListObject::fromQuery(query, "positionList"));
    auto flag = query.find("newList");
    bool keepNew = flag != query.end() && flag->second.toString() == "YES";
    newList_ = !shoppingList_ || keepNew;
    if (auto found = query.find("popover"); found != query.end() && found->second.isObject())
        popover_ = std::dynamic_pointer_cast<UIPopoverController>(found->second.object());
}

bool AccountListNameController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>&,
                                                          const NavigatorQuery& query) {
    // A prefix test: rfind from position 0 can match only at the start, so any selector beginning
    // with this text is accepted and others are left unhandled, with the fields untouched.
    if (selector.rfind("initWithShoppingList", 0) != 0) return false;
    shoppingList_ = std::dynamic_pointer_cast<ShoppingList>(PositionListObject::fromQuery(query, "positionList"));
    newList_ = false;
    return true;
}

std::string AccountListNameController::titleForNavigationBar() const {
    SC_ASSERT_MAIN_THREAD();
    // The null test matters for the selector route, which sets newList_ to false even when the
    // query holds no ShoppingList.
    if (newList_ || !shoppingList_) return localized("enter_list_name");
    return shoppingList_->name();
}

std::string AccountListNameController::titleForTextField() const {
    SC_ASSERT_MAIN_THREAD();
    return newList_ ? localized("as_new_list") : localized("rename");
}

// Asks the services anew on each call, so a list added while the screen is open counts too. The
// position refers to that momentary result; save() uses only its sign.
long AccountListNameController::indexForName(const std::string& name) const {
    SC_ASSERT_MAIN_THREAD();
    return listnaming::indexForName(SaveListPickerRollController::writeableShoppingLists(services()), name);
}

void AccountListNameController::save() {
    SC_ASSERT_MAIN_THREAD();
    const std::string name = listnaming::trimmedName(textField_ ? textField_->text() : std::string());
    // This alert has no delegate, so the keyboard stays down after it, unlike the two alerts below
    // that pass this controller.
    if (name.empty()) {
        textField_->resignFirstResponder();
        std::make_shared<UIAlertView>(localized("invalid_input"), localized("list_please_enter_name"), nullptr,
                                      localized("ok"))
            ->show();
        return;
    }
    if (listnaming::isTooLongForAList(name)) {
        // The typed name stays, and the keyboard comes back when the alert goes, for the user to shorten it.
        std::make_shared<UIAlertView>(localized("invalid_input"), localized("list_name_too_long"),
                                      std::dynamic_pointer_cast<AccountListNameController>(shared_from_this()),
                                      localized("ok"))
            ->show();
        return;
    }
    if (indexForName(name) >= 0) {
        auto message = localized("list_please_enter_other_name");
        // Puts the name in place of the first two-character placeholder: "A %@ B" with the name
        // "Milk" becomes "A Milk B". A text without the placeholder is shown as it is.
        if (auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, name);
        std::make_shared<UIAlertView>(localized("already_existing_list"), message,
                                      std::dynamic_pointer_cast<AccountListNameController>(shared_from_this()),
                                      localized("ok"))
            ->show();
        return;
    }
    // Only a rename needs the lookup; a new list has not been stored by this screen yet.
    if (!newList_ && shoppingList_) {
        // An account update (a sync that got through while this screen was open) may have replaced or dropped
        // the list: the name goes to the list held now, so that the copy the screen was opened with brings back
        // neither the shop's old positions nor a list the shop no longer has.
        auto current = SaveListPickerRollController::currentCopyOf(services(), shoppingList_);
        if (!current) {
            textField_->resignFirstResponder();
            std::make_shared<UIAlertView>(
                localized("list_selection"),
                ZDRLocalization::sharedLocalization().localizedFormat("list_no_longer_there", {shoppingList_->name()}),
                nullptr, localized("ok"))
                ->show();
            return;
        }
        shoppingList_ = std::move(current);
    }
    // Three cases meet here: the current copy for a rename, the list handed over for a new one, or
    // no list at all, for which one is made with the name.
    if (shoppingList_) shoppingList_->setName(name);
    else shoppingList_ = std::make_shared<ShoppingList>(name);
    if (auto userLists = services().userLists()) userLists->storeShoppingList(shoppingList_);
    close();
}

void AccountListNameController::cancel() {
    SC_ASSERT_MAIN_THREAD();
    if (ZDRAdditions::isModal(*this)) dismissViewController(true);
    else if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The order decides: modal presentation wins, then a popover whose controller came with the query,
// and otherwise the screen is popped from its navigation stack.
void AccountListNameController::close() {
    SC_ASSERT_MAIN_THREAD();
    if (ZDRAdditions::isModal(*this)) dismissViewController(true);
    else if (ZDRAdditions::isPopover(*this) && popover_) popover_->dismissPopoverAnimated(true);
    else if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Made on first use and then kept, so the height and the view of a header come from the same
// factory and text colour.
ZDRGroupedTableViewHeaderFactory& AccountListNameController::tableViewHeaderFactory() {
    if (!headerFactory_) {
        headerFactory_ = std::make_shared<ZDRGroupedTableViewHeaderFactory>();
        headerFactory_->setTextColor(color("tableSectionTitle", config::kScopeCheckout));
    }
    return *headerFactory_;
}

std::optional<std::string> AccountListNameController::titleForHeaderInSection(UITableView&, long section) {
    if (section == 0) return titleForTextField();
    return std::nullopt;
}

std::optional<double> AccountListNameController::heightForHeaderInSection(UITableView& table, long section) {
    return tableViewHeaderFactory().heightForHeaderInSection(table, section);
}

std::shared_ptr<UIView> AccountListNameController::viewForHeaderInSection(UITableView& table, long section) {
    return tableViewHeaderFactory().viewForHeaderInSection(table, section);
}

// Builds a fresh cell each time but places the same text field in it, so typed text survives a
// table reload. The field is inset by 5 points on both sides: a content width of 320 gives a field
// 310 wide, starting at x = 5.
std::shared_ptr<UITableViewCell> AccountListNameController::cellForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    auto bounds = cell->contentView()->bounds();
    textField_->setFrame(CGRectMake(5, 0, bounds.size.width - 10, bounds.size.height));
    cell->contentView()->addSubview(textField_);
    return cell;
}

// Returning false keeps the field from handling the key itself; save() alone decides what follows.
bool AccountListNameController::textFieldShouldReturn(UITextField&) {
    save();
    return false;
}

// Reached from the alerts for a name that is too long or already taken, which pass this controller
// as their delegate.
void AccountListNameController::alertViewDidDismissWithButtonIndex(UIAlertView&, long) {
    if (textField_) textField_->becomeFirstResponder();
}

void AccountListNameController::loadView() {
    ScreenViewController::loadView();
    auto bounds = view()->bounds();
    tableView_ = std::make_shared<UITableView>(bounds, UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    auto self = std::dynamic_pointer_cast<AccountListNameController>(shared_from_this());
    // The field must exist before the table gets its data source, because cellForRowAtIndexPath
    // uses it without a null test.
    textField_ = listnaming::makeNameField(self);
    setThemedBackground("newList");
    view()->addSubview(tableView_);
    tableView_->setDataSource(self);
    tableView_->setTableDelegate(self);
    if (flag("fixedPopoverSize")) setContentSizeForViewInPopover(CGSizeMake(number("fixedPopoverWidth"), number("fixedPopoverHeight")));
    else setContentSizeForViewInPopover(CGSizeMake(320, 1024));
}

void AccountListNameController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    navigationItem()->setTitle(titleForNavigationBar());
    setTitle(titleForNavigationBar());
    // With the back button hidden, the bar offers only Cancel and Save as ways out.
    navigationItem()->setHidesBackButton(true);
    // The buttons hold a weak reference: the controller's navigation item owns them, so a strong
    // one would form a cycle that keeps the controller alive.
    std::weak_ptr<AccountListNameController> weak = std::dynamic_pointer_cast<AccountListNameController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        localized("cancel"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->cancel();
        }));
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        localized("save"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->save();
        }));
    tableView_->setSeparatorColor(color("tableViewSeparator"));
}

void AccountListNameController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // Reloading comes before the focus request, since the field joins the view tree only through
    // its row.
    tableView_->reloadData();
    textField_->becomeFirstResponder();
}

void AccountListNameController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    // The field is in the window only once its row is: the keyboard comes up now at the latest.
    if (textField_ && !textField_->isFirstResponder()) textField_->becomeFirstResponder();
}
