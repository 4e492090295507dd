/*
 * Shows a page's title and text in a row and derives the arrow from whether the text fits. Setting
 * a page fills the labels and asks for layout; layout places them, compares the answer with the
 * present arrow and, if that changes, lays out a second time in the new width.
 */
#include "screens/catalog/PagePreviewCell.h"
#include <algorithm>
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/catalog/PageTextLabels.h"

using namespace platform;

PagePreviewCell::PagePreviewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    auto labels = PageTextLabels::addTo(*contentView());
    titleLabel_ = labels.title;
    previewLabel_ = labels.text;
}

void PagePreviewCell::setPage(RPagePtr page) {
    SC_ASSERT_MAIN_THREAD();
    page_ = std::move(page);
    titleLabel_->setText(page_ ? page_->title().value_or("") : "");
    // Only a text page has text to preview; every other kind is read on its own screen.
    auto text = std::dynamic_pointer_cast<const RTextPage>(page_);
    // Anything but a text page clears the label, so a reused row does not keep the text of its
    // former page.
    previewLabel_->setText(text ? text->text() : "");
    setNeedsLayout();
}

bool PagePreviewCell::placeLabels() {
    CGRect content = contentView()->bounds();
    double width = std::max(0.0, content.size.width - 10), height = content.size.height;
    const std::string& text = previewLabel_->text();
    CGRect title = CGRectZero;
    if (!titleLabel_->text().empty()) {
        CGSize size = sizeWithFont(titleLabel_->text(), titleLabel_->font(), width, NSLineBreakMode::TruncateTail);
        title = CGRectMake(5, text.empty() ? (height - size.height) / 2 : 5, size.width, size.height);
    }
    // The height left for the text, with 5 points free below. In a row of 100, a title of 20 at y
    // 5 ends at 25 and leaves 70; without a title, 90 remain.
    double room = CGRectIsEmpty(title) ? height - 10 : height - CGRectGetMaxY(title) - 5;
    CGSize needed = sizeWithFont(text, previewLabel_->font(), CGSizeMake(width, 0), NSLineBreakMode::WordWrap);
    // Cuts the text to the room, which may be negative in a very low row; the inner maximum keeps
    // the clamp's bounds in order.
    double shown = std::clamp(needed.height, 0.0, std::max(0.0, room));
    double y = CGRectIsEmpty(title) ? (height - shown) / 2 : CGRectGetMaxY(title);
    titleLabel_->setFrame(CGRectIntegral(title));
    previewLabel_->setFrame(CGRectIntegral(CGRectMake(5, y, width, shown)));
    // Compares the uncut height: a text needing 90 in a room of 70 is shown 70 high and answers
    // false, as does an empty text.
    return !text.empty() && needed.height <= room;
}

void PagePreviewCell::layoutSubviews() {
    // The base class goes first, because placeLabels reads the content view's bounds.
    UITableViewCell::layoutSubviews();
    bool fits = placeLabels();
    auto wanted = fits ? UITableViewCellAccessoryType::None : UITableViewCellAccessoryType::DisclosureIndicator;
    if (accessoryType() == wanted) return;
    // The arrow takes width from the content (or gives it back); the text fits a narrower row no better, so one
    // more pass settles it.
    setAccessoryType(wanted);
    UITableViewCell::layoutSubviews();
    placeLabels();
}
