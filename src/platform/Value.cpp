/*
 * Holds one value of varying kind and offers two ways to read it: the conversions turn what they
 * can into the wanted type, while the accessors named after a kind throw unless exactly that kind
 * is held. Lookups by key or index answer a shared none value on a miss instead of throwing. Text
 * conversion and debug text lean on each other without looping: debug text sends numbers to
 * toString(), which sends containers and other kinds back.
 */
#include "platform/Value.h"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "platform/Error.h"
#include "platform/Exception.h"
#include "platform/Object.h"

namespace platform {

// A null pointer leaves the value none, here and for errors below. Comparison and debug text
// dereference the held pointer unchecked, so a null must not get in as an object or error.
Value::Value(std::shared_ptr<Object> o) {
    if (o) v_ = std::move(o);
}
Value::Value(std::shared_ptr<const Error> e) {
    if (e) v_ = std::move(e);
}

// One instance that lives as long as the program, so a failed lookup can return it by reference.
const Value& Value::none() {
    static const Value n;
    return n;
}

namespace {
[[noreturn]] void wrongType(const char* wanted, const Value& v) {
    throw Exception(kInvalidArgumentException, std::string("value is not a ") + wanted + ": " + v.debugDescription());
}
std::string numberText(double d) {
    // Whole numbers below 1e15 print without exponent or point: 3.0 gives "3", while 1e15 gives
    // "1e+15". The bound also keeps the cast in range.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(int64_t(d));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    // Prefer the shortest form that reads back the same.
    for (int prec = 1; prec <= 17; ++prec) {
        char b2[32];
        std::snprintf(b2, sizeof b2, "%.*g", prec, d);
        if (std::strtod(b2, nullptr) == d) return b2;
    }
    // Reached for NaN, which equals nothing, so no precision in the loop matches.
    return buf;
}

// A number beyond the 64-bit range is its nearest end, as a text's digits read past the range are: converted
// as it is, it is undefined (on this machine the most negative number, whatever its sign).
int64_t valueSaturatedInt(double d) {
    // 2^63 is a double but INT64_MAX is not, hence >= here; -2^63 fits the integer, hence < below.
    // NaN passes both tests, so callers must sort it out first.
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d < -9223372036854775808.0) return INT64_MIN;
    return int64_t(d);
}
}  // namespace

bool Value::toBool(bool fallback) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<int64_t>(v_) != 0;
    case Type::Double: return std::get<double>(v_) != 0;
    case Type::String: {
        const auto& s = std::get<std::string>(v_);
        size_t i = s.find_first_not_of(" \t\n\r");
        if (i == std::string::npos) return false;
        char c = s[i];
        if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
        if (c >= '1' && c <= '9') return true;
        // Only a leading sign or zero needs the whole number read: "0.5" is true, "-0" is false.
        // Text never yields the fallback; blank text is false.
        if (c == '-' || c == '+' || c == '0') return std::strtod(s.c_str(), nullptr) != 0;
        return false;
    }
    default: return fallback;
    }
}

int64_t Value::toInt(int64_t fallback) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<int64_t>(v_);
    case Type::Double: {
        double d = std::get<double>(v_);
        if (!std::isfinite(d)) return fallback;
        return valueSaturatedInt(d);
    }
    case Type::String: {
        const auto& s = std::get<std::string>(v_);
        size_t i = s.find_first_not_of(" \t\n\r");
        if (i == std::string::npos) return 0;
        int64_t out = 0;
        const char* b = s.data() + i;
        if (*b == '+') ++b;
        auto [p, ec] = std::from_chars(b, s.data() + s.size(), out);
        // Integers are read exactly, without rounding through a double. Trailing text ends the
        // number, so "12abc" and "12e3" both give 12. A point or an overflow goes on to strtod:
        // "12.7" becomes 12, and twenty nines become INT64_MAX.
        if (ec == std::errc() && (p == s.data() + s.size() || *p != '.')) return out;
        double d = std::strtod(s.c_str(), nullptr);
        // "nan" and "inf" spell no digits: 0, as any other text without them.
        const char* digits = b + (*b == '-');
        if (!std::isfinite(d) && !(*digits >= '0' && *digits <= '9') && *digits != '.') return 0;
        return std::isnan(d) ? 0 : valueSaturatedInt(d);
    }
    default: return fallback;
    }
}

double Value::toDouble(double fallback) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return double(std::get<int64_t>(v_));
    case Type::Double: return std::get<double>(v_);
    // Text without a number gives 0, not the fallback. Exponents count here, so "12e3" is 12000
    // although toInt() answers 12.
    case Type::String: return std::strtod(std::get<std::string>(v_).c_str(), nullptr);
    default: return fallback;
    }
}

