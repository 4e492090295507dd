#include "engine/search/ZDRSearchText.h"

namespace {

// Result per ASCII byte; entries 0 to 47 are never kept.
constexpr char kAscii[129] =
    "################################################"  // 0x00-0x2F
    "0123456789:;<=>?"                                  // 0x30-0x3F
    "@abcdefghijklmnopqrstuvwxyz[\\]^_"                 // 0x40-0x5F
    "`abcdefghijklmnopqrstuvwxyz{|}~#";                 // 0x60-0x7F

// U+00C0 to U+017F, 32 code points per row; U+0080 to U+00BF and U+0180 on fold to "#".
constexpr const char* kLatin[6] = {
    "aaaaaaaceeeeiiiidnooooo#ouuuuy##",  // U+00C0
    "aaaaaaaceeeeiiiidnooooo#ouuuuy#y",  // U+00E0
    "aaaaaaccccccccddddeeeeeeeeeegggg",  // U+0100
    "gggghhhhiiiiiiiiiiiijjkkklllllll",  // U+0120
    "lllnnnnnnnnnoooooooorrrrrrssssss",  // U+0140
    "ssttttttuuuuuuuuuuuuwwyyyzzzzzz#",  // U+0160
};

inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char foldTwoByte(uint32_t codePoint) {
    if (codePoint < 0xC0 || codePoint >= 0x180) return '#';
    uint32_t offset = codePoint - 0xC0;
    return kLatin[offset / 32][offset % 32];
}

// The length of the well-formed sequence starting at s[0] (2 to 4), or 0 when it is malformed or cut short.
int sequenceLength(const unsigned char* s, int available) {
    unsigned char a = s[0];
    int need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (a >= 0xC2 && a <= 0xDF) {
        need = 2;
    } else if (a >= 0xE0 && a <= 0xEF) {
        need = 3;
        if (a == 0xE0) lo = 0xA0;       // overlong
        else if (a == 0xED) hi = 0x9F;  // surrogates
    } else if (a >= 0xF0 && a <= 0xF4) {
        need = 4;
        if (a == 0xF0) lo = 0x90;       // overlong
        else if (a == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;  // stray continuation byte, overlong lead C0/C1, or F5-FF
    }
    if (available < need) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (int i = 2; i < need; ++i)
        if (!isContinuation(s[i])) return 0;
    return need;
}

}  // namespace

int normalizeSearchText(const char* source, int length, char* destination) {
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    int in = 0, out = 0;
    while (in < length) {
        unsigned char a = s[in];
        if (a < 0x80) {
            if (a > 47) destination[out++] = kAscii[a];
            ++in;
            continue;
        }
        int n = sequenceLength(s + in, length - in);
        if (n == 0) {  // malformed: drop this byte and look at the next one afresh
            ++in;
            continue;
        }
        if (n == 2) {
            const unsigned codePoint = ((a & 0x1Fu) << 6) | (s[in + 1] & 0x3Fu);
            // A soft hyphen only says where a word may break ("Power\u00adtools"): nobody can type it, so it
            // is dropped like the other signs between letters, and "powertools" finds the word. A combining
            // accent (U+0300 to U+036F) belongs to the letter before it, which already stands for itself
            // without the accent: "Cre\u0300me" folds as "Crème" does, not to a word broken in two.
            if (codePoint != 0xADu && (codePoint < 0x300u || codePoint > 0x36Fu))
                destination[out++] = foldTwoByte(codePoint);
        } else if (n == 3 && a == 0xE2 && s[in + 1] == 0x80 &&
                   (s[in + 2] == 0x90 || s[in + 2] == 0x91 || s[in + 2] == 0x98 || s[in + 2] == 0x99)) {
            // The hyphens (U+2010, and U+2011 that keeps "E\u2011Bike" on one line) and the typographic
            // apostrophes (U+2018, U+2019) are dropped as the typed "-" and "'" are: "d\u2019olive" and
            // "d'olive" fold alike.
        } else {
            destination[out++] = '#';
        }
        in += n;
    }
    destination[out] = 0;
    return out;
}

std::string normalizeSearchText(std::string_view source) {
    std::string out(source.size() + 1, '\0');
    int n = normalizeSearchText(source.data(), static_cast<int>(source.size()), out.data());
    out.resize(static_cast<size_t>(n));
    return out;
}
