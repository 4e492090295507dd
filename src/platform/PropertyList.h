#pragma once
#include <optional>
#include <string>
#include <string_view>
#include "platform/Value.h"

namespace platform {

// The XML property-list form: dict, array, string, integer, real, true, false, date (ISO 8601, UTC) and data
// (Base64), read into `Value` and written from it.
//
// Reading goes through the safe XML parser, which refuses any DOCTYPE; the one declaration that property-list
// files customarily carry (the public plist 1.0 DTD, never loaded) is tolerated by removing exactly that
// declaration first. Writing produces no DOCTYPE.
class PropertyList {
public:
    // Parses a property list; none on failure with a readable reason in `error`.
    static std::optional<Value> parse(std::string_view xml, std::string* error = nullptr);
    static std::optional<Value> readFile(const std::string& path, std::string* error = nullptr);

    // Serialises `value`; none when it holds something a property list cannot (none, objects, errors, text
    // that is not UTF-8 or has control characters XML cannot carry, a non-finite date), or when the result would
    // be larger than the reader accepts (XmlLimits).
    static std::optional<std::string> serialize(const Value& value, std::string* error = nullptr);
    // Serialises and writes atomically (temporary file and rename) with the permission bits `mode`.
    static bool writeFile(const std::string& path, const Value& value, std::string* error = nullptr,
                          unsigned mode = 0644);

    // Base64 of the data elements (standard alphabet, padded); decoding skips white space and refuses
    // anything else that is not Base64.
    static std::string base64Encode(const Value::Bytes& bytes);
    static std::optional<Value::Bytes> base64Decode(std::string_view text);
};

}  // namespace platform
