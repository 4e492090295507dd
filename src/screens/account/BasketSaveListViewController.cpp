/*
 * Collects positions into an unsaved shopping list and stores them as a new list or adds them to
 * an existing one. The positions come from the query or, without them, from the basket, which may
 * still be loading; a save asked for meanwhile is remembered and carried out once the basket is
 * there. The argument-free save decides on the target from the ticked row or the typed name, and
 * the indexed save does the storing and closes the screen. The ticked row is a plain index into
 * the lists read when the view loaded, so the two must change together.
 */
#include "screens/account/BasketSaveListViewController.h"
#include <utility>
#include "config/ThemeHelper.h"
#include "foundation/ZDRLocalization.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/account/ListNaming.h"
#include "screens/common/SaveListPickerRollController.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace {
// Marks the question about an existing name, so that the alert callback answers to no other alert.
constexpr long kSaveListQuestionTag = 20;
}

BasketSaveListViewController::BasketSaveListViewController() = default;

void BasketSaveListViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) { setQuery(query); }

void BasketSaveListViewController::setQuery(const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    // Each query starts from a new, empty list, so positions of an earlier query are not carried
    // over.
    shoppingList_ = std::make_shared<ShoppingList>();
    auto given = query.find("positions");
    // An array decides the source even when it is empty: the basket is then not consulted. Items
    // that are not positions are skipped.
    if (given != query.end() && given->second.isArray()) {
        for (const auto& item : given->second.array()) {
            auto position = item.isObject() ? std::dynamic_pointer_cast<Position>(item.object()) : nullptr;
            if (position) shoppingList_->updatePositionQuantityWithPosition(position->positionWithNumber(position->number()));
        }
        return;
    }
    auto store = services().store();
    auto basket = store ? store->basket() : nullptr;
    // A loaded basket is copied at once. Without a basket the call adds nothing and the list stays
    // empty.
    if (!basket || basket->isLoaded()) {
        takeBasketLines();
        return;
    }
    // Set before the callback is registered, because the callback does nothing unless it finds
    // this flag set.
    waitingForBasket_ = true;
    // The basket holds the callback and may outlive the screen; a weak reference lets the screen
    // go while the basket is still loading.
    std::weak_ptr<BasketSaveListViewController> weak =
        std::dynamic_pointer_cast<BasketSaveListViewController>(shared_from_this());
    basket->whenLoaded([weak] {
        auto self = weak.lock();
        if (!self || !self->waitingForBasket_) return;
        // Cleared before save() is called below, which would otherwise only postpone itself again.
        self->waitingForBasket_ = false;
        self->takeBasketLines();
        // Reads and clears the remembered save in one step, so it runs once, and only if the user
        // asked for it while waiting.
        if (!std::exchange(self->saveWaitingForBasket_, false)) return;
        if (self->saveButton_) self->saveButton_->stop();
        self->save();
    });
}

void BasketSaveListViewController::takeBasketLines() {
    SC_ASSERT_MAIN_THREAD();
    auto store = services().store();
    if (auto basket = store ? store->basket() : nullptr)
        for (const auto& position : basket->positions())
            if (position) shoppingList_->updatePositionQuantityWithPosition(position->positionWithNumber(position->number()));
}

long BasketSaveListViewController::indexForName(const std::string& name) const {
    SC_ASSERT_MAIN_THREAD();
    return listnaming::indexForName(writeableLists_, name);
}

// ---- Saving

void BasketSaveListViewController::save() {
    SC_ASSERT_MAIN_THREAD();
    // Saving now would store a list without the basket's lines. The request is kept as a flag, so
    // pressing the button several times still leads to one save, and the button shows activity
    // until the basket is loaded.
    if (waitingForBasket_) {
        saveWaitingForBasket_ = true;
        if (saveButton_) saveButton_->start();
        return;
    }
    const std::string name = listnaming::trimmedName(textField_ ? textField_->text() : std::string());
    // A ticked list takes precedence over a typed name, and the name is then not checked at all.
    if (selectedIndexPath_) {
        save(selectedIndexPath_->row);
        return;
    }
    if (name.empty()) {
        std::make_shared<UIAlertView>(localized("no_selection_taken"), localized("select_list"), nullptr, localized("ok"))->show();
        return;
    }
    if (listnaming::isTooLongForAList(name)) {
        std::make_shared<UIAlertView>(localized("invalid_input"), localized("list_name_too_long"), nullptr, localized("ok"))->show();
        return;
    }
    // The name is set on the collected list for the case that it is stored as new. If it goes into
    // an existing list, that list is the one stored.
    shoppingList_->setName(name);
    // A negative index means that no writeable list has this name, so a new list can be made
    // without asking.
    if (indexForName(name) < 0) {
        save(-1);
        return;
    }
    auto message = ZDRLocalization::sharedLocalization().localizedFormat("add_to_existing_list_confirm", {name});
    // The alert names this screen as its delegate, and alertViewClickedButtonAtIndex continues the
    // save. The other alerts here have no delegate, as nothing depends on their answer.
    existingListQuestion_ = std::make_shared<UIAlertView>(
        localized("already_existing_list"), message,
        std::dynamic_pointer_cast<BasketSaveListViewController>(shared_from_this()), localized("no"),
        std::vector<std::string>{localized("yes")});
    existingListQuestion_->setTag(kSaveListQuestionTag);
    existingListQuestion_->show();
}

