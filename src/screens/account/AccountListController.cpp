#include "screens/account/AccountListController.h"
#include <algorithm>
#include <functional>
#include "config/ThemeHelper.h"
#include "model/ModelServices.h"
#include "model/Order.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "platform/Locale.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/URLNavigator.h"
#include "screens/account/AccountMenuLook.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/common/PositionListObject.h"
#include "shell/ZDRURL.h"
#include "toolkit/ListShopConfig.h"

using namespace platform;

namespace {

// The item of a row, none outside the rows.
template <class Item>
std::shared_ptr<Item> overviewItemAt(const UserListServices::List<Item>& items, long row) {
    return row >= 0 && size_t(row) < items.size() ? items[size_t(row)] : nullptr;
}

Locale overviewLocale(const ScreenServices& services) {
    auto store = services.store();
    return store ? store->locale() : Locale::current();
}

}  // namespace

// Hears the changes of the orders or the lists for the screen.
class AccountListController::ListsWatcher : public OrdersListener, public ShoppingListsListener {
public:
    explicit ListsWatcher(std::function<void()> changed) : changed_(std::move(changed)) {}
    void ordersDidChange() override { changed_(); }
    void shoppingListsDidChange() override { changed_(); }

private:
    std::function<void()> changed_;
};

void AccountListController::initWithNavigatorURL(const std::string& url, const NavigatorQuery&) {
    auto slash = url.find_last_of('/');
    initWithAccountListMode(slash == std::string::npos ? url : url.substr(slash + 1));
}

bool AccountListController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                                      const NavigatorQuery&) {
    if (selector.rfind("initWithAccountListMode", 0) != 0) return false;
    initWithAccountListMode(arguments.empty() ? std::string() : arguments.front());
    return true;
}

void AccountListController::initWithAccountListMode(const std::string& mode) {
    SC_ASSERT_MAIN_THREAD();
    mode_ = mode == "order" ? kModeOrders : kModeShoppingLists;
}

std::pair<std::string, std::string> AccountListController::textsForOrder(const Order& order) const {
    SC_ASSERT_MAIN_THREAD();
    // An order without a name is labelled with what identifies it (its id), never with an empty text.
    std::string label = AccountListDetailController::orderIdentity(order);
    if (flag("orderListShowState", config::kScopeAccount))
        if (auto state = order.stringForState()) label += " (" + *state + ")";
    // An order the shop sent without a date holds the date 0: it is shown without one, never as 1 January 1970.
    const bool dated = order.date() != Date(0);
    DateFormatter day(DateFormatter::Style::Full, DateFormatter::Style::None, overviewLocale(services()));
    std::string date = dated ? day.format(order.date()) : std::string();
    if (flag("ordersByNumber", config::kScopeAccount)) return {label, date};
    // Without a date the row's text would be empty: the order's label takes the date's place.
    if (!dated) return {label, std::string()};
    if (flag("orderListShowNumber", config::kScopeAccount)) return {date, label};
    if (Order::isDatedByDay(order.date())) return {date, std::string()};
    DateFormatter time(DateFormatter::Style::None, DateFormatter::Style::Medium, overviewLocale(services()));
    return {date, time.format(order.date())};
}

// ---- The rows

const AccountListController::Shown& AccountListController::shown() {
    if (!shown_) {
        shown_.emplace();
        if (auto userLists = services().userLists()) {
            if (mode_ == kModeOrders) shown_->orders = userLists->orders();
            else shown_->lists = userLists->shoppingLists();
        }
    }
    return *shown_;
}

std::shared_ptr<PositionList> AccountListController::shownListAt(long row) {
    if (mode_ == kModeOrders) return overviewItemAt(shown().orders, row);
    return overviewItemAt(shown().lists, row);
}

long AccountListController::rowCount() {
    return long(mode_ == kModeOrders ? shown().orders.size() : shown().lists.size());
}

// ---- Edit button

std::string AccountListController::getEditTitle(bool editing) const { return localized(editing ? "done" : "edit"); }

