/*
 * Converts between byte blocks and integers, Base64 text, hex text and record fields. The
 * functions keep no state and hand the real work to ZDRData, ZDRBase64Util, ZDRReader and
 * ZDRWriter.
 */
#include "foundation/ZDRDataAdditions.h"
#include <algorithm>
#include <cstring>
#include "foundation/ZDRBase64Util.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

namespace ZDRAdditions {

ZDRData dataWithUInteger(uint32_t value) {
    // The shifts fix the byte order whatever the processor's own: 0x01020304 becomes 04 03 02 01,
    // and unsignedIntegerValue reverses it.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return ZDRData::copyOf(bytes, 4);
}

uint32_t unsignedIntegerValue(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < std::min<size_t>(4, bytes.size()); ++i) value |= uint32_t(bytes[i]) << (8 * i);
    return value;
}

std::string base64EncodedString(std::span<const uint8_t> bytes) {
    return ZDRBase64Util::encodeBase64WithBytes(bytes.data(), bytes.size());
}

bool isEqualToBase64EncodedString(std::span<const uint8_t> bytes, std::string_view text) {
    auto decoded = ZDRBase64Util::decodeBase64WithString(text);
    if (!decoded) return false;
    // Sizes are compared first, so memcmp does not read past the shorter block.
    return decoded->size() == bytes.size() && std::memcmp(decoded->data(), bytes.data(), bytes.size()) == 0;
}

std::string hexadecimalString(std::span<const uint8_t> bytes) {
    // Borrowing avoids a copy; the view lasts only for this call.
    return ZDRData::borrow(bytes.data(), bytes.size()).hexString();
}

ZDRData dataWithReader(ZDRReader& reader) { return reader.readBlob(); }

void writeDataToWriter(std::span<const uint8_t> bytes, ZDRWriter& writer) {
    writer.writeBlob(bytes.data(), uint32_t(bytes.size()));
}

}  // namespace ZDRAdditions
