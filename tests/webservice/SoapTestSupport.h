#pragma once
#include <libxml/tree.h>
#include <memory>
#include <string>
#include "platform/Error.h"
#include "platform/Xml.h"
#include "webservice/SoapMessage.h"
#include "webservice/SoapReply.h"

namespace soaptest {

// The namespace declarations that a request envelope carries on its root.
inline const char* kDeclarations =
    " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:common=\"urn:com/quorvane/xml/common\""
    " xmlns:page=\"urn:com/quorvane/xml/page\""
    " xmlns:types=\"urn:com/quorvane/xml/types\""
    " xmlns:CheckoutService=\"urn:com/quorvane/xml/orvo\"";

// A document whose root declares the envelope's prefixes, with `message` written under it.
inline std::unique_ptr<platform::XmlDocument> writeDocument(const platform::XmlObject& message,
                                                            const std::string& name, const std::string& prefix = {}) {
    auto doc = platform::XmlDocument::parse(std::string("<soap:Envelope") + kDeclarations + "><soap:Body/></soap:Envelope>");
    xmlNode* body = platform::xml::firstElement(doc->root());
    xmlAddChild(body, message.xmlNodeForDoc(doc->doc(), name, prefix));
    return doc;
}

// The element that `message` writes, as text.
inline std::string writeXml(const platform::XmlObject& message, const std::string& name,
                            const std::string& prefix = {}) {
    auto doc = writeDocument(message, name, prefix);
    xmlNode* node = platform::xml::firstElement(platform::xml::firstElement(doc->root()));
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc->doc(), node, 0, 0);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return out;
}

// Reads `element` (written with the envelope's prefixes in scope) as a value of the declared class T.
inline webservice::SoapMessagePtr readAs(const webservice::SoapClass& declared, const std::string& element,
                                         platform::ErrorPtr* error = nullptr) {
    std::string text = std::string("<wrapper") + kDeclarations + ">" + element + "</wrapper>";
    auto doc = webservice::parseSoapReply(text, error);
    if (!doc) return nullptr;
    return webservice::deserializeDeclared(declared, platform::xml::firstElement(doc->root()), error);
}

template <class T>
std::shared_ptr<T> read(const std::string& element, platform::ErrorPtr* error = nullptr) {
    return std::dynamic_pointer_cast<T>(readAs(T::messageClass(), element, error));
}

inline webservice::SoapData bytes(const std::string& s) { return webservice::SoapData(s.begin(), s.end()); }

}  // namespace soaptest
