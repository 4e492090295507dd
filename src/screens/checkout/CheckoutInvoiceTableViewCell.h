#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The bill row of the checkout summary: sub-total, shipping costs (when present and not 0), the voucher and
// rebate-point reductions (when the invoice delegate says the bill shows them), the summary's priced lines, the
// VAT lines ("vat" and the rate " %.1f%%" from per mill, the bare caption for a rate of 0), a rule, the total and
// a note on the rebate points the order earns. Everything is read from the summary at the record's target and
// key path (key paths "<keyPath>.subTotal" and so on); every amount is the delegate's text. Its height grows by
// one line height per line of the bill (a font's "leading" in the row's layout rules is its line height, the
// distance from one baseline to the next). Main thread only.
class CheckoutInvoiceTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutInvoiceTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutBillTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration& configuration);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    bool selectCell() override;
    bool selectCellMissingInput() override;
    void layoutSubviews() override;

    // The VAT caption of a rate in per mill: "vat" alone for 0, else "vat 8.0%".
    static std::string vatCaption(const std::string& vat, long perMill);

    bool hasVoucherReduction() const { return hasVoucherReduction_; }
    bool hasRebatePointReduction() const { return hasRebatePointReduction_; }
    const std::shared_ptr<platform::UILabel>& subTotalLabel() const { return subTotalLabel_; }
    const std::shared_ptr<platform::UILabel>& subTotalAmount() const { return subTotalAmount_; }
    const std::shared_ptr<platform::UILabel>& shippingCostsLabel() const { return shippingCostsLabel_; }
    const std::shared_ptr<platform::UILabel>& shippingCostsAmount() const { return shippingCostsAmount_; }
    const std::shared_ptr<platform::UILabel>& voucherReductionAmount() const { return voucherReductionAmount_; }
    const std::shared_ptr<platform::UILabel>& rebatePointReductionAmount() const { return rebatePointReductionAmount_; }
    const std::shared_ptr<platform::UILabel>& positionLabel() const { return positionLabel_; }
    const std::shared_ptr<platform::UILabel>& positionAmount() const { return positionAmount_; }
    const std::shared_ptr<platform::UILabel>& vatLabel() const { return vatLabel_; }
    const std::shared_ptr<platform::UILabel>& vatAmount() const { return vatAmount_; }
    const std::shared_ptr<platform::UILabel>& line() const { return line_; }
    const std::shared_ptr<platform::UILabel>& totalLabel() const { return totalLabel_; }
    const std::shared_ptr<platform::UILabel>& totalAmount() const { return totalAmount_; }
    const std::shared_ptr<platform::UILabel>& rebatePointInfoLabel() const { return rebatePointInfoLabel_; }
    std::string className() const override { return "CheckoutBillTableViewCell"; }

private:
    // What the bill of a summary holds.
    struct Bill {
        bool hasShipping = false;
        size_t positions = 0, vats = 0;
    };
    static Bill billOf(const platform::Value& target, const std::string& keyPath);
    platform::Value field(const char* name) const;

    bool hasVoucherReduction_ = false, hasRebatePointReduction_ = false;
    std::shared_ptr<platform::UILabel> subTotalLabel_, subTotalAmount_, shippingCostsLabel_, shippingCostsAmount_,
        voucherReductionLabel_, voucherReductionAmount_, rebatePointReductionLabel_, rebatePointReductionAmount_,
        positionLabel_, positionAmount_, vatLabel_, vatAmount_, line_, totalLabel_, totalAmount_, rebatePointInfoLabel_;
    platform::Value target_;
    std::string keyPath_;
};
