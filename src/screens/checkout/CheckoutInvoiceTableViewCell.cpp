#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include "foundation/ZDRFormat.h"
#include "model/AggregateUtil.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutInvoiceDelegate.h"
#include "screens/checkout/CheckoutInvoiceDifferences.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutReductionPointsText.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "platform/ui/TextMeasurer.h"

using platform::CGRectIntegral;
using platform::CGRectMake;
using platform::CGRectZero;
using platform::UILabel;
using platform::Value;

namespace {

// The amount column is 110 points, wider when an amount needs more ("Euro 1.079,88" on a phone): an amount is
// never cut; the captions' column gives up the room, keeping a gap between a caption and the widest amount.
constexpr double kAmountWidth = CheckoutInvoiceTableViewCell::kAmountColumnWidth;
constexpr double kAmountGap = 8;
// The content width of a phone's grouped summary, for a height asked without a table.
constexpr double kDefaultContentWidth = 300;

bool present(const Value& value) { return !value.isNone() && value.toDouble() != 0; }

// The smallest size a one-line caption is drawn at when a bill of six figures leaves its column too narrow
// ("Zwischensumme" beside "Euro 121.669,81" on a phone): a caption smaller, never cut.
constexpr double kCaptionMinimumFontSize = 11;

std::shared_ptr<UILabel> caption(const std::string& key) {
    auto label = CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(true));
    label->setTextAlignment(platform::NSTextAlignment::Left);
    if (key.empty()) return label;
    label->setText(CheckoutFormLook::localized(key));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(kCaptionMinimumFontSize);
    return label;
}

// The caption of a priced or VAT line: wraps at word boundaries within its column, as many lines as it needs.
std::shared_ptr<UILabel> lineCaption() {
    auto label = caption("");
    label->setLineBreakMode(platform::NSLineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    return label;
}

std::shared_ptr<UILabel> amount() {
    auto label = CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(true));
    label->setAutoresizingMask(platform::UIViewAutoresizingNone);
    label->setTextAlignment(platform::NSTextAlignment::Right);
    return label;
}

double ascDesc(const UILabel& label) { return label.font()->ascender() - label.font()->descender(); }

double billAmountColumnWidth(const std::vector<std::string>& texts) {
    auto measurer = platform::TextMeasurer::current();
    auto font = CheckoutFormLook::labelFont(true);
    double widest = kAmountWidth;
    for (const auto& text : texts) widest = std::max(widest, std::ceil(measurer->lineWidth(text, *font)) + kAmountGap);
    return widest;
}

std::vector<std::string> namesOf(const Value& lines, const std::function<std::string(const Value&)>& name) {
    std::vector<std::string> names;
    for (size_t i = 0; i < lines.size(); ++i) names.push_back(name(lines.at(i)));
    return names;
}

}  // namespace

CheckoutInvoiceTableViewCell::CheckoutInvoiceTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    subTotalLabel_ = caption("subtotal");
    shippingCostsLabel_ = caption("shipping_costs");
    voucherReductionLabel_ = caption("voucher_reduction");
    rebatePointReductionLabel_ = caption("rebate_point_reduction");
    totalLabel_ = caption("total");
    subTotalAmount_ = amount();
    shippingCostsAmount_ = amount();
    voucherReductionAmount_ = amount();
    rebatePointReductionAmount_ = amount();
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
                              rebatePointReductionAmount_, line_, totalLabel_, totalAmount_, rebatePointInfoLabel_})
        contentView()->addSubview(label);
}

std::string CheckoutInvoiceTableViewCell::vatCaption(CheckoutBillVat how, long perMill) {
    // A net bill's VAT is owed on top of its lines, a gross bill's is held in them: the caption says which, as a
    // bill the user keeps would ("zzgl. MwSt. 19,0 %", "dont TVA 8,1 %"); a bill that does not tell reads "VAT".
    const char* bare = how == CheckoutBillVat::Added      ? "bill_vat_added"
                       : how == CheckoutBillVat::Included ? "bill_vat_included"
                                                          : "vat";
    std::string caption = CheckoutFormLook::localized(bare);
    if (perMill == 0) return caption;
    // The rate in the shop's number format, as its amounts are ("TVA 8,1 %", "MwSt. 7.7%").
    const std::string rate = AggregateUtil::formattedPercent(perMill);
    if (how == CheckoutBillVat::NotTold) return caption + " " + rate;
    return formatWithObjects(CheckoutFormLook::localized(how == CheckoutBillVat::Added ? "bill_vat_added_rate" : "bill_vat_included_rate"),
                             {rate});
}

