/*
 * Turns identifiers into names usable as file paths and back, and spreads them over two levels of
 * one-character folders. Plain identifiers keep their own text; others become a name led by '%',
 * cut into '/'-separated pieces when long. Such a path must go through join before decode, which
 * rejects '/'. bucketPath works on the identifier itself, not on its encoded name.
 */
#include "engine/storage/ZDRFileNameCodec.h"

#include <cstdint>

namespace engine::filename {

namespace {
// A leading '%' is refused because decode takes it as the sign of an encoded name.
bool isPlain(std::string_view id) {
    if (id.empty() || id.size() > kMaxPlainLength || id == "." || id == ".." || id.front() == '%') return false;
    for (char ch : id) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E || c == '/') return false;
    }
    return true;
}

// '.' is left out, so no piece of a cut name can be "." or "..".
bool isKeptInEncoded(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '=' ||
           c == '&' || c == ',' || c == '+' || c == '@' || c == '~' || c == '-';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // we write upper case only, so anything else was not made by us
}

// Decodes one UTF-8 sequence leniently for bucket sums: a byte that does not start a valid sequence counts as
// one unit of its own value.
char32_t nextUnitSource(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // A stray continuation byte or a sequence running past the end still advances by one, so the
    // caller's loop ends.
    if (len <= 1 || i + len > s.size()) { ++i; return b; }
    // The mask drops the length bits of the lead byte: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) { ++i; return b; }
        c = (c << 6) | (t & 0x3F);
    }
    i += len;
    return c;
}
}  // namespace

// "a/b" becomes "%a%2Fb", and an empty identifier becomes "%".
std::string encode(std::string_view identifier) {
    if (isPlain(identifier)) return std::string(identifier);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name = "%";
    for (char ch : identifier) {
        // Unsigned, since a negative char would index outside kHex below.
        unsigned char c = static_cast<unsigned char>(ch);
        if (isKeptInEncoded(c)) {
            name += ch;
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 15];
        }
    }
    if (name.size() <= kMaxPlainLength) return name;
    std::string chunked;
    // A cut may fall inside a %XX escape, so single pieces cannot be decoded alone.
    for (size_t at = 0; at < name.size(); at += kMaxPlainLength) {
        if (at) chunked += '/';
        chunked.append(name, at, kMaxPlainLength);
    }
    return chunked;
}

std::optional<std::string> decode(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.front() != '%') {
        if (!isPlain(name)) return std::nullopt;
        return std::string(name);
    }
    std::string id;
    for (size_t i = 1; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c != '%') {
            if (!isKeptInEncoded(c)) return std::nullopt;
            id += char(c);
            continue;
        }
        // Both hex digits must be present: "%%4" is refused.
        if (i + 2 >= name.size()) return std::nullopt;
        int hi = hexValue(name[i + 1]), lo = hexValue(name[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        id += char(hi * 16 + lo);
        i += 2;
    }
    // Only what `encode` would make decodes: this keeps one identifier to one name.
    if (isPlain(id)) return std::nullopt;
    return id;
}

std::string join(std::string_view chunkedName) {
    std::string out;
    out.reserve(chunkedName.size());
    for (char ch : chunkedName)
        if (ch != '/') out += ch;
    return out;
}

// "ab" sums to 97 + 98 = 195, which is 5 * 36 + 15, giving "f/5".
std::string bucketPath(std::string_view identifier) {
    uint32_t sum = 0;
    for (size_t i = 0; i < identifier.size();) {
        char32_t c = nextUnitSource(identifier, i);
        if (c >= 0x10000) {  // a surrogate pair: two code units
            char32_t v = c - 0x10000;
            sum += 0xD800 + (v >> 10);
            if (sum >= 1296) break;
            sum += 0xDC00 + (v & 0x3FF);
        } else {
            sum += c;
        }
        // The sum stops growing once it reaches 36 * 36, so later characters no longer affect the
        // folder; changing this would move existing identifiers to other folders.
        if (sum >= 1296) break;
    }
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string path;
    path += kDigits[sum % 36];
    path += '/';
    path += kDigits[(sum / 36) % 36];
    return path;
}

}  // namespace engine::filename
