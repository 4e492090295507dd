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

namespace platform {

// The one XML binding runtime of the system. The configuration files and the SOAP messages are bound the same
// way: one class per schema type, each described once by a table of its fields (an XmlClass); one generic
// writer and one generic reader walk those tables, and one closed registry knows the classes by name, so that
// an xsi:type in a document can select a registered class and nothing else.
//
// The tables are written as macro tables (a "<Schema>.def" file expanded by the passes in
// platform/xmlbinding/detail, see XmlDeclarePass.h); the classes they make derive from XmlObject through a
// root class of their family (webservice::SoapMessage, config::XmlBindingObject), which names the family and
// the function that registers all of the family's classes. The reader calls that function before it
// resolves a type, so reading never depends on start-up order.
//
// Reading is lenient and never fails on content: a value that cannot be read becomes absent (or 0), an
// xsi:type that names no registered class, or one that is neither the declared class nor derived from it,
// gives no value for that child (the rest is read), numbers are read by their leading digits. What is left
// out is reported to the read's note sink (by default a warning in the log with the line).
//
// A bound object is built, written and read on one thread at a time; accessors do not lock.

using XmlData = std::vector<uint8_t>;

// Value kinds of the fields.
enum class XmlKind : uint8_t {
    String, Binary, Int, Long, Short, UnsignedShort, Byte, UnsignedByte, Float, Double, Boolean, Date,
    Enumeration, Object
};
// The kinds as table arguments, with their C++ types.
namespace xmlkind {
struct String { using Type = std::string; static constexpr XmlKind kind = XmlKind::String; };
struct Binary { using Type = XmlData; static constexpr XmlKind kind = XmlKind::Binary; };
struct Int { using Type = int32_t; static constexpr XmlKind kind = XmlKind::Int; };
struct Long { using Type = int64_t; static constexpr XmlKind kind = XmlKind::Long; };
struct Short { using Type = int16_t; static constexpr XmlKind kind = XmlKind::Short; };
struct UnsignedShort { using Type = uint16_t; static constexpr XmlKind kind = XmlKind::UnsignedShort; };
struct Byte { using Type = int8_t; static constexpr XmlKind kind = XmlKind::Byte; };
struct UnsignedByte { using Type = uint8_t; static constexpr XmlKind kind = XmlKind::UnsignedByte; };
struct Float { using Type = float; static constexpr XmlKind kind = XmlKind::Float; };
struct Double { using Type = double; static constexpr XmlKind kind = XmlKind::Double; };
struct Boolean { using Type = SoapBoolean; static constexpr XmlKind kind = XmlKind::Boolean; };
struct Date { using Type = platform::Date; static constexpr XmlKind kind = XmlKind::Date; };
}  // namespace xmlkind

// Where a field sits in the element.
enum class XmlForm : uint8_t { Attribute, Element, List };

// An enumeration: codes 1, 2, 3 ... in table order, 0 meaning not set.
struct XmlEnumTable {
    const char* name;
    std::vector<std::string> texts;
    // The code of a text compared exactly (case included); 0 for any other text.
    int32_t fromString(std::string_view text) const;
    // The text of a code; empty for 0 or a code outside the table.
    std::string toString(int32_t code) const;
};

class XmlObject;
struct XmlClass;
using XmlObjectPtr = std::shared_ptr<XmlObject>;

// One field of a bound class.
struct XmlField {
    const char* key;       // property name ("id_" for "id")
    const char* xmlName;   // attribute or element name
    XmlForm form;
    XmlKind kind;
    const XmlEnumTable* enumeration = nullptr;    // Enumeration
    const XmlClass& (*declared)() = nullptr;      // Object: the declared class
    // Address of the typed member in an object of the declaring class (or a class derived from it):
    // std::optional<T> for single base values, int32_t for an enumeration, std::vector<T> for value lists,
    // std::vector<int32_t> for enumeration lists.
    void* (*member)(XmlObject&) = nullptr;
    // Object fields: stores a child (single: replaces, null clears; list: appends a non-null one), and collects
    // the present children.
    void (*put)(XmlObject&, XmlObjectPtr) = nullptr;
    void (*collect)(const XmlObject&, std::vector<XmlObjectPtr>&) = nullptr;

    const void* memberOf(const XmlObject& m) const { return member(const_cast<XmlObject&>(m)); }
};

// The description of one bound class.
struct XmlClass {
    std::string name;       // class name, "types_CreditCard", "ZDRShopConfiguration_configuredLabel"
    std::string prefix;     // standard prefix of its schema, "types", "ZDRShopConfiguration"
    std::string typeName;   // schema type name, "CreditCard"
    const XmlClass* base;   // the class it derives from; none for a base type of the schema
    XmlObjectPtr (*create)();
    std::vector<XmlField> fields;  // own fields in declaration order
    const char* family;            // the binding it belongs to ("soap", "config")
    void (*registerFamily)();      // registers every class of the family (idempotent)

