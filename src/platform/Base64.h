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

enum class Padding { Required, Optional };
// Decodes Base64 text; white space is skipped. None for a foreign character, data after the padding, a length
// that no byte count gives, or (with Padding::Required) missing padding.
std::optional<std::vector<uint8_t>> decode(std::string_view text, Padding padding = Padding::Required);

}  // namespace platform::base64
