#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

class RStock;

// The row of one warehouse: its name (starred when it is the user's preferred one), the quantity in stock and
// the quantity on order. Stock and ordered figures come as the stock record hands them out; two figures are
// markers, not quantities: 32766 (no quantity: "article_unavailable") and 32767 (always available:
// "article_always_available"). Only the low 16 bits of a figure count, read as a signed number, so a negative
// stock shows as the number it is.
//
// Used by the stock screen and the tablet availability popover. Main thread only.
class WarehouseStockCell : public platform::UITableViewCell {
public:
    static constexpr int32_t kNoQuantity = 32766;
    static constexpr int32_t kAlwaysAvailable = 32767;

    WarehouseStockCell(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);

    // The name, or "<name> ★" for the preferred warehouse.
    void setWarehouseName(const std::string& name, bool favorite);
    void setStockCount(uint32_t value);
    // No text for 0 and the two markers.
    void setOrderedCount(uint32_t value);
    // The row of the shop's warehouse at the index: its name (starred when it is the user's preferred one) and,
    // while the stock record has an entry for it, the stock and ordered figures; no figures otherwise.
    void showWarehouse(uint32_t index, const RStock* stock);

    virtual platform::UIColorPtr defaultStockTextColor() const;
    virtual platform::UIColorPtr zeroStockTextColor() const;
    platform::UIColorPtr defaultOrderedTextColor() const;
    platform::UIColorPtr zeroOrderedTextColor() const;

    const std::shared_ptr<platform::UILabel>& warehouseLabel() const { return warehouseLabel_; }
    const std::shared_ptr<platform::UILabel>& stockLabel() const { return stockLabel_; }
    const std::shared_ptr<platform::UILabel>& orderedLabel() const { return orderedLabel_; }

    // The stock text of a figure and whether it takes the zero colour (none in stock, or unavailable).
    struct StockText {
        std::string text;
        bool zero = false;
    };
    static StockText stockText(uint32_t value);
    static std::string orderedText(uint32_t value);
    // The figure as the signed 16-bit number the record stores.
    static int32_t figure(uint32_t value) { return int16_t(uint16_t(value & 0xFFFF)); }
    // Whether a figure is a quantity above 0 (not 0 and no marker).
    static bool isPositiveQuantity(uint32_t value);

    void layoutSubviews() override;
    std::string className() const override { return "WarehouseStockCell"; }

protected:
    virtual void setFonts();
    virtual void layoutLabels();

    std::shared_ptr<platform::UILabel> warehouseLabel_, stockLabel_, orderedLabel_;
};