    bool isDerived() const { return base != nullptr; }
    // True when this class is `other` or derives from it.
    bool isKindOf(const XmlClass& other) const;
    // The xsi:type a derived class writes: "<prefix>:<typeName>".
    std::string xsiType() const { return prefix + ":" + typeName; }
    // The field with the property name `key`, own or inherited.
    const XmlField* fieldForKey(std::string_view key) const;
    // The classes from the root down to this one.
    std::vector<const XmlClass*> chain() const;
};

// The closed registry of bound classes, by class name.
void registerXmlClass(const XmlClass& cls);
const XmlClass* findXmlClass(std::string_view className);
// Every registered class, ordered by name; with a family given, only the classes of that family.
std::vector<const XmlClass*> allXmlClasses(std::string_view family = {});

// Where a read reports what it left out: the element concerned and why. Without a sink the reader logs a
// warning naming the element and its line.
struct XmlReadNote {
    const _xmlNode* node;
    long line;
    std::string message;
};
using XmlReadNotes = std::vector<XmlReadNote>;

// Root of every bound class.
class XmlObject : public Object {
public:
    XmlObject() = default;
    XmlObject(const XmlObject&) = delete;
    XmlObject& operator=(const XmlObject&) = delete;

    virtual const XmlClass& xmlClass() const = 0;
    std::string className() const override { return xmlClass().name; }
    // The schema prefix of the class ("types", "ZDRShopConfiguration").
    std::string nsPrefix() const { return xmlClass().prefix; }

    // Writes the object as a new element of `doc` named "<prefix>:<elementName>" (prefix empty: the class's
    // own), not linked into the tree. A derived class marks it with xsi:type (in the namespace that "xsi" has
    // on the document's root element; a plain "type" attribute when the root declares none). Absent values
    // and enumerations at 0 are left out; children are written with the class's own prefix.
    _xmlNode* xmlNodeForDoc(_xmlDoc* doc, const std::string& elementName,
                            const std::string& elementNSPrefix = {}) const;
    void addAttributesToNode(_xmlNode* node) const;
    void addElementsToNode(_xmlNode* node) const;

    // Reading into this object (base fields first). Never fails: `error` is kept for callers of the earlier
    // interface and is never set; what is left out goes to `notes` (or the log).
    bool deserializeAttributesFromNode(const _xmlNode* node, ErrorPtr* error = nullptr);
    bool deserializeElementsFromNode(const _xmlNode* node, ErrorPtr* error = nullptr, XmlReadNotes* notes = nullptr);

    // The class's own attributes (not those of its base) that are present: XML name to value; an enumeration
    // as its code, 0 included.
    Value::Dictionary attributes() const;

    // Key-value reading by property name: strings, numbers, booleans, dates, bytes; children as objects;
    // lists as arrays; absent values as none.
    Value valueForKey(std::string_view key) const override;
};

// Reads `node` as an object of exactly `cls` (the caller has chosen the class; the element's own name and
// xsi:type are not looked at). Null only for a null node (with `error` set when given).
XmlObjectPtr readXmlObject(const XmlClass& cls, const _xmlNode* node, ErrorPtr* error = nullptr,
                           XmlReadNotes* notes = nullptr);

// Why readXmlDeclared gave no object.
enum class XmlTypeRefusal { None, NoElement, UnknownClass, UnsuitableClass };

// Reads `node` as a value of the declared class `declared`: the class that the element's xsi:type names when
// it has one, else `declared`. Null, with `why` and `refusal` set, when the xsi:type names no registered class
// or one that is neither `declared` nor derived from it, or when the node is null.
XmlObjectPtr readXmlDeclared(const XmlClass& declared, const _xmlNode* node, std::string* why = nullptr,
                             XmlReadNotes* notes = nullptr, XmlTypeRefusal* refusal = nullptr);

// The lenient number readings of the binding, for attributes and elements alike:
// - integers: the leading decimal integer (leading white space, an optional sign), 0 without one, saturated
//   at the 64-bit limits; an element's text is read as a number (so "1e3" is 1000) but integer texts stay exact;
// - 32-bit: the 64-bit reading saturated; 16- and 8-bit: the low bits of the 32-bit reading;
// - floating point: the longest leading decimal number, "INF", "-INF" or "NaN"; 0 without one.
int64_t xmlAttributeInteger(std::string_view text);
int64_t xmlElementInteger(std::string_view text);
double xmlLeadingDouble(std::string_view text);
float xmlLeadingFloat(std::string_view text);

}  // namespace platform
