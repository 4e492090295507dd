/*
 * Gives the stock row a tablet look: one configured font for its three labels, configurable stock
 * colours, and frames fitted to the measured texts instead of fixed columns. Names, figures and
 * wording come from the base class, which calls the overrides here. heightForOrderCount is static,
 * so a row's height can be worked out before a cell exists, and its sums must stay in step with
 * layoutLabels.
 */
#include "screens/catalog/WarehouseStockCellIPad.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

WarehouseStockCellIPad::WarehouseStockCellIPad(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : WarehouseStockCell(style, reuseIdentifier) {
    setFonts();  // the base's constructor set its own
    for (const auto& label : {warehouseLabel_, stockLabel_, orderedLabel_}) label->setBackgroundColor(UIColor::clearColor());
}

UIFontPtr WarehouseStockCellIPad::classFont() {
    return detaillook::fontOr(detaillook::kCatalog, "articleDetailPreviewFont", UIFont::systemFontOfSize(UIFont::kSystemFontSize));
}

double WarehouseStockCellIPad::heightForOrderCount(uint32_t ordered) {
    double line = classFont()->lineHeight();
    // With a line height of 20, a row without an order is 40 high and one with an order 65: 10
    // above, the stock line, a gap of 5, the ordered line and 10 below.
    return line + 20 + (isPositiveQuantity(ordered) ? line + 5 : 0);
}

UIColorPtr WarehouseStockCellIPad::defaultStockTextColor() const {
    // The shop's look settings decide the colour, and plain green is used when they have none.
    return detaillook::colorOr(detaillook::kShop, "deliveryColor_0", UIColor::greenColor());
}

UIColorPtr WarehouseStockCellIPad::zeroStockTextColor() const {
    return detaillook::colorOr(detaillook::kShop, "deliveryColor_3", UIColor::redColor());
}

void WarehouseStockCellIPad::setFonts() {
    auto font = classFont();
    for (const auto& label : {warehouseLabel_, stockLabel_, orderedLabel_}) {
        label->setFont(font);
        // The labels are sized to their texts at this font, so the shrinking switched on by the
        // base class is turned off.
        label->setAdjustsFontSizeToFitWidth(false);
    }
}

void WarehouseStockCellIPad::layoutLabels() {
    CGRect bounds = contentView()->bounds();
    auto font = classFont();
    CGSize name = sizeWithFont(warehouseLabel_->text(), font);
    warehouseLabel_->setFrame(CGRectIntegral(
        CGRectMake(20, (bounds.size.height - name.height) / 2, name.width, name.height)));
    CGSize stock = sizeWithFont(stockLabel_->text(), font);
    // Both figures end 20 points from the right edge: in a content width of 320 that is 300, so a
    // stock text 60 wide starts at 240.
    double right = bounds.size.width - 20;
    // A single figure is centred vertically like the name. The ordered label gets an empty frame,
    // so it does not keep the place it had in an earlier layout.
    if (orderedLabel_->text().empty()) {
        stockLabel_->setFrame(CGRectIntegral(
            CGRectMake(right - stock.width, (bounds.size.height - stock.height) / 2, stock.width, stock.height)));
        orderedLabel_->setFrame(CGRectZero);
        return;
    }
    stockLabel_->setFrame(CGRectIntegral(CGRectMake(right - stock.width, 10, stock.width, stock.height)));
    CGSize ordered = sizeWithFont(orderedLabel_->text(), font);
    // The ordered line starts 5 points below the stock line: a stock text 20 high puts it at 35.
    orderedLabel_->setFrame(CGRectIntegral(
        CGRectMake(right - ordered.width, 10 + stock.height + 5, ordered.width, ordered.height)));
}
