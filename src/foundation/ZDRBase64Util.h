#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "foundation/ZDRData.h"

// Base64 (RFC 4648 alphabet, "=" padding, no line breaks). Stateless; any thread.
class ZDRBase64Util {
public:
    // The Base64 text of the bytes; for 0 bytes the empty text, which stored records and keys read as no bytes.
    static std::string encodeBase64WithBytes(const void* bytes, size_t length);
    // Of the text's UTF-8 bytes.
    static std::string encodeBase64WithString(std::string_view text) {
        return encodeBase64WithBytes(text.data(), text.size());
    }
    static std::string encodeBase64WithNSData(std::span<const uint8_t> data) {
        return encodeBase64WithBytes(data.data(), data.size());
    }
    static std::string encodeBase64WithData(const ZDRData& data) {
        return encodeBase64WithBytes(data.data(), data.size());
    }
    // The decoded bytes, or missing: text that is not ASCII, holds a character outside the alphabet (blanks,
    // tabs and line breaks are skipped), has an "=" one character into a group of four that is not followed
    // by another "=", or yields no byte. The text ends at an embedded zero byte.
    static std::optional<ZDRData> decodeBase64WithString(std::string_view text);
    // The same bytes as plain data; empty where the above is missing.
    static std::vector<uint8_t> decodeBase64ToNSDataWithString(std::string_view text);
};
