#pragma once
#include <memory>
#include <string>
#include "platform/Value.h"

namespace platform {

// An error as the system sends it to delegates and receivers: a domain, a code, a message (the localised
// description), optional user info and an optional underlying error.
class Error {
public:
    Error() = default;
    Error(std::string domain, long code, std::string message = {}, Value userInfo = {},
          std::shared_ptr<const Error> underlying = {})
        : domain_(std::move(domain)), code_(code), message_(std::move(message)), userInfo_(std::move(userInfo)),
          underlying_(std::move(underlying)) {}

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // The localised description; the domain and code when no message was given.
    std::string message() const;
    bool hasMessage() const { return !message_.empty(); }
    const Value& userInfo() const { return userInfo_; }
    const std::shared_ptr<const Error>& underlying() const { return underlying_; }

    // "domain code: message", followed by "; caused by ..." for each underlying error.
    std::string description() const;

    bool operator==(const Error& o) const { return domain_ == o.domain_ && code_ == o.code_; }

private:
    std::string domain_;
    long code_ = 0;
    std::string message_;
    Value userInfo_;
    std::shared_ptr<const Error> underlying_;
};

using ErrorPtr = std::shared_ptr<const Error>;

inline ErrorPtr makeError(std::string domain, long code, std::string message = {}, Value userInfo = {},
                          ErrorPtr underlying = {}) {
    return std::make_shared<const Error>(std::move(domain), code, std::move(message), std::move(userInfo),
                                         std::move(underlying));
}

}  // namespace platform
