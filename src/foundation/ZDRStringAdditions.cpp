/*
 * Turns UTF-8 text into other forms and back: charset bytes, escaped text, shortened or filled-in
 * text. Charset work runs through encodeText and decodeText, which treat UTF-8 themselves and give
 * other names to Converter, the owner of one iconv descriptor; the two global functions at the end
 * make them callable from outside. Percent escaping runs through percentEncoded, whose callers
 * differ in the predicate for the bytes that stay. No state is kept between calls, and a failed
 * conversion is answered with nullopt.
 */
#include "foundation/ZDRStringAdditions.h"
#include <iconv.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include "foundation/ZDRBase64Util.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRDataAdditions.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRUnicode.h"
#include "foundation/ZDRWriter.h"
#include "platform/Log.h"

namespace ZDRAdditions {

// ---- Latin-9

namespace {
// The eight positions where ISO 8859-15 differs from ISO 8859-1.
constexpr struct {
    // Doubles as the Latin-1 code point that lost its place, which is how codePointToLatin9
    // recognises the characters Latin-9 dropped.
    uint8_t byte;
    uint16_t cp;
} kLatin9[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
               {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

// The range test spares most bytes the table scan. A byte inside the range but not in the table,
// such as 0xA5, falls through and keeps its value as code point.
uint32_t latin9ToCodePoint(uint8_t b) {
    if (b >= 0xA4 && b <= 0xBE)
        for (auto& e : kLatin9)
            if (e.byte == b) return e.cp;
    return b;
}

// The inverse of latin9ToCodePoint: U+20AC gives 0xA4, while U+00A4 gives "?" because its byte now
// means U+20AC.
uint8_t codePointToLatin9(uint32_t cp) {
    if (cp < 0xA0) return uint8_t(cp);  // ASCII and the C1 controls
    for (auto& e : kLatin9) {
        if (e.cp == cp) return e.byte;
        if (e.byte == cp) return '?';  // a Latin-1 character that Latin-9 replaced
    }
    return cp <= 0xFF ? uint8_t(cp) : uint8_t('?');
}
}  // namespace

std::string initFromLatin9NoCopy(const uint8_t* bytes, uint32_t length) {
    std::string text;
    // Only a lower bound: a byte from 0x80 up grows to two UTF-8 bytes, or to three for 0xA4
    // (U+20AC).
    text.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        if (b < 0x80) text.push_back(char(b));
        else ZDRUnicode::appendUTF8(text, latin9ToCodePoint(b));
    }
    return text;
}

std::string initFromLatin9NoCopyFree(uint8_t* bytes, uint32_t length) {
    std::string text = initFromLatin9NoCopy(bytes, length);
    // The decoded string has its own storage, so the block can go now; the caller's pointer is
    // dead afterwards.
    std::free(bytes);
    return text;
}

// No separate copy of the input is needed, since the result does not refer to the caller's bytes.
std::string initFromLatin9Copy(const uint8_t* bytes, uint32_t length) { return initFromLatin9NoCopy(bytes, length); }

ZDRData copyCStringLatin9(std::string_view text) {
    ZDRData out;
    try {
        // The UTF-8 length is room enough: a character takes at least one byte there and exactly
        // one in Latin-9.
        out = ZDRData::allocate(uint32_t(std::min<size_t>(text.size(), UINT32_MAX)));
    } catch (const std::bad_alloc&) {
        platform::log::write(platform::LogLevel::Error, "Out of memory (copyCstringLatin9)");
        return {};
    }
    uint32_t n = 0;
    for (size_t i = 0; i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            out.data()[n++] = b;
            ++i;
            continue;
        }
        uint32_t cp;
        // Relies on decode moving i forward also when it fails; otherwise the loop would not end.
        out.data()[n++] = ZDRUnicode::decode(text, i, cp) ? codePointToLatin9(cp) : uint8_t('?');
    }
    if (n == 0) return {};
    // Wraps the same block again with the length really written, as the allocation may be larger:
    // a lone U+00E9 allocates 2 bytes and fills 1.
    return ZDRData(out.release(), n);
}

// ---- serialisation

std::optional<std::string> stringWithReader(ZDRReader& reader) { return reader.copyString(); }
void writeStringToWriter(std::string_view text, ZDRWriter& writer) { writer.writeNSString(text); }

// ---- replacing

std::string HTMLEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // Going byte by byte is correct for UTF-8, because the five characters are ASCII and cannot
    // occur inside a multi-byte sequence.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#039;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

namespace {
// One pass from left to right over the old text. Inserted values are not searched again for the
// same key, so "a" to "aa" turns "ba" into "baa" and ends.
void replaceAll(std::string& text, const std::string& key, const std::string& value) {
    // An empty key would be found at the same position for ever.
    if (key.empty()) return;
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find(key, from)) != std::string::npos; from = at + key.size()) {
        out.append(text, from, at - from);
        out += value;
    }
    // The key is not empty, so from is still 0 only when nothing matched; the text then stays as
    // it is.
    if (from == 0) return;
    out.append(text, from, std::string::npos);
    text = std::move(out);
}
}  // namespace

