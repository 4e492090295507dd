#pragma once
#include <memory>
#include <string_view>
#include "platform/Error.h"
#include "platform/Xml.h"
#include "webservice/SoapMessage.h"

namespace webservice {

// Replies come from outside: they are parsed without DTD loading, entity substitution or network access, a
// reply with a DOCTYPE is refused, and size and nesting are bounded.
inline platform::XmlLimits soapReplyLimits() {
    platform::XmlLimits limits;
    limits.maxBytes = 8 * 1024 * 1024;
    limits.maxDepth = 128;
    return limits;
}

// Parses a reply; null with an error of kSoapMappingErrorDomain (kSoapMappingBadDocument) when it is not
// acceptable XML. `charset` is the one its Content-Type named (read only when the reply names none and it is a
// narrow one: `XmlDocument::parse`).
std::unique_ptr<platform::XmlDocument> parseSoapReply(std::string_view text, platform::ErrorPtr* error = nullptr,
                                                      std::string_view charset = {});

// Parses `text` and reads its root element as a value of `declared` (xsi:type on the root may name a
// derived class). Null with an error when the text or the message is malformed.
SoapMessagePtr deserializeMessageText(const SoapClass& declared, std::string_view text,
                                      platform::ErrorPtr* error = nullptr);

template <class T>
std::shared_ptr<T> deserializeMessageText(std::string_view text, platform::ErrorPtr* error = nullptr) {
    return std::dynamic_pointer_cast<T>(deserializeMessageText(T::messageClass(), text, error));
}

}  // namespace webservice
