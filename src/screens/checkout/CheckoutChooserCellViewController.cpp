/*
 * Lists the choices found at one place and writes the chosen item to another, both given in the
 * navigator query as a target and a key path. The choices are read once when the screen is made,
 * while the current value is read again for each cell drawn. A tap writes and then pops the
 * screen; the row that opened it has to read its value again to show the change.
 */
#include "screens/checkout/CheckoutChooserCellViewController.h"
#include "platform/ui/UINavigationController.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutChooserTableViewCell.h"
#include "screens/checkout/CheckoutKeyPath.h"

void CheckoutChooserCellViewController::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery& query) {
    initWithProcessor({});
    auto entry = [&](const char* key) { return queryValue(query, key); };
    label_ = entry("label").toString();
    target_ = entry("target");
    keyPath_ = entry("keyPath").toString();
    // Entries that are not chooser items are dropped by itemsAt(), so row numbers count positions
    // in items_ and not in the source list.
    items_ = CheckoutChooserTableViewCell::itemsAt(entry("itemsTarget"), entry("itemsKeyPath").toString());
    // Comes after label_ is set, because the title is taken from it.
    setupMode();
}

void CheckoutChooserCellViewController::viewWillAppear(bool animated) {
    CheckoutTemplateViewController::viewWillAppear(animated);
    setupMode();
}

void CheckoutChooserCellViewController::setupMode() {
    setupViewWithTitel(label_, kButtonBack, kButtonNone, kButtonNone, kButtonNone, 0);
}

long CheckoutChooserCellViewController::numberOfRows(long section) { return section == 0 ? long(items_.size()) : 0; }

CheckoutTableViewCellConfiguration CheckoutChooserCellViewController::cellConfigurationForRowAtIndexPath(
    const platform::NSIndexPath& path) {
    CheckoutTableViewCellConfiguration record;
    if (path.section != 0 || path.row < 0 || size_t(path.row) >= items_.size()) return record;
    const auto& item = items_[size_t(path.row)];
    // Both classes are check-mark rows, the grey one by inheritance, so the cast in
    // cellForRowAtIndexPath() finds either and gives it a box.
    record.cellClass = item->canChoose()
                           ? &checkoutCellClass<CheckoutCheckMarkTableViewCell>("CheckoutCheckMarkTableViewCell")
                           : &checkoutCellClass<CheckoutCheckMarkTableViewCellNotSelectable>(
                                 "CheckoutCheckMarkTableViewCellNotSelectable");
    record.label = item->name();
    return record;
}

std::shared_ptr<platform::UITableViewCell> CheckoutChooserCellViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const platform::NSIndexPath& path) {
    auto cell = CheckoutTemplateViewController::cellForRowAtIndexPath(table, path);
    if (auto mark = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(cell)) {
        platform::Value value = CheckoutKeyPath::read(target_, keyPath_);
        // An absent value ticks nothing, even if a choice's own item is absent too. Each row is
        // compared by itself, so two choices with the same item are both ticked.
        bool ticked = size_t(path.row) < items_.size() && !value.isNone() &&
                      CheckoutKeyPath::same(items_[size_t(path.row)]->item(), value);
        mark->setAccessoryTypeZDR(ticked ? 3 : 0);
    }
    return cell;
}

void CheckoutChooserCellViewController::selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) {
    // A negative row turns into a huge number in the cast and is refused by the same comparison.
    if (path.section != 0 || size_t(path.row) >= items_.size()) return;
    const auto& item = items_[size_t(path.row)];
    // A grey row can still be tapped, so the refusal happens here: nothing is written and the list
    // stays open.
    if (!item->canChoose()) return;
    CheckoutKeyPath::write(target_, keyPath_, item->item());
    goBack();
}

void CheckoutChooserCellViewController::backButtonAction() { goBack(); }

void CheckoutChooserCellViewController::goBack() {
    // Without a navigation controller the screen stays, but a choice already written remains
    // written.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
