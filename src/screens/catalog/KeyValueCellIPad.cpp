/*
 * Lays out a key and its value for a given width and turns one model cell into the rows a list
 * shows for it. The layout measures both texts, chooses between side by side and stacked, sets the
 * frames and then records the width and height it worked for, which the next call compares. The
 * static functions hold no state: cellPage decides whether a cell spreads over a page, and the row
 * count and row lookup both build on it, so their numbering agrees.
 */
#include "screens/catalog/KeyValueCellIPad.h"
#include <algorithm>
#include <cmath>
#include "model/RAction.h"
#include "platform/ui/TextMeasurer.h"

using namespace platform;

KeyValueCellIPad::KeyValueCellIPad(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : KeyValueCell(style, reuseIdentifier) {
    keyLabel_->setBackgroundColor(UIColor::clearColor());
    keyLabel_->setLineBreakMode(NSLineBreakMode::WordWrap);
    keyLabel_->setFont(valueFont());
    valueView_->setBackgroundColor(UIColor::clearColor());
}

void KeyValueCellIPad::layoutCellForWidth(double x) {
    // Skipped for the same width, unless the row's height changed since (the texts are centred in it).
    if (x == widthForCurrentLayout_ && bounds().size.height == laidOutHeight_) return;
    laidOutHeight_ = bounds().size.height;
    auto kv = std::dynamic_pointer_cast<const RKeyValueCell>(cell());
    // Margins of 20 on both sides, and 20 more on the right when the cell has an action: a width
    // of 768 leaves 728, or 708 with an action.
    double W = x - 40 - (kv && kv->action() ? 20 : 0);
    auto font = keyLabel_->font();
    // The key is measured in at least 1 point of width, even if the margins use up the row. A cell
    // that is no key-value cell counts as an empty key.
    CGSize key = kv ? sizeWithFont(kv->key(), font, CGSizeMake(std::max(1.0, W), 0), NSLineBreakMode::WordWrap)
                    : CGSizeMake(0, 0);
    CGSize value = valueView_->isHidden() ? CGSizeMake(0, 0) : sizeForAttributedString(valueView_->attributedText(), W);
    double line = font->lineHeight();
    keyLabel_->setNumberOfLines(key.height > line ? int(key.height / line) : 1);
    CGRect keyFrame, valueFrame;
    // Both texts plus a gap of 5 must fit in W to share a line. With W 708, a key of 300 and a
    // value of 403 are exactly 708 and stay side by side; a value of 404 goes below.
    if (W < key.width + value.width + 5) {
        keyFrame = CGRectMake(20, 10, key.width, key.height);
        valueFrame = CGRectMake(W + 20 - value.width, 10 + key.height + 5, value.width, value.height);
    } else {
        // Centred in the row; measured before the row has a height, in the height the two need.
        double needed = std::max(key.height, value.height) + 20;
        double height = bounds().size.height > 0 ? bounds().size.height : needed;
        keyFrame = CGRectMake(20, (height - key.height) / 2, key.width, key.height);
        valueFrame = CGRectMake(W + 20 - value.width, (height - value.height) / 2, value.width, value.height);
    }
    keyLabel_->setFrame(CGRectIntegral(keyFrame));
    valueView_->setFrame(CGRectIntegral(valueFrame));
    widthForCurrentLayout_ = x;
    // The same test as above on unchanged numbers, so the height belongs to the arrangement just
    // made. Stacked, it reads the rounded frames back and adds 10 below the lower one. Side by
    // side it ignores the row's present height: texts of 20 and 40 give 60.
    heightForCurrentLayout_ = W < key.width + value.width + 5
                                  ? std::max(keyLabel_->frame().origin.y + keyLabel_->frame().size.height,
                                             valueView_->frame().origin.y + valueView_->frame().size.height) + 10
                                  : std::max(key.height, value.height) + 20;
}

// A missing action, another kind of action and a page of another kind all end in null through the
// casts.
std::shared_ptr<const RCellPage> KeyValueCellIPad::cellPage(const RCell& cell) {
    auto action = std::dynamic_pointer_cast<const RPageAction>(cell.action());
    return action ? std::dynamic_pointer_cast<const RCellPage>(action->page()) : nullptr;
}

long KeyValueCellIPad::numberOfRowsInCell(const RCell& cell) {
    auto page = cellPage(cell);
    if (!page) return 1;
    // A page without cells gives 0 rows, so its cell vanishes from the list.
    long rows = 0;
    for (const auto& group : page->cellGroups()) rows += long(group->cells().size());
    return rows;
}

RCellPtr KeyValueCellIPad::cellForRow(long row, const RCellPtr& cell) {
    if (!cell || row < 0) return nullptr;
    auto page = cellPage(*cell);
    if (!page) return row == 0 ? cell : nullptr;
    for (const auto& group : page->cellGroups()) {
        if (row < long(group->cells().size())) return group->cells()[size_t(row)];
        // Makes the row relative to the next group: with groups of 3 and 4 cells, row 4 becomes 1,
        // the second cell of the second group.
        row -= long(group->cells().size());
    }
    return nullptr;
}

std::string KeyValueCellIPad::titleForCell(const RCell& cell) {
    const auto* kv = dynamic_cast<const RKeyValueCell*>(&cell);
    return kv ? kv->key() : std::string();
}
