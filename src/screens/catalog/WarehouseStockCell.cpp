/*
 * Turns a warehouse's raw stock figures into coloured text beside its name. showWarehouse looks up
 * the name and the two figures by one index and passes them to the setters, which get their
 * wording from stockText and orderedText. Both of these read a figure through figure() and treat
 * the two markers before any number is formatted. Fonts, stock colours and label positions come
 * from virtual methods, so a subclass can change the look and keep the handling of figures.
 */
#include "screens/catalog/WarehouseStockCell.h"
#include <cmath>
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/RShop.h"
#include "model/RStock.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIFont.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

WarehouseStockCell::WarehouseStockCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    contentView()->setAutoresizesSubviews(true);
    warehouseLabel_ = std::make_shared<UILabel>();
    warehouseLabel_->setTextAlignment(NSTextAlignment::Left);
    warehouseLabel_->setTextColor(UIColor::blackColor());
    warehouseLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin);
    orderedLabel_ = std::make_shared<UILabel>();
    stockLabel_ = std::make_shared<UILabel>();
    for (const auto& label : {orderedLabel_, stockLabel_}) {
        label->setTextColor(UIColor::darkGrayColor());
        label->setTextAlignment(NSTextAlignment::Right);
        label->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth);
    }
    // During construction this virtual call reaches this class's version, even for an object of a
    // subclass, so a subclass with other fonts has to set them in its own constructor.
    setFonts();
    contentView()->addSubview(warehouseLabel_);
    contentView()->addSubview(orderedLabel_);
    contentView()->addSubview(stockLabel_);
}

void WarehouseStockCell::setFonts() {
    warehouseLabel_->setFont(UIFont::boldSystemFontOfSize(18));
    // A long name shrinks from 18 points down to 14 at the least; the two figures below go from 14
    // down to 10.
    warehouseLabel_->setAdjustsFontSizeToFitWidth(true);
    warehouseLabel_->setMinimumFontSize(14);
    for (const auto& label : {orderedLabel_, stockLabel_}) {
        label->setFont(UIFont::boldSystemFontOfSize(14));
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(10);
    }
}

UIColorPtr WarehouseStockCell::defaultStockTextColor() const { return UIColor::colorWithHue(0.33, 1, 0.5, 1); }
UIColorPtr WarehouseStockCell::zeroStockTextColor() const { return UIColor::colorWithHue(0, 1, 0.5, 1); }
UIColorPtr WarehouseStockCell::defaultOrderedTextColor() const { return UIColor::darkGrayColor(); }
UIColorPtr WarehouseStockCell::zeroOrderedTextColor() const { return UIColor::lightGrayColor(); }

bool WarehouseStockCell::isPositiveQuantity(uint32_t value) {
    int32_t f = figure(value);
    // The markers are large positive numbers, so testing for above 0 is not enough: 12 passes,
    // 32766 and 32767 do not, and 65535 reads as -1 and fails.
    return f > 0 && f != kNoQuantity && f != kAlwaysAvailable;
}

WarehouseStockCell::StockText WarehouseStockCell::stockText(uint32_t value) {
    int32_t f = figure(value);
    // The markers must be caught before the format, or 32767 would be shown as a quantity. Being
    // unavailable takes the zero colour, being always available does not.
    if (f == kNoQuantity) return {ZDRLocalizedString("article_unavailable"), true};
    if (f == kAlwaysAvailable) return {ZDRLocalizedString("article_always_available"), false};
    // The format comes from the string table: the checked formatter fills its one number.
    return {ZDRAdditions::stringWithFormat(ZDRLocalizedString("article_in_stock"), {std::to_string(f)}), f <= 0};
}

std::string WarehouseStockCell::orderedText(uint32_t value) {
    int32_t f = figure(value);
    // An empty result means there is no order line to show, which a layout can test on the label's
    // text.
    if (f == 0 || f == kNoQuantity || f == kAlwaysAvailable) return {};
    return ZDRAdditions::stringWithFormat(ZDRLocalizedString("article_ordered"), {std::to_string(f)});
}

void WarehouseStockCell::setWarehouseName(const std::string& name, bool favorite) {
    SC_ASSERT_MAIN_THREAD();
    warehouseLabel_->setText(favorite ? name + " \u2605" : name);
}

void WarehouseStockCell::setStockCount(uint32_t value) {
    SC_ASSERT_MAIN_THREAD();
    StockText text = stockText(value);
    stockLabel_->setText(text.text);
    // The colours come from virtual methods, so a subclass's colours apply without overriding this
    // setter.
    stockLabel_->setTextColor(text.zero ? zeroStockTextColor() : defaultStockTextColor());
    // A new text can need other label frames where a subclass fits them to the text, so each
    // figure asks for a layout.
    setNeedsLayout();
}

void WarehouseStockCell::setOrderedCount(uint32_t value) {
    SC_ASSERT_MAIN_THREAD();
    orderedLabel_->setText(orderedText(value));
    orderedLabel_->setTextColor(defaultOrderedTextColor());
    setNeedsLayout();
}

void WarehouseStockCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    layoutLabels();
}

void WarehouseStockCell::layoutLabels() {
    CGRect bounds = contentView()->bounds();
    CGRect left = CGRectMake(bounds.origin.x, bounds.origin.y, 180, bounds.size.height);
    // The name takes a fixed 180 points and the figures the rest. A content view of 320 x 44
    // leaves 140, and after the inset an area 120 x 36 at (190, 4). The lower bound of 0 prevents
    // a negative width when the content is narrower than 180.
    CGRect rest = CGRectMake(bounds.origin.x + 180, bounds.origin.y, std::max(0.0, bounds.size.width - 180),
                             bounds.size.height);
    warehouseLabel_->setFrame(CGRectInset(left, 10, 4));
    CGRect inner = CGRectInset(rest, 10, 4);
    // Rounding down gives the odd point to the lower label: a height of 37 splits into 18 for
    // stock and 19 for ordered, with no gap or overlap.
    double upper = std::floor(inner.size.height / 2);
    stockLabel_->setFrame(CGRectMake(inner.origin.x, inner.origin.y, inner.size.width, upper));
    orderedLabel_->setFrame(
        CGRectMake(inner.origin.x, inner.origin.y + upper, inner.size.width, inner.size.height - upper));
}

void WarehouseStockCell::showWarehouse(uint32_t index, const RStock* stock) {
    SC_ASSERT_MAIN_THREAD();
    auto shop = detaillook::shop();
    if (shop && index < shop->warehouses().size())
        setWarehouseName(shop->warehouses()[index].name().value_or(""), index == detaillook::preferredWarehouseIndex());
    if (stock && index < stock->warehouseCount()) {
        // The cast to 16 bits comes first so that a negative figure is not spread over 32 bits: -3
        // travels as 65533, and figure() turns it back into -3.
        setStockCount(uint32_t(uint16_t(stock->stockAtIndex(index))));
        setOrderedCount(uint32_t(uint16_t(stock->orderedAtIndex(index))));
    } else {
        // A reused row would otherwise go on showing the figures of the warehouse it held before.
        stockLabel_->setText("");
        orderedLabel_->setText("");
    }
}
