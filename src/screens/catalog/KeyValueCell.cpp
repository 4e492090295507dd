/*
 * Lays out a row with an optional icon, a key on the left and an HTML value on the right, or the
 * value below the key when both do not fit on one line. setCell fills the views, asks for the icon
 * and lays out at once; the icon comes later through IconAnswer and changes only the image. The
 * static cellHeight estimates the row's height from the model cell without a view, using the same
 * fonts as the labels.
 */
#include "screens/catalog/KeyValueCell.h"
#include <algorithm>
#include <cmath>
#include "model/AggregateUtil.h"
#include "model/RImage.h"
#include "model/RUtils.h"
#include "model/Receivers.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/ContentLinkPolicy.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ServicesOf.h"

using namespace platform;

// Receives the icon on an engine thread and hands it to the view on the main loop; holds the view weakly, so
// an icon that arrives after the view has gone (or after it was given another cell) is dropped.
class KeyValueCell::IconAnswer : public IconReceiver {
public:
    IconAnswer(std::weak_ptr<Object> view, uint32_t id) : view_(std::move(view)), id_(id) {}
    void setIcon(const RecordPtr<RImage>& icon, uint32_t, bool) override {
        uint32_t id = id_;
        MainLoop::post(view_, [icon, id](Object& target) {
            auto& cell = static_cast<KeyValueCell&>(target);
            auto kv = std::dynamic_pointer_cast<const RKeyValueCell>(cell.cell());
            // Compares identifiers at delivery, on the main loop, because the view may have been
            // given another cell since the request. An answer without a picture clears the icon.
            if (kv && kv->iconIdentifier() == id) cell.setIcon(icon ? icon->image() : nullptr);
        });
    }
    // Nothing to undo: setCell has already emptied the icon view, and the layout keeps the icon's
    // space.
    void loadIconError(const ErrorPtr&, uint32_t) override {}

private:
    std::weak_ptr<Object> view_;
    uint32_t id_;
};

UIFontPtr KeyValueCell::titleFont() { return detaillook::previewTitleFont(); }

UIFontPtr KeyValueCell::valueFont() { return detaillook::previewFont(); }

KeyValueCell::KeyValueCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : CellView(style, reuseIdentifier) {
    auto background = detaillook::colorOr(detaillook::kCatalog, "articleDetailBackground", UIColor::whiteColor());
    keyLabel_ = std::make_shared<UILabel>();
    keyLabel_->setFont(titleFont());
    keyLabel_->setLineBreakMode(NSLineBreakMode::TruncateTail);
    keyLabel_->setBackgroundColor(background);
    keyLabel_->setTextColor(detaillook::colorOr(detaillook::kShop, "keyValueColorKey", UIColor::blackColor()));
    valueView_ = std::make_shared<HTMLTextView>();
    valueView_->setFont(valueFont());
    valueView_->setTextColor(detaillook::colorOr(detaillook::kShop, "keyValueColorValue", UIColor::grayColor()));
    valueView_->setTextAlignment(NSTextAlignment::Right);
    // The text view owns this handler, so a strong pointer to it here would form a cycle and keep
    // it alive for good.
    valueView_->setLinkHandler([view = std::weak_ptr<HTMLTextView>(valueView_)](const std::string& link) {
        auto shown = view.lock();
        ContentLinkPolicy::confirmLeaving(link, shown ? servicesNear(*shown).navigation() : nullptr);
    });
    iconView_ = std::make_shared<UIImageView>();
    contentView()->addSubview(iconView_);
    contentView()->addSubview(keyLabel_);
    contentView()->addSubview(valueView_);
}

HTMLAttributedText KeyValueCell::attributedString(const std::string& html) { return HTMLAttributedText::fromHTML(html); }

// Counts line breaks, not wrapped lines: "a" gives 1, "a\nb" gives 2, and a trailing break counts
// as one more line.
int KeyValueCell::numberOfLinesWithString(const std::string& text) {
    if (text.empty()) return 0;
    return int(std::count(text.begin(), text.end(), '\n')) + 1;
}

CGSize KeyValueCell::sizeForAttributedString(const HTMLAttributedText& text, double width) {
    if (text.empty()) return CGSizeMake(0, 0);
    // Every wrapped line counts: a paragraph longer than the width takes as many lines as it wraps to, so no
    // value is clipped.
    return text.layout(valueFont(), width, NSTextAlignment::Right).size;
}

