#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Small UTF-8 / UTF-16 helpers of the foundation (the records' strings count UTF-16 units).
namespace ZDRUnicode {

// Decodes one code point at `i` and moves `i` past it. A byte that does not start a well-formed sequence
// (RFC 3629) yields false, with `cp` the byte itself and `i` moved by one.
inline bool decode(std::string_view s, size_t& i, uint32_t& cp) {
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    }
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0Fu;
        if (c == 0xE0) lo = 0xA0;
        else if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07u;
        if (c == 0xF0) lo = 0x90;
        else if (c == 0xF4) hi = 0x8F;
    } else {
        cp = c;
        ++i;
        return false;
    }
    if (s.size() - i <= need) {
        cp = c;
        ++i;
        return false;
    }
    if (b(i + 1) < lo || b(i + 1) > hi) {
        cp = c;
        ++i;
        return false;
    }
    for (size_t k = 2; k <= need; ++k)
        if ((b(i + k) & 0xC0) != 0x80) {
            cp = c;
            ++i;
            return false;
        }
    for (size_t k = 1; k <= need; ++k) cp = cp << 6 | (b(i + k) & 0x3Fu);
    i += need + 1;
    return true;
}

inline void appendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 units of the text; a byte that is not UTF-8 counts as the unit U+FFFD.
inline std::u16string toUTF16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        if (!decode(s, i, cp)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

// UTF-8 of UTF-16 units; an unpaired surrogate becomes U+FFFD.
inline std::string fromUTF16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        appendUTF8(out, u);
    }
    return out;
}

}  // namespace ZDRUnicode
