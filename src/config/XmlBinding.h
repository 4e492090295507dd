#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>
#include "platform/Error.h"
#include "platform/Object.h"
#include "platform/soap/SoapBoolean.h"

// libxml2's types, without its headers.
struct _xmlDoc;
struct _xmlNode;

namespace config {

// The XML bindings of the configuration files (shop configuration, application configuration) are one
// class per schema type, and all types follow one pattern. Each type is described by a table of its fields;
// one reader and one writer walk the tables, so the classes themselves carry only typed accessors.

inline constexpr const char* kXmlBindingErrorDomain = "ZDRXmlBinding";
enum XmlBindingErrorCode : long {
    kXmlBindingUnknownType = 1,     // an xsi:type that names no type of the binding
    kXmlBindingUnsuitableType = 2,  // an xsi:type naming a type that is neither the declared one nor derived
};

enum class FieldKind {
    String,       // attribute, text as written
    Integer,      // attribute, 32-bit signed, read leniently (leading number, saturated)
    Float,        // attribute, 32-bit float, read leniently
    Boolean,      // attribute, held as SoapBoolean
    Enumeration,  // attribute, 32-bit number of a name in a table, 0 = not given or not listed
    Child,        // child element, at most one object of the declared type or a derived one
    List,         // child elements, every object in document order
    TextElement,  // child element whose text is the value (absent when empty)
};

struct EnumerationSpec {
    std::vector<std::string> names;  // names[0] has the number 1
    int32_t numberOf(std::string_view name) const;
    // The name of a number, empty for 0 or a number outside the table.
    std::string nameOf(int32_t number) const;
};

struct FieldSpec {
    std::string field;    // property name (the key of the value)
    std::string xmlName;  // attribute or element name
    FieldKind kind;
    std::string declaredType;                  // Child and List: class name of the declared type
    const EnumerationSpec* enumeration = nullptr;
};

class XmlBindingObject;

struct BindingType {
    std::string className;
    const BindingType* base = nullptr;  // the type it extends, or none
    std::string nsPrefix;               // standard prefix of the schema's namespace
    std::string xsiType;                // the mark the writer puts on elements of the type; empty: none
    std::vector<FieldSpec> attributes;  // own attributes, in reading and writing order
    std::vector<FieldSpec> elements;    // own child elements, in reading and writing order
    std::function<std::shared_ptr<XmlBindingObject>()> make;

    // True when this type is `other` or derives from it.
    bool isKindOf(const BindingType& other) const;
    const FieldSpec* fieldNamed(std::string_view field) const;  // own or inherited
};

// The closed set of binding types known by class name: only the types of the configuration bindings.
// An xsi:type in a file can select nothing else.
const BindingType* findBindingType(std::string_view className);
std::vector<const BindingType*> allBindingTypes();

using BindingObjectPtr = std::shared_ptr<XmlBindingObject>;
using BindingList = std::vector<BindingObjectPtr>;
using FieldValue = std::variant<std::monostate, std::string, int32_t, float, platform::SoapBoolean, BindingObjectPtr>;

// Collects the problems of one read: the first one becomes the error of the read.
struct BindingReadContext {
    platform::ErrorPtr error;
    void fail(long code, const std::string& message);
};

// The root of every binding class: holds the field values by field name and reads and writes itself by its
// type's tables. Getters and setters of one object exclude each other.
class XmlBindingObject : public platform::Object {
public:
    XmlBindingObject() = default;
    XmlBindingObject(const XmlBindingObject&) = delete;
    XmlBindingObject& operator=(const XmlBindingObject&) = delete;

    virtual const BindingType& bindingType() const = 0;
    std::string className() const override { return bindingType().className; }

    std::string nsPrefix() const { return bindingType().nsPrefix; }

    // A new element of `doc` named "<prefix>:<elementName>" (prefix empty: the type's standard prefix),
    // filled from the object, not yet linked into the document's tree.
    _xmlNode* xmlNodeForDoc(_xmlDoc* doc, const std::string& elementName,
                            const std::string& elementNSPrefix = {}) const;
    void addAttributesToNode(_xmlNode* node) const;
    void addElementsToNode(_xmlNode* node) const;
    // The type's own attributes (not those of its base) that are present: XML name to value (strings,
    // numbers, booleans; an enumeration as its number when it is not 0).
    platform::Value::Dictionary attributes() const;

    void deserializeAttributesFromNode(const _xmlNode* node);
    void deserializeElementsFromNode(const _xmlNode* node, BindingReadContext& context);

    // Key-value reading of the fields by property name: attributes as strings, numbers and booleans,
    // children as objects, lists as arrays of objects, absent fields as none.
    platform::Value valueForKey(std::string_view key) const override;

protected:
    std::optional<std::string> stringField(std::string_view field) const;
    std::optional<int32_t> integerField(std::string_view field) const;
    std::optional<float> floatField(std::string_view field) const;
    std::optional<platform::SoapBoolean> booleanField(std::string_view field) const;
    int32_t enumerationField(std::string_view field) const;
    BindingObjectPtr childField(std::string_view field) const;
    BindingList listField(std::string_view field) const;

