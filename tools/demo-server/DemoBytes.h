#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// Little writers of the byte layouts the client reads (records, resource answers): little-endian numbers and
// texts with a one-byte length.
namespace demo::bytes {

inline void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

inline void putDouble(std::string& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out += char((bits >> (8 * i)) & 0xFF);
}

// A text of at most 255 bytes after its length byte, never cut inside a UTF-8 sequence.
inline void putText1(std::string& out, const std::string& text) {
    size_t n = text.size() < 255 ? text.size() : 255;
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    out += char(uint8_t(n));
    out.append(text, 0, n);
}

}  // namespace demo::bytes
