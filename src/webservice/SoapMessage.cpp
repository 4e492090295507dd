/*
 * Connects the SOAP message layer to the platform's XML binding runtime, which keeps the class
 * registry and does the reading. Class lookups run the registration of the message classes first,
 * so they do not depend on earlier set-up. The two read functions report a missing node as a
 * SoapMapping error and hand back the runtime's object cast to SoapMessage.
 */
#include "webservice/SoapMessage.h"
#include <mutex>
#include "platform/soap/SoapNamespaceRegistry.h"

namespace webservice {

void registerServiceNamespaces(const std::string& serviceUri, const std::string& servicePrefix) {
    auto& registry = platform::SoapNamespaceRegistry::shared();
    registry.add(platform::kXmlSchemaNamespace, "xsd");
    registry.add(serviceUri, servicePrefix);
    registry.add(kCommonNamespace, "common");
    registry.add(platform::kXmlSchemaInstanceNamespace, "xsi");
    registry.add(kTypesNamespace, "types");
    registry.add(kPageNamespace, "page");
    registry.add(platform::kWsdlSoapNamespace, "soap");
    registry.add(platform::kWsdlNamespace, "wsdl");
}

void ensureSoapNamespaces() { registerWebserviceClasses(); }

void registerSoapClass(const SoapClass& cls) { platform::registerXmlClass(cls); }

const SoapClass* findSoapClass(std::string_view className) {
    registerWebserviceClasses();
    const SoapClass* cls = platform::findXmlClass(className);
    // The runtime's lookup is not limited to one family, so a class of another family gives null
    // just like an unknown name. The string_view compares the characters; comparing the bare
    // pointers could miss equal text.
    return cls && std::string_view(cls->family) == SoapMessage::kXmlFamily ? cls : nullptr;
}

std::vector<const SoapClass*> allSoapClasses() {
    registerWebserviceClasses();
    return platform::allXmlClasses(SoapMessage::kXmlFamily);
}

namespace {

platform::ErrorPtr mappingError(long code, const std::string& message) {
    return platform::makeError(kSoapMappingErrorDomain, code, "Malformed SOAP message: " + message);
}

}  // namespace

SoapMessagePtr deserializeMessage(const SoapClass& cls, const _xmlNode* node, platform::ErrorPtr* error) {
    if (!node) {
        if (error) *error = mappingError(kSoapMappingBadDocument, cls.name + ": no element to read");
        return nullptr;
    }
    return std::dynamic_pointer_cast<SoapMessage>(platform::readXmlObject(cls, node));
}

SoapMessagePtr deserializeDeclared(const SoapClass& declared, const _xmlNode* node, platform::ErrorPtr* error) {
    if (!node) {
        if (error) *error = mappingError(kSoapMappingBadDocument, declared.name + ": no element to read");
        return nullptr;
    }
    std::string why;
    platform::XmlTypeRefusal refusal;
    auto object = platform::readXmlDeclared(declared, node, &why, nullptr, &refusal);
    // The error is written only on failure, so after a successful read the caller's variable keeps
    // its earlier value.
    if (!object && error) {
        // UnknownClass gives code 1; every other refusal gives code 2.
        long code = refusal == platform::XmlTypeRefusal::UnknownClass ? kSoapMappingUnknownType : kSoapMappingUnsuitableType;
        *error = mappingError(code, declared.name + " " + why);
    }
    return std::dynamic_pointer_cast<SoapMessage>(object);
}

}  // namespace webservice
