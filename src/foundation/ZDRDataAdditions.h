#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include "foundation/ZDRData.h"

class ZDRReader;
class ZDRWriter;

// Byte-block additions (NSData(ZDRAdditions)): operations on plain byte blocks (any contiguous bytes: ZDRData,
// std::vector<uint8_t>, ...). Stateless; any thread.
namespace ZDRAdditions {

// initWithUInteger: the value's 4 bytes, least significant first.
ZDRData dataWithUInteger(uint32_t value);
// Up to the first four bytes, least significant first; missing bytes count as 0.
uint32_t unsignedIntegerValue(std::span<const uint8_t> bytes);
// initWithZDRData: a copy of the block's bytes.
inline ZDRData dataWithZDRData(const ZDRData& data) { return ZDRData(data); }
// Base64 (ZDRBase64Util) of the bytes; "" for none.
std::string base64EncodedString(std::span<const uint8_t> bytes);
// YES when the text decodes and the decoded bytes equal these; NO when it does not decode.
bool isEqualToBase64EncodedString(std::span<const uint8_t> bytes, std::string_view text);
// Two lower-case hex digits per byte, no separators.
std::string hexadecimalString(std::span<const uint8_t> bytes);
// A byte block as one record field: a blob.
ZDRData dataWithReader(ZDRReader& reader);
void writeDataToWriter(std::span<const uint8_t> bytes, ZDRWriter& writer);

}  // namespace ZDRAdditions
