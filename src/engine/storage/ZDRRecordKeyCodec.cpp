/*
 * Turns identifiers and 32-bit numbers into the byte strings used as record keys, and back.
 * forIdentifier first tries Latin-9, one byte per character; what that cannot hold goes into a
 * second form, a leading 0x01 followed by the identifier's own bytes with escapes. identifierFrom
 * chooses the decoder by the first byte alone, so a Latin-9 key must never begin with 0x01.
 */
#include "engine/storage/ZDRRecordKeyCodec.h"

namespace engine::recordkey {

namespace {
constexpr char kSecondForm = '\x01';

// The eight places where Latin-9 differs from Latin-1.
struct Latin9Special {
    uint8_t byte;
    char32_t code;
};
constexpr Latin9Special kSpecials[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                                       {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

bool isReplacedLatin1(uint32_t code) {
    for (auto& s : kSpecials)
        if (s.byte == code) return true;
    return false;
}

// The replaced Latin-1 codes have no byte here: U+00A4 gives nullopt, while U+20AC gives 0xA4.
std::optional<uint8_t> latin9Byte(char32_t code) {
    if (code < 0x100) {
        if (isReplacedLatin1(code)) return std::nullopt;
        return uint8_t(code);
    }
    for (auto& s : kSpecials)
        if (s.code == code) return s.byte;
    return std::nullopt;
}

char32_t latin9Code(uint8_t byte) {
    for (auto& s : kSpecials)
        if (s.byte == byte) return s.code;
    return byte;
}

// Decodes one UTF-8 sequence strictly (no overlongs, no surrogates); nullopt on bad input.
std::optional<char32_t> nextCodePoint(std::string_view s, size_t& i) {
    uint8_t b = uint8_t(s[i]);
    if (b < 0x80) { ++i; return b; }
    int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (!len || i + len > s.size()) return std::nullopt;
    // Keeps the lead byte's payload bits: for E2 82 AC, len is 3, 0xE2 & 0x0F is 2, and the two
    // trailing bytes bring c to 0x20AC.
    char32_t c = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        uint8_t t = uint8_t(s[i + k]);
        if ((t & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (t & 0x3F);
    }
    // Smallest code point for each length, indexed by len: C0 80 decodes to 0, below 0x80, and is
    // refused.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += len;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string forId32(uint32_t id) {
    std::string key(4, '\0');
    // Lowest byte first on every machine: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) key[i] = char((id >> (8 * i)) & 0xff);
    return key;
}

std::optional<uint32_t> id32From(std::string_view key) {
    // A longer key is accepted; bytes after the fourth are ignored.
    if (key.size() < 4) return std::nullopt;
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i) id |= uint32_t(uint8_t(key[i])) << (8 * i);
    return id;
}

std::optional<std::string> toLatin9(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto c = nextCodePoint(utf8, i);
        if (!c) return std::nullopt;
        auto b = latin9Byte(*c);
        if (!b) return std::nullopt;
        out += char(*b);
    }
    return out;
}

std::string fromLatin9(std::string_view latin9) {
    std::string out;
    out.reserve(latin9.size());
    for (char ch : latin9) appendUtf8(out, latin9Code(uint8_t(ch)));
    return out;
}

std::string forIdentifier(std::string_view identifier) {
    bool plain = identifier.empty() || identifier.front() != kSecondForm;
    // Latin-9 could hold a NUL, but sending it to the second form keeps zero bytes out of every
    // key made here.
    if (plain && identifier.find('\0') == std::string_view::npos) {
        if (auto latin9 = toLatin9(identifier)) return *latin9;
    }
    std::string key(1, kSecondForm);
    key.reserve(identifier.size() + 1);
    // Bytes are copied undecoded, so an identifier that is not valid UTF-8 survives the round trip
    // too. A, NUL, B becomes 01 41 01 01 42.
    for (char ch : identifier) {
        if (ch == '\0') key += "\x01\x01";
        else if (ch == kSecondForm) key += "\x01\x02";
        else key += ch;
    }
    return key;
}

std::optional<std::string> identifierFrom(std::string_view key) {
    if (key.empty() || key.front() != kSecondForm) return fromLatin9(key);
    std::string out;
    out.reserve(key.size());
    for (size_t i = 1; i < key.size(); ++i) {
        if (key[i] != kSecondForm) {
            out += key[i];
            continue;
        }
        // An escape cut off at the end is refused: 01 41 01 gives nullopt.
        if (++i == key.size()) return std::nullopt;
        if (key[i] == '\x01') out += '\0';
        else if (key[i] == '\x02') out += kSecondForm;
        else return std::nullopt;
    }
    return out;
}

}  // namespace engine::recordkey
