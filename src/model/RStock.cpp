/*
 * Answers the questions shared by the stock records: it narrows a wide total to a 16-bit figure
 * and looks up the delivery state in a shop. The id is resolved anew at each call, so answers
 * follow the shop the context currently gives. Key-value reading goes through the virtual methods
 * and so returns a subclass's own answers.
 */
#include "model/RStock.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RShop.h"
#include "model/RecordContext.h"

int16_t StockTotal::figure() const {
    if (unlimited) return RStock::kUnlimited;
    if (unknown) return RStock::kNoValue;
    // A count of 32765 is returned as it is, but 32766 becomes 32767, since it would otherwise
    // read as no information.
    if (count >= RStock::kNoValue) return RStock::kUnlimited;
    if (count < INT16_MIN) return INT16_MIN;
    return int16_t(count);
}

RStock::RStock(ZDRReader& reader) : deliveryStateId_(reader.readUInt()) {}

uint8_t RStock::deliveryStateNumber() const {
    auto shop = RecordContext::shop();
    return deliveryStateNumber(shop.get());
}

uint8_t RStock::deliveryStateNumber(const RShop* shop) const {
    if (!shop) return 0;
    // The first state with the id wins. A result of 0 is ambiguous, as a listed state may itself
    // carry the number 0.
    for (const auto& state : shop->deliveryStates())
        if (state.identifier() == deliveryStateId_) return state.number();
    return 0;
}

void RStock::writeToWriter(ZDRWriter& writer) const { writer.writeUInt(deliveryStateId_); }

platform::Value RStock::valueForKey(std::string_view key) const {
    if (key == "deliveryStateId") return deliveryStateId_;
    if (key == "deliveryStateNumber") return deliveryStateNumber();
    if (key == "deliveryState") {
        auto shop = RecordContext::shop();
        if (!shop) return {};
        for (const auto& state : shop->deliveryStates())
            if (state.identifier() == deliveryStateId_) return state.name() ? platform::Value(*state.name()) : platform::Value();
        return {};
    }
    if (key == "isLocked") return isLocked();
    if (key == "warehouseCount") return warehouseCount();
    if (key == "stockForAllWarehouses") return stockForAllWarehouses();
    if (key == "orderedForAllWarehouses") return orderedForAllWarehouses();
    return platform::Object::valueForKey(key);
}
