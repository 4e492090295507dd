#pragma once
#include <cstdint>
#include "model/ModelRecord.h"
#include "platform/Object.h"

class RShop;

// A total over the warehouses of a stock record, kept at full width: the sum of the figures counted, whether
// none was counted (every warehouse without stock information, or no warehouse), and whether a warehouse
// holds an unlimited stock (which ends the count).
struct StockTotal {
    int64_t count = 0;
    bool unknown = true;
    bool unlimited = false;

    static StockTotal unlimitedTotal() { return {0, false, true}; }
    // The total as a 16-bit stock figure: 32766 when unknown, 32767 when unlimited or when the count reaches
    // the reserved figures (held at the largest), never wrapped to a negative number.
    int16_t figure() const;
    bool operator==(const StockTotal&) const = default;
};

// The common start of the stock records: the delivery state id. The per-warehouse stock records build on it;
// the base answers as for an unlimited stock. Key-value reading: "deliveryStateId", "deliveryStateNumber",
// "deliveryState" (the name of the current shop's delivery state with that id, none when the shop has no such
// state), "isLocked", "warehouseCount", "stockForAllWarehouses" and "orderedForAllWarehouses".
class RStock : public ModelRecord, public platform::Object {
public:
    static constexpr int16_t kNoValue = 32766;
    static constexpr int16_t kUnlimited = 32767;

    explicit RStock(ZDRReader& reader);
    explicit RStock(uint32_t deliveryStateId) : deliveryStateId_(deliveryStateId) {}

    uint32_t deliveryStateId() const { return deliveryStateId_; }
    // The number of the shop's delivery state with this id; 0 when the shop lists none (or no shop is known).
    uint8_t deliveryStateNumber() const;
    uint8_t deliveryStateNumber(const RShop* shop) const;

    virtual bool isLocked() const { return false; }
    virtual uint32_t warehouseCount() const { return 0; }
    virtual int16_t stockAtIndex(uint32_t) const { return kUnlimited; }
    virtual int16_t orderedAtIndex(uint32_t) const { return kUnlimited; }
    // Totals over all warehouses at full width (see StockTotal), and as 16-bit figures (the total's figure
    // unless a subclass answers otherwise).
    virtual StockTotal stockTotal() const { return StockTotal::unlimitedTotal(); }
    virtual StockTotal orderedTotal() const { return StockTotal::unlimitedTotal(); }
    virtual int16_t stockForAllWarehouses() const { return stockTotal().figure(); }
    virtual int16_t orderedForAllWarehouses() const { return orderedTotal().figure(); }

    void writeToWriter(ZDRWriter& writer) const override;
    platform::Value valueForKey(std::string_view key) const override;

private:
    uint32_t deliveryStateId_ = 0;
};
