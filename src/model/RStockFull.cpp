/*
 * Decodes, totals and writes two per-warehouse stock layouts, one of four-byte pairs and one of
 * single bytes. The entries stay in a raw block as stored and are translated to RStock's reserved
 * figures only when asked for, so writing gives back the same bytes. Both totals pass the
 * translated figures through one shared step function. The number of warehouses is derived from
 * the block's size.
 */
#include "model/RStockFull.h"
#include <cstring>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

namespace {

constexpr int16_t kStockStoredNoValue = -2;
constexpr int16_t kStockStoredUnlimited = -1;

// Only the two markers are translated; other figures pass unchanged, including negative ones such
// as -5.
int16_t stockFigureOfStored(int16_t stored) {
    if (stored == kStockStoredNoValue) return RStock::kNoValue;
    if (stored == kStockStoredUnlimited) return RStock::kUnlimited;
    return stored;
}

// Bytes 0 to 253 are plain counts, so this layout cannot express a larger or a negative stock.
int16_t stockFigureOfStoredByte(uint8_t stored) {
    if (stored == 254) return RStock::kNoValue;
    if (stored == 255) return RStock::kUnlimited;
    return stored;
}

// One step of the walk over the warehouses' figures: no information is skipped, unlimited ends the walk,
// anything else is counted at full width. Answers false when the walk ends.
bool countStockFigure(StockTotal& total, int16_t figure) {
    if (figure == RStock::kNoValue) return true;
    if (figure == RStock::kUnlimited) {
        total = StockTotal::unlimitedTotal();
        return false;
    }
    // Figures 5, 32766, 7 add up to 12, while 5, 32767, 7 end as unlimited before the 7 is
    // reached. A counted 0 also clears unknown, which keeps an empty stock distinct from one
    // without information.
    total.count = total.unknown ? figure : total.count + figure;
    total.unknown = false;
    return true;
}

ZDRData readStockBlock(ZDRReader& reader, uint32_t length) {
    ZDRData block = ZDRData::allocate(length);
    if (length) reader.readBytes(block.data(), length);
    return block;
}

}  // namespace

RStockFull::RStockFull(ZDRReader& reader) : RStock(reader) {
    flags_ = reader.readByte();
    uint8_t count = reader.readByte();
    // Three warehouses take 12 bytes; the largest count, 255, takes 1020.
    entries_ = readStockBlock(reader, uint32_t(count) * 4);
}

RStockFull::RStockFull(uint32_t deliveryStateId, uint8_t flags, const std::vector<std::pair<int16_t, int16_t>>& entries)
    : RStock(deliveryStateId), flags_(flags) {
    // The count is written as a single byte, so 256 entries would be written as 0.
    if (entries.size() > 255) throw ZDRWriterException("More than 255 warehouses in a stock record.");
    entries_ = ZDRData::allocate(uint32_t(entries.size() * 4));
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(entries_.data() + i * 4, &entries[i].first, 2);
        std::memcpy(entries_.data() + i * 4 + 2, &entries[i].second, 2);
    }
}

// Does no range check of its own, so callers must keep index below warehouseCount(). Field 0 is
// the stock and field 1 the ordered figure: index 2, field 1 reads bytes 10 and 11. Copying the
// bytes avoids any demand on the block's alignment.
int16_t RStockFull::storedAt(uint32_t index, uint32_t field) const {
    int16_t v;
    std::memcpy(&v, entries_.data() + size_t(index) * 4 + field * 2, 2);
    return v;
}

int16_t RStockFull::stockAtIndex(uint32_t index) const {
    return index < warehouseCount() ? stockFigureOfStored(storedAt(index, 0)) : kNoValue;
}

int16_t RStockFull::orderedAtIndex(uint32_t index) const {
    return index < warehouseCount() ? stockFigureOfStored(storedAt(index, 1)) : kNoValue;
}

StockTotal RStockFull::total(uint32_t field) const {
    StockTotal total;
    for (uint32_t i = 0; i < warehouseCount(); ++i)
        if (!countStockFigure(total, stockFigureOfStored(storedAt(i, field)))) break;
    return total;
}

StockTotal RStockFull::stockTotal() const { return total(0); }
StockTotal RStockFull::orderedTotal() const { return total(1); }

void RStockFull::writeToWriter(ZDRWriter& writer) const {
    // The base part goes first because the reading constructor runs the base constructor before it
    // reads the flags.
    RStock::writeToWriter(writer);
    writer.writeByte(flags_);
    // The cast loses nothing, as both constructors keep the count within 255.
    writer.writeByte(uint8_t(warehouseCount()));
    writer.writeBytes(entries_.data(), entries_.size());
}

RStockDefault::RStockDefault(ZDRReader& reader) : RStock(reader) {
    uint8_t count = reader.readByte();
    stocks_ = readStockBlock(reader, count);
}

RStockDefault::RStockDefault(uint32_t deliveryStateId, std::vector<uint8_t> stocks) : RStock(deliveryStateId) {
    if (stocks.size() > 255) throw ZDRWriterException("More than 255 warehouses in a stock record.");
    stocks_ = ZDRData::copyOf(std::span<const uint8_t>(stocks));
}

int16_t RStockDefault::stockAtIndex(uint32_t index) const {
    return index < warehouseCount() ? stockFigureOfStoredByte(stocks_.data()[index]) : kNoValue;
}

StockTotal RStockDefault::stockTotal() const {
    StockTotal total;
    for (uint32_t i = 0; i < warehouseCount(); ++i)
        if (!countStockFigure(total, stockFigureOfStoredByte(stocks_.data()[i]))) break;
    return total;
}

void RStockDefault::writeToWriter(ZDRWriter& writer) const {
    RStock::writeToWriter(writer);
    writer.writeByte(uint8_t(stocks_.size()));
    writer.writeBytes(stocks_.data(), stocks_.size());
}
