/*
 * Turns reply text into a message in two steps, bounded XML parsing and then reading the root
 * element, with one error slot serving both.
 */
#include "webservice/SoapReply.h"

namespace webservice {

std::unique_ptr<platform::XmlDocument> parseSoapReply(std::string_view text, platform::ErrorPtr* error,
                                                      std::string_view charset) {
    std::string why;
    auto doc = platform::XmlDocument::parse(text, &why, soapReplyLimits(), charset);
    if (!doc && error)
        *error = platform::makeError(kSoapMappingErrorDomain, kSoapMappingBadDocument, "Unacceptable SOAP reply: " + why);
    return doc;
}

SoapMessagePtr deserializeMessageText(const SoapClass& declared, std::string_view text, platform::ErrorPtr* error) {
    // No charset is handed on here; a caller that knows the Content-Type's must use parseSoapReply
    // itself.
    auto doc = parseSoapReply(text, error);
    if (!doc) return nullptr;
    return deserializeDeclared(declared, doc->root(), error);
}

}  // namespace webservice
