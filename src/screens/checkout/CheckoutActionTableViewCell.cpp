/*
 * Draws a form row that acts as a button and passes its tap to a target object. Setup copies the
 * caption, target and key path out of the row's configuration, and a later tap works from those
 * copies. The tap first settles the form's keyboard and selection, then calls the target.
 */
#include "screens/checkout/CheckoutActionTableViewCell.h"
#include "platform/Log.h"
#include "screens/checkout/CheckoutActionTarget.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

CheckoutActionTableViewCell::CheckoutActionTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier), label_(CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(false))) {
    CheckoutFormLook::setDisclosureAccessory(*this);
    contentView()->addSubview(label_);
}

double CheckoutActionTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

// A reused cell has all three values overwritten here, so it cannot run the previous row's action.
void CheckoutActionTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                             const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                             const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    label_->setText(configuration.label);
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    isFirstResponder_ = false;
}

bool CheckoutActionTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    auto form = tableController();
    if (form) form->hideKeyboardAtIndexPath(indexPath());
    if (isFirstResponder_) return true;
    // Deselecting comes before the target check, so the early return below leaves no row selected
    // either.
    if (form) form->deselectCellAtIndexPath(indexPath());
    // A value that holds no object and an object of another type both end as null here.
    auto* actionTarget = target_.isObject() ? dynamic_cast<CheckoutActionTarget*>(target_.object().get()) : nullptr;
    if (!actionTarget) {
        SC_LOG_ERR("action row \"" + label_->text() + "\": its target cannot run \"" + keyPath_ + "\"");
        return true;
    }
    actionTarget->performAction(keyPath_, *this);
    return true;
}

// Does not perform the action; only selectCell does.
bool CheckoutActionTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

bool CheckoutActionTableViewCell::deselectCell() {
    CheckoutTemplateTableViewCell::deselectCell();
    isFirstResponder_ = false;
    return true;
}

void CheckoutActionTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    const auto& font = label_->font();
    // A content width of 320 gives a 300 wide label, leaving 11 free on the right. The descender
    // is negative, so subtracting it adds to the height.
    label_->setFrame(platform::CGRectMake(9, 11, contentView()->bounds().size.width - 20, font->ascender() - font->descender()));
}
