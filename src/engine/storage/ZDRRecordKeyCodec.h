#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The stored forms of record keys in the hash databases.
//
// A numeric key is its 32-bit id, 4 bytes little-endian. A text identifier is stored as its ISO 8859-15
// (Latin-9) bytes, the form existing files rely on. Identifiers that Latin-9 cannot carry (characters outside
// it, a NUL, bytes that are not UTF-8) would collide under a lossy conversion, so they are stored in a second
// form instead: the byte 0x01, then the identifier's own bytes with 0x00 written as 01 01 and 0x01 as 01 02.
// That form never holds a zero byte (zero-led records are the variant index) and cannot be mistaken for a
// Latin-9 key, because an identifier that begins with U+0001 is itself stored in the second form.
namespace recordkey {

std::string forId32(uint32_t id);
std::optional<uint32_t> id32From(std::string_view key);  // the first 4 bytes, when there are 4

std::string forIdentifier(std::string_view identifier);
// The identifier back from a stored key; nullopt for a second-form key that is broken.
std::optional<std::string> identifierFrom(std::string_view key);

// Latin-9 conversions of UTF-8 text. `toLatin9` answers nullopt when the text is not valid UTF-8 or holds a
// character outside Latin-9.
std::optional<std::string> toLatin9(std::string_view utf8);
std::string fromLatin9(std::string_view latin9);

}  // namespace recordkey
}  // namespace engine
