#pragma once
#include "screens/catalog/WarehouseStockCell.h"

// The tablet form of a warehouse row (the availability popover): one font for all three labels (the catalogue's
// "articleDetailPreviewFont", else the system font), clear labels sized to their texts, the name on the left and
// the figures right-aligned 20 points from the right edge; the stock colours are the shop's "deliveryColor_0"
// and "deliveryColor_3" where configured. Main thread only.
class WarehouseStockCellIPad : public WarehouseStockCell {
public:
    WarehouseStockCellIPad(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);

    static platform::UIFontPtr classFont();
    // The row height for an ordered figure: one line and 20, plus a line and 5 when something is on order.
    static double heightForOrderCount(uint32_t ordered);

    platform::UIColorPtr defaultStockTextColor() const override;
    platform::UIColorPtr zeroStockTextColor() const override;
    std::string className() const override { return "WarehouseStockCellIPad"; }

protected:
    void setFonts() override;
    void layoutLabels() override;
};
