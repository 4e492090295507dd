#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include <cmath>
#include <cstdio>
#include "foundation/ZDRFormat.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutInvoiceDelegate.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

using platform::CGRectIntegral;
using platform::CGRectMake;
using platform::CGRectZero;
using platform::UILabel;
using platform::Value;

namespace {

constexpr double kAmountWidth = 110;

bool present(const Value& value) { return !value.isNone() && value.toDouble() != 0; }

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// A string table format with one unsigned integer: its integer directive is filled through the checked formatter.
std::string formatCount(std::string format, unsigned long long count) {
    for (const char* directive : {"%lu", "%llu", "%ld", "%lld", "%u", "%d", "%i"}) {
        if (auto at = format.find(directive); at != std::string::npos) {
            format.replace(at, std::string(directive).size(), "%@");
            break;
        }
    }
    return formatWithObjects(format, {std::to_string(count)});
}

std::shared_ptr<UILabel> caption(const std::string& key) {
    auto label = CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(true));
    label->setTextAlignment(platform::NSTextAlignment::Left);
    if (!key.empty()) label->setText(CheckoutFormLook::localized(key));
    return label;
}

std::shared_ptr<UILabel> amount() {
    auto label = CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(true));
    label->setAutoresizingMask(platform::UIViewAutoresizingNone);
    label->setTextAlignment(platform::NSTextAlignment::Right);
    return label;
}

double ascDesc(const UILabel& label) { return label.font()->ascender() - label.font()->descender(); }

}  // namespace

CheckoutInvoiceTableViewCell::CheckoutInvoiceTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    auto delegate = CheckoutInvoiceDelegate::current();
    hasVoucherReduction_ = delegate->hasVoucherReduction();
    hasRebatePointReduction_ = delegate->hasRebatePointReduction();
    subTotalLabel_ = caption("subtotal");
    shippingCostsLabel_ = caption("shipping_costs");
    voucherReductionLabel_ = caption("voucher_reduction");
    rebatePointReductionLabel_ = caption("rebate_point_reduction");
    positionLabel_ = caption("");
    vatLabel_ = caption("vat");
    totalLabel_ = caption("total");
    subTotalAmount_ = amount();
    shippingCostsAmount_ = amount();
    voucherReductionAmount_ = amount();
    rebatePointReductionAmount_ = amount();
    positionAmount_ = amount();
    vatAmount_ = amount();
    totalAmount_ = amount();
    line_ = std::make_shared<UILabel>(CGRectZero);
    line_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    auto text = CheckoutFormLook::color("textColor");
    line_->setBackgroundColor(text ? text : platform::UIColor::blackColor());
    rebatePointInfoLabel_ = CheckoutFormLook::rowLabel(CheckoutFormLook::font("small"));
    rebatePointInfoLabel_->setLineBreakMode(platform::NSLineBreakMode::WordWrap);
    rebatePointInfoLabel_->setNumberOfLines(2);
    for (const auto& label : {subTotalLabel_, subTotalAmount_, shippingCostsLabel_, shippingCostsAmount_,
                              voucherReductionLabel_, voucherReductionAmount_, rebatePointReductionLabel_,
                              rebatePointReductionAmount_, positionLabel_, positionAmount_, vatLabel_, vatAmount_, line_,
                              totalLabel_, totalAmount_, rebatePointInfoLabel_})
        contentView()->addSubview(label);
}

CheckoutInvoiceTableViewCell::Bill CheckoutInvoiceTableViewCell::billOf(const Value& target, const std::string& keyPath) {
    Bill bill;
    bill.hasShipping = present(CheckoutKeyPath::read(target, keyPath + ".deliveryCosts"));
    bill.positions = CheckoutKeyPath::read(target, keyPath + ".summaryPosition").size();
    bill.vats = CheckoutKeyPath::read(target, keyPath + ".vatValue").size();
    return bill;
}

double CheckoutInvoiceTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    auto delegate = CheckoutInvoiceDelegate::current();
    bool voucher = delegate->hasVoucherReduction(), rebate = delegate->hasRebatePointReduction();
    Bill bill = billOf(configuration.target, configuration.keyPath);
    auto f = CheckoutFormLook::labelFont(true);
    auto sm = CheckoutFormLook::font("small");
    double lines = 1 + (bill.hasShipping ? 1 : 0) + (voucher ? 1 : 0) + (rebate ? 1 : 0) + double(bill.positions) +
                   double(bill.vats);
    double extra = rebate ? 12 - f->descender() + sm->ascender() + sm->lineHeight() - 2 * sm->descender() : 0;
    return std::round(extra + f->ascender() - f->descender() + 24 + lines * f->lineHeight() - f->descender() + 2);
}

void CheckoutInvoiceTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                              const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                              const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    readData();
    setNeedsLayout();
}

Value CheckoutInvoiceTableViewCell::field(const char* name) const {
    return CheckoutKeyPath::read(target_, keyPath_ + "." + name);
}

std::string CheckoutInvoiceTableViewCell::vatCaption(const std::string& vat, long perMill) {
    if (perMill == 0) return vat;
    char rate[32];
    std::snprintf(rate, sizeof rate, " %.1f%%", double(perMill) / 10);
    return vat + rate;
}

