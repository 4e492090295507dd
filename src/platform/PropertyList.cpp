/*
 * Converts between XML property-list text and Value trees, in memory or through files. Reading
 * blanks a customary DOCTYPE, hands the text to the XML parser and walks the elements with
 * parseNode and parseDict, which call each other. Writing walks the Value with writeNode, which
 * appends to one string. Both walks report trouble by throwing a private struct, which parse() or
 * serialize() catches and turns into an empty result with a reason.
 */
#include "platform/PropertyList.h"
#include "platform/Base64.h"
#include <libxml/tree.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include "platform/AtomicFile.h"
#include "platform/Xml.h"

namespace platform {
namespace {

// Not derived from std::exception: parse() catches it by this type, so the helpers that throw it
// must run inside its try block.
struct ParseFailure {
    std::string reason;
};

[[noreturn]] void failParse(std::string reason) { throw ParseFailure{std::move(reason)}; }

std::string where(const xmlNode* node) { return "line " + std::to_string(xmlGetLineNo(node)) + ": "; }

// The declarations that property-list files customarily start with. Only these exact texts (white space between
// the parts may vary) are removed; any other DOCTYPE stays and is refused by the XML parser.
bool isStandardDoctype(std::string_view decl) {
    std::string normal;
    bool space = false;
    // Each run of white space becomes one space, so a line break between "plist" and "PUBLIC"
    // still matches the texts below; letters must match in case.
    for (char c : decl) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !normal.empty()) normal += ' ';
        space = false;
        normal += c;
    }
    static const char* const known[] = {
        R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)",
        R"(<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)",
    };
    for (const char* k : known)
        if (normal == k) return true;
    return false;
}

// Blanks out the customary DOCTYPE in the prolog (keeping line numbers), when the document has exactly that one.
std::string withoutStandardDoctype(std::string_view xml) {
    size_t i = 0;
    if (xml.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    auto skipSpace = [&] {
        while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\n' || xml[i] == '\r')) ++i;
    };
    for (;;) {
        skipSpace();
        if (xml.compare(i, 2, "<?") == 0) {
            size_t end = xml.find("?>", i);
            // An unclosed instruction or comment leaves i on its "<", so the DOCTYPE test fails
            // and the text goes to the XML parser unchanged.
            if (end == std::string_view::npos) break;
            i = end + 2;
        } else if (xml.compare(i, 4, "<!--") == 0) {
            size_t end = xml.find("-->", i);
            if (end == std::string_view::npos) break;
            i = end + 3;
        } else {
            break;
        }
    }
    std::string out(xml);
    if (xml.compare(i, 9, "<!DOCTYPE") != 0) return out;
    // The accepted declarations hold no ">" before their end. One with an internal subset may be
    // cut short here, but matches neither text either way and stays.
    size_t end = xml.find('>', i);
    if (end == std::string_view::npos || !isStandardDoctype(xml.substr(i, end + 1 - i))) return out;
    for (size_t k = i; k <= end; ++k)
        if (out[k] != '\n') out[k] = ' ';
    return out;
}

bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e + 1 - b);
}

// Accepts decimal or 0x-prefixed hexadecimal after one optional sign: "-0x10" gives base 16,
// magnitude 16 and the result -16.
int64_t parseInteger(const std::string& raw, const xmlNode* node) {
    std::string s = trimmed(raw);
    bool negative = false;
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    }
    uint64_t magnitude = 0;
    // For an unsigned number from_chars takes neither a sign nor a 0x prefix, hence the steps
    // above; "--5" therefore fails. A lone "-" or "0x" fails too, with nothing left to read.
    auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, base);
    if (i == s.size() || ec != std::errc() || p != s.data() + s.size())
        failParse(where(node) + "bad integer \"" + s + "\"");
    // Values from the unsigned 64-bit range above INT64_MAX cannot be held in a Value.
    if (negative ? magnitude > uint64_t(INT64_MAX) + 1 : magnitude > uint64_t(INT64_MAX))
        failParse(where(node) + "integer out of range \"" + s + "\"");
    // Subtracting in unsigned arithmetic avoids signed overflow for the lowest value: magnitude
    // 2^63 stays 2^63 and converts to INT64_MIN.
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