void AccountListController::setEditTitle(bool editing) {
    SC_ASSERT_MAIN_THREAD();
    if (auto button = navigationItem()->rightBarButtonItem()) button->setTitle(getEditTitle(editing));
}

void AccountListController::editButtonAction() { setEditing(!isEditing(), true); }

void AccountListController::setEditing(bool editing, bool animated) {
    if (swipeIndexPath_) {
        // A row showing its swiped delete button closes it first.
        if (tableView_) tableView_->setEditing(false, false);
        swipeIndexPath_.reset();
    }
    ScreenViewController::setEditing(editing, animated);
    if (tableView_) tableView_->setEditing(editing, animated);
    if (navigationItem()->rightBarButtonItem()) setEditTitle(editing);
}

// ---- Table

long AccountListController::numberOfRowsInSection(UITableView&, long) { return rowCount(); }

std::shared_ptr<UITableViewCell> AccountListController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("ListCell");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "ListCell");
        accountmenu::applyAccessory(*cell);
    }
    const char* iconKey = mode_ == kModeOrders ? "order_image" : "list_image";
    std::string title, detail;
    if (mode_ == kModeOrders) {
        if (auto order = overviewItemAt(shown().orders, path.row)) std::tie(title, detail) = textsForOrder(*order);
    } else if (auto list = overviewItemAt(shown().lists, path.row)) {
        title = list->name();
        bool readOnlyIcon = false;
        if (list->isReadOnly()) {
            auto config = ListShopConfig::get();
            if (config) config->getString(config::kScopeAccount, "read_only_list_image", &readOnlyIcon);
        }
        if (readOnlyIcon) iconKey = "read_only_list_image";
    }
    accountmenu::applyTitle(*cell, accountmenu::icon(iconKey, config::kScopeAccount, iconSize_), title);
    cell->detailTextLabel()->setText(detail);
    // A full date or a number with its state is wider than a phone's row in the menu font: it shrinks to fit.
    for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(10);
    }
    config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeAccount);
    return cell;
}

std::optional<double> AccountListController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return accountmenu::rowHeight(iconSize_);
}

void AccountListController::willDisplayCell(UITableView&, UITableViewCell& cell, const NSIndexPath&) {
    bool present = false;
    auto background = color("lightBackground", config::kScopeAccount, &present);
    if (present) cell.setBackgroundColor(background);
}

bool AccountListController::canEditRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    if (mode_ != kModeShoppingLists || !navigationItem()->rightBarButtonItem()) return false;
    auto list = overviewItemAt(shown().lists, path.row);
    return list && !list->isReadOnly();
}

std::optional<UITableViewCellEditingStyle> AccountListController::editingStyleForRowAtIndexPath(UITableView& table,
                                                                                                 const NSIndexPath& path) {
    return canEditRowAtIndexPath(table, path) ? UITableViewCellEditingStyle::Delete : UITableViewCellEditingStyle::None;
}

void AccountListController::commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (style != UITableViewCellEditingStyle::Delete || !canEditRowAtIndexPath(table, path)) return;
    if (auto userLists = services().userLists()) {
        deletingRow_ = true;
        userLists->deleteShoppingList(overviewItemAt(shown().lists, path.row));
        deletingRow_ = false;
    }
    shown_.reset();  // the table takes the row away asking for the counts without it
    table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade);
    if (shown().lists.empty()) {
        setEditing(false, false);
        navigationItem()->setRightBarButtonItem(nullptr);
    }
    table.reloadData();
    updateEmptyLabel();
}

void AccountListController::willBeginEditingRowAtIndexPath(UITableView&, const NSIndexPath& path) { swipeIndexPath_ = path; }

void AccountListController::didEndEditingRowAtIndexPath(UITableView&, const NSIndexPath&) { swipeIndexPath_.reset(); }

