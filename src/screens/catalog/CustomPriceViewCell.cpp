/*
 * Extends the price cell with a wrapped comment below a rebate price. computePrice fills the
 * comment, cellHeight adds its room, and layoutSubviews places it under the realigned price lines.
 * Text heights depend on a content width shared by all these cells, and a change of that width is
 * reported to the delegate so that heights are asked for again.
 */
#include "screens/catalog/CustomPriceViewCell.h"
#include "model/RPrice.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/ArticleDetailLook.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {
// One width for all cells: a change is reported by the first cell that meets it, not by each cell
// in turn. The initial 0 makes the first real width count as a change.
double& sharedContentWidth() {
    static double width = 0;
    return width;
}
}  // namespace

void CustomPriceViewCell::resetSharedWidth() { sharedContentWidth() = 0; }

CustomPriceViewCell::CustomPriceViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : PriceViewCell(style, reuseIdentifier) {
    comment_ = std::make_shared<UILabel>();
    comment_->setFont(textFont_);
    if (auto color = detaillook::colorIfPresent(detaillook::kCatalog, "articleDetailTextcolor")) comment_->setTextColor(color);
    comment_->setBackgroundColor(vat_->backgroundColor());
    comment_->setLineBreakMode(NSLineBreakMode::WordWrap);
    comment_->setNumberOfLines(0);
    contentView()->addSubview(comment_);
}

double CustomPriceViewCell::contentWidth() {
    SC_ASSERT_MAIN_THREAD();
    double width = contentView()->bounds().size.width - 10;
    if (width != sharedContentWidth()) {
        // Stored before the delegate is told, so a height query made from within heightDidChange
        // finds the widths equal and does not report again.
        sharedContentWidth() = width;
        if (auto delegate = priceViewCellDelegate()) delegate->heightDidChange();
    }
    return width;
}

double CustomPriceViewCell::heightForString(const std::string& text) {
    SC_ASSERT_MAIN_THREAD();
    if (text.empty()) return 0;
    return sizeWithFont(text, textFont_, CGSizeMake(contentWidth(), 1e6), NSLineBreakMode::WordWrap).height;
}

bool CustomPriceViewCell::showsComment() const {
    auto price = shownPrice();
    return price && price->priceType() == RPrice::kRebate && !comment_->text().empty();
}

void CustomPriceViewCell::computePrice() {
    PriceViewCell::computePrice();
    if (!comment_) return;
    // Cleared first, so a reused cell does not keep the comment of its previous price.
    comment_->setText("");
    auto price = shownPrice();
    if (!price || price->priceType() != RPrice::kRebate) return;
    auto fields = std::dynamic_pointer_cast<const CustomRRebatePriceFields>(price->rebatePriceFields());
    if (!fields || !fields->comment() || fields->comment()->empty()) return;
    comment_->setText(*fields->comment());
    // Reported only once a comment is set, since that text is what makes the cell taller.
    if (auto delegate = priceViewCellDelegate()) delegate->heightDidChange();
}

double CustomPriceViewCell::cellHeight() const {
    double height = PriceViewCell::cellHeight();
    if (!showsComment()) return height;
    // Measuring may update the shared width and notify the delegate, hence the cast in this const
    // method. A base height of 50 and a comment of 28 give 50 + 28 + 5 = 83.
    auto& self = const_cast<CustomPriceViewCell&>(*this);
    return height + self.heightForString(comment_->text()) + 5;
}

void CustomPriceViewCell::layoutSubviews() {
    PriceViewCell::layoutSubviews();
    // A zero frame hides the comment for other price types, which keep the base class's layout.
    comment_->setFrame(CGRectZero);
    auto price = shownPrice();
    if (!price || price->priceType() != RPrice::kRebate) return;
    double W = contentView()->bounds().size.width;
    // The rows' lines as the price cell fitted them: the title and the amounts share the fitted size.
    double titleLine = priceFont_->lineHeight(), textLine = textFont_->lineHeight();
    // With W = 320 and a price column of 80 the amounts start at 230, leaving 10 points at the
    // right edge.
    double left = W - 10 - priceColumn_;
    CGRect title = title_->frame();
    title_->setFrame(CGRectIntegral(CGRectMake(5, 5, title.size.width, titleLine)));
    CGRect vat = vat_->frame();
    vat_->setFrame(CGRectIntegral(CGRectMake(5, titleLine + 5, vat.size.width, textLine)));
    rebatePrice_->setFrame(CGRectIntegral(CGRectMake(left, 5, priceColumn_, titleLine)));
    oldPrice_->setFrame(CGRectIntegral(CGRectMake(left, titleLine + 5, priceColumn_, titleLine)));
    CGRect old = oldPrice_->frame();
    // The strike runs through the middle of the old price: a frame at y = 25 with height 20 puts
    // it at 35. CGRectIntegral widens the 0.5-point height to a full point.
    line_->setFrame(CGRectIntegral(CGRectMake(old.origin.x, old.origin.y + old.size.height / 2, old.size.width, 0.5)));
    double width = contentWidth();
    // With a title line of 20 and a text line of 14 the comment starts at y = 44, 5 points below
    // the VAT line, which ends at 39.
    comment_->setFrame(CGRectIntegral(
        CGRectMake(5, titleLine + textLine + 10, width, heightForString(comment_->text()))));
}
