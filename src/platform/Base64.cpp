/*
 * Turns bytes into Base64 text and back, with three degrees of strictness when reading. encode
 * takes three bytes at a time; decode shifts six bits per symbol into an accumulator and gives out
 * a byte whenever eight are there. Its counts of symbols and pads decide at the end whether the
 * length is valid, a check the Skipped mode leaves out.
 */
#include "platform/Base64.h"

namespace platform::base64 {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int symbolValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
bool isSpace(char c, Padding padding) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || (c == '\v' && padding != Padding::Skipped);
}
}  // namespace

std::string encode(const uint8_t* bytes, size_t length) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < length; i += 3) {
        uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i + 1 == length) {
        // One byte fills two symbols, the second padded with four zero bits: 0x41 gives 16 and 16,
        // so "QQ==".
        uint32_t n = uint32_t(bytes[i]) << 16;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == length) {
        uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text, Padding padding) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t accumulator = 0;
    int bits = 0, pads = 0;
    size_t symbols = 0;
    const bool lenient = padding == Padding::Skipped;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (isSpace(c, padding)) continue;
        if (c == '=') {
            if (lenient) {
                // Skipped, unless it stands one character into a group and stands alone.
                const bool nextIsPad = k + 1 < text.size() && text[k + 1] == '=';
                // In this mode symbols counts data characters only: "QUJDR=" has five and fails,
                // "QQ=" has two and passes.
                if (!nextIsPad && symbols % 4 == 1) return std::nullopt;
                continue;
            }
            ++pads;
            ++symbols;
            continue;
        }
        int v = symbolValue(c);
        if (v < 0 || pads) return std::nullopt;  // a foreign character, or data after the padding
        // Old bits run out at the top unharmed, as only the lowest `bits` bits still count.
        accumulator = (accumulator << 6) | uint32_t(v);
        bits += 6;
        ++symbols;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(accumulator >> bits));
        }
    }
    if (lenient) return out;
    if (pads > 2) return std::nullopt;
    if (padding == Padding::Required) {
        // Pads count as symbols here: "QQ==" makes 4 and passes, "QQ=" makes 3 and fails.
        if (symbols % 4 != 0) return std::nullopt;
    } else if ((symbols - size_t(pads)) % 4 == 1) {
        return std::nullopt;  // one symbol alone carries no whole byte
    }
    return out;
}

}  // namespace platform::base64
