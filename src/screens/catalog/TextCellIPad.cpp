/*
 * Lays out the text alone and records the width used and the height it led to. Filling the labels
 * is left to the base class.
 */
#include "screens/catalog/TextCellIPad.h"
#include "platform/ui/TextMeasurer.h"

using namespace platform;

TextCellIPad::TextCellIPad(UITableViewCellStyle style, const std::string& reuseIdentifier) : TextCell(style, reuseIdentifier) {
    // The label leaves the view but the member stays, because the inherited setCell still writes
    // to it.
    titleLabel_->removeFromSuperview();
    normalLabel_->setBackgroundColor(UIColor::clearColor());
}

void TextCellIPad::layoutCellForWidth(double x) {
    if (x == widthForCurrentLayout_) return;
    // A width of 320 wraps the text at 280, and a text 54 high then reports 74. The lower bound of
    // 1 keeps the wrapping width positive in a very narrow table.
    CGSize text = sizeWithFont(normalLabel_->text(), normalLabel_->font(), CGSizeMake(std::max(1.0, x - 40), 0),
                               NSLineBreakMode::WordWrap);
    normalLabel_->setFrame(CGRectIntegral(CGRectMake(20, 10, text.width, text.height)));
    widthForCurrentLayout_ = x;
    heightForCurrentLayout_ = normalLabel_->frame().size.height + 20;
}

std::string TextCellIPad::titleForCell(const RCell& cell) {
    const auto* text = dynamic_cast<const RTextCell*>(&cell);
    return text ? text->title().value_or("") : std::string();
}
