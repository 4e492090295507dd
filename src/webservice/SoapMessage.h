#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Object.h"
#include "platform/Value.h"
#include "platform/soap/SoapBoolean.h"

// libxml2's types, without its headers.
struct _xmlDoc;
struct _xmlNode;

namespace webservice {

// The message layer of the web-service client: every SOAP message and schema type is a class of its own
// (`types_Order`, `common_SingleIntValue`, `CheckoutService_getSummary`) with typed fields. Each class is
// described once, in a table of its fields (the *.def files beside this header); one generic writer and one
// generic reader walk those tables. A message object is built, written and read on one thread at a time.
//
// A table (<Schema>.def) lists, per class:
//   SOAP_ENUM(Class_field, "TEXT1", "TEXT2", ...)      an enumeration (codes 1, 2, ... ; 0 = not set), with the
//                                                      functions Class_fieldFromString / Class_fieldToString
//   SOAP_CLASS(Class, Base, "prefix", "TypeName")      Base is SoapMessage for a base type of the schema
//     SOAP_ATTR(Kind, field, Field, "xml")             attribute of a base kind (soapkind::String, Int, ...)
//     SOAP_ELEM(Kind, field, Field, "xml")             child element holding a base value
//     SOAP_ATTR_ENUM / SOAP_ELEM_ENUM(Enum, field, Field, "xml")
//     SOAP_CHILD(Class2, field, Field, "xml")          nested message (Class2 or a class derived from it)
//     SOAP_LIST(Class2, field, Field, "xml")           one child element per entry
//     SOAP_VALUE_LIST(Kind, ...) / SOAP_ENUM_LIST(Enum, ...)   lists of base values or enumeration codes
//     SOAP_METHODS(declarations)                       further members, defined in the table's .cpp
//   SOAP_END(Class)
// in declaration order, bases before derived classes. The header <Schema>.h expands the table into class
// definitions (a getter `field()`, a setter `setField()`, for lists `addField()`), the .cpp into the field
// tables and a function that enters the classes into the closed registry (registerSoapClass). A new schema
// copies that pair of files and calls its registration function before its first reply is read.

using SoapData = std::vector<uint8_t>;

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
// The pairs of the checkout service, entered once per process; the reader and the writer call it, so xsi:type
// resolution works whatever the caller set up.
void ensureSoapNamespaces();

// Errors of reading a message element: a reply that does not fit the message classes.
inline constexpr const char* kSoapMappingErrorDomain = "SoapMapping";
enum SoapMappingErrorCode : long {
    kSoapMappingUnknownType = 1,      // an xsi:type that names no message class
    kSoapMappingUnsuitableType = 2,   // an xsi:type naming a class that is not the declared one or derived
    kSoapMappingBadValue = 3,         // a number whose text is not a number of its kind
    kSoapMappingBadDocument = 4,      // the reply is not acceptable XML (DOCTYPE, too big, too deep, broken)
};

// Value kinds of the fields and their C++ types.
enum class SoapKind : uint8_t {
    String, Binary, Int, Long, Short, UnsignedShort, Byte, UnsignedByte, Float, Double, Boolean, Date,
    Enumeration, Message
};
namespace soapkind {
struct String { using Type = std::string; static constexpr SoapKind kind = SoapKind::String; };
struct Binary { using Type = SoapData; static constexpr SoapKind kind = SoapKind::Binary; };
struct Int { using Type = int32_t; static constexpr SoapKind kind = SoapKind::Int; };
struct Long { using Type = int64_t; static constexpr SoapKind kind = SoapKind::Long; };
struct Short { using Type = int16_t; static constexpr SoapKind kind = SoapKind::Short; };
struct UnsignedShort { using Type = uint16_t; static constexpr SoapKind kind = SoapKind::UnsignedShort; };
struct Byte { using Type = int8_t; static constexpr SoapKind kind = SoapKind::Byte; };
struct UnsignedByte { using Type = uint8_t; static constexpr SoapKind kind = SoapKind::UnsignedByte; };
struct Float { using Type = float; static constexpr SoapKind kind = SoapKind::Float; };
struct Double { using Type = double; static constexpr SoapKind kind = SoapKind::Double; };
struct Boolean { using Type = platform::SoapBoolean; static constexpr SoapKind kind = SoapKind::Boolean; };
struct Date { using Type = platform::Date; static constexpr SoapKind kind = SoapKind::Date; };
}  // namespace soapkind

// Where a field sits in the element.
enum class SoapForm : uint8_t { Attribute, Element, List };

// An enumeration: codes 1, 2, 3 ... in table order, 0 meaning not set.
struct SoapEnumTable {
    const char* name;
    std::vector<std::string> texts;
    // The code of a text compared exactly (case included); 0 for any other text.
    int32_t fromString(std::string_view text) const;
    // The text of a code; empty for 0 or a code outside the table.
    std::string toString(int32_t code) const;
};

class SoapMessage;
struct SoapClass;

// One field of a message class.
struct SoapField {
    const char* key;       // property name ("id_" for "id")
    const char* xmlName;   // attribute or element name
    SoapForm form;
    SoapKind kind;
    const SoapEnumTable* enumeration = nullptr;     // Enumeration
    const SoapClass& (*declared)() = nullptr;       // Message: the declared class
    // Address of the typed member in an object of the declaring class (or a class derived from it):
    // std::optional<T> for single base values, int32_t for an enumeration, std::vector<T> for value lists,
    // std::vector<int32_t> for enumeration lists.
    void* (*member)(SoapMessage&) = nullptr;
    // Message fields: stores a child (single: replaces; list: appends), and collects the present children.
    void (*put)(SoapMessage&, std::shared_ptr<SoapMessage>) = nullptr;
    void (*collect)(const SoapMessage&, std::vector<std::shared_ptr<SoapMessage>>&) = nullptr;