double parseReal(const std::string& raw, const xmlNode* node) {
    std::string s = trimmed(raw);
    std::string lower;
    for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "nan") return NAN;
    if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") return INFINITY;
    if (lower == "-inf" || lower == "-infinity") return -INFINITY;
    const char* b = s.data();
    // from_chars does not accept a leading plus. It ignores the locale, so the decimal separator
    // is a point everywhere; a value too large for a double, such as 1e999, sets ec and is
    // refused.
    if (!s.empty() && *b == '+') ++b;
    double d = 0;
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), d);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size())
        failParse(where(node) + "bad real \"" + s + "\"");
    return d;
}

// ISO 8601 in UTC: YYYY-MM-DDTHH:MM:SSZ, with optional fractional seconds.
std::optional<double> parseIsoDate(const std::string& s) {
    int year, month, day, hour, minute, second, used = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6)
        return std::nullopt;
    // The full-width form is nineteen characters long: "2024-01-31T08:05:09" passes, while
    // "2024-1-31T08:05:09" stops at 18. Second 60 admits a leap second, which timegm carries into
    // the next minute.
    if (used != 19 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    size_t i = size_t(used);
    double fraction = 0;
    if (i < s.size() && s[i] == '.') {
        // For ".25" the loop adds 2 * 0.1 and 5 * 0.01; a point without digits is refused after
        // it.
        double scale = 0.1;
        size_t start = ++i;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, scale /= 10)
            fraction += (s[i] - '0') * scale;
        if (i == start) return std::nullopt;
    }
    if (i + 1 != s.size() || s[i] != 'Z') return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC; mktime would apply the machine's time zone.
    time_t t = ::timegm(&tm);
    return double(t) + fraction;
}

Value parseNode(const xmlNode* node);

Value parseDict(const xmlNode* node) {
    Value::Dictionary dict;
    // Walks key and value in pairs: v is the element after k, and moving k onto v lets the loop
    // step to the next key. Two keys in a row fail in parseNode, which knows no key element. A
    // repeated key keeps its last value.
    for (xmlNode* k = xml::firstElement(node); k; k = xml::nextElement(k)) {
        if (xml::name(k) != "key") failParse(where(k) + "expected <key> in <dict>, found <" + xml::name(k) + ">");
        xmlNode* v = xml::nextElement(k);
        if (!v) failParse(where(k) + "key \"" + xml::text(k) + "\" has no value");
        dict.insert_or_assign(xml::text(k), parseNode(v));
        k = v;
    }
    return Value(std::move(dict));
}

Value parseNode(const xmlNode* node) {
    std::string name = xml::name(node);
    if (name == "dict") return parseDict(node);
    if (name == "array") {
        Value::Array array;
        for (xmlNode* c = xml::firstElement(node); c; c = xml::nextElement(c)) array.push_back(parseNode(c));
        return Value(std::move(array));
    }
    if (name == "string") return Value(xml::text(node));
    if (name == "integer") return Value(parseInteger(xml::text(node), node));
    if (name == "real") return Value(parseReal(xml::text(node), node));
    if (name == "true" || name == "false") {
        if (xml::firstElement(node) || !isBlank(xml::text(node))) failParse(where(node) + "<" + name + "> must be empty");
        return Value(name == "true");
    }
    if (name == "date") {
        auto seconds = parseIsoDate(trimmed(xml::text(node)));
        if (!seconds) failParse(where(node) + "bad date \"" + trimmed(xml::text(node)) + "\"");
        return Value(Date(*seconds));
    }
    if (name == "data") {
        auto bytes = PropertyList::base64Decode(xml::text(node));
        if (!bytes) failParse(where(node) + "bad Base64 in <data>");
        return Value(std::move(*bytes));
    }
    failParse(where(node) + "unknown element <" + name + ">");
}

