#pragma once
#include <vector>
#include "foundation/ZDRData.h"
#include "model/RStock.h"

// The stock of an article per warehouse of the shop (resource 3): a lock flag and, for the shop's i-th
// warehouse, the pieces in stock and the pieces already ordered, as signed 16-bit figures in which 32766 means
// no stock information and 32767 an unlimited stock (stored as -2 and -1). A record may list more or fewer
// warehouses than the shop has: it is asked by index regardless.
//
// Decoded on an engine thread and never changed afterwards, so every question may be asked from any thread.
// The entries stay as the record's raw 4-byte pairs and are read in place.
class RStockFull : public RStock {
public:
    explicit RStockFull(ZDRReader& reader);
    // A synthetic record (demo catalogue, tests): per warehouse the stored (stock, ordered) pair, with -2 for no
    // information and -1 for unlimited.
    RStockFull(uint32_t deliveryStateId, uint8_t flags, const std::vector<std::pair<int16_t, int16_t>>& entries);

    uint8_t flags() const { return flags_; }
    bool isLocked() const override { return (flags_ & 0x01) != 0; }
    uint32_t warehouseCount() const override { return entries_.size() / 4; }
    // 32766 for an index at or beyond the count.
    int16_t stockAtIndex(uint32_t index) const override;
    int16_t orderedAtIndex(uint32_t index) const override;
    StockTotal stockTotal() const override;
    StockTotal orderedTotal() const override;

    // The same layout as read.
    void writeToWriter(ZDRWriter& writer) const override;

private:
    int16_t storedAt(uint32_t index, uint32_t field) const;
    StockTotal total(uint32_t field) const;

    uint8_t flags_ = 0;
    ZDRData entries_;
};

// The compact stock: one byte per warehouse (254 no information, 255 unlimited) and no ordered figures, so
// the ordered questions answer as the base does (unlimited). No resource of the shop uses it.
class RStockDefault : public RStock {
public:
    explicit RStockDefault(ZDRReader& reader);
    RStockDefault(uint32_t deliveryStateId, std::vector<uint8_t> stocks);

    uint32_t warehouseCount() const override { return stocks_.size(); }
    int16_t stockAtIndex(uint32_t index) const override;
    StockTotal stockTotal() const override;

    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData stocks_;
};
