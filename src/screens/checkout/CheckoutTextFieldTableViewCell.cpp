/*
 * Narrows the captioned text row to a single field bound to an order comment. The base class still
 * drives the flow: its setup calls readData and its change action calls writeData, and both land
 * in the overrides here, which use the comment in place of the target and key path.
 */
#include "screens/checkout/CheckoutTextFieldTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutOrderCommentLength.h"

void CheckoutTextFieldTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                                const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                                const platform::NSIndexPath& indexPath) {
    // Must be set before the base setup, which calls readData; otherwise a reused cell would show
    // the previous row's comment.
    orderComment_ = configuration.target.isObject()
                        ? std::dynamic_pointer_cast<webservice::types_OrderComment>(configuration.target.object())
                        : nullptr;
    CheckoutTextTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    label_->setText("");
    label_->setHidden(true);
    textField_->setPlaceholder("");
    textField_->setKeyboardType(platform::UIKeyboardType::ASCIICapable);
    textField_->setAutocapitalizationType(platform::UITextAutocapitalizationType::Sentences);
    textField_->setSecureTextEntry(false);
    // Replaces the answer the base setup derived from the record's input type: only the presence
    // of a comment decides.
    isEditable_ = orderComment_ != nullptr;
}

void CheckoutTextFieldTableViewCell::readData() {
    textField_->setText(orderComment_ ? orderComment_->text().value_or("") : "");
}

void CheckoutTextFieldTableViewCell::writeData() {
    if (orderComment_) orderComment_->setText(textField_->text());
}

bool CheckoutTextFieldTableViewCell::shouldChangeCharactersInRange(platform::UITextField& field, platform::NSRange range,
                                                                   const std::string& replacement) {
    if (!orderComment_ || CheckoutOrderCommentLength::accepts(*orderComment_, field.text(), range, replacement)) return true;
    CheckoutOrderCommentLength::showRefusal(*orderComment_);
    return false;
}

void CheckoutTextFieldTableViewCell::layoutSubviews() {
    CheckoutTextTableViewCell::layoutSubviews();
    const auto& font = textField_->font();
    double width = contentView()->bounds().size.width;
    // Replaces the frame the base has just set beside the caption. At width 320 the field runs
    // from 9 to 309.
    textField_->setFrame(platform::CGRectIntegral(platform::CGRectMake(9, 11, width - 20, font->ascender() - font->descender())));
}
