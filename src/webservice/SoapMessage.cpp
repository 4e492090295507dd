#include "webservice/SoapMessage.h"
#include <libxml/tree.h>
#include <map>
#include <mutex>
#include "platform/soap/SoapBaseTypes.h"
#include "platform/soap/SoapNamespaceRegistry.h"
#include "platform/soap/SoapText.h"

namespace webservice {

using platform::ErrorPtr;
using platform::Value;
namespace soap = platform::soap;

// ---- namespaces ----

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

void ensureSoapNamespaces() {
    static std::once_flag once;
    std::call_once(once, [] { registerServiceNamespaces(kCheckoutServiceNamespace, "CheckoutService"); });
}

// ---- enumerations and classes ----

int32_t SoapEnumTable::fromString(std::string_view text) const {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return int32_t(i + 1);
    return 0;
}

std::string SoapEnumTable::toString(int32_t code) const {
    if (code < 1 || size_t(code) > texts.size()) return {};
    return texts[size_t(code - 1)];
}

bool SoapClass::isKindOf(const SoapClass& other) const {
    for (const SoapClass* c = this; c; c = c->base)
        if (c == &other) return true;
    return false;
}

const SoapField* SoapClass::fieldForKey(std::string_view key) const {
    for (const SoapClass* c = this; c; c = c->base)
        for (const auto& f : c->fields)
            if (key == f.key) return &f;
    return nullptr;
}

// ---- the closed registry ----

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, const SoapClass*, std::less<>> classes;
};

Registry& rawRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

// Defined by the message tables: they enter their classes.
void registerCommonSchema();
void registerPageSchema();
void registerTypesSchema();
void registerCheckoutServiceMessages();

namespace {
Registry& registry() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerCommonSchema();
        registerPageSchema();
        registerTypesSchema();
        registerCheckoutServiceMessages();
    });
    return rawRegistry();
}
}  // namespace

void registerSoapClass(const SoapClass& cls) {
    auto& r = rawRegistry();
    std::lock_guard lock(r.mutex);
    r.classes[cls.name] = &cls;
}

const SoapClass* findSoapClass(std::string_view className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(className);
    return it == r.classes.end() ? nullptr : it->second;
}

std::vector<const SoapClass*> allSoapClasses() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const SoapClass*> out;
    for (const auto& [name, cls] : r.classes) out.push_back(cls);
    return out;
}

// ---- base values: text forms ----

