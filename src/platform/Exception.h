#pragma once
#include <exception>
#include <string>

namespace platform {

// The system's exceptions ("ZDRReaderException", "ZDRWriterException", ...): a name and a reason.
// Exceptions mark programming errors and broken records; errors meant for delegates are `Error` values.
class Exception : public std::exception {
public:
    Exception(std::string name, std::string reason) : name_(std::move(name)), reason_(std::move(reason)) {
        what_ = name_ + ": " + reason_;
    }
    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string name_, reason_, what_;
};

// Names of exceptions raised by the platform itself.
inline constexpr const char* kInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* kRangeException = "NSRangeException";
inline constexpr const char* kUnknownKeyException = "NSUnknownKeyException";
inline constexpr const char* kInternalInconsistencyException = "NSInternalInconsistencyException";

}  // namespace platform
