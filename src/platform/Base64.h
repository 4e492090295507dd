#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::base64 {

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string encode(const uint8_t* bytes, size_t length);
inline std::string encode(const std::vector<uint8_t>& bytes) { return encode(bytes.data(), bytes.size()); }

enum class Padding {
    // "=" pads the last group to four characters; nothing follows it (property lists).
    Required,
    // As Required, but the padding may be left out (SOAP).
    Optional,
    // The record layer's lenient reading: an "=" is skipped wherever it stands, except that one standing one
    // character into a group of four and not followed by another "=" makes the text invalid; data may follow
    // it. Left-over bits are dropped.
    Skipped,
};
// Decodes Base64 text; white space (blank, tab, line feed, form feed, carriage return, and with Required and
// Optional also vertical tab) is skipped. None for a foreign character and for padding that breaks the rule
// of `padding`; with Required and Optional also for data after the padding and a length that no byte count
// gives.
std::optional<std::vector<uint8_t>> decode(std::string_view text, Padding padding = Padding::Required);

}  // namespace platform::base64