namespace {

// A malformed element or value, carried up to the entry point of a read.
struct ReadFailure {
    long code;
    std::string message;
};

std::vector<const SoapClass*> chainOf(const SoapClass& cls) {
    std::vector<const SoapClass*> chain;
    for (const SoapClass* c = &cls; c; c = c->base) chain.insert(chain.begin(), c);
    return chain;
}

template <class F>
void withKindType(SoapKind kind, F&& f) {
    switch (kind) {
        case SoapKind::String: return f(std::type_identity<std::string>{});
        case SoapKind::Binary: return f(std::type_identity<SoapData>{});
        case SoapKind::Int: return f(std::type_identity<int32_t>{});
        case SoapKind::Long: return f(std::type_identity<int64_t>{});
        case SoapKind::Short: return f(std::type_identity<int16_t>{});
        case SoapKind::UnsignedShort: return f(std::type_identity<uint16_t>{});
        case SoapKind::Byte: return f(std::type_identity<int8_t>{});
        case SoapKind::UnsignedByte: return f(std::type_identity<uint8_t>{});
        case SoapKind::Float: return f(std::type_identity<float>{});
        case SoapKind::Double: return f(std::type_identity<double>{});
        case SoapKind::Boolean: return f(std::type_identity<platform::SoapBoolean>{});
        case SoapKind::Date: return f(std::type_identity<platform::Date>{});
        case SoapKind::Enumeration:
        case SoapKind::Message: return;
    }
}

std::string textOf(const std::string& v) { return v; }
std::string textOf(const SoapData& v) { return soap::base64Encode(v); }
std::string textOf(int32_t v) { return soap::formatInteger(v); }
std::string textOf(int64_t v) { return soap::formatInteger(v); }
std::string textOf(int16_t v) { return soap::formatInteger(v); }
std::string textOf(uint16_t v) { return soap::formatInteger(v); }
std::string textOf(int8_t v) { return soap::formatInteger(v); }
std::string textOf(uint8_t v) { return soap::formatInteger(v); }
std::string textOf(float v) { return soap::formatFloat(v); }
std::string textOf(double v) { return soap::formatDouble(v); }
std::string textOf(platform::SoapBoolean v) { return v.text(); }
std::string textOf(platform::Date v) { return soap::formatDay(v); }

Value valueOf(const std::string& v) { return Value(v); }
Value valueOf(const SoapData& v) { return Value(Value::Bytes(v)); }
Value valueOf(int32_t v) { return Value(int64_t(v)); }
Value valueOf(int64_t v) { return Value(static_cast<long long>(v)); }
Value valueOf(int16_t v) { return Value(int(v)); }
Value valueOf(uint16_t v) { return Value(int(v)); }
Value valueOf(int8_t v) { return Value(int(v)); }
Value valueOf(uint8_t v) { return Value(int(v)); }
Value valueOf(float v) { return Value(v); }
Value valueOf(double v) { return Value(v); }
Value valueOf(platform::SoapBoolean v) { return Value(v.boolValue()); }
Value valueOf(platform::Date v) { return Value(v); }

bool isIntegerText(std::string_view text) {
    text = soap::trimXmlSpace(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

[[noreturn]] void badNumber(std::string_view text, const char* kindName, const std::string& where) {
    throw ReadFailure{kSoapMappingBadValue,
                      where + ": \"" + std::string(text) + "\" is not " + kindName};
}

int32_t integer32(std::string_view text, const std::string& where) {
    if (!isIntegerText(text)) badNumber(text, "an integer", where);
    return soap::leadingInt32(soap::trimXmlSpace(text));
}

// A base value from its text. `fromElement` selects the element rules for booleans; `present` is false for
// an element without any text.
template <class T>
std::optional<T> readValue(std::string_view text, bool present, bool fromElement, const std::string& where) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!present) return std::nullopt;
        return std::string(text);
    } else if constexpr (std::is_same_v<T, SoapData>) {
        return soap::base64Decode(text);
    } else if constexpr (std::is_same_v<T, platform::SoapBoolean>) {
        if (!fromElement) return platform::SoapBoolean::fromAttributeText(text);
        auto b = soap::parseBooleanElement(text);
        if (!b) return std::nullopt;
        return platform::SoapBoolean(*b);
    } else if constexpr (std::is_same_v<T, platform::Date>) {
        return soap::parseIso8601(text);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        if (!isIntegerText(text)) badNumber(text, "an integer", where);
        return soap::leadingInt64(soap::trimXmlSpace(text));
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return integer32(text, where);
    } else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t>) {
        // The low 16 bits of the 32-bit reading.
        return T(uint16_t(uint32_t(integer32(text, where))));
    } else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t>) {
        return T(uint8_t(uint32_t(integer32(text, where))));
    } else if constexpr (std::is_same_v<T, float>) {
        auto f = soap::parseFloat(text);
        if (!f) badNumber(text, "a number", where);
        return *f;
    } else if constexpr (std::is_same_v<T, double>) {
        auto d = soap::parseDouble(text);
        if (!d) badNumber(text, "a number", where);
        return *d;
    }
}

std::string describe(const SoapClass& cls, const SoapField& f) { return cls.name + "." + f.xmlName; }

// ---- writing ----

void writeAttributes(const SoapMessage& m, const SoapClass& cls, xmlNode* node) {
    for (const auto& f : cls.fields) {
        if (f.form != SoapForm::Attribute) continue;
        std::optional<std::string> text;
        if (f.kind == SoapKind::Enumeration) {
            int32_t code = *static_cast<const int32_t*>(f.memberOf(m));
            if (code != 0) text = f.enumeration->toString(code);
        } else {
            withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
                const auto& v = *static_cast<const std::optional<T>*>(f.memberOf(m));
                if (v) text = textOf(*v);
            });
        }
        if (text) xmlSetProp(node, BAD_CAST f.xmlName, soap::xmlAttributeString(*text));
    }
}

xmlNode* textElement(xmlDoc* doc, const std::string& prefix, const char* name, const std::string& text) {
    xmlNode* child = soap::newPrefixedElement(doc, prefix, name);
    soap::appendText(child, text);
    return child;
}

void writeElements(const SoapMessage& m, const SoapClass& cls, const std::string& prefix, xmlNode* node) {
    xmlDoc* doc = node->doc;
    for (const auto& f : cls.fields) {
        if (f.form == SoapForm::Attribute) continue;
        if (f.kind == SoapKind::Message) {
            std::vector<SoapMessagePtr> children;
            f.collect(m, children);
            for (const auto& child : children) xmlAddChild(node, child->xmlNodeForDoc(doc, f.xmlName, prefix));
        } else if (f.kind == SoapKind::Enumeration) {
            if (f.form == SoapForm::Element) {
                int32_t code = *static_cast<const int32_t*>(f.memberOf(m));
                if (code != 0) xmlAddChild(node, textElement(doc, prefix, f.xmlName, f.enumeration->toString(code)));
            } else {
                for (int32_t code : *static_cast<const std::vector<int32_t>*>(f.memberOf(m)))
                    xmlAddChild(node, textElement(doc, prefix, f.xmlName, f.enumeration->toString(code)));
            }
        } else {
            withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
                if (f.form == SoapForm::Element) {
                    const auto& v = *static_cast<const std::optional<T>*>(f.memberOf(m));
                    if (v) xmlAddChild(node, textElement(doc, prefix, f.xmlName, textOf(*v)));
                } else {
                    for (const auto& v : *static_cast<const std::vector<T>*>(f.memberOf(m)))
                        xmlAddChild(node, textElement(doc, prefix, f.xmlName, textOf(v)));
                }
            });
        }
    }
}