void CheckoutInvoiceTableViewCell::readData() {
    auto delegate = CheckoutInvoiceDelegate::current();
    auto text = [&](const Value& amount) { return delegate->textFromAmount(amount); };
    subTotalAmount_->setText(text(field("subTotal")));
    Value delivery = field("deliveryCosts");
    shippingCostsAmount_->setText(present(delivery) ? text(delivery) : std::string());
    voucherReductionAmount_->setText(hasVoucherReduction_ ? text(field("voucherReduction")) : std::string());
    if (hasRebatePointReduction_) {
        rebatePointReductionAmount_->setText(text(field("rebatePointReduction")));
        auto points = field("rebatePoints").toInt();
        rebatePointInfoLabel_->setText(formatCount(CheckoutFormLook::localized("rebate_points_for_order"),
                                                   static_cast<unsigned long long>(points < 0 ? 0 : points)));
    } else {
        rebatePointReductionAmount_->setText("");
        rebatePointInfoLabel_->setText("");
    }
    std::vector<std::string> names, amounts;
    Value positions = field("summaryPosition");
    for (size_t i = 0; i < positions.size(); ++i) {
        const Value& line = positions.at(i);
        names.push_back(CheckoutKeyPath::read(line, "name").toString());
        amounts.push_back(text(CheckoutKeyPath::read(line, "amount")));
    }
    positionLabel_->setText(join(names));
    positionAmount_->setText(join(amounts));
    std::vector<std::string> vatNames, vatAmounts;
    std::string vat = CheckoutFormLook::localized("vat");
    Value vats = field("vatValue");
    for (size_t i = 0; i < vats.size(); ++i) {
        const Value& line = vats.at(i);
        vatNames.push_back(vatCaption(vat, long(CheckoutKeyPath::read(line, "perMill").toInt())));
        vatAmounts.push_back(text(CheckoutKeyPath::read(line, "amount")));
    }
    vatLabel_->setText(join(vatNames));
    vatAmount_->setText(join(vatAmounts));
    totalAmount_->setText(text(field("total")));
}

bool CheckoutInvoiceTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    handKeyboardBack();
    return true;
}

bool CheckoutInvoiceTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

void CheckoutInvoiceTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double w = contentView()->bounds().size.width - 20;
    double c = w - kAmountWidth;
    double a = c + 9;
    double y = 11;
    auto pair = [&](UILabel& label, UILabel& amount, bool shown) {
        if (!shown) {
            label.setFrame(CGRectZero);
            amount.setFrame(CGRectZero);
            return;
        }
        label.setFrame(CGRectIntegral(CGRectMake(9, y, c, ascDesc(label))));
        amount.setFrame(CGRectIntegral(CGRectMake(a, y, kAmountWidth, ascDesc(amount))));
        y += amount.font()->lineHeight();
    };
    pair(*subTotalLabel_, *subTotalAmount_, true);
    pair(*shippingCostsLabel_, *shippingCostsAmount_, !shippingCostsAmount_->text().empty());
    pair(*voucherReductionLabel_, *voucherReductionAmount_, hasVoucherReduction_);
    pair(*rebatePointReductionLabel_, *rebatePointReductionAmount_, hasRebatePointReduction_);
    auto lines = [&](UILabel& label, UILabel& amount, size_t n) {
        if (n == 0) {
            label.setFrame(CGRectZero);
            amount.setFrame(CGRectZero);
            return;
        }
        double extra = double(n - 1);
        label.setNumberOfLines(int(n));
        amount.setNumberOfLines(int(n));
        label.setFrame(CGRectIntegral(CGRectMake(9, y, c, ascDesc(label) + extra * label.font()->lineHeight())));
        double height = ascDesc(amount) + extra * amount.font()->lineHeight();
        amount.setFrame(CGRectIntegral(CGRectMake(a, y, kAmountWidth, height)));
        y += height - amount.font()->ascender() + amount.font()->lineHeight();
    };
    auto count = [](const UILabel& label) {
        if (label.text().empty()) return size_t(0);
        size_t n = 1;
        for (char ch : label.text()) n += ch == '\n';
        return n;
    };
    lines(*positionLabel_, *positionAmount_, count(*positionAmount_));
    lines(*vatLabel_, *vatAmount_, count(*vatAmount_));
    line_->setFrame(CGRectIntegral(CGRectMake(9, y, w, 2)));
    double totalY = y - 2 * totalLabel_->font()->descender();
    totalLabel_->setFrame(CGRectIntegral(CGRectMake(9, totalY, c, ascDesc(*totalLabel_))));
    totalAmount_->setFrame(CGRectIntegral(CGRectMake(a, totalY, kAmountWidth, ascDesc(*totalAmount_))));
    if (hasRebatePointReduction_) {
        const auto& note = rebatePointInfoLabel_->font();
        rebatePointInfoLabel_->setFrame(CGRectIntegral(CGRectMake(9, totalY + totalAmount_->font()->lineHeight() + 12, w,
                                                                   note->ascender() + note->lineHeight() - 2 * note->descender())));
    } else {
        rebatePointInfoLabel_->setFrame(CGRectZero);
    }
}
