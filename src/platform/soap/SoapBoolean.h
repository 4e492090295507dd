#pragma once
#include <string_view>

namespace platform {

// A boolean as the XML bindings hold it. Fields keep it in a std::optional so that "not given" and
// "false" differ; on the wire it is "true" or "false".
class SoapBoolean {
public:
    constexpr SoapBoolean() = default;
    constexpr explicit SoapBoolean(bool value) : value_(value) {}

    constexpr bool boolValue() const { return value_; }
    // "true" or "false".
    constexpr const char* text() const { return value_ ? "true" : "false"; }

    // The lenient reading of attribute values: after leading white space, an optional sign and any "0"
    // characters, true when the next character is one of "YyTt" or a digit 1 to 9, else false. So "true",
    // "TRUE", "t", "yes", "1" and "-3" are true; "false", "no", "0", "00" and "" are false.
    static SoapBoolean fromAttributeText(std::string_view text);

    friend constexpr bool operator==(SoapBoolean a, SoapBoolean b) { return a.value_ == b.value_; }

private:
    bool value_ = false;
};

}  // namespace platform
