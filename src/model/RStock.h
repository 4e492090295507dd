#pragma once
#include <cstdint>
#include "model/ModelRecord.h"

class RShop;

// The common start of the stock records: the delivery state id. The per-warehouse stock records build on it;
// the base answers as for an unlimited stock.
class RStock : public ModelRecord {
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
    virtual int16_t stockForAllWarehouses() const { return kUnlimited; }
    virtual int16_t orderedForAllWarehouses() const { return kUnlimited; }

    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t deliveryStateId_ = 0;
};