// ---- reading ----

void readAttributes(SoapMessage& m, const SoapClass& cls, const xmlNode* node) {
    for (const auto& f : cls.fields) {
        if (f.form != SoapForm::Attribute) continue;
        bool found = false;
        std::string text = soap::attributeValue(node, f.xmlName, &found);
        if (!found) continue;
        if (f.kind == SoapKind::Enumeration) {
            *static_cast<int32_t*>(f.member(m)) = f.enumeration->fromString(text);
        } else {
            withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
                *static_cast<std::optional<T>*>(f.member(m)) = readValue<T>(text, true, false, describe(cls, f));
            });
        }
    }
}

SoapMessagePtr readDeclared(const SoapClass& declared, const xmlNode* node);

// A base value element may carry an xsi:type of an XML Schema built-in type (rpc-style senders mark every
// value); anything else on it is not a value of the declared kind.
void checkBaseValueType(const xmlNode* child, const std::string& where) {
    auto type = soap::xsiType(child);
    if (!type.present) return;
    if (type.namespaceUri == platform::kXmlSchemaNamespace) return;
    throw ReadFailure{kSoapMappingUnsuitableType,
                      where + ": xsi:type \"" + type.value + "\" on an element that holds a plain value"};
}

void readElement(SoapMessage& m, const SoapClass& cls, const SoapField& f, const xmlNode* child) {
    std::string where = describe(cls, f);
    if (f.kind == SoapKind::Message) {
        // A broken child is a broken reply: readDeclared raises.
        f.put(m, readDeclared(f.declared(), child));
        return;
    }
    checkBaseValueType(child, where);
    auto text = soap::elementText(child);
    if (f.kind == SoapKind::Enumeration) {
        int32_t code = text ? f.enumeration->fromString(*text) : 0;
        if (f.form == SoapForm::Element)
            *static_cast<int32_t*>(f.member(m)) = code;
        else
            static_cast<std::vector<int32_t>*>(f.member(m))->push_back(code);
        return;
    }
    withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
        auto value = readValue<T>(text ? std::string_view(*text) : std::string_view(), text.has_value(), true, where);
        if (f.form == SoapForm::Element) {
            *static_cast<std::optional<T>*>(f.member(m)) = std::move(value);
        } else if (value) {
            static_cast<std::vector<T>*>(f.member(m))->push_back(std::move(*value));
        }
    });
}

void readElements(SoapMessage& m, const SoapClass& cls, const xmlNode* node) {
    bool hasElements = false;
    for (const auto& f : cls.fields) hasElements |= f.form != SoapForm::Attribute;
    if (!hasElements) return;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !child->name) continue;
        for (const auto& f : cls.fields) {
            if (f.form == SoapForm::Attribute || !xmlStrEqual(child->name, BAD_CAST f.xmlName)) continue;
            readElement(m, cls, f, child);
            break;
        }
    }
}

SoapMessagePtr readExactly(const SoapClass& cls, const xmlNode* node) {
    SoapMessagePtr m = cls.create();
    for (const SoapClass* c : chainOf(cls)) readAttributes(*m, *c, node);
    for (const SoapClass* c : chainOf(cls)) readElements(*m, *c, node);
    return m;
}

SoapMessagePtr readDeclared(const SoapClass& declared, const xmlNode* node) {
    auto type = soap::xsiType(node);
    if (!type.present) return readExactly(declared, node);
    std::string where = declared.name + " element \"" + reinterpret_cast<const char*>(node->name) + "\"";
    const SoapClass* cls = type.typeName ? findSoapClass(*type.typeName) : nullptr;
    if (!cls)
        throw ReadFailure{kSoapMappingUnknownType,
                          where + ": xsi:type \"" + type.value + "\" names no message class"};
    if (!cls->isKindOf(declared))
        throw ReadFailure{kSoapMappingUnsuitableType, where + ": xsi:type \"" + type.value + "\" names " +
                                                          cls->name + ", which is not a " + declared.name};
    return readExactly(*cls, node);
}

ErrorPtr errorOf(const ReadFailure& failure) {
    return platform::makeError(kSoapMappingErrorDomain, failure.code, "Malformed SOAP message: " + failure.message);
}

}  // namespace

