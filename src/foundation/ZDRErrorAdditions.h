#pragma once
#include <string>
#include "platform/Error.h"

// Error additions (NSError(ZDRAdditions)): errors with a message. The user information holds the message under
// kNSLocalizedDescriptionKey and the cause under kNSUnderlyingErrorKey; the error's own message and
// underlying error are set alike. An empty message counts as missing.
//
// The cause is always kept, also when the message is missing: building the user information from the pairs
// in order and stopping at the first missing value would drop a cause without a message.
namespace ZDRAdditions {

inline constexpr const char* kNSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* kNSUnderlyingErrorKey = "NSUnderlyingError";

platform::ErrorPtr errorWithDomain(std::string domain, long code, std::string message, platform::ErrorPtr cause);
platform::ErrorPtr errorWithDomain(std::string domain, long code, std::string message);
// Code 1.
platform::ErrorPtr errorWithDomain(std::string domain, std::string message);
// No user information.
platform::ErrorPtr errorWithDomain(std::string domain, long code);

}  // namespace ZDRAdditions
