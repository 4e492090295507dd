/*
 * Turns the bytes of a string table into a key-to-text map, or into no table and a reason.
 * StringsFile::parse settles the encoding first and brings UTF-16 to UTF-8, then hands XML to
 * fromPropertyList and everything else to Parser. Parser walks the text once with a position and a
 * line count, and reports trouble by throwing Failure, which parse catches and turns into the
 * error text. One bad entry fails the whole table; no partial result is handed out.
 */
#include "platform/StringsFile.h"
#include "platform/Utf8.h"
#include <cstring>
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

namespace platform {
namespace {

// UTF-16 (with the byte order of its BOM) to UTF-8; none on a broken surrogate pair or odd length.
std::optional<std::string> fromUtf16(std::string_view bytes, bool bigEndian) {
    // Together with the step of two below, an even length guarantees that unit(i) can read the
    // byte at i + 1.
    if (bytes.size() % 2) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        return char16_t(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size()) return std::nullopt;
            char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each half of a pair carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            // Steps over the low half; the loop's own step then passes the high one.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, u);
    }
    return out;
}

// Checks what Parser relies on, as it copies bytes outside escapes unchanged into keys and texts.
bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence. C0 and C1 could only start overlong
        // forms and F5 upwards lies beyond Unicode, so these get 0, as does a continuation byte
        // with no lead.
        int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (!length || i + size_t(length) > s.size()) return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
        char32_t cp = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses what the lead byte alone cannot rule out: overlong forms (E0 80 80 would decode
        // to 0), surrogates, and values above 0x10FFFF.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += size_t(length);
    }
    return true;
}

// Carries the line to report, which for unterminated comments and quoted texts is the line where
// they began, not the end of the file.
struct Failure {
    int line;
    std::string reason;
};

// Holds only a view, so the text must outlive the parser. One object serves one run(), since the
// position is never set back.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    StringTable run() {
        StringTable table;
        for (;;) {
            skipSpaceAndComments();
            if (atEnd()) break;
            // An enclosing pair of braces, as a dictionary in the general text form, is allowed once.
            if (peek() == '{' && !braced_ && table.empty()) {
                braced_ = true;
                ++i_;
                continue;
            }
            // Without an opening brace a '}' falls through to token(), which refuses it as a key.
            if (peek() == '}' && braced_) {
                ++i_;
                skipSpaceAndComments();
                if (!atEnd()) fail("text after the closing '}'");
                // Cleared so that the check after the loop complains only when the text ended
                // inside the braces.
                braced_ = false;
                break;
            }
            std::string key = token("a key");
            skipSpaceAndComments();
            std::string value;
            if (!atEnd() && peek() == '=') {
                ++i_;
                skipSpaceAndComments();
                value = token("a text after '='");
                skipSpaceAndComments();
            } else {
                value = key;
            }
            if (atEnd() || peek() != ';') fail("expected ';' after \"" + key + "\"");
            ++i_;
            table.insert_or_assign(std::move(key), std::move(value));
        }
        if (braced_) fail("missing closing '}'");
        return table;
    }