std::string CheckoutInvoiceTableViewCell::reductionText(CheckoutInvoiceDelegate& delegate, const Value& amount) {
    // The amount taken off, negative whichever sign the shop sent, written by the delegate's formatter: its minus
    // where that formatter puts it ("Euro −21.00"), none for a reduction the cents round away, and no text for an
    // amount it shows none of. Whole amounts stay whole, so exact.
    Value negative = amount;
    if (amount.type() == Value::Type::Integer) {
        if (int64_t value = amount.toInt(); value > 0) negative = Value(-value);
    } else if (double value = amount.toDouble(); value > 0) {
        negative = Value(-value);
    }
    return CheckoutInvoiceDelegate::withMinusSign(delegate.textFromAmount(negative));
}

double CheckoutInvoiceTableViewCell::captionWidth(double contentWidth, double amountWidth) {
    return std::max(0.0, contentWidth - 20 - amountWidth);
}

CheckoutInvoiceTableViewCell::FittedCaption CheckoutInvoiceTableViewCell::fittedCaption(const std::string& caption,
                                                                                      double width) {
    static const std::string kSoftHyphen = "\u00AD";
    static const std::string kEllipsis = "\u2026";
    static const std::string kTimes = "\u00D7";
    static const std::string kMinus = "\u2212";
    auto font = CheckoutFormLook::labelFont(true);
    FittedCaption fitted{caption, font};
    if (caption.empty() || width <= 0) return fitted;
    auto measurer = platform::TextMeasurer::current();
    // The pieces a line may end after: each word with the blanks after it, a word split after each hyphen that
    // stands between two of its letters and at each soft hyphen (which shows as a hyphen only where the line ends).
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption.compare(i, kSoftHyphen.size(), kSoftHyphen) == 0) {
            piece += kSoftHyphen;
            i += kSoftHyphen.size() - 1;
            if (piece != kSoftHyphen) {
                pieces.push_back(std::move(piece));
                piece.clear();
            }
            continue;
        }
        piece += caption[i];
        const bool afterBlank = caption[i] == ' ' && (i + 1 == caption.size() || caption[i + 1] != ' ');
        // A minus right after the quantity's sign ("×-3") is the count's own sign, not a hyphen to break after.
        const bool signOfCount = i >= kTimes.size() && caption.compare(i - kTimes.size(), kTimes.size(), kTimes) == 0;
        const bool inWordHyphen = caption[i] == '-' && i > 0 && caption[i - 1] != ' ' && i + 1 < caption.size() &&
                                  caption[i + 1] != ' ' && caption[i + 1] != '-' && !signOfCount;
        if (afterBlank || inWordHyphen) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    // A quantity ("× 3", "× -3" on a credit line) is one piece: broken after its "×", the count would stand alone
    // on the next line and read as an amount, and its sign would be lost on the line above.
    auto isQuantity = [&](const std::string& text) {
        if (text.compare(0, kTimes.size(), kTimes) != 0) return false;
        size_t at = text.find_first_not_of(' ', kTimes.size());
        if (at == std::string::npos) return false;
        const char c = text[at];
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || text.compare(at, kMinus.size(), kMinus) == 0;
    };
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const bool bareTimes = pieces[i].compare(0, kTimes.size(), kTimes) == 0 &&
                               pieces[i].find_first_not_of(' ', kTimes.size()) == std::string::npos;
        if (bareTimes && isQuantity(pieces[i] + pieces[i + 1])) {
            pieces[i] += pieces[i + 1];
            pieces.erase(pieces.begin() + std::ptrdiff_t(i) + 1);
        }
    }
    // A piece as drawn: without its soft hyphens, and with a hyphen for the one it ends with when a line ends there.
    auto endsSoft = [&](const std::string& text) {
        return text.size() >= kSoftHyphen.size() && text.compare(text.size() - kSoftHyphen.size(), kSoftHyphen.size(), kSoftHyphen) == 0;
    };
    auto drawn = [&](std::string text, bool lineEnd) {
        const bool soft = endsSoft(text);
        for (size_t at; (at = text.find(kSoftHyphen)) != std::string::npos;) text.erase(at, kSoftHyphen.size());
        return soft && lineEnd ? text + "-" : text;
    };
    auto widthOf = [&](const std::string& text, const platform::UIFont& f) {
        size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? 0.0 : measurer->lineWidth(text.substr(0, end + 1), f);
    };
    auto widestPiece = [&](const platform::UIFont& f) {
        double widest = 0;
        for (const auto& p : pieces) widest = std::max(widest, widthOf(drawn(p, true), f));
        return widest;
    };
    // A word longer than the column is drawn smaller, down to the smallest caption size, before it is cut.
    while (widestPiece(*fitted.font) > width && fitted.font->pointSize() - 0.5 >= kCaptionMinimumFontSize)
        fitted.font = fitted.font->fontWithSize(fitted.font->pointSize() - 0.5);
    // A word still too long at that size ends in an ellipsis where the column ends.
    for (auto& p : pieces) {
        if (widthOf(drawn(p, true), *fitted.font) <= width) continue;
        const std::string whole = drawn(p, false);
        std::string cut;
        for (const auto& character : platform::utf8Characters(whole)) {
            if (widthOf(cut + std::string(character) + kEllipsis, *fitted.font) > width) break;
            cut += character;
        }
        const bool blank = !p.empty() && p.back() == ' ';
        p = cut + kEllipsis + (blank ? " " : "");
    }
    // Lines filled piece by piece as the label wraps them; a line that ends after a hyphen, at a soft hyphen or
    // with a word cut short (which has no blank to keep the next word apart) is ended here, the label breaking the
    // others between words itself.
    // A quantity whose "×" would still end the line while its count would not starts the next line here, whole:
    // the label would break it at its blank.
    std::string out, line;
    auto endsCut = [&](const std::string& text) {
        return text.size() >= kEllipsis.size() && text.compare(text.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0;
    };
    for (const auto& next : pieces) {
        if (line.empty() || (!endsCut(line) && widthOf(drawn(line + next, true), *fitted.font) <= width)) {
            line += next;
            continue;
        }
        const bool soft = endsSoft(line);
        std::string ended = drawn(line, true);
        const size_t blank = next.find(' ');
        if (isQuantity(next) && blank != std::string::npos && blank + 1 < next.size() &&
            widthOf(drawn(line + next.substr(0, blank), true), *fitted.font) <= width) {
            while (!ended.empty() && ended.back() == ' ') ended.pop_back();
            ended += '\n';
        } else if (soft || line.back() != ' ') {
            // A line ended after a hyphen, or by a word cut with an ellipsis, has no blank for the label to break
            // at: drawn as it stands the next word would be glued on ("Schlagschrau…Akku").
            ended += '\n';
        }
        out += ended;
        line = next;
    }
    fitted.text = out + drawn(line, false);
    return fitted;
}

