#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Error.h"
#include "platform/xmlbinding/XmlBinding.h"

namespace webservice {

// The message layer of the web-service client: every SOAP message and schema type is a class of its own
// (`types_Order`, `common_SingleIntValue`, `CheckoutService_getSummary`) with typed fields. Each class is
// described once, in a table of its fields (the *.def files beside this header, in the syntax of
// platform/xmlbinding/detail/XmlDeclarePass.h with the prefix SOAP_ instead of XB_); the platform's XML
// binding runtime writes and reads them. A message object is built, written and read on one thread at a time.
//
// Replies are read leniently, as the services expect: an xsi:type that names no message class, or one that
// is not the declared class or derived from it, gives no value for that child (the closed registry stays: a
// reply never selects a class outside it); numbers are read by their leading digits; a plain value element
// carrying an xsi:type gives no value. Only an unusable root element, or a document that is not acceptable
// XML (SoapReply.h), ends a read in an error.
//
// A new schema or service copies a table with its .h/.cpp pair (TypesSchema.*) and adds its registration
// function to registerWebserviceClasses (WebserviceClasses.cpp).

using SoapData = platform::XmlData;
using SoapKind = platform::XmlKind;
namespace soapkind = platform::xmlkind;
using SoapForm = platform::XmlForm;
using SoapEnumTable = platform::XmlEnumTable;
using SoapField = platform::XmlField;
using SoapClass = platform::XmlClass;

// Namespaces of the shop's schemas and services.
inline constexpr const char* kCommonNamespace = "urn:com/quorvane/xml/common";
inline constexpr const char* kPageNamespace = "urn:com/quorvane/xml/page";
inline constexpr const char* kTypesNamespace = "urn:com/quorvane/xml/types";
inline constexpr const char* kCheckoutServiceNamespace = "urn:com/quorvane/xml/orvo";
inline constexpr const char* kLoginServiceNamespace = "urn:com/quorvane/xml";

// Enters the namespace pairs of one service into the process-wide SoapNamespaceRegistry, in this order:
// XML Schema -> "xsd", the service's URI -> its prefix, common, XML Schema instance -> "xsi", types, page,
// WSDL SOAP binding -> "soap", WSDL -> "wsdl". Entering them twice changes nothing.
void registerServiceNamespaces(const std::string& serviceUri, const std::string& servicePrefix);
// The message classes of every schema into the closed registry and the checkout service's namespace pairs,
// once per process. Every read calls it first, so xsi:type resolution works whatever the caller set up;
// start-up calls it too.
void registerWebserviceClasses();
// The same (kept for callers of the earlier name).
void ensureSoapNamespaces();

// Errors of reading a message element.
inline constexpr const char* kSoapMappingErrorDomain = "SoapMapping";
enum SoapMappingErrorCode : long {
    kSoapMappingUnknownType = 1,      // the root element's xsi:type names no message class
    kSoapMappingUnsuitableType = 2,   // the root element's xsi:type names a class that is not the declared one
    kSoapMappingBadValue = 3,         // (no longer given: values are read leniently)
    kSoapMappingBadDocument = 4,      // the reply is not acceptable XML (DOCTYPE, too big, too deep, broken)
};

// The closed registry of message classes: xsi:type in a reply can select these classes and nothing else.
const SoapClass* findSoapClass(std::string_view className);
// Adds a class to the registry (the tables' registration functions call it).
void registerSoapClass(const SoapClass& cls);
// Every message class.
std::vector<const SoapClass*> allSoapClasses();

// Root of every message class.
class SoapMessage : public platform::XmlObject {
public:
    static constexpr const char* kXmlFamily = "soap";
    static void registerXmlFamily() { registerWebserviceClasses(); }

    const SoapClass& soapClass() const { return xmlClass(); }
};

using SoapMessagePtr = std::shared_ptr<SoapMessage>;

// Reads `node` as an object of `cls` (the caller has chosen the class; the element's own xsi:type is not
// looked at). Null, with `error` set, only when there is no node.
SoapMessagePtr deserializeMessage(const SoapClass& cls, const _xmlNode* node, platform::ErrorPtr* error = nullptr);

// Reads `node` as a value of the declared class `declared`: the class that the element's xsi:type names when
// it has one (only `declared` or a class derived from it), else `declared`. Null, with `error` set, when the
// root's xsi:type names no such class; xsi:types of the children choose or drop only those children.
SoapMessagePtr deserializeDeclared(const SoapClass& declared, const _xmlNode* node,
                                   platform::ErrorPtr* error = nullptr);

}  // namespace webservice
