/*
 * Shows an order comment's text in a text view and stores edits back into the same object, which
 * setup takes from the row's record. A proposed change is measured against the length limit before
 * the view applies it. Without an order comment the view is empty and writes are dropped.
 */
#include "screens/checkout/CheckoutTextAreaTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutOrderCommentLength.h"

void CheckoutTextAreaTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                               const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                               const platform::NSIndexPath& indexPath) {
    // A target of another kind gives null here, which also drops the comment of the row a reused
    // cell showed before.
    orderComment_ = configuration.target.isObject()
                        ? std::dynamic_pointer_cast<webservice::types_OrderComment>(configuration.target.object())
                        : nullptr;
    CheckoutCommentTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    label()->setHidden(true);
    textView()->setFont(CheckoutFormLook::fieldFont(configuration.mandatory));
}

void CheckoutTextAreaTableViewCell::readData() {
    textView()->setText(orderComment_ ? orderComment_->text().value_or("") : "");
}

void CheckoutTextAreaTableViewCell::writeData() {
    if (orderComment_) orderComment_->setText(textView()->text());
}

bool CheckoutTextAreaTableViewCell::shouldChangeTextInRange(platform::UITextView& view, platform::NSRange range,
                                                            const std::string& replacement) {
    if (!orderComment_ || CheckoutOrderCommentLength::accepts(*orderComment_, view.text(), range, replacement)) return true;
    CheckoutOrderCommentLength::showRefusal(*orderComment_);
    return false;
}

void CheckoutTextAreaTableViewCell::layoutSubviews() {
    CheckoutCommentTableViewCell::layoutSubviews();
    double width = contentView()->bounds().size.width;
    // The row is 144 high, so 140 from y = 2 leaves 2 above and below.
    textView()->setFrame(platform::CGRectMake(1, 2, width - 2, 140));
}
