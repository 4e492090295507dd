/*
 * Shows the name of the choice whose item equals the target's value, and opens the chooser list on
 * a tap. Setup keeps both places, the value's and the choices', and reads the choices into items_;
 * readData() then looks the value up there. The form's check, dataIsOkOfCellConfiguration(), needs
 * no cell and reads both places afresh from the record. An empty list of choices changes the look,
 * the check and the tap alike.
 */
#include "screens/checkout/CheckoutChooserTableViewCell.h"
#include <algorithm>
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

CheckoutChooserTableViewCell::CheckoutChooserTableViewCell(const std::string& reuseIdentifier)
    : CheckoutPickerRowTableViewCell(reuseIdentifier) {}

double CheckoutChooserTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

// Shared by the row, its check and the chooser screen, so all three agree on what counts as a
// choice. A value that is not a list gives no choices, and entries of another type are skipped.
std::vector<std::shared_ptr<CheckoutChooserItem>> CheckoutChooserTableViewCell::itemsAt(const platform::Value& target,
                                                                                        const std::string& keyPath) {
    std::vector<std::shared_ptr<CheckoutChooserItem>> items;
    platform::Value list = CheckoutKeyPath::read(target, keyPath);
    if (!list.isArray()) return items;
    for (const platform::Value& entry : list.array())
        if (entry.isObject())
            if (auto item = std::dynamic_pointer_cast<CheckoutChooserItem>(entry.object())) items.push_back(item);
    return items;
}

bool CheckoutChooserTableViewCell::dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    auto items = itemsAt(configuration.itemsTarget, configuration.itemsKeyPath);
    // The order of the tests matters: with no choices even a mandatory empty row passes. An absent
    // value then passes just for an optional row. A value must match a choice even there: "AT"
    // among CH and DE fails.
    if (items.empty()) return true;
    platform::Value value = CheckoutKeyPath::read(configuration.target, configuration.keyPath);
    if (value.isNone()) return !configuration.mandatory;
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return CheckoutKeyPath::same(item->item(), value); });
}

void CheckoutChooserTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                              const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                              const platform::NSIndexPath& indexPath) {
    // The places and choices are stored before the base setup, because readData() depends on them
    // and would otherwise search those of the cell's previous record.
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    itemsTarget_ = configuration.itemsTarget;
    itemsKeyPath_ = configuration.itemsKeyPath;
    items_ = itemsAt(itemsTarget_, itemsKeyPath_);
    // The arrow promises a real choice, so a single one shows none. Both branches set the
    // accessory, as a reused cell may carry the other state.
    if (items_.size() > 1) {
        CheckoutFormLook::setDisclosureAccessory(*this);
    } else {
        setAccessoryView(nullptr);
        setAccessoryType(platform::UITableViewCellAccessoryType::None);
    }
    if (!items_.empty()) {
        CheckoutPickerRowTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
        return;
    }
    // Nothing to choose: the row asks for nothing (it passes the form's check whatever it holds), so it must not
    // read "required" over a field no tap can fill. It shows the caption in the optional look and no placeholder.
    CheckoutTableViewCellConfiguration nothingAsked = configuration;
    nothingAsked.mandatory = false;
    CheckoutPickerRowTableViewCell::setupWithCellConfiguration(nothingAsked, form, indexPath);
    // Cleared after the base setup, so that nothing set there can bring the placeholder back.
    textField_->setPlaceholder("");
}

void CheckoutChooserTableViewCell::readData() {
    // Emptied first, so an absent value or one that matches no choice leaves a blank field and not
    // the previous name. If several choices match, the last one's name stays.
    textField_->setText("");
    platform::Value value = CheckoutKeyPath::read(target_, keyPath_);
    if (value.isNone()) return;
    for (const auto& item : items_)
        if (CheckoutKeyPath::same(item->item(), value)) textField_->setText(item->name());
}

// Runs after the base layout and keeps its vertical positions and heights; just the caption's
// width and the field's x and width are recomputed.
void CheckoutChooserTableViewCell::layoutSubviews() {
    CheckoutPickerRowTableViewCell::layoutSubviews();
    const std::string& caption = label_->text();
    if (caption.empty()) return;  // the field has the whole width
    // The text rows have no arrow: their content is the row less its insets on both sides.
    double rowWidth = bounds().size.width - 2 * contentView()->frame().origin.x;
    double column = CheckoutFormLook::captionColumnWidth(caption, label_->font(), rowWidth);
    double width = contentView()->bounds().size.width;
    auto labelFrame = label_->frame(), fieldFrame = textField_->frame();
    label_->setFrame(platform::CGRectIntegral(
        platform::CGRectMake(labelFrame.origin.x, labelFrame.origin.y, column, labelFrame.size.height)));
    // The field starts 19 after the column's width and ends 11 before the content's edge. With a
    // column of 100 and a content width of 290 it runs from 119 for 160, to 279. A very wide
    // column gives width 0 and not a negative one.
    textField_->setFrame(platform::CGRectIntegral(
        platform::CGRectMake(column + 19, fieldFrame.origin.y, std::max(0.0, width - 30 - column), fieldFrame.size.height)));
}

void CheckoutChooserTableViewCell::openPicker(CheckoutTemplateViewController& form) {
    // A single choice still opens the list although the row shows no arrow, which lets the user
    // set a value that is still absent.
    if (items_.empty()) return;
    // The chooser gets the places and not items_, so it reads the choices again and writes the
    // result into the target itself.
    platform::NavigatorQuery query{{"label", label_->text()},
                                   {"target", target_},
                                   {"keyPath", keyPath_},
                                   {"itemsTarget", itemsTarget_},
                                   {"itemsKeyPath", itemsKeyPath_}};
    form.navigateToURL("checkout/chooserCell", query);
}