std::string stringByReplacingKeysWithValues(std::string_view text,
                                            const std::vector<std::pair<std::string, std::string>>& keysToValues) {
    std::string out(text);
    // A later key also sees the values put in by earlier ones: a to b, then b to c, turns "a" into
    // "c".
    for (const auto& [key, value] : keysToValues) replaceAll(out, key, value);
    return out;
}

std::string stringByReplacingKeysWithValues(std::string_view text,
                                            const std::map<std::string, std::string>& keysToValues) {
    std::string out(text);
    // The map yields its keys in byte order, so a short key comes before a longer one that starts
    // with it: with a to x and ab to y, "ab" becomes "xb".
    for (const auto& [key, value] : keysToValues) replaceAll(out, key, value);
    return out;
}

// ---- encodings

namespace {
// Ignores case, "-" and "_", so "utf8" and "UTF_8" match too. A name with a suffix does not match
// and goes to iconv.
bool isUTF8Name(std::string_view charset) {
    std::string name;
    for (char c : charset)
        if (c != '-' && c != '_') name.push_back(char(std::toupper(uint8_t(c))));
    return name == "UTF8";
}

// Owns its iconv descriptor and closes it once, hence no copying. The descriptor carries
// conversion state, so an object serves one conversion at a time.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure with the value -1, not with null.
    bool valid() const { return cd_ != iconv_t(-1); }