double KeyValueCell::cellHeight(const RCell& cell, const UITableView& table) {
    const auto* kv = dynamic_cast<const RKeyValueCell*>(&cell);
    if (!kv) return table.rowHeight();
    // The width left for text: a 320-point table with an icon and no action gives 320 - 10 - 41 =
    // 269.
    double W = table.bounds().size.width - 10 - (kv->iconIdentifier() ? 41 : 0) - (kv->action() ? 25 : 0);
    auto font = titleFont();
    // Without a key these defaults stand: the key counts as the full width, so the sum below
    // exceeds W and one title line is added to the value's height.
    double kw = W, kh = font->lineHeight();
    if (!kv->key().empty()) {
        CGSize key = sizeWithFont(kv->key(), font, CGSizeMake(W, font->lineHeight()), NSLineBreakMode::TruncateTail);
        kw = key.width;
        kh = key.height;
    }
    CGSize value = kv->tags() ? sizeForAttributedString(attributedString(kv->value()), W) : CGSizeMake(0, 0);
    // With W 269 and a key of 100 by 20, a value of 150 by 20 fits (255) and the row takes the
    // largest height, at least the table's. A value 200 wide needs 305, so the two are stacked: 20
    // + 20 + 10 = 50.
    if (W < kw + value.width + 5) return kh + value.height + 10;
    return std::max({kh, value.height, table.rowHeight()});
}

void KeyValueCell::setCell(RCellPtr cell) {
    CellView::setCell(std::move(cell));
    auto kv = std::dynamic_pointer_cast<const RKeyValueCell>(this->cell());
    keyLabel_->setText(kv ? kv->key() : "");
    if (kv && kv->tags()) {
        valueView_->setAttributedText(attributedString(kv->value()));
        // The hidden flag also steers the layout, which measures and places the value only while
        // it is visible.
        valueView_->setHidden(kv->value().empty());
    } else {
        valueView_->setAttributedText({});
        valueView_->setHidden(true);
    }
    // Cleared first, because the view may still show the former cell's icon and the new one
    // arrives later.
    iconView_->setImage(nullptr);
    if (kv && kv->iconIdentifier()) {
        // The receiver holds the view weakly, so the view must already be owned by a shared_ptr
        // for the icon to reach it.
        iconAnswer_ = std::make_shared<IconAnswer>(weak_from_this(), *kv->iconIdentifier());
        RUtils::loadIconWithId(*kv->iconIdentifier(), AggregateUtil::dictionaryForWidth(40, 40), iconAnswer_);
    }
    layoutCellForWidth(bounds().size.width);
    setNeedsDisplay();
}

void KeyValueCell::setIcon(UIImagePtr icon) {
    SC_ASSERT_MAIN_THREAD();
    iconView_->setImage(std::move(icon));
}

// Ignores the width passed in and works from the content view's bounds, so those must be up to
// date before the call.
void KeyValueCell::layoutCellForWidth(double) {
    auto kv = std::dynamic_pointer_cast<const RKeyValueCell>(cell());
    CGRect content = contentView()->bounds();
    double cw = content.size.width, ch = content.size.height;
    bool icon = kv && kv->iconIdentifier();
    iconView_->setFrame(icon ? CGRectMake(1, 1, 40, 40) : CGRectZero);
    // The key starts at 46 with an icon and at 5 without.
    double keyX = (icon ? 41 : 0) + 5;
    bool hasKey = kv && !kv->key().empty();
    auto font = keyLabel_->font();
    CGRect key = CGRectZero;
    if (hasKey) {
        double room = std::max(0.0, cw - keyX - 5);
        CGSize size = sizeWithFont(kv->key(), font, CGSizeMake(room, font->lineHeight()), NSLineBreakMode::TruncateTail);
        key = CGRectMake(keyX, (ch - font->lineHeight()) / 2, size.width, font->lineHeight());
    }
    CGRect value = CGRectZero;
    if (!valueView_->isHidden()) {
        // The value keeps right of the icon as the key does: a value wrapped below the key would run over it.
        CGSize size = sizeForAttributedString(valueView_->attributedText(), std::max(0.0, cw - 5 - keyX));
        // Keeps the value's right edge 5 points from the content's edge, whatever its width.
        value = CGRectMake(cw - 5 - size.width, 0, size.width, size.height);
        if (hasKey) {
            // Side by side only when the value fits right of the key with 10 points between (the key starts
            // right of the icon when there is one).
            if (cw < key.origin.x + key.size.width + 10 + size.width) {
                // Stacked: in a content width of 320 without an icon, a key 100 wide and a value
                // 210 wide need 5 + 100 + 10 + 210 = 325.
                key.origin.y = 5;
                value.origin.y = key.origin.y + key.size.height;
            } else {
                // Side by side, the bottoms line up: a key 20 high at y 12 and a value 18 high put
                // the value at 14.
                value.origin.y = key.origin.y + key.size.height - value.size.height;
                if (value.origin.y < key.origin.y) {
                    // A value taller than the key would start above it, so the value is centred
                    // and the key moves to its top: in a row of 44, a value 40 high puts both at
                    // 2.
                    value.origin.y = (ch - value.size.height) / 2;
                    key.origin.y = value.origin.y;
                }
            }
        } else {
            value.origin.y = (ch - value.size.height) / 2;
        }
    }
    // Whole-point frames keep the text sharp; CGRectIntegral rounds outwards, so the measured text
    // still fits.
    keyLabel_->setFrame(CGRectIntegral(key));
    valueView_->setFrame(CGRectIntegral(value));
}