std::string CheckoutInvoiceTableViewCell::wrappedCaption(const std::string& caption, double width) {
    return fittedCaption(caption, width).text;
}

size_t CheckoutInvoiceTableViewCell::captionLines(const std::string& caption, double width) {
    if (caption.empty() || width <= 0) return 1;
    FittedCaption fitted = fittedCaption(caption, width);
    auto layout = platform::TextLayout::make(fitted.text, *fitted.font, platform::CGSizeMake(width, 0),
                                             platform::NSLineBreakMode::WordWrap);
    return std::max<size_t>(1, layout.lines.size());
}

CheckoutInvoiceTableViewCell::Bill CheckoutInvoiceTableViewCell::billOf(const Value& target, const std::string& keyPath) {
    auto read = [&](const char* name) { return CheckoutKeyPath::read(target, keyPath + "." + name); };
    Bill bill;
    bill.hasShipping = present(read("deliveryCosts"));
    bill.hasVoucherReduction = present(read("voucherReduction"));
    bill.hasRebatePointReduction = present(read("rebatePointReduction"));
    bill.positionNames = namesOf(read("summaryPosition"), [](const Value& line) {
        return CheckoutKeyPath::read(line, "name").toString();
    });
    CheckoutInvoiceDifferences::BillSums sums;
    if (Value v = read("subTotal"); !v.isNone()) sums.subTotal = v.toInt();
    if (Value v = read("total"); !v.isNone()) sums.total = v.toInt();
    sums.deliveryCosts = read("deliveryCosts").toInt();
    sums.reductions = std::llabs(read("voucherReduction").toInt()) + std::llabs(read("rebatePointReduction").toInt());
    const Value vatLines = read("vatValue");
    for (size_t i = 0; i < vatLines.size(); ++i) sums.vat += CheckoutKeyPath::read(vatLines.at(i), "amount").toInt();
    const CheckoutBillVat how = CheckoutInvoiceDifferences::billVat(sums);
    bill.vatNames = namesOf(vatLines, [&](const Value& line) {
        return vatCaption(how, long(CheckoutKeyPath::read(line, "perMill").toInt()));
    });
    auto delegate = CheckoutInvoiceDelegate::current();
    // A credit line, a bill below nothing: its minus is the reductions' "−", however the delegate wrote it.
    auto text = [&](const Value& amount) { return CheckoutInvoiceDelegate::withMinusSign(delegate->textFromAmount(amount)); };
    bill.subTotal = text(read("subTotal"));
    if (bill.hasShipping) bill.shipping = text(read("deliveryCosts"));
    if (bill.hasVoucherReduction) bill.voucherReduction = reductionText(*delegate, read("voucherReduction"));
    if (bill.hasRebatePointReduction) bill.rebatePointReduction = reductionText(*delegate, read("rebatePointReduction"));
    bill.positionAmounts = namesOf(read("summaryPosition"), [&](const Value& line) {
        return text(CheckoutKeyPath::read(line, "amount"));
    });
    bill.vatAmounts = namesOf(read("vatValue"), [&](const Value& line) { return text(CheckoutKeyPath::read(line, "amount")); });
    bill.total = text(read("total"));
    std::vector<std::string> amounts{bill.subTotal, bill.shipping, bill.voucherReduction, bill.rebatePointReduction, bill.total};
    amounts.insert(amounts.end(), bill.positionAmounts.begin(), bill.positionAmounts.end());
    amounts.insert(amounts.end(), bill.vatAmounts.begin(), bill.vatAmounts.end());
    bill.amountWidth = billAmountColumnWidth(amounts);
    return bill;
}

double CheckoutInvoiceTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    Bill bill = billOf(configuration.target, configuration.keyPath);
    double width = captionWidth(configuration.contentWidth > 0 ? configuration.contentWidth : kDefaultContentWidth,
                                bill.amountWidth);
    auto f = CheckoutFormLook::labelFont(true);
    auto sm = CheckoutFormLook::font("small");
    double lines = 1 + (bill.hasShipping ? 1 : 0) + (bill.hasVoucherReduction ? 1 : 0) + (bill.hasRebatePointReduction ? 1 : 0);
    for (const auto& name : bill.positionNames) lines += double(captionLines(name, width));
    for (const auto& name : bill.vatNames) lines += double(captionLines(name, width));
    double extra = bill.hasRebatePointReduction ? 12 - f->descender() + sm->ascender() + sm->lineHeight() - 2 * sm->descender() : 0;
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

void CheckoutInvoiceTableViewCell::fitLines(Labels& captions, Labels& amounts, size_t lines) {
    while (captions.size() > lines) {
        captions.back()->removeFromSuperview();
        amounts.back()->removeFromSuperview();
        captions.pop_back();
        amounts.pop_back();
    }
    while (captions.size() < lines) {
        captions.push_back(lineCaption());
        amounts.push_back(amount());
        contentView()->addSubview(captions.back());
        contentView()->addSubview(amounts.back());
    }
}