// --- writing

struct WriteFailure {
    std::string reason;
};

// Appends text escaped for XML; refuses what XML 1.0 cannot carry.
void appendEscaped(std::string& out, const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;  // a raw CR would come back as a line feed
            case '\t':
            case '\n': out += char(c); break;
            default:
                // DEL is legal in XML 1.0 and goes out as a reference; the controls below 0x20
                // that reach this point have no legal form, not even as a reference.
                if (c < 0x20 || c == 0x7F) {
                    if (c == 0x7F) { out += "&#127;"; break; }
                    throw WriteFailure{"text with a control character (" + std::to_string(c) +
                                       ") cannot be written in XML"};
                }
                out += char(c);
            }
            ++i;
            continue;
        }
        // Validate one UTF-8 sequence.
        int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        // The chain above answers 3 for 0xF5 to 0xFF as well, which start no UTF-8 sequence. Stray
        // continuation bytes and 0xC0 or 0xC1 already gave 0.
        if (c >= 0xF5) length = 0;
        if (length == 0 || i + size_t(length) > s.size()) throw WriteFailure{"text that is not UTF-8"};
        // The mask keeps the lead byte's payload bits: length 2 shifts by 3 and gives 0x1F. For C3
        // A9 that leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) throw WriteFailure{"text that is not UTF-8"};
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 would be 0 in three bytes), values past the end of
        // Unicode, surrogates, and two noncharacters that XML excludes.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            throw WriteFailure{"text that is not UTF-8 or holds a character XML cannot carry"};
        out.append(s, i, size_t(length));
        i += size_t(length);
    }
}

std::string realText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // 0.1 as "0.1"; that fits well within the buffer, so ec is not looked at.
    auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, p);
}

std::string dateText(Date date) {
    double s = date.seconds;
    if (!std::isfinite(s) || std::fabs(s) > 253402300799.0) throw WriteFailure{"date out of range"};
    // floor, not truncation, keeps the fraction from going negative before 1970: -0.5 becomes -1
    // and 0.5, written 1969-12-31T23:59:59.5Z, and parseIsoDate adds the two up to -0.5 again.
    double whole = std::floor(s);
    time_t t = time_t(whole);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string out = buffer;
    // Fractions are kept to the microsecond; whole seconds are written without any.
    long micros = long(std::llround((s - whole) * 1e6));
    // A fraction of 0.9999996 rounds to 1000000, whose seven digits would be read back as .1; the
    // cap keeps it in the same second.
    if (micros >= 1000000) micros = 999999;
    if (micros > 0) {
        char fraction[16];
        // Padding to six digits keeps the place value: 250000 gives ".250000" and, stripped,
        // ".25", while 5 gives ".000005". As micros is above zero, the stripping stops at a
        // nonzero digit.
        std::snprintf(fraction, sizeof fraction, ".%06ld", micros);
        std::string f = fraction;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    return out + "Z";
}

// Appends one value, indented by a tab per level, and recurses for containers. The limit bounds
// the recursion: the top value has depth 0, so 257 levels pass.
void writeNode(std::string& out, const Value& value, int depth) {
    if (depth > 256) throw WriteFailure{"value nested too deeply"};
    std::string indent(size_t(depth), '\t');
    switch (value.type()) {
    case Value::Type::Bool: out += indent + (value.toBool() ? "<true/>\n" : "<false/>\n"); return;
    case Value::Type::Integer: out += indent + "<integer>" + std::to_string(value.toInt()) + "</integer>\n"; return;
    case Value::Type::Double: out += indent + "<real>" + realText(value.toDouble()) + "</real>\n"; return;
    case Value::Type::String:
        // No line break or indent goes inside the element, because parseNode does not trim the
        // text of a string.
        out += indent + "<string>";
        appendEscaped(out, value.string());
        out += "</string>\n";
        return;
    case Value::Type::Bytes: out += indent + "<data>" + PropertyList::base64Encode(value.bytes()) + "</data>\n"; return;
    case Value::Type::Date: out += indent + "<date>" + dateText(value.date()) + "</date>\n"; return;
    case Value::Type::Array:
        if (value.array().empty()) {
            out += indent + "<array/>\n";
            return;
        }
        out += indent + "<array>\n";
        for (const Value& v : value.array()) writeNode(out, v, depth + 1);
        out += indent + "</array>\n";
        return;
    case Value::Type::Dictionary:
        if (value.dictionary().empty()) {
            out += indent + "<dict/>\n";
            return;
        }
        out += indent + "<dict>\n";
        for (const auto& [k, v] : value.dictionary()) {
            out += indent + "\t<key>";
            appendEscaped(out, k);
            out += "</key>\n";
            writeNode(out, v, depth + 1);
        }
        out += indent + "</dict>\n";
        return;
    // One unsupported value anywhere in the tree fails the whole write; none is dropped silently.
    case Value::Type::None: throw WriteFailure{"a property list cannot hold an empty value"};
    case Value::Type::Object: throw WriteFailure{"a property list cannot hold an object"};
    case Value::Type::Error: throw WriteFailure{"a property list cannot hold an error"};
    }
}


}  // namespace

