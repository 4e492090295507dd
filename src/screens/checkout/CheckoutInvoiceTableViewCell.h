#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

class CheckoutInvoiceDelegate;
enum class CheckoutBillVat;

// The bill row of the checkout summary: sub-total, shipping costs (when present and not 0), the voucher and
// rebate-point reductions (when the summary shown has them, not 0; shown as reductions, "−5.00 EUR"), the
// summary's priced lines, the VAT lines (vatCaption: whether the VAT is added or included, and the rate), a rule,
// the total and a note on the rebate points the order earns. Everything is read from the summary
// at the record's target and key path (key paths "<keyPath>.subTotal" and so on), every time the row is set up,
// so a reused cell shows what its summary holds; every amount is the invoice delegate's text, a negative one (a
// credit line) with the reductions' "−" right before its number (CheckoutInvoiceDelegate::withMinusSign).
// Each priced line and each VAT line is a row of its own, a caption and its amount: a long article name wraps
// within the caption column and its amount stays beside the name's first line, the lines below moving down.
// The height grows by one line height per line of the bill, a wrapped name counting each of its lines (a
// font's "leading" in the row's layout rules is its line height, the distance from one baseline to the next).
// Main thread only.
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

    // The VAT caption of a rate in per mill, saying whether the bill adds the VAT to its lines ("plus VAT 8.0%")
    // or holds it in them ("incl. VAT 8.0%"); "VAT 8.0%" for a bill that does not tell. The rate is a percentage
    // in the shop's number format with one fraction digit, left out for a rate of 0.
    static std::string vatCaption(CheckoutBillVat how, long perMill);
    // A reduction's text: the delegate's text of the amount taken off as a negative amount, whatever the sign the
    // shop gives it, with the bill's one minus before the number ("Euro −85.14", "−85.14 EUR"); "Euro 0.00" for
    // one that rounds to nothing, empty when the delegate shows no amount.
    static std::string reductionText(CheckoutInvoiceDelegate& delegate, const platform::Value& amount);
    // A caption as the column shows it, and the font it is drawn in. A word too long for the line it starts is
    // broken after a hyphen inside it ("Schraubendreher-" / "Set") or at a soft hyphen, which then shows as a
    // hyphen ("Elektro-" / "werkzeuge"; soft hyphens elsewhere are not drawn); elsewhere it wraps between words.
    // A word longer than the whole column is drawn smaller (down to 11 points), and one still too long is cut
    // with an ellipsis, the word after it starting the next line ("Schlagsc…" / "Akku", never "Schlagsc…Akku"):
    // a name is never broken inside a word without a hyphen. A quantity ("× 3", "× -3" on a
    // credit line, "×-3") is never broken: its count keeps its sign and stays beside its "×". Unchanged when it
    // needs none of it.
    struct FittedCaption {
        std::string text;
        platform::UIFontPtr font;
    };
    static FittedCaption fittedCaption(const std::string& caption, double width);
    static std::string wrappedCaption(const std::string& caption, double width);
    // How many lines a caption takes in a caption column of that width (at least one), wrapped as shown.
    static size_t captionLines(const std::string& caption, double width);
    // The amount column's width when every amount fits it; wider for one that does not.
    static constexpr double kAmountColumnWidth = 110;
    // The caption column's width in a content view of that width, beside an amount column of that width.
    static double captionWidth(double contentWidth, double amountWidth = kAmountColumnWidth);

    bool hasVoucherReduction() const { return hasVoucherReduction_; }
    bool hasRebatePointReduction() const { return hasRebatePointReduction_; }
    const std::shared_ptr<platform::UILabel>& subTotalLabel() const { return subTotalLabel_; }
    const std::shared_ptr<platform::UILabel>& subTotalAmount() const { return subTotalAmount_; }
    const std::shared_ptr<platform::UILabel>& shippingCostsLabel() const { return shippingCostsLabel_; }
    const std::shared_ptr<platform::UILabel>& shippingCostsAmount() const { return shippingCostsAmount_; }
    const std::shared_ptr<platform::UILabel>& voucherReductionAmount() const { return voucherReductionAmount_; }
    const std::shared_ptr<platform::UILabel>& rebatePointReductionAmount() const { return rebatePointReductionAmount_; }
    // One caption and one amount per priced line and per VAT line, in the summary's order.
    const std::vector<std::shared_ptr<platform::UILabel>>& positionLabels() const { return positionLabels_; }
    const std::vector<std::shared_ptr<platform::UILabel>>& positionAmounts() const { return positionAmounts_; }
    const std::vector<std::shared_ptr<platform::UILabel>>& vatLabels() const { return vatLabels_; }
    const std::vector<std::shared_ptr<platform::UILabel>>& vatAmounts() const { return vatAmounts_; }
    const std::shared_ptr<platform::UILabel>& line() const { return line_; }
    const std::shared_ptr<platform::UILabel>& totalLabel() const { return totalLabel_; }
    const std::shared_ptr<platform::UILabel>& totalAmount() const { return totalAmount_; }
    const std::shared_ptr<platform::UILabel>& rebatePointInfoLabel() const { return rebatePointInfoLabel_; }
    std::string className() const override { return "CheckoutBillTableViewCell"; }

private:
    using Labels = std::vector<std::shared_ptr<platform::UILabel>>;
    // What the bill of a summary holds.
    struct Bill {
        bool hasShipping = false, hasVoucherReduction = false, hasRebatePointReduction = false;
        std::vector<std::string> positionNames, vatNames;
        // Every amount as the invoice delegate writes it (empty for a line the bill does not show), and the
        // amount column's width: 110 points, or the widest of them.
        std::string subTotal, shipping, voucherReduction, rebatePointReduction, total;
        std::vector<std::string> positionAmounts, vatAmounts;
        double amountWidth = kAmountColumnWidth;
    };
    static Bill billOf(const platform::Value& target, const std::string& keyPath);
    platform::Value field(const char* name) const;
    // Makes the rows' labels as many as the lines (captions and amounts), adding or dropping labels at the end.
    void fitLines(Labels& captions, Labels& amounts, size_t lines);
    // Lays out one row per line from y on; y ends below the last.
    void layoutLines(const Labels& captions, const std::vector<std::string>& texts, const Labels& amounts, double& y,
                     double captionWidth, double amountX);

    bool hasVoucherReduction_ = false, hasRebatePointReduction_ = false;
    double amountWidth_ = kAmountColumnWidth;
    std::shared_ptr<platform::UILabel> subTotalLabel_, subTotalAmount_, shippingCostsLabel_, shippingCostsAmount_,
        voucherReductionLabel_, voucherReductionAmount_, rebatePointReductionLabel_, rebatePointReductionAmount_, line_,
        totalLabel_, totalAmount_, rebatePointInfoLabel_;
    Labels positionLabels_, positionAmounts_, vatLabels_, vatAmounts_;
    std::vector<std::string> positionNames_, vatNames_;  // the captions as the summary gives them, before wrapping
    platform::Value target_;
    std::string keyPath_;
};
