#pragma once
#include <memory>
#include "screens/checkout/CheckoutCommentTableViewCell.h"
#include "webservice/TypesSchema.h"

// The multi-line order comment: a text view over the whole row bound to the `text` of the order comment that
// the row's record holds as its target, written on every change and kept within the comment's maximum length
// (a longer change is refused whole, with an alert). Return inserts a new line. Main thread only.
class CheckoutTextAreaTableViewCell : public CheckoutCommentTableViewCell {
public:
    using CheckoutCommentTableViewCell::CheckoutCommentTableViewCell;

    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) { return 144; }

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    void writeData() override;
    bool shouldChangeTextInRange(platform::UITextView& view, platform::NSRange range, const std::string& replacement) override;
    void layoutSubviews() override;

    const std::shared_ptr<webservice::types_OrderComment>& orderComment() const { return orderComment_; }

private:
    std::shared_ptr<webservice::types_OrderComment> orderComment_;
};