    // Converts all of `in`; on a character that cannot be converted calls onBad (which answers whether to go
    // on, and how many input bytes to skip). False on failure.
    template <class OnBad>
    bool run(std::string_view in, std::string& out, OnBad onBad) {
        // Puts the descriptor back into its initial state, so that nothing from an earlier run
        // carries over.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // Saved at once, because the append below may allocate and change errno.
            int err = errno;
            out.append(buffer, size_t(dst - buffer));
            // E2BIG only means that the buffer is full: it has just been emptied into out, so the
            // next round goes on from src. On success the input is used up and the loop ends.
            if (r != size_t(-1) || err == E2BIG) continue;
            // EILSEQ is a sequence that is invalid or cannot be converted, EINVAL one cut off by
            // the end of the input. Both leave src at its start, which is what onBad gets.
            if (err != EILSEQ && err != EINVAL) return false;
            size_t skip = 0;
            // A skip of 0 would offer iconv the same bytes again without end.
            if (!onBad(std::string_view(src, srcLeft), out, skip) || skip == 0) return false;
            src += skip;
            srcLeft -= skip;
        }
        char* dst = buffer;  // the end of the shift state
        size_t dstLeft = sizeof buffer;
        // Without input, iconv writes the bytes that return a stateful encoding such as
        // ISO-2022-JP to its initial state; without them the output could end in a shifted state.
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) return false;
        out.append(buffer, size_t(dst - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

// UTF-8 needs no conversion, only a check, or in lossy mode a "?" for each sequence that does not
// decode. Other charsets go through iconv.
std::optional<std::string> encodeText(std::string_view text, std::string_view charset, bool lossy) {
    if (isUTF8Name(charset)) {
        if (ZDRIsValidUTF8(text)) return std::string(text);
        if (!lossy) return std::nullopt;
        std::string out;
        for (size_t i = 0; i < text.size();) {
            size_t start = i;
            uint32_t cp;
            if (ZDRUnicode::decode(text, i, cp)) out.append(text.substr(start, i - start));
            else out.push_back('?');
        }
        return out;
    }
    std::string name(charset);
    Converter cv(name, "UTF-8");
    if (!cv.valid()) return std::nullopt;
    // The replacement must be in the target's own bytes, as it is appended to converted output: in
    // UTF-16LE "?" is 3F 00. If it cannot be converted it stays empty, and bad characters are then
    // dropped.
    std::string question;
    if (lossy) {
        Converter q(name, "UTF-8");
        if (!q.run("?", question, [](std::string_view, std::string&, size_t&) { return false; })) question.clear();
    }
    std::string out;
    bool ok = cv.run(text, out, [&](std::string_view rest, std::string& o, size_t& skip) {
        if (!lossy) return false;
        o += question;
        size_t i = 0;
        uint32_t cp;
        // Called only for how far i moves, so that one whole character is skipped: U+20AC into
        // ISO-8859-1 skips 3 bytes and leaves one "?".
        ZDRUnicode::decode(rest, i, cp);
        skip = i;
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

// Has no lossy mode: the first bad sequence makes the whole result missing.
std::optional<std::string> decodeText(std::string_view bytes, std::string_view charset) {
    if (isUTF8Name(charset)) {
        if (!ZDRIsValidUTF8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    Converter cv("UTF-8", std::string(charset));
    if (!cv.valid()) return std::nullopt;
    std::string out;
    if (!cv.run(bytes, out, [](std::string_view, std::string&, size_t&) { return false; })) return std::nullopt;
    return out;
}

const char kHex[] = "0123456789ABCDEF";

// Letters and digits of ASCII, and the bytes that `alsoLegal(byte, position)` accepts, stay; every other byte
// becomes %XX.
template <class AlsoLegal>
std::string percentEncoded(std::string_view bytes, size_t reserve, AlsoLegal alsoLegal) {
    std::string out;
    out.reserve(reserve);
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = uint8_t(bytes[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || alsoLegal(c, i)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            // The high four bits come first: 0xE9 gives 14 and 9, so "%E9".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}
}  // namespace

// The result is UTF-8 again, reduced to what the charset can hold: U+20AC followed by "5" through
// ISO-8859-1 gives "?5" when lossy, nothing otherwise.
std::optional<std::string> convertToEncoding(std::string_view text, std::string_view charset,
                                             bool allowLossyConversion) {
    auto bytes = encodeText(text, charset, allowLossyConversion);
    if (!bytes) return std::nullopt;
    return decodeText(*bytes, charset);
}

std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(std::string_view text, std::string_view charset,
                                                                     bool allowLossyConversion) {
    auto converted = convertToEncoding(text, charset, allowLossyConversion);
    if (!converted) return std::nullopt;
    // Encoded once more because the escapes stand for bytes of the charset: U+00E9 becomes "%E9"
    // in ISO-8859-1 but "%C3%A9" in UTF-8.
    auto bytes = encodeText(*converted, charset, allowLossyConversion);
    if (!bytes) return std::nullopt;
    // "%" is not in the list, so an escape already present is escaped again: "%20" becomes
    // "%2520".
    static constexpr std::string_view kLegal = "!#$&'()*+,-./:;=?@_~";
    return percentEncoded(*bytes, bytes->size(),
                          [](uint8_t c, size_t) { return c < 0x80 && kLegal.find(char(c)) != std::string_view::npos; });
}

// ---- measuring and escaping

uint32_t levenshteinDistanceToString(std::string_view text, std::string_view other) {
    std::u16string a = ZDRUnicode::toUTF16(text), b = ZDRUnicode::toUTF16(other);
    const size_t m = a.size(), n = b.size();
    if (m == 0) return uint32_t(n);
    if (n == 0) return uint32_t(m);
    // The table's rows are the characters of `other` (0..n), its columns those of the receiver (0..m); two
    // rows of it suffice.
    std::vector<uint32_t> previous(m + 1), current(m + 1);
    // Row 0 compares with an empty text: i characters are i edits away from it.
    for (size_t i = 0; i <= m; ++i) previous[i] = uint32_t(i);
    for (size_t j = 1; j <= n; ++j) {
        current[0] = uint32_t(j);
        for (size_t i = 1; i <= m; ++i) {
            // Equal units take the diagonal at no cost; otherwise the cheapest of the three
            // neighbours plus 1. For "ab" and "b" the rows are 0 1 2 and 1 1 1, so the distance is
            // 1.
            if (a[i - 1] == b[j - 1]) current[i] = previous[i - 1];
            else current[i] = 1 + std::min({previous[i], current[i - 1], previous[i - 1]});
        }
        std::swap(previous, current);
    }
    // The last swap moved the finished row into previous.
    return previous[m];
}

std::string urlEncodedString(std::string_view text) {
    return percentEncoded(text, text.size() * 3 / 2,
                          [](uint8_t c, size_t) { return c == '-' || c == '.' || c == '_' || c == '~'; });
}

std::string percentEscaped(std::string_view text, std::string_view kept, bool keepValidEscapes) {
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    return percentEncoded(text, text.size(), [&](uint8_t c, size_t i) {
        if (kept.find(char(c)) != std::string_view::npos) return true;
        // Once the "%" stays, its two hex digits pass as ordinary letters or digits: "a%2Fb%"
        // becomes "a%2Fb%25". The length test comes first, so the digits are read only when they
        // exist.
        return keepValidEscapes && c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]);
    });
}

std::optional<std::string> urlDecodedString(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with i at 0, "%4" does not.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(char(hi << 4 | lo));
        i += 2;
    }
    // Checked only at the end, since one character may be spread over several escapes, as in
    // "%C3%A9".
    if (!ZDRIsValidUTF8(out)) return std::nullopt;
    return out;
}

std::string ellipsisFromIndex(std::string_view text, uint16_t index) {
    size_t units = 0;
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        uint32_t cp;
        ZDRUnicode::decode(text, i, cp);
        size_t width = cp >= 0x10000 ? 2 : 1;
        // Remembers the byte where the first character that no longer fits begins. With index 1, a
        // leading surrogate pair gives 0 + 2 > 1, so the cut is at 0 and only "..." is left.
        if (cut == std::string_view::npos && units + width > index) cut = start;
        units += width;
    }
    // When the total exceeds index, some character crossed it and set cut, so the substr below has
    // a real position.
    if (units <= index) return std::string(text);
    std::string out(text.substr(0, cut));
    out += "...";
    return out;
}

std::string stringWithFormat(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(format.size() + 16 * arguments.size());
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // A conversion: flags, width, precision and length modifiers, then the conversion character.
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0123456789.*$hlqLzjt", format[j])) ++j;
        // The format ends before a conversion character, so the rest is copied unchanged and takes
        // no argument.
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        // Width, precision and position are skipped, not applied: "%5.2f" inserts the text
        // unpadded and "%2$@" still takes the next one. A blank counts as a flag, so in "100%
        // sure" the "% s" is a conversion.
        if (next < arguments.size()) out += arguments[next];
        ++next;
        i = j;
    }
    return out;
}

std::optional<ZDRData> dataFromBase64EncodedString(std::string_view text) {
    return ZDRBase64Util::decodeBase64WithString(text);
}

uint32_t unsignedIntegerValueFromBase64EncodedString(std::string_view text) {
    auto data = ZDRBase64Util::decodeBase64WithString(text);
    return data ? unsignedIntegerValue(data->span()) : 0;
}

}  // namespace ZDRAdditions

// encodeText has internal linkage; this is its entry point for other sources, as decodeFromCharset
// is for decodeText.
std::optional<std::string> encodeInCharset(std::string_view text, std::string_view charset, bool allowLossy) {
    return ZDRAdditions::encodeText(text, charset, allowLossy);
}

std::optional<std::string> decodeFromCharset(std::string_view bytes, std::string_view charset) {
    return ZDRAdditions::decodeText(bytes, charset);
}