    void setField(std::string_view field, FieldValue value);
    void appendToList(std::string_view field, BindingObjectPtr object);

    template <class T>
    std::shared_ptr<T> childAs(std::string_view field) const {
        return std::dynamic_pointer_cast<T>(childField(field));
    }
    template <class T>
    std::vector<std::shared_ptr<T>> listAs(std::string_view field) const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& item : listField(field))
            if (auto typed = std::dynamic_pointer_cast<T>(item)) out.push_back(std::move(typed));
        return out;
    }

private:
    void readAttributes(const BindingType& type, const _xmlNode* node);
    void readElements(const BindingType& type, const _xmlNode* node, BindingReadContext& context);
    void writeAttributes(const BindingType& type, _xmlNode* node) const;
    void writeElements(const BindingType& type, _xmlNode* node) const;
    FieldValue fieldValue(std::string_view field) const;

    mutable std::mutex mutex_;
    std::map<std::string, FieldValue, std::less<>> fields_;
    std::map<std::string, BindingList, std::less<>> lists_;
};

// Reads `node` as an object of exactly `type` (the caller has chosen the type: the element's own name and
// xsi:type are not looked at). Never returns null. Problems (an xsi:type of a child that names no type of
// the binding, or one that is not the child's declared type or derived from it) leave that child out and are
// reported through `error` when given.
BindingObjectPtr deserializeBindingNode(const BindingType& type, const _xmlNode* node,
                                        platform::ErrorPtr* error = nullptr);

template <class T>
std::shared_ptr<T> deserializeAs(const BindingType& type, const _xmlNode* node, platform::ErrorPtr* error) {
    return std::static_pointer_cast<T>(deserializeBindingNode(type, node, error));
}

}  // namespace config

// Class boilerplate of a binding class: its type table and `deserializeNode`.
#define ZDR_BINDING_CLASS(Class)                                                                      \
public:                                                                                               \
    static const ::config::BindingType& typeSpec();                                                   \
    const ::config::BindingType& bindingType() const override { return typeSpec(); }                  \
    static std::shared_ptr<Class> deserializeNode(const _xmlNode* node, ::platform::ErrorPtr* error = nullptr) { \
        return ::config::deserializeAs<Class>(typeSpec(), node, error);                                   \
    }

// Typed accessors of one field: a getter named like the field and a setter "set" + Setter.
#define ZDR_STRING_FIELD(getter, Setter)                                                              \
    std::optional<std::string> getter() const { return stringField(#getter); }                        \
    void set##Setter(std::optional<std::string> v) {                                                  \
        setField(#getter, v ? ::config::FieldValue(std::move(*v)) : ::config::FieldValue());          \
    }
#define ZDR_INTEGER_FIELD(getter, Setter)                                                             \
    std::optional<int32_t> getter() const { return integerField(#getter); }                           \
    void set##Setter(std::optional<int32_t> v) {                                                      \
        setField(#getter, v ? ::config::FieldValue(*v) : ::config::FieldValue());                     \
    }
#define ZDR_FLOAT_FIELD(getter, Setter)                                                               \
    std::optional<float> getter() const { return floatField(#getter); }                               \
    void set##Setter(std::optional<float> v) {                                                        \
        setField(#getter, v ? ::config::FieldValue(*v) : ::config::FieldValue());                     \
    }
#define ZDR_BOOLEAN_FIELD(getter, Setter)                                                             \
    std::optional<::platform::SoapBoolean> getter() const { return booleanField(#getter); }           \
    void set##Setter(std::optional<::platform::SoapBoolean> v) {                                      \
        setField(#getter, v ? ::config::FieldValue(*v) : ::config::FieldValue());                     \
    }
#define ZDR_ENUM_FIELD(getter, Setter)                                                                \
    int32_t getter() const { return enumerationField(#getter); }                                      \
    void set##Setter(int32_t v) { setField(#getter, v ? ::config::FieldValue(v) : ::config::FieldValue()); }
#define ZDR_CHILD_FIELD(Type, getter, Setter)                                                         \
    std::shared_ptr<Type> getter() const { return childAs<Type>(#getter); }                           \
    void set##Setter(std::shared_ptr<Type> v) {                                                       \
        setField(#getter, v ? ::config::FieldValue(::config::BindingObjectPtr(std::move(v)))          \
                            : ::config::FieldValue());                                                \
    }
#define ZDR_LIST_FIELD(Type, getter, Adder)                                                           \
    std::vector<std::shared_ptr<Type>> getter() const { return listAs<Type>(#getter); }               \
    void add##Adder(std::shared_ptr<Type> v) {                                                        \
        if (v) appendToList(#getter, std::move(v));                                                   \
    }
