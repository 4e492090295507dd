/*
 * Draws a wrapped notice and works out the height its row needs. Set-up stores the text and asks
 * for a layout, which sizes the label to the cell's real width. The static height and the layout
 * count lines with the same function, font and margins, so a change to one must be made in the
 * other or the text no longer fits its row.
 */
#include "screens/checkout/CheckoutInvoiceNoticeTableViewCell.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/TextMeasurer.h"
#include "screens/checkout/CheckoutFormLook.h"

namespace {
constexpr double kNoticeSide = 9, kNoticeTop = 11;
// The content width of a phone's grouped form, for a height asked without a table.
constexpr double kNoticeDefaultWidth = 300;

size_t noticeLineCount(const std::string& text, double width) {
    // Empty text or a margin-eaten width still counts as one line, which keeps (lines - 1) from
    // going negative.
    if (text.empty() || width <= 0) return 1;
    auto layout = platform::TextLayout::make(text, *CheckoutFormLook::labelFont(false), platform::CGSizeMake(width, 0),
                                             platform::NSLineBreakMode::WordWrap);
    return std::max<size_t>(1, layout.lines.size());
}
}  // namespace

CheckoutInvoiceNoticeTableViewCell::CheckoutInvoiceNoticeTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(false));
    label_->setTextAlignment(platform::NSTextAlignment::Left);
    label_->setLineBreakMode(platform::NSLineBreakMode::WordWrap);
    label_->setNumberOfLines(0);
    contentView()->addSubview(label_);
}

double CheckoutInvoiceNoticeTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    // A content width of 300 leaves 282 for the text after both side margins.
    double width = (configuration.contentWidth > 0 ? configuration.contentWidth : kNoticeDefaultWidth) - 2 * kNoticeSide;
    auto font = CheckoutFormLook::labelFont(false);
    double lines = double(noticeLineCount(configuration.label, width));
    // Descenders are negative, so subtracting one adds: with ascender 12, descender -3 and line
    // height 16, three lines need 22 + 15 + 32 = 69.
    return std::round(2 * kNoticeTop + font->ascender() - font->descender() + (lines - 1) * font->lineHeight());
}

void CheckoutInvoiceNoticeTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                                    const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    label_->setText(configuration.label);
    // A reused cell's new text may wrap to another number of lines, so the label's frame must be
    // worked out again.
    setNeedsLayout();
}

void CheckoutInvoiceNoticeTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double width = std::max(0.0, contentView()->bounds().size.width - 2 * kNoticeSide);
    const auto& font = label_->font();
    double lines = double(noticeLineCount(label_->text(), width));
    label_->setFrame(platform::CGRectIntegral(
        platform::CGRectMake(kNoticeSide, kNoticeTop, width, font->ascender() - font->descender() + (lines - 1) * font->lineHeight())));
}
