/*
 * Shows one label whose text comes from the row's record, and leaves the start of the insert
 * action to the form. Both ways of selecting the row run the base class first, then hand the
 * keyboard back and report true.
 */
#include "screens/checkout/CheckoutAddTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

CheckoutAddTableViewCell::CheckoutAddTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(true));
    contentView()->addSubview(label_);
}

// The record is ignored, so the table can ask for the height before any cell exists.
double CheckoutAddTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

void CheckoutAddTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                          const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                          const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    label_->setText(configuration.label);
    CheckoutFormLook::setDisclosureAccessory(*this, true);
}

bool CheckoutAddTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    handKeyboardBack();
    return true;
}

bool CheckoutAddTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

void CheckoutAddTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    const auto& font = label_->font();
    // Starts at x 9 and leaves 11 points free on the right: a content view 320 wide gives a label
    // from 9 to 309. Font descenders are negative, so subtracting one adds the part below the
    // baseline.
    label_->setFrame(platform::CGRectMake(9, 11, contentView()->bounds().size.width - 20, font->ascender() - font->descender()));
}