void AccountListController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (auto list = shownListAt(path.row)) {
        navigationItem()->setBackBarButtonItem(std::make_shared<UIBarButtonItem>(localized("back"), UIBarButtonItemStyle::Plain));
        std::string url = ZDRURL::URL(services().store(), std::string("account/detail/") + (mode_ == kModeOrders ? "order" : "list"));
        // Inside a tablet's popover the list opens there, as this overview did.
        accountmenu::openURLFrom(*this, services(), url, {{"list", PositionListObject::value(list)}});
    }
    table.deselectRowAtIndexPath(path, true);
}

// ---- View

void AccountListController::updateEmptyLabel() {
    if (emptyLabel_) emptyLabel_->setHidden(rowCount() > 0);
}

void AccountListController::loadView() {
    ScreenViewController::loadView();
    setThemedBackground(backgroundPrefix());
    auto self = std::dynamic_pointer_cast<AccountListController>(shared_from_this());
    tableView_ = accountmenu::addGroupedTable(*view(), color("groupedSeparatorColor", config::kScopeAccount),
                                              UITableViewCellSeparatorStyle::SingleLine, self, self);
}

void AccountListController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    iconSize_ = accountmenu::iconSize();
    if (mode_ == kModeOrders) setEditing(false, true);
    setEditTitle(isEditing());
    emptyLabel_ = std::make_shared<UILabel>(tableView_->frame());
    emptyLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    emptyLabel_->setTextAlignment(NSTextAlignment::Center);
    // A French notice is wider than a phone: it takes a second line rather than ending in "…".
    emptyLabel_->setNumberOfLines(0);
    emptyLabel_->setLineBreakMode(NSLineBreakMode::WordWrap);
    // The overview holds orders or lists, not a list's articles: its empty notice says which kind is missing.
    emptyLabel_->setText(localized(mode_ == kModeOrders ? "orders_none" : "shopping_lists_none"));
    emptyLabel_->setTextColor(color("textColor"));
    emptyLabel_->setBackgroundColor(tableView_->backgroundColor());
    tableView_->addSubview(emptyLabel_);
}

void AccountListController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    watchLists();
    showRows();
}

void AccountListController::watchLists() {
    if (watcher_) return;
    auto userLists = services().userLists();
    if (!userLists) return;
    std::weak_ptr<AccountListController> weak = std::dynamic_pointer_cast<AccountListController>(shared_from_this());
    watcher_ = std::make_shared<ListsWatcher>([weak] {
        // The stored orders or lists came (or changed) after the rows were read: the rows follow them, so that
        // what the stores hold is never shown as an empty list, and a list that is gone is neither shown nor
        // opened (the overview may stay in sight while the lists change, as under a tablet's popover).
        auto self = weak.lock();
        if (self && self->tableView_ && !self->deletingRow_) self->showRows();
    });
    if (mode_ == kModeOrders) listsChanged_ = userLists->addOrdersListener(watcher_);
    else listsChanged_ = userLists->addShoppingListsListener(watcher_);
}

void AccountListController::showRows() {
    SC_ASSERT_MAIN_THREAD();
    shown_.reset();
    updateEmptyLabel();
    if (mode_ == kModeOrders) {
        navigationItem()->setRightBarButtonItem(nullptr);
        setTitle(localized("orders"));
    } else {
        if (!shown().lists.empty()) {
            std::weak_ptr<AccountListController> weak = std::dynamic_pointer_cast<AccountListController>(shared_from_this());
            navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
                getEditTitle(tableView_->isEditing()), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
                    if (auto self = weak.lock()) self->editButtonAction();
                }));
        } else {
            navigationItem()->setRightBarButtonItem(nullptr);
            if (isEditing()) setEditing(false, false);  // no list left to delete, and no button to end it
        }
        // A short title: the bar holds it beside the back button and "Bearbeiten" without breaking the word.
        setTitle(localized("shopping_lists_title"));
    }
    if (flag("simpleBackButton", config::kScopeAccount)) setTitle(localized("back"));
    tableView_->reloadData();  // the rows read above, kept until the next reload
}