void BasketSaveListViewController::save(long index) {
    SC_ASSERT_MAIN_THREAD();
    auto userLists = services().userLists();
    // Any negative index stands for a new list; indexes from 0 up are rows of writeableLists_.
    if (index < 0) {
        if (userLists) userLists->storeShoppingList(shoppingList_);
    } else if (index < long(writeableLists_.size())) {
        // The lists may have been read again since the table was filled: the positions go into the copy held
        // now, so that what changed in it meanwhile stays.
        const auto& shown = writeableLists_[size_t(index)];
        auto target = SaveListPickerRollController::currentCopyOf(services(), shown);
        if (!target) {
            // Removed (or made read-only) meanwhile: the table shows the lists as they are, the screen stays.
            const std::string name = shown->name();
            // Three steps whose order counts. The name was copied first because "shown" refers
            // into the vector that is replaced next. The ticks are removed while the vector still
            // matches the rows on screen, and the selection is dropped with them, since its index
            // could point to a different list afterwards.
            removeAccessoryViews();
            writeableLists_ = SaveListPickerRollController::writeableShoppingLists(services());
            if (tableView_) tableView_->reloadData();
            std::make_shared<UIAlertView>(localized("list_selection"),
                                          ZDRLocalization::sharedLocalization().localizedFormat("list_no_longer_there", {name}),
                                          nullptr, localized("ok"))
                ->show();
            return;
        }
        // The collected positions are merged into the existing list, and that list is stored, not
        // the collected one.
        target->updateWithPositionList(*shoppingList_);
        if (userLists) userLists->storeShoppingList(target);
    } else {
        return;  // the lists shrank under the screen: nothing to add to, the screen stays
    }
    // Closes the screen after either way of storing; the branches that could not save have
    // returned before this.
    cancel();
}

void BasketSaveListViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long index) {
    if (alert.tag() != kSaveListQuestionTag) return;
    existingListQuestion_.reset();
    // Index 1 is "yes". After "no" the screen stays open, so the user can type another name or
    // tick a list.
    if (index != 1) return;
    // The index is looked up again from the text now in the field, not carried over from the
    // question. If no list matches any more, nothing is saved.
    long existing = indexForName(listnaming::trimmedName(textField_ ? textField_->text() : std::string()));
    if (existing >= 0) save(existing);
}

void BasketSaveListViewController::cancel() {
    SC_ASSERT_MAIN_THREAD();
    // Leaves by the way the screen was shown: a modal one is dismissed, a pushed one is popped.
    // Also used to close after a successful save.
    if (ZDRAdditions::isModal(*this)) dismissViewController(true);
    else if (auto navigation = navigationController()) navigation->popViewControllerAnimated(false);
}

void BasketSaveListViewController::removeAccessoryViews() {
    SC_ASSERT_MAIN_THREAD();
    // Without a selection no row carries a tick, so there is nothing to clear.
    if (!selectedIndexPath_) return;
    // The table returns cells only for visible rows. A ticked row that is scrolled out of sight
    // needs no change, because its cell is built anew from selectedIndexPath_, which is reset
    // below.
    if (tableView_)
        for (long row = 0; row < long(writeableLists_.size()); ++row)
            if (auto cell = tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1)))
                cell->setAccessoryType(UITableViewCellAccessoryType::None);
    selectedIndexPath_.reset();
}

// ---- Table

long BasketSaveListViewController::numberOfRowsInSection(UITableView&, long section) {
    // Section 0 is the single row with the name field; section 1 has one row per writeable list.
    return section == 0 ? 1 : long(writeableLists_.size());
}

std::shared_ptr<UITableViewCell> BasketSaveListViewController::cellForRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    // Cells are made fresh and not dequeued, so a cell that once held the text field never turns
    // up as a list row.
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "ListSelectionCell");
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    if (path.section == 0) {
        auto bounds = cell->contentView()->bounds();
        textField_->setFrame(CGRectMake(5, 0, bounds.size.width - 10, bounds.size.height));
        // There is one text field for the life of the view. Adding it to a new cell moves it out
        // of the old one, so the typed text survives a reload.
        cell->contentView()->addSubview(textField_);
    } else if (path.row >= 0 && path.row < long(writeableLists_.size())) {
        cell->textLabel()->setText(writeableLists_[size_t(path.row)]->name());
        cell->textLabel()->setTextColor(color("textColor", config::kScopeAccount));
        // The tick is drawn from the stored selection, which restores it when the row scrolls back
        // into view.
        if (selectedIndexPath_ == path) cell->setAccessoryType(UITableViewCellAccessoryType::Checkmark);
    }
    return cell;
}

