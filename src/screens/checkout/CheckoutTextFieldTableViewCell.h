#pragma once
#include <memory>
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "webservice/TypesSchema.h"

// The one-line order comment: a field across the whole row bound to the `text` of the order comment that the
// row's record holds as its target (no caption, no key path), written on every change and kept within the
// comment's maximum length (a longer change is refused whole, with an alert naming the maximum). Return hands
// the keyboard back to the form. Main thread only.
class CheckoutTextFieldTableViewCell : public CheckoutTextTableViewCell {
public:
    using CheckoutTextTableViewCell::CheckoutTextTableViewCell;

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    void writeData() override;
    bool shouldChangeCharactersInRange(platform::UITextField& field, platform::NSRange range,
                                       const std::string& replacement) override;
    void layoutSubviews() override;

    const std::shared_ptr<webservice::types_OrderComment>& orderComment() const { return orderComment_; }

private:
    std::shared_ptr<webservice::types_OrderComment> orderComment_;
};
