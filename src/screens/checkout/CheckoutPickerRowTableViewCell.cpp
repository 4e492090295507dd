/*
 * Ties a row's selection to opening its picker, with a flag that lets the picker open once per
 * selection. selectCell raises the flag; deselectCell and a new setup lower it. Subclasses supply
 * openPicker, and readData fills in the value during setup.
 */
#include "screens/checkout/CheckoutPickerRowTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

CheckoutPickerRowTableViewCell::CheckoutPickerRowTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(nullptr);
    textField_ = std::make_shared<platform::UITextField>(platform::CGRectZero);
    CheckoutFormLook::styleRowView(*textField_);
    if (auto color = CheckoutFormLook::color("textColor")) textField_->setTextColor(color);
    // The field just displays the value; disabled, it takes no touches and starts no editing of
    // its own.
    textField_->setEnabled(false);
    contentView()->addSubview(label_);
    contentView()->addSubview(textField_);
}

void CheckoutPickerRowTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                                const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                                const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    // Table cells are reused: a flag left from the previous row would keep this one from opening
    // its picker.
    isFirstResponder_ = false;
    label_->setText(configuration.label);
    textField_->setFont(CheckoutFormLook::fieldFont(configuration.mandatory));
    label_->setFont(CheckoutFormLook::labelFont(configuration.mandatory));
    textField_->setPlaceholder(CheckoutFormLook::placeholder(configuration.mandatory));
    readData();
    setNeedsLayout();
}

bool CheckoutPickerRowTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    if (isFirstResponder_) return true;
    // Raised before the picker opens, so a repeated selection meanwhile returns early.
    isFirstResponder_ = true;
    auto form = tableController();
    if (!form) return true;
    handKeyboardBack();
    openPicker(*form);
    return true;
}

// Leaves the flag alone, so a later tap on the marked row can still open the picker.
bool CheckoutPickerRowTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

bool CheckoutPickerRowTableViewCell::deselectCell() {
    CheckoutTemplateTableViewCell::deselectCell();
    isFirstResponder_ = false;
    return true;
}

void CheckoutPickerRowTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    CheckoutFormLook::layoutCaptionAndField(*contentView(), *label_, *textField_);
}
