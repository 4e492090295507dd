#include "model/RStock.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RShop.h"

RStock::RStock(ZDRReader& reader) : deliveryStateId_(reader.readUInt()) {}

uint8_t RStock::deliveryStateNumber() const {
    auto shop = RecordContext::shop();
    return deliveryStateNumber(shop.get());
}

uint8_t RStock::deliveryStateNumber(const RShop* shop) const {
    if (!shop) return 0;
    for (const auto& state : shop->deliveryStates())
        if (state.identifier() == deliveryStateId_) return state.number();
    return 0;
}

void RStock::writeToWriter(ZDRWriter& writer) const { writer.writeUInt(deliveryStateId_); }