std::optional<std::string> BasketSaveListViewController::titleForHeaderInSection(UITableView&, long section) {
    if (section == 0) return localized("as_new_list");
    if (section == 1) return localized("add_to_existing_list");
    return std::nullopt;
}

ZDRGroupedTableViewHeaderFactory& BasketSaveListViewController::tableViewHeaderFactory() {
    // Made on first use and kept, so the height and the view of a header come from the same
    // factory and colours are read once.
    if (!headerFactory_) {
        headerFactory_ = std::make_shared<ZDRGroupedTableViewHeaderFactory>();
        headerFactory_->setTextColor(color("tableSectionTitle", config::kScopeCheckout));
        headerFactory_->setShadowColor(color("tableSectionTitleShadow", config::kScopeCheckout));
        headerFactory_->setShadowOffset(CGSizeMake(0, 1));
    }
    return *headerFactory_;
}

std::optional<double> BasketSaveListViewController::heightForHeaderInSection(UITableView& table, long section) {
    return tableViewHeaderFactory().heightForHeaderInSection(table, section);
}

std::shared_ptr<UIView> BasketSaveListViewController::viewForHeaderInSection(UITableView& table, long section) {
    return tableViewHeaderFactory().viewForHeaderInSection(table, section);
}

void BasketSaveListViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    // Tapping the name row withdraws the ticked list; otherwise save() would go on preferring it
    // to the typed name.
    if (path.section == 0) {
        removeAccessoryViews();
        return;
    }
    // Clears the old tick before the new path is stored, as removeAccessoryViews also resets the
    // selection.
    removeAccessoryViews();
    if (auto cell = table.cellForRowAtIndexPath(path)) cell->setAccessoryType(UITableViewCellAccessoryType::Checkmark);
    selectedIndexPath_ = path;
    if (textField_) textField_->resignFirstResponder();
}

void BasketSaveListViewController::didDeselectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    // Touches only the mark; the stored selection is changed in didSelectRowAtIndexPath and
    // removeAccessoryViews.
    if (auto cell = table.cellForRowAtIndexPath(path)) cell->setAccessoryType(UITableViewCellAccessoryType::None);
}

void BasketSaveListViewController::willDisplayCell(UITableView& table, UITableViewCell& cell, const NSIndexPath& path) {
    config::ThemeHelper::setCellBackgroundForCell(cell, path, table, config::kScopeShop);
}

bool BasketSaveListViewController::textFieldShouldReturn(UITextField&) {
    // The return key does the same as the save button, including the wait for the basket.
    save();
    return true;
}

// ---- View

void BasketSaveListViewController::loadView() {
    ScreenViewController::loadView();
    tableView_ = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    auto self = std::dynamic_pointer_cast<BasketSaveListViewController>(shared_from_this());
    // Must exist before the table gets its data source: the cell of section 0 uses the field
    // without testing it.
    textField_ = listnaming::makeNameField(self);
    setThemedBackground("saveList");
    view()->addSubview(tableView_);
    tableView_->setDataSource(self);
    tableView_->setTableDelegate(self);
}

void BasketSaveListViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    setTitle(localized("list_selection"));
    navigationItem()->setTitle(localized("list_selection"));
    navigationItem()->setHidesBackButton(true);
    // The screen holds the save button, and the button holds its action. A strong reference in the
    // action would close a cycle and keep the screen alive for good.
    std::weak_ptr<BasketSaveListViewController> weak = std::dynamic_pointer_cast<BasketSaveListViewController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        localized("cancel"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->cancel();
        }));
    // Kept as a member so that save() and the basket callback can start and stop its activity
    // display.
    saveButton_ = ZDRActivityBarButtonItem::make(localized("save"), UIBarButtonItemStyle::Bordered, color("action"),
                                                 [weak](UIBarButtonItem&) {
                                                     if (auto self = weak.lock()) self->save();
                                                 });
    SaveListPickerRollController::fitSaveItemToBar(*saveButton_);
    navigationItem()->setRightBarButtonItem(saveButton_);
    tableView_->setSeparatorColor(color("tableViewSeparator"));
    // Read once here; later appearances show the same vector again. That is why the indexed save
    // asks for the current copy of a list before adding to it.
    writeableLists_ = SaveListPickerRollController::writeableShoppingLists(services());
}

void BasketSaveListViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    tableView_->reloadData();
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, false);
}