private:
    bool atEnd() const { return i_ >= s_.size(); }
    char peek() const { return s_[i_]; }
    [[noreturn]] void fail(std::string reason) const { throw Failure{line_, std::move(reason)}; }

    // Use this wherever the character may be a newline. Code that raises i_ directly must know
    // that it is not one, or count the line itself.
    void advance() {
        if (s_[i_] == '\n') ++line_;
        ++i_;
    }

    void skipSpaceAndComments() {
        while (!atEnd()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                advance();
            } else if (s_.compare(i_, 2, "//") == 0) {
                while (!atEnd() && peek() != '\n') advance();
            } else if (s_.compare(i_, 2, "/*") == 0) {
                int startLine = line_;
                i_ += 2;
                while (!atEnd() && s_.compare(i_, 2, "*/") != 0) advance();
                if (atEnd()) throw Failure{startLine, "unterminated comment"};
                i_ += 2;
            } else {
                return;
            }
        }
    }

    static bool isWordChar(char c) {
        // strchr also finds the terminating zero, so a NUL would pass as a word character; parse
        // refuses texts holding one before a Parser is made.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("_$+/:.-", c);
    }

    std::string token(const char* what) {
        if (atEnd()) fail(std::string("expected ") + what + ", found the end of the file");
        if (peek() == '"') return quoted();
        std::string word;
        while (!atEnd() && isWordChar(peek()) && s_.compare(i_, 2, "//") != 0 && s_.compare(i_, 2, "/*") != 0)
            word += s_[i_++];
        if (word.empty()) fail(std::string("expected ") + what + ", found '" + std::string(1, peek()) + "'");
        return word;
    }

    // No return is needed at the end, because fail() is [[noreturn]].
    unsigned hexDigit(char c) const {
        if (c >= '0' && c <= '9') return unsigned(c - '0');
        if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
        fail("bad hexadecimal digit in \\U escape");
    }

    char32_t unicodeEscape() {  // after "\U"
        if (i_ + 4 > s_.size()) fail("\\U escape needs four hexadecimal digits");
        char32_t u = 0;
        for (int k = 0; k < 4; ++k) u = (u << 4) | hexDigit(s_[i_++]);
        return u;
    }

    std::string quoted() {
        int startLine = line_;
        ++i_;  // opening quote
        std::string out;
        for (;;) {
            if (atEnd()) throw Failure{startLine, "unterminated quoted text"};
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                return out;
            }
            if (c != '\\') {
                out += c;
                advance();
                continue;
            }
            ++i_;
            if (atEnd()) throw Failure{startLine, "unterminated quoted text"};
            // Steps past the escaped character without counting lines, which is why the case for
            // an escaped newline raises line_ itself.
            char e = s_[i_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'U': {
                char32_t u = unicodeEscape();
                if (u >= 0xD800 && u <= 0xDBFF) {
                    // A character above FFFF takes two escapes in a row: \UD83D\UDE00 gives
                    // 0x1F600. The second must follow directly.
                    if (s_.compare(i_, 2, "\\U") != 0) fail("\\U escape with a lone high surrogate");
                    i_ += 2;
                    char32_t low = unicodeEscape();
                    if (low < 0xDC00 || low > 0xDFFF) fail("\\U escape with a lone high surrogate");
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    fail("\\U escape with a lone low surrogate");
                }
                // Keeps NUL out of the result by way of an escape, as parse does for one written
                // in the text itself. The octal case refuses 0 for the same reason.
                if (u == 0) fail("\\U0000 is not allowed in a text");
                appendUtf8(out, u);
                break;
            }
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                unsigned v = unsigned(e - '0');
                // Takes at most two more digits. \303 is 3 * 64 + 3 = 195 and stands for the
                // character U+00C3, not for a raw byte, so the result stays UTF-8; \400 is 256 and
                // is refused.
                for (int k = 0; k < 2 && !atEnd() && s_[i_] >= '0' && s_[i_] <= '7'; ++k) v = v * 8 + unsigned(s_[i_++] - '0');
                if (v == 0 || v > 0xFF) fail("bad octal escape");
                appendUtf8(out, char32_t(v));
                break;
            }
            case '\n':
                ++line_;
                out += '\n';
                break;
            default:
                // \" \\ \' and any other escaped character stand for themselves.
                out += e;
            }
        }
    }

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
    bool braced_ = false;
};

std::optional<StringTable> fromPropertyList(std::string_view text, std::string* error) {
    std::string why;
    auto value = PropertyList::parse(text, &why);
    if (!value) {
        if (error) *error = why;
        return std::nullopt;
    }
    if (!value->isDictionary()) {
        if (error) *error = "string table: the property list is not a dictionary";
        return std::nullopt;
    }
    StringTable table;
    for (const auto& [k, v] : value->dictionary()) {
        if (!v.isString()) {
            if (error) *error = "string table: the value of \"" + k + "\" is not a string";
            return std::nullopt;
        }
        table.emplace(k, v.string());
    }
    return table;
}

}  // namespace

// The order of the tests matters: byte-order marks are read before anything looks at characters,
// and XML is recognised before the UTF-8 check, which a file in another encoding could fail.
std::optional<StringTable> StringsFile::parse(std::string_view bytes, std::string* error) {
    if (bytes.substr(0, 6) == "bplist") {
        if (error) *error = "string table: binary property lists are not supported";
        return std::nullopt;
    }
    std::string text;
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        auto decoded = fromUtf16(bytes.substr(2), bytes[0] == '\xFE');
        if (!decoded) {
            if (error) *error = "string table: broken UTF-16";
            return std::nullopt;
        }
        text = std::move(*decoded);
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        // The XML form names its own encoding (ISO 8859-1, say): the XML reader reads it as that.
        size_t start = bytes.find_first_not_of(" \t\r\n");
        if (start != std::string_view::npos && bytes[start] == '<') return fromPropertyList(bytes, error);
        if (!isValidUtf8(bytes)) {
            if (error) *error = "string table: neither UTF-8 nor UTF-16 with a byte-order mark";
            return std::nullopt;
        }
        text.assign(bytes);
    }
    // Only decoded UTF-16 can still start with '<' here; other XML has already returned above.
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text.compare(first, 1, "<") == 0) return fromPropertyList(text, error);
    if (text.find('\0') != std::string::npos) {
        if (error) *error = "string table: text holds a NUL character";
        return std::nullopt;
    }
    try {
        return Parser(text).run();
    } catch (const Failure& f) {
        if (error) *error = "string table, line " + std::to_string(f.line) + ": " + f.reason;
        return std::nullopt;
    }
}

std::optional<StringTable> StringsFile::readFile(const std::string& path, std::string* error) {
    auto data = atomicfile::read(path, error);
    if (!data) return std::nullopt;
    std::string why;
    auto table = parse(*data, &why);
    // A parse error gets the path in front here, since parse knows only the bytes. An error from
    // reading is passed on as atomicfile::read wrote it.
    if (!table && error) *error = path + ": " + why;
    return table;
}

}  // namespace platform
