/*
 * Builds an error's texts, falling back on domain and code when the message is empty.
 */
#include "platform/Error.h"

namespace platform {

std::string Error::message() const {
    if (!message_.empty()) return message_;
    return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string Error::description() const {
    std::string text = domain_ + " " + std::to_string(code_) + ": " + message();
    // Follows the chain in a loop and uses each cause's message(), not its description(), which
    // would repeat the deeper causes.
    for (auto cause = underlying_; cause; cause = cause->underlying_)
        text += "; caused by " + cause->domain_ + " " + std::to_string(cause->code_) + ": " + cause->message();
    return text;
}

}  // namespace platform
