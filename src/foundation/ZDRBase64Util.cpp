#include "foundation/ZDRBase64Util.h"
#include <cstring>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1: skipped white space, -2: invalid, else the 6-bit value.
struct DecodingTable {
    int8_t v[256];
    constexpr DecodingTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = -2;
        for (int i = 0; i < 64; ++i) v[uint8_t(kAlphabet[i])] = int8_t(i);
        for (char c : {' ', '\t', '\n', '\f', '\r'}) v[uint8_t(c)] = -1;
    }
};
constexpr DecodingTable kDecoding;
}  // namespace

std::string ZDRBase64Util::encodeBase64WithBytes(const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    std::string out((length + 2) / 3 * 4, '=');
    size_t o = 0, i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[v >> 12 & 63];
        out[o++] = kAlphabet[v >> 6 & 63];
        out[o++] = kAlphabet[v & 63];
    }
    if (length - i == 1) {
        uint32_t v = uint32_t(p[i]) << 16;
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[v >> 12 & 63];
    } else if (length - i == 2) {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[v >> 12 & 63];
        out[o++] = kAlphabet[v >> 6 & 63];
    }
    return out;
}

std::optional<ZDRData> ZDRBase64Util::decodeBase64WithString(std::string_view text) {
    if (const void* zero = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<const char*>(zero) - text.data());
    for (char c : text)
        if (uint8_t(c) >= 0x80) return std::nullopt;
    ZDRData out = ZDRData::allocate(uint32_t(text.size() * 3 / 4 + 3));
    uint32_t j = 0, acc = 0;
    int bits = 0;
    size_t i = 0;  // alphabet characters seen
    for (size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (c == '=') {
            bool nextIsPad = k + 1 < text.size() && text[k + 1] == '=';
            if (!nextIsPad && i % 4 == 1) return std::nullopt;
            continue;
        }
        int v = kDecoding.v[uint8_t(c)];
        if (v == -1) continue;
        if (v == -2) return std::nullopt;
        ++i;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.data()[j++] = uint8_t(acc >> bits);
        }
    }
    if (j == 0) return std::nullopt;
    return ZDRData(out.release(), j);  // the allocation may be larger than j bytes; free() does not mind
}

std::vector<uint8_t> ZDRBase64Util::decodeBase64ToNSDataWithString(std::string_view text) {
    auto data = decodeBase64WithString(text);
    return data ? data->toVector() : std::vector<uint8_t>();
}