std::optional<Value> PropertyList::parse(std::string_view text, std::string* error) {
    std::string why;
    if (text.substr(0, 6) == "bplist") {
        if (error) *error = "binary property lists are not supported";
        return std::nullopt;
    }
    auto doc = XmlDocument::parse(withoutStandardDoctype(text), &why);
    if (!doc) {
        if (error) *error = why;
        return std::nullopt;
    }
    try {
        xmlNode* root = doc->root();
        // A root that is not plist is read as the value itself, so a bare dict document is
        // accepted.
        if (xml::name(root) != "plist") return parseNode(root);
        xmlNode* top = xml::firstElement(root);
        if (!top) failParse("empty <plist>");
        if (xml::nextElement(top)) failParse(where(xml::nextElement(top)) + "more than one value in <plist>");
        return parseNode(top);
    } catch (const ParseFailure& f) {
        if (error) *error = "property list: " + f.reason;
        return std::nullopt;
    }
}

std::optional<Value> PropertyList::readFile(const std::string& path, std::string* error) {
    auto data = atomicfile::read(path, error);
    if (!data) return std::nullopt;
    std::string why;
    auto value = parse(*data, &why);
    if (!value && error) *error = path + ": " + why;
    return value;
}

std::optional<std::string> PropertyList::serialize(const Value& value, std::string* error) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    try {
        writeNode(out, value, 0);
    } catch (const WriteFailure& f) {
        if (error) *error = "cannot write a property list: " + f.reason;
        return std::nullopt;
    }
    // The closing tag goes on first so that the limit below counts the whole document.
    out += "</plist>\n";
    // What the reader would refuse is not written either.
    if (out.size() > XmlLimits{}.maxBytes) {
        if (error) *error = "cannot write a property list of " + std::to_string(out.size()) + " bytes (the limit is " +
                            std::to_string(XmlLimits{}.maxBytes) + ")";
        return std::nullopt;
    }
    return out;
}

bool PropertyList::writeFile(const std::string& path, const Value& value, std::string* error, unsigned mode) {
    auto text = serialize(value, error);
    // The whole text exists before the file is touched, so a value that cannot be serialized
    // leaves the file as it was.
    return text && atomicfile::write(path, *text, mode, error);
}

std::string PropertyList::base64Encode(const Value::Bytes& bytes) { return base64::encode(bytes); }

std::optional<Value::Bytes> PropertyList::base64Decode(std::string_view text) { return base64::decode(text); }

}  // namespace platform
