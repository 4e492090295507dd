/*
 * Builds platform errors from a domain, a code, a message and a cause. The overloads with a
 * message end in the four-argument one, which assembles the user information; the one with only a
 * domain and code goes straight to makeError.
 */
#include "foundation/ZDRErrorAdditions.h"

namespace ZDRAdditions {

platform::ErrorPtr errorWithDomain(std::string domain, long code, std::string message, platform::ErrorPtr cause) {
    platform::Value userInfo;
    // With neither message nor cause, userInfo stays a default Value, not an empty dictionary.
    if (!message.empty() || cause) {
        platform::Value::Dictionary info;
        // Copied, not moved: makeError still needs the message below.
        if (!message.empty()) info[kNSLocalizedDescriptionKey] = platform::Value(message);
        if (cause) info[kNSUnderlyingErrorKey] = platform::Value(cause);
        userInfo = platform::Value(std::move(info));
    }
    return platform::makeError(std::move(domain), code, std::move(message), std::move(userInfo), std::move(cause));
}

platform::ErrorPtr errorWithDomain(std::string domain, long code, std::string message) {
    return errorWithDomain(std::move(domain), code, std::move(message), nullptr);
}

platform::ErrorPtr errorWithDomain(std::string domain, std::string message) {
    return errorWithDomain(std::move(domain), 1, std::move(message), nullptr);
}

platform::ErrorPtr errorWithDomain(std::string domain, long code) {
    return platform::makeError(std::move(domain), code);
}

}  // namespace ZDRAdditions