void CheckoutInvoiceTableViewCell::readData() {
    // The summary shown decides which lines the bill has, every time: a reused cell may show another summary.
    Bill bill = billOf(target_, keyPath_);
    hasVoucherReduction_ = bill.hasVoucherReduction;
    hasRebatePointReduction_ = bill.hasRebatePointReduction;
    amountWidth_ = bill.amountWidth;
    subTotalAmount_->setText(bill.subTotal);
    shippingCostsAmount_->setText(bill.shipping);
    voucherReductionAmount_->setText(bill.voucherReduction);
    rebatePointReductionAmount_->setText(bill.rebatePointReduction);
    // The note tells the points the shop says the order earns; a summary that gives no figure is not told as
    // earning none.
    if (Value points = field("rebatePoints"); hasRebatePointReduction_ && !points.isNone()) {
        rebatePointInfoLabel_->setText(checkoutRebatePointsText("rebate_points_for_order", points.toInt()));
    } else {
        rebatePointInfoLabel_->setText("");
    }
    positionNames_ = bill.positionNames;
    vatNames_ = bill.vatNames;
    fitLines(positionLabels_, positionAmounts_, bill.positionNames.size());
    for (size_t i = 0; i < bill.positionNames.size(); ++i) {
        positionLabels_[i]->setText(bill.positionNames[i]);
        positionAmounts_[i]->setText(bill.positionAmounts[i]);
    }
    fitLines(vatLabels_, vatAmounts_, bill.vatNames.size());
    for (size_t i = 0; i < bill.vatNames.size(); ++i) {
        vatLabels_[i]->setText(bill.vatNames[i]);
        vatAmounts_[i]->setText(bill.vatAmounts[i]);
    }
    totalAmount_->setText(bill.total);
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

void CheckoutInvoiceTableViewCell::layoutLines(const Labels& captions, const std::vector<std::string>& texts,
                                               const Labels& amounts, double& y, double captionWidth, double amountX) {
    if (captions.empty()) return;
    double lead = 0, desc = 0;
    for (size_t i = 0; i < captions.size(); ++i) {
        UILabel& label = *captions[i];
        UILabel& amount = *amounts[i];
        lead = amount.font()->lineHeight();
        desc = amount.font()->descender();
        // The column's width decides where a hyphenated name breaks.
        const std::string& text = i < texts.size() ? texts[i] : label.text();
        FittedCaption fitted = fittedCaption(text, captionWidth);
        label.setFont(fitted.font);
        label.setText(fitted.text);
        // The amount stands beside the caption's first line; a wrapped caption pushes the next line down.
        double extra = double(captionLines(text, captionWidth) - 1);
        label.setFrame(CGRectIntegral(CGRectMake(9, y, captionWidth, ascDesc(label) + extra * label.font()->lineHeight())));
        amount.setFrame(CGRectIntegral(CGRectMake(amountX, y, amountWidth_, ascDesc(amount))));
        y += (extra + 1) * lead;
    }
    y -= desc;  // the block ends a descender below its last line
}

void CheckoutInvoiceTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double w = contentView()->bounds().size.width - 20;
    double c = captionWidth(contentView()->bounds().size.width, amountWidth_);
    double a = c + 9;
    double y = 11;
    auto pair = [&](UILabel& label, UILabel& amount, bool shown) {
        if (!shown) {
            label.setFrame(CGRectZero);
            amount.setFrame(CGRectZero);
            return;
        }
        label.setFrame(CGRectIntegral(CGRectMake(9, y, c, ascDesc(label))));
        amount.setFrame(CGRectIntegral(CGRectMake(a, y, amountWidth_, ascDesc(amount))));
        y += amount.font()->lineHeight();
    };
    pair(*subTotalLabel_, *subTotalAmount_, true);
    pair(*shippingCostsLabel_, *shippingCostsAmount_, !shippingCostsAmount_->text().empty());
    pair(*voucherReductionLabel_, *voucherReductionAmount_, hasVoucherReduction_);
    pair(*rebatePointReductionLabel_, *rebatePointReductionAmount_, hasRebatePointReduction_);
    layoutLines(positionLabels_, positionNames_, positionAmounts_, y, c, a);
    layoutLines(vatLabels_, vatNames_, vatAmounts_, y, c, a);
    line_->setFrame(CGRectIntegral(CGRectMake(9, y, w, 2)));
    double totalY = y - 2 * totalLabel_->font()->descender();
    totalLabel_->setFrame(CGRectIntegral(CGRectMake(9, totalY, c, ascDesc(*totalLabel_))));
    totalAmount_->setFrame(CGRectIntegral(CGRectMake(a, totalY, amountWidth_, ascDesc(*totalAmount_))));
    if (hasRebatePointReduction_) {
        const auto& note = rebatePointInfoLabel_->font();
        rebatePointInfoLabel_->setFrame(CGRectIntegral(CGRectMake(9, totalY + totalAmount_->font()->lineHeight() + 12, w,
                                                                   note->ascender() + note->lineHeight() - 2 * note->descender())));
    } else {
        rebatePointInfoLabel_->setFrame(CGRectZero);
    }
}