// ---- SoapMessage ----

_xmlNode* SoapMessage::xmlNodeForDoc(_xmlDoc* doc, const std::string& elementName,
                                     const std::string& elementNSPrefix) const {
    const SoapClass& cls = soapClass();
    xmlNode* node = soap::newPrefixedElement(doc, elementNSPrefix.empty() ? cls.prefix : elementNSPrefix, elementName);
    if (cls.isDerived()) soap::setXsiType(doc, node, cls.xsiType());
    addAttributesToNode(node);
    addElementsToNode(node);
    return node;
}

void SoapMessage::addAttributesToNode(_xmlNode* node) const {
    for (const SoapClass* c : chainOf(soapClass())) writeAttributes(*this, *c, node);
}

void SoapMessage::addElementsToNode(_xmlNode* node) const {
    const SoapClass& cls = soapClass();
    for (const SoapClass* c : chainOf(cls)) writeElements(*this, *c, cls.prefix, node);
}

bool SoapMessage::deserializeAttributesFromNode(const _xmlNode* node, ErrorPtr* error) {
    ensureSoapNamespaces();
    try {
        for (const SoapClass* c : chainOf(soapClass())) readAttributes(*this, *c, node);
        return true;
    } catch (const ReadFailure& failure) {
        if (error) *error = errorOf(failure);
        return false;
    }
}

bool SoapMessage::deserializeElementsFromNode(const _xmlNode* node, ErrorPtr* error) {
    ensureSoapNamespaces();
    try {
        for (const SoapClass* c : chainOf(soapClass())) readElements(*this, *c, node);
        return true;
    } catch (const ReadFailure& failure) {
        if (error) *error = errorOf(failure);
        return false;
    }
}

Value::Dictionary SoapMessage::attributes() const {
    Value::Dictionary out;
    for (const auto& f : soapClass().fields) {
        if (f.form != SoapForm::Attribute) continue;
        if (f.kind == SoapKind::Enumeration) {
            out[f.xmlName] = Value(*static_cast<const int32_t*>(f.memberOf(*this)));
            continue;
        }
        withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
            const auto& v = *static_cast<const std::optional<T>*>(f.memberOf(*this));
            if (v) out[f.xmlName] = valueOf(*v);
        });
    }
    return out;
}

Value SoapMessage::valueForKey(std::string_view key) const {
    const SoapField* f = soapClass().fieldForKey(key);
    if (!f) return platform::Object::valueForKey(key);
    if (f->kind == SoapKind::Message) {
        std::vector<SoapMessagePtr> children;
        f->collect(*this, children);
        if (f->form == SoapForm::Element)
            return children.empty() ? Value() : Value(std::shared_ptr<platform::Object>(children.front()));
        Value::Array array;
        for (auto& c : children) array.emplace_back(std::shared_ptr<platform::Object>(c));
        return Value(std::move(array));
    }
    if (f->kind == SoapKind::Enumeration) {
        if (f->form != SoapForm::List) return Value(*static_cast<const int32_t*>(f->memberOf(*this)));
        Value::Array array;
        for (int32_t code : *static_cast<const std::vector<int32_t>*>(f->memberOf(*this))) array.emplace_back(code);
        return Value(std::move(array));
    }
    Value result;
    withKindType(f->kind, [&]<class T>(std::type_identity<T>) {
        if (f->form != SoapForm::List) {
            const auto& v = *static_cast<const std::optional<T>*>(f->memberOf(*this));
            if (v) result = valueOf(*v);
        } else {
            Value::Array array;
            for (const auto& v : *static_cast<const std::vector<T>*>(f->memberOf(*this))) array.push_back(valueOf(v));
            result = Value(std::move(array));
        }
    });
    return result;
}

SoapMessagePtr deserializeMessage(const SoapClass& cls, const _xmlNode* node, ErrorPtr* error) {
    ensureSoapNamespaces();
    if (!node) {
        if (error) *error = errorOf({kSoapMappingBadDocument, cls.name + ": no element to read"});
        return nullptr;
    }
    try {
        return readExactly(cls, node);
    } catch (const ReadFailure& failure) {
        if (error) *error = errorOf(failure);
        return nullptr;
    }
}

SoapMessagePtr deserializeDeclared(const SoapClass& declared, const _xmlNode* node, ErrorPtr* error) {
    ensureSoapNamespaces();
    if (!node) {
        if (error) *error = errorOf({kSoapMappingBadDocument, declared.name + ": no element to read"});
        return nullptr;
    }
    try {
        return readDeclared(declared, node);
    } catch (const ReadFailure& failure) {
        if (error) *error = errorOf(failure);
        return nullptr;
    }
}

}  // namespace webservice
