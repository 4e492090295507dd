#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>
#include "platform/Date.h"

namespace platform {

class Object;
class Error;

// The system's one untyped value: configuration entries, key-value reading, notification user info, JSON.
// Arrays and dictionaries are shared and immutable once wrapped, so copies are cheap.
class Value {
public:
    enum class Type { None, Bool, Integer, Double, String, Bytes, Date, Array, Dictionary, Object, Error };
    using Bytes = std::vector<uint8_t>;
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(int64_t(i)) {}
    Value(long i) : v_(int64_t(i)) {}
    Value(long long i) : v_(int64_t(i)) {}
    Value(unsigned i) : v_(int64_t(i)) {}
    Value(unsigned long i) : v_(int64_t(i)) {}
    Value(unsigned long long i) : v_(int64_t(i)) {}
    Value(double d) : v_(d) {}
    Value(float d) : v_(double(d)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Bytes b) : v_(std::make_shared<const Bytes>(std::move(b))) {}
    Value(Date d) : v_(d) {}
    Value(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}
    Value(Dictionary d) : v_(std::make_shared<const Dictionary>(std::move(d))) {}
    Value(std::shared_ptr<Object> o);
    Value(std::shared_ptr<const Error> e);

    Type type() const { return Type(v_.index()); }
    bool isNone() const { return type() == Type::None; }
    bool isNumber() const { return type() == Type::Bool || type() == Type::Integer || type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Loose, because property lists, XML and servers write one setting as number, boolean or string: numbers
    // convert between each other, strings are parsed ("YES"/"true"/non-zero are true), else the fallback. An
    // integer from a number beyond the 64-bit range is the range's nearest end.
    bool toBool(bool fallback = false) const;
    int64_t toInt(int64_t fallback = 0) const;
    double toDouble(double fallback = 0) const;
    // Strings as they are, numbers in their shortest decimal form, none as the fallback.
    std::string toString(const std::string& fallback = {}) const;

    // Strict access; raise an Exception of kInvalidArgumentException when the type differs.
    const std::string& string() const;
    const Bytes& bytes() const;
    Date date() const;
    const Array& array() const;
    const Dictionary& dictionary() const;
    const std::shared_ptr<Object>& object() const;
    const std::shared_ptr<const Error>& error() const;

    // Dictionary lookup; a missing key or a value that is no dictionary gives none.
    const Value& operator[](std::string_view key) const;
    // Array element; out of range or no array gives none.
    const Value& at(size_t index) const;
    size_t size() const;  // elements of an array or dictionary, bytes of a byte value, else 0

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // A readable rendering for logs and tests.
    std::string debugDescription() const;

    static const Value& none();

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<const Bytes>, Date,
                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>, std::shared_ptr<Object>,
                 std::shared_ptr<const Error>>
        v_;
};

}  // namespace platform
