/*
 * Fills a title and a text label from a text cell, and measures the same strings to place them or
 * to tell the table a row height. cellHeight is static and works from the cell's data before a
 * view exists, whereas layoutCellForWidth works from what the labels hold, so setCell has to come
 * before layout.
 */
#include "screens/catalog/TextCell.h"
#include <algorithm>
#include "platform/ui/TextMeasurer.h"
#include "screens/catalog/PageTextLabels.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

UIFontPtr TextCell::titleFont() { return detaillook::previewTitleFont(); }

UIFontPtr TextCell::textFont() { return detaillook::previewFont(); }

TextCell::TextCell(UITableViewCellStyle style, const std::string& reuseIdentifier) : CellView(style, reuseIdentifier) {
    auto labels = PageTextLabels::addTo(*contentView());
    titleLabel_ = labels.title;
    normalLabel_ = labels.text;
}

void TextCell::setCell(RCellPtr cell) {
    CellView::setCell(std::move(cell));
    if (!needsCellLayout()) return;
    auto text = std::dynamic_pointer_cast<const RTextCell>(this->cell());
    // A cell of another type empties both labels, so a reused view does not keep the text of its
    // former row.
    titleLabel_->setText(text ? text->title().value_or("") : "");
    normalLabel_->setText(text ? text->text() : "");
}

double TextCell::cellHeight(const RCell& cell, const UITableView& table) {
    const auto* text = dynamic_cast<const RTextCell*>(&cell);
    if (!text) return table.rowHeight();
    // A cell with an action has 25 points less for its text: a usable width of 300 becomes 275,
    // which can add lines.
    double W = cellWidthForGroupedTableView(table.bounds().size.width) - (text->action() ? 25 : 0);
    double titleHeight = sizeWithFont(text->title().value_or(""), titleFont(), CGSizeMake(W, 0), NSLineBreakMode::WordWrap).height;
    double textHeight = sizeWithFont(text->text(), textFont(), CGSizeMake(W, 0), NSLineBreakMode::WordWrap).height;
    // With a row height of 44, a text of 40 and a title of 20 give 70, while a single text of 18
    // gives 28 and is raised to 44.
    return std::max(textHeight + titleHeight + 10, table.rowHeight());
}

void TextCell::layoutCellForWidth(double) {
    CGRect content = contentView()->bounds();
    double cw = content.size.width;
    CGRect title = CGRectZero;
    // A title label removed from its superview counts as no title, and the rectangle stays zero.
    if (!titleLabel_->text().empty() && titleLabel_->superview()) {
        CGSize size = sizeWithFont(titleLabel_->text(), titleLabel_->font(), cw - 10, NSLineBreakMode::TruncateTail);
        title = CGRectMake(5, normalLabel_->text().empty() ? 0 : 5, size.width, size.height);
    }
    CGSize text = sizeWithFont(normalLabel_->text(), normalLabel_->font(), CGSizeMake(cw - 10, 0), NSLineBreakMode::WordWrap);
    // Under a title at 5 that is 20 high the text starts at 25. Without a title it is centred: 18
    // high in a content height of 44 starts at 13.
    double textY = title.size.height > 0 ? title.origin.y + title.size.height : (content.size.height - text.height) / 2;
    titleLabel_->setFrame(CGRectIntegral(title));
    normalLabel_->setFrame(CGRectIntegral(CGRectMake(5, textY, text.width, text.height)));
}
