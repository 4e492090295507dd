#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// A row of the summary that tells the user something about the bill before the order is sent (an amount that
// differs from the basket): the record's label as text, wrapped at word boundaries over as many lines as it
// needs, not selectable. Main thread only.
class CheckoutInvoiceNoticeTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutInvoiceNoticeTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutInvoiceNoticeTableViewCell"; }
    // Room for the wrapped text in the row's content width (a phone's when not known).
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration& configuration);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& noticeLabel() const { return label_; }
    std::string className() const override { return "CheckoutInvoiceNoticeTableViewCell"; }

private:
    std::shared_ptr<platform::UILabel> label_;
};