    const void* memberOf(const SoapMessage& m) const { return member(const_cast<SoapMessage&>(m)); }
};

// The description of one message class.
struct SoapClass {
    std::string name;       // class name, "types_CreditCard"
    std::string prefix;     // schema prefix, "types"
    std::string typeName;   // schema type name, "CreditCard"
    const SoapClass* base;  // the class it derives from; none for a base type
    std::shared_ptr<SoapMessage> (*create)();
    std::vector<SoapField> fields;  // own fields in declaration order

    bool isDerived() const { return base != nullptr; }
    // True when this class is `other` or derives from it.
    bool isKindOf(const SoapClass& other) const;
    // The xsi:type a derived class writes: "<prefix>:<typeName>".
    std::string xsiType() const { return prefix + ":" + typeName; }
    // The field with the property name `key`, own or inherited.
    const SoapField* fieldForKey(std::string_view key) const;
};

// The closed registry of message classes: xsi:type in a reply can select these classes and nothing else.
const SoapClass* findSoapClass(std::string_view className);
// Adds a class to the registry (the message tables of each schema register themselves; a later service's
// messages call this from their own registration).
void registerSoapClass(const SoapClass& cls);
std::vector<const SoapClass*> allSoapClasses();

// Root of every message class.
class SoapMessage : public platform::Object {
public:
    SoapMessage() = default;
    SoapMessage(const SoapMessage&) = delete;
    SoapMessage& operator=(const SoapMessage&) = delete;

    virtual const SoapClass& soapClass() const = 0;
    std::string className() const override { return soapClass().name; }
    // The schema prefix of the class ("types", "CheckoutService").
    std::string nsPrefix() const { return soapClass().prefix; }

    // Writes the object as a new element of `doc` named "<prefix>:<elementName>" (prefix empty: the class's
    // own), not linked into the tree. A derived class marks it with xsi:type (in the namespace that "xsi" has
    // on the document's root element). Absent values are left out.
    _xmlNode* xmlNodeForDoc(_xmlDoc* doc, const std::string& elementName,
                            const std::string& elementNSPrefix = {}) const;
    void addAttributesToNode(_xmlNode* node) const;
    void addElementsToNode(_xmlNode* node) const;

    // Reading into this object; false with `error` set when the element is malformed (the object is then
    // partly filled and should be dropped).
    bool deserializeAttributesFromNode(const _xmlNode* node, platform::ErrorPtr* error = nullptr);
    bool deserializeElementsFromNode(const _xmlNode* node, platform::ErrorPtr* error = nullptr);

    // The class's own attributes (not those of its base) that are present: XML name to value; an
    // enumeration as its code, 0 included.
    platform::Value::Dictionary attributes() const;

    // Key-value reading by property name: strings, numbers, booleans, dates, bytes; children as objects;
    // lists as arrays; absent values as none.
    platform::Value valueForKey(std::string_view key) const override;
};

using SoapMessagePtr = std::shared_ptr<SoapMessage>;

// Reads `node` as an object of `cls` (the caller has chosen the class; the element's own xsi:type is not
// looked at). Null, with `error` set, when the element or anything inside it is malformed.
SoapMessagePtr deserializeMessage(const SoapClass& cls, const _xmlNode* node, platform::ErrorPtr* error = nullptr);

// Reads `node` as a value of the declared class `declared`: the class that the element's xsi:type names when
// it has one (only `declared` or a class derived from it is accepted), else `declared`.
SoapMessagePtr deserializeDeclared(const SoapClass& declared, const _xmlNode* node,
                                   platform::ErrorPtr* error = nullptr);

}  // namespace webservice