std::string Value::toString(const std::string& fallback) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? "1" : "0";
    case Type::Integer: return std::to_string(std::get<int64_t>(v_));
    case Type::Double: return numberText(std::get<double>(v_));
    case Type::String: return std::get<std::string>(v_);
    // The fallback serves none alone; kinds without a plain text form get their debug text.
    case Type::None: return fallback;
    default: return debugDescription();
    }
}

// No conversion takes place: an integer 5 throws here, though toString() answers "5". Don't keep
// the reference once this value is changed or destroyed.
const std::string& Value::string() const {
    if (auto* p = std::get_if<std::string>(&v_)) return *p;
    wrongType("string", *this);
}
const Value::Bytes& Value::bytes() const {
    if (auto* p = std::get_if<std::shared_ptr<const Bytes>>(&v_)) return **p;
    wrongType("byte block", *this);
}
Date Value::date() const {
    if (auto* p = std::get_if<Date>(&v_)) return *p;
    wrongType("date", *this);
}
const Value::Array& Value::array() const {
    if (auto* p = std::get_if<std::shared_ptr<const Array>>(&v_)) return **p;
    wrongType("array", *this);
}
const Value::Dictionary& Value::dictionary() const {
    if (auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&v_)) return **p;
    wrongType("dictionary", *this);
}
const std::shared_ptr<Object>& Value::object() const {
    if (auto* p = std::get_if<std::shared_ptr<Object>>(&v_)) return *p;
    wrongType("object", *this);
}
const std::shared_ptr<const Error>& Value::error() const {
    if (auto* p = std::get_if<std::shared_ptr<const Error>>(&v_)) return *p;
    wrongType("error", *this);
}

const Value& Value::operator[](std::string_view key) const {
    auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&v_);
    // A miss or a wrong kind gives none, so lookups can be chained without checks; a stored none
    // looks the same as a missing key.
    if (!p) return none();
    auto it = (*p)->find(key);
    return it == (*p)->end() ? none() : it->second;
}

const Value& Value::at(size_t index) const {
    auto* p = std::get_if<std::shared_ptr<const Array>>(&v_);
    if (!p || index >= (*p)->size()) return none();
    return (**p)[index];
}

size_t Value::size() const {
    switch (type()) {
    case Type::Array: return array().size();
    case Type::Dictionary: return dictionary().size();
    case Type::Bytes: return bytes().size();
    // Strings land here too and report 0, not their length.
    default: return 0;
    }
}

bool Value::operator==(const Value& o) const {
    if (isNumber() && o.isNumber()) {
        // Integer 1 equals double 1.0. With a double on either side, large integers are rounded
        // first, so distinct ones beyond 2^53 may match; two integers compare exactly.
        if (type() == Type::Double || o.type() == Type::Double) return toDouble() == o.toDouble();
        return toInt() == o.toInt();
    }
    if (type() != o.type()) return false;
    switch (type()) {
    case Type::None: return true;
    case Type::String: return string() == o.string();
    case Type::Bytes: return bytes() == o.bytes();
    case Type::Date: return date() == o.date();
    case Type::Array: return array() == o.array();
    case Type::Dictionary: return dictionary() == o.dictionary();
    // Objects are equal only as the same instance, whereas errors are compared by content.
    case Type::Object: return object() == o.object();
    case Type::Error: return *error() == *o.error();
    default: return false;
    }
}

// Containers are written recursively, as in (1, "a"). Quotes inside strings are not escaped, so
// the text cannot be parsed back reliably.
std::string Value::debugDescription() const {
    switch (type()) {
    case Type::None: return "(none)";
    case Type::Bool: return std::get<bool>(v_) ? "true" : "false";
    case Type::Integer:
    case Type::Double: return toString();
    case Type::String: return "\"" + string() + "\"";
    case Type::Bytes: return "<" + std::to_string(bytes().size()) + " bytes>";
    case Type::Date: return "@" + numberText(date().seconds);
    case Type::Array: {
        std::string s = "(";
        for (size_t i = 0; i < array().size(); ++i) s += (i ? ", " : "") + array()[i].debugDescription();
        return s + ")";
    }
    case Type::Dictionary: {
        std::string s = "{";
        bool first = true;
        for (const auto& [k, v] : dictionary()) {
            s += (first ? "" : ", ") + k + " = " + v.debugDescription();
            first = false;
        }
        return s + "}";
    }
    case Type::Object: return "<" + object()->className() + ">";
    case Type::Error: return "<error " + error()->description() + ">";
    }
    return "";
}

}  // namespace platform
