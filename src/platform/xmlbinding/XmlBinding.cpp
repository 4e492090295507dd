/*
 * Reads objects from libxml2 elements and writes them back, driven by tables: an XmlClass lists
 * its fields, each with its kind, form, XML name and a way to reach the member. Writing and
 * reading walk the class chain from the base down, attributes before elements, and withKindType
 * turns a field's kind into the C++ type behind its untyped pointer. The registry maps xsi:type
 * names to classes, so a family has to be registered before elements are read. Values refused
 * while reading go to the caller's notes or else to the log.
 */
#include "platform/xmlbinding/XmlBinding.h"
#include <libxml/tree.h>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>
#include "platform/Log.h"
#include "platform/Mutex.h"
#include "platform/soap/SoapBaseTypes.h"
#include "platform/soap/SoapText.h"

namespace platform {

// ---- enumerations and classes ----

int32_t XmlEnumTable::fromString(std::string_view text) const {
    // Codes start at 1 and 0 stands for no known text: with the texts A and B, "B" gives 2 and "C"
    // gives 0. Of equal texts the first wins.
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return int32_t(i + 1);
    return 0;
}

std::string XmlEnumTable::toString(int32_t code) const {
    if (code < 1 || size_t(code) > texts.size()) return {};
    return texts[size_t(code - 1)];
}

bool XmlClass::isKindOf(const XmlClass& other) const {
    // Compares addresses, not names, so each class must be described by one XmlClass object. A
    // class is a kind of itself.
    for (const XmlClass* c = this; c; c = c->base)
        if (c == &other) return true;
    return false;
}

const XmlField* XmlClass::fieldForKey(std::string_view key) const {
    // The class itself is searched before its bases, so a derived field hides a base field with
    // the same key.
    for (const XmlClass* c = this; c; c = c->base)
        for (const auto& f : c->fields)
            if (key == f.key) return &f;
    return nullptr;
}

std::vector<const XmlClass*> XmlClass::chain() const {
    std::vector<const XmlClass*> out;
    for (const XmlClass* c = this; c; c = c->base) out.insert(out.begin(), c);
    return out;
}

// ---- the closed registry ----

namespace {

struct ClassRegistryTable {
    platform::Mutex mutex;
    // Holds borrowed pointers. std::less<> allows a lookup by string_view without building a
    // string.
    std::map<std::string, const XmlClass*, std::less<>> classes SC_GUARDED_BY(mutex);
};

ClassRegistryTable& classTable() {
    // Created on first use, so a registration made during static initialisation finds the table
    // ready.
    static ClassRegistryTable r;
    return r;
}

}  // namespace

void registerXmlClass(const XmlClass& cls) {
    auto& r = classTable();
    platform::MutexLock lock(r.mutex);
    // Stores the address, so cls must live as long as the table is used; a second class of the
    // same name replaces the first.
    r.classes[cls.name] = &cls;
}

const XmlClass* findXmlClass(std::string_view className) {
    auto& r = classTable();
    platform::MutexLock lock(r.mutex);
    auto it = r.classes.find(className);
    return it == r.classes.end() ? nullptr : it->second;
}

std::vector<const XmlClass*> allXmlClasses(std::string_view family) {
    auto& r = classTable();
    platform::MutexLock lock(r.mutex);
    std::vector<const XmlClass*> out;
    // An empty family asks for all classes. The result is in name order, which is the order of the
    // map.
    for (const auto& [name, cls] : r.classes)
        if (family.empty() || family == cls->family) out.push_back(cls);
    return out;
}

// ---- numbers ----

namespace {

std::string_view skipXmlBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\f' || text.front() == '\v'))
        text.remove_prefix(1);
    return text;
}

template <class T>
T saturateTo(double d) {
    // NaN fails every comparison below, so it is handled first. The bounds are tested with <= and
    // >= because double(INT64_MAX) rounds up to 2^63, which no longer fits an int64_t: a value of
    // exactly that size must take the limit and not reach the cast.
    if (std::isnan(d)) return 0;
    if (d <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (d >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(d);
}

int32_t saturate32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

}  // namespace

int64_t xmlAttributeInteger(std::string_view text) { return soap::leadingInt64(text); }

int64_t xmlElementInteger(std::string_view text) {
    // The text is read as a number; an integer text keeps every digit (no detour through a double).
    int64_t whole = soap::leadingInt64(text);
    // The two readings are compared. For 9007199254740993 the nearest double ends in 992, but
    // whole rounds to that same double, so whole is returned with its last digit intact. Where
    // they differ, say whole 1 and number 1000, the double wins, held to the int64_t range.
    double number = xmlLeadingDouble(text);
    if (std::isnan(number)) return 0;
    double truncated = std::trunc(number);
    if (double(whole) == truncated) return whole;
    return saturateTo<int64_t>(truncated);
}

double xmlLeadingDouble(std::string_view text) {
    std::string_view s = skipXmlBlanks(text);
    for (std::string_view special : {"INF", "+INF", "-INF", "NaN"})
        if (s.starts_with(special)) return *soap::parseDouble(special);
    return soap::leadingDouble(s);
}

float xmlLeadingFloat(std::string_view text) {
    // The whole text as a float when it is one (rounded once, so what the writer wrote reads back the same),
    // else its leading number narrowed.
    if (auto exact = soap::parseFloat(text)) return *exact;
    return float(xmlLeadingDouble(text));
}

// ---- values: text forms ----

namespace {

// Calls f with the C++ type of a kind, so that a generic lambda can cast a field's untyped pointer
// to it. Enumeration and Object fields do not reach f; callers handle those two beforehand. A new
// kind needs a case here and overloads of xmlText and xmlValue, and readValue treats a type it
// does not name as an integer.
template <class F>
void withKindType(XmlKind kind, F&& f) {
    switch (kind) {
        case XmlKind::String: return f(std::type_identity<std::string>{});
        case XmlKind::Binary: return f(std::type_identity<XmlData>{});
        case XmlKind::Int: return f(std::type_identity<int32_t>{});
        case XmlKind::Long: return f(std::type_identity<int64_t>{});
        case XmlKind::Short: return f(std::type_identity<int16_t>{});
        case XmlKind::UnsignedShort: return f(std::type_identity<uint16_t>{});
        case XmlKind::Byte: return f(std::type_identity<int8_t>{});
        case XmlKind::UnsignedByte: return f(std::type_identity<uint8_t>{});
        case XmlKind::Float: return f(std::type_identity<float>{});
        case XmlKind::Double: return f(std::type_identity<double>{});
        case XmlKind::Boolean: return f(std::type_identity<SoapBoolean>{});
        case XmlKind::Date: return f(std::type_identity<Date>{});
        case XmlKind::Enumeration:
        case XmlKind::Object: return;
    }
}

std::string xmlText(const std::string& v) { return v; }
std::string xmlText(const XmlData& v) { return soap::base64Encode(v); }
std::string xmlText(int32_t v) { return soap::formatInteger(v); }
std::string xmlText(int64_t v) { return soap::formatInteger(v); }
std::string xmlText(int16_t v) { return soap::formatInteger(v); }
std::string xmlText(uint16_t v) { return soap::formatInteger(v); }
std::string xmlText(int8_t v) { return soap::formatInteger(v); }
std::string xmlText(uint8_t v) { return soap::formatInteger(v); }
std::string xmlText(float v) { return soap::formatFloat(v); }
std::string xmlText(double v) { return soap::formatDouble(v); }
std::string xmlText(SoapBoolean v) { return v.text(); }
std::string xmlText(Date v) { return soap::formatDay(v); }

Value xmlValue(const std::string& v) { return Value(v); }
Value xmlValue(const XmlData& v) { return Value(Value::Bytes(v)); }
Value xmlValue(int32_t v) { return Value(int64_t(v)); }
Value xmlValue(int64_t v) { return Value(static_cast<long long>(v)); }
// Small integers go through int, so that the 8-bit ones, which are character types, are kept as
// numbers.
Value xmlValue(int16_t v) { return Value(int(v)); }
Value xmlValue(uint16_t v) { return Value(int(v)); }
Value xmlValue(int8_t v) { return Value(int(v)); }
Value xmlValue(uint8_t v) { return Value(int(v)); }
Value xmlValue(float v) { return Value(v); }
Value xmlValue(double v) { return Value(v); }
Value xmlValue(SoapBoolean v) { return Value(v.boolValue()); }
Value xmlValue(Date v) { return Value(v); }

// A base value from its text. Attributes and elements differ in how numbers and booleans read; `present` is
// false for an element without any text.
template <class T>
std::optional<T> readValue(std::string_view text, bool present, bool fromElement) {
    if constexpr (std::is_same_v<T, std::string>) {
        // A string element without text has no value, while an empty attribute, where present is
        // true, gives an empty string. The other types ignore present and judge the text alone.
        if (!present) return std::nullopt;
        return std::string(text);
    } else if constexpr (std::is_same_v<T, XmlData>) {
        return soap::base64Decode(text);
    } else if constexpr (std::is_same_v<T, SoapBoolean>) {
        if (!fromElement) return SoapBoolean::fromAttributeText(text);
        auto b = soap::parseBooleanElement(text);
        if (!b) return std::nullopt;
        return SoapBoolean(*b);
    } else if constexpr (std::is_same_v<T, Date>) {
        return soap::parseIso8601(text);
    } else if constexpr (std::is_same_v<T, float>) {
        return xmlLeadingFloat(text);
    } else if constexpr (std::is_same_v<T, double>) {
        return xmlLeadingDouble(text);
    } else {
        // An int32_t saturates, and smaller types keep the low bits of the saturated value:
        // 5000000000 gives 2147483647 as int32_t and, since its low 16 bits are all set, -1 as
        // int16_t; 70000 gives 4464 as int16_t.
        int64_t whole = fromElement ? xmlElementInteger(text) : xmlAttributeInteger(text);
        if constexpr (std::is_same_v<T, int64_t>)
            return whole;
        else if constexpr (std::is_same_v<T, int32_t>)
            return saturate32(whole);
        else  // 16 and 8 bits: the low bits of the 32-bit reading
            return T(uint32_t(saturate32(whole)));
    }
}

// ---- writing ----

void writeAttributes(const XmlObject& m, const XmlClass& cls, xmlNode* node) {
    for (const auto& f : cls.fields) {
        if (f.form != XmlForm::Attribute) continue;
        std::optional<std::string> text;
        // Enumeration members are a plain int32_t with 0 for unset; the other attribute members
        // are a std::optional of the kind's type. The cast is unchecked, so the table's kind must
        // match the member exactly.
        if (f.kind == XmlKind::Enumeration) {
            int32_t code = *static_cast<const int32_t*>(f.memberOf(m));
            if (code != 0) text = f.enumeration->toString(code);
        } else {
            withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
                const auto& v = *static_cast<const std::optional<T>*>(f.memberOf(m));
                if (v) text = xmlText(*v);
            });
        }
        // xmlSetProp replaces an attribute of the same name, so a derived class, written later,
        // overrides its base.
        if (text) xmlSetProp(node, BAD_CAST f.xmlName, soap::xmlAttributeString(*text));
    }
}

xmlNode* textElement(xmlDoc* doc, const std::string& prefix, const char* name, const std::string& text) {
    xmlNode* child = soap::newPrefixedElement(doc, prefix, name);
    soap::appendText(child, text);
    return child;
}

void writeElements(const XmlObject& m, const XmlClass& cls, const std::string& prefix, xmlNode* node) {
    xmlDoc* doc = node->doc;
    // Elements come out in the order of the field table, so reordering the table changes the
    // document.
    for (const auto& f : cls.fields) {
        if (f.form == XmlForm::Attribute) continue;
        if (f.kind == XmlKind::Object) {
            std::vector<XmlObjectPtr> children;
            // collect gives single and list objects alike as a vector. Each child writes itself
            // through xmlNodeForDoc, which comes back here for its own fields.
            f.collect(m, children);
            for (const auto& child : children) xmlAddChild(node, child->xmlNodeForDoc(doc, f.xmlName, prefix));
        } else if (f.kind == XmlKind::Enumeration) {
            if (f.form == XmlForm::Element) {
                int32_t code = *static_cast<const int32_t*>(f.memberOf(m));
                if (code != 0) xmlAddChild(node, textElement(doc, prefix, f.xmlName, f.enumeration->toString(code)));
            } else {
                // A list writes each code, and a 0 becomes an element with empty text. readElement
                // turns an element without text back into 0, so the list keeps its length.
                for (int32_t code : *static_cast<const std::vector<int32_t>*>(f.memberOf(m)))
                    xmlAddChild(node, textElement(doc, prefix, f.xmlName, f.enumeration->toString(code)));
            }
        } else {
            withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
                if (f.form == XmlForm::Element) {
                    const auto& v = *static_cast<const std::optional<T>*>(f.memberOf(m));
                    if (v) xmlAddChild(node, textElement(doc, prefix, f.xmlName, xmlText(*v)));
                } else {
                    for (const auto& v : *static_cast<const std::vector<T>*>(f.memberOf(m)))
                        xmlAddChild(node, textElement(doc, prefix, f.xmlName, xmlText(v)));
                }
            });
        }
    }
}

// ---- reading ----

class BindingReader {
public:
    explicit BindingReader(XmlReadNotes* notes) : notes_(notes) {}

    XmlObjectPtr exactly(const XmlClass& cls, const xmlNode* node) {
        // Takes cls as decided and does not look at the node's own xsi:type; choosing the class is
        // the work of resolve.
        XmlObjectPtr m = cls.create();
        auto chain = cls.chain();
        for (const XmlClass* c : chain) readAttributes(*m, *c, node);
        for (const XmlClass* c : chain) readElements(*m, *c, node);
        return m;
    }

    // The class that reads `node` for a value declared as `declared`; null with `why` when its xsi:type
    // names no registered class or an unsuitable one.
    static const XmlClass* resolve(const XmlClass& declared, const xmlNode* node, std::string& why,
                                   XmlTypeRefusal* refusal = nullptr) {
        auto type = soap::xsiType(node);
        if (!type.present) return &declared;
        const XmlClass* cls = type.typeName ? findXmlClass(*type.typeName) : nullptr;
        if (!cls) {
            why = "xsi:type \"" + type.value + "\" names no known class";
            if (refusal) *refusal = XmlTypeRefusal::UnknownClass;
            return nullptr;
        }
        // Being registered is not enough: the class must be the declared one or derived from it.
        if (!cls->isKindOf(declared)) {
            why = "xsi:type \"" + type.value + "\" names " + cls->name + ", which is not a " + declared.name;
            if (refusal) *refusal = XmlTypeRefusal::UnsuitableClass;
            return nullptr;
        }
        return cls;
    }

    void readAttributes(XmlObject& m, const XmlClass& cls, const xmlNode* node) {
        for (const auto& f : cls.fields) {
            if (f.form != XmlForm::Attribute) continue;
            bool found = false;
            std::string text = soap::attributeValue(node, f.xmlName, &found);
            // A missing attribute leaves the member as it was, while an empty one is read; found
            // tells them apart.
            if (!found) continue;
            if (f.kind == XmlKind::Enumeration) {
                *static_cast<int32_t*>(f.member(m)) = f.enumeration->fromString(text);
            } else {
                withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
                    *static_cast<std::optional<T>*>(f.member(m)) = readValue<T>(text, true, false);
                });
            }
        }
    }

    void readElements(XmlObject& m, const XmlClass& cls, const xmlNode* node) {
        bool hasElements = false;
        for (const auto& f : cls.fields) hasElements |= f.form != XmlForm::Attribute;
        if (!hasElements) return;
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || !child->name) continue;
            for (const auto& f : cls.fields) {
                // Only the local name is compared, not the namespace. The first field of this
                // class with that name takes the element, and when a single plain value occurs
                // twice, the later element stands.
                if (f.form == XmlForm::Attribute || !xmlStrEqual(child->name, BAD_CAST f.xmlName)) continue;
                readElement(m, cls, f, child);
                break;
            }
        }
    }

private:
    void note(const xmlNode* node, const std::string& message) {
        long line = xmlGetLineNo(node);
        // With a collector nothing is logged. The stored node pointer belongs to the document, so
        // it must not be followed once the document is freed.
        if (notes_) {
            notes_->push_back(XmlReadNote{node, line, message});
            return;
        }
        SC_LOG_WNG("XML element \"" + std::string(reinterpret_cast<const char*>(node->name)) + "\"" +
                   (line > 0 ? " (line " + std::to_string(line) + ")" : std::string()) + ": " + message);
    }

    void readElement(XmlObject& m, const XmlClass& cls, const XmlField& f, const xmlNode* child) {
        if (f.kind == XmlKind::Object) {
            std::string why;
            const XmlClass* chosen = resolve(f.declared(), child, why);
            if (!chosen) note(child, why + "; " + cls.name + "." + f.xmlName + " left without it");
            // put is called for a refused element too, with null. Otherwise exactly reads the
            // child in turn, to whatever depth the elements nest.
            f.put(m, chosen ? exactly(*chosen, child) : nullptr);
            return;
        }
        // A base value never carries a type of its own: with one, whatever its namespace, there is no value.
        bool typed = soap::xsiType(child).present;
        if (typed) note(child, "xsi:type on an element that holds a plain value; " + cls.name + "." + f.xmlName +
                                   " left without it");
        std::optional<std::string> text = typed ? std::nullopt : soap::elementText(child);
        if (f.kind == XmlKind::Enumeration) {
            // A single enumeration falls to 0 when the element has a type or no text. In a list a
            // typed element is left out, but one without text still adds a 0.
            if (f.form == XmlForm::Element)
                *static_cast<int32_t*>(f.member(m)) = text ? f.enumeration->fromString(*text) : 0;
            else if (!typed)
                static_cast<std::vector<int32_t>*>(f.member(m))->push_back(text ? f.enumeration->fromString(*text) : 0);
            return;
        }
        withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
            std::optional<T> value;
            if (!typed) value = readValue<T>(text ? std::string_view(*text) : std::string_view(), text.has_value(), true);
            // A single member is assigned even without a value, which clears an earlier one; a
            // list takes only elements that gave a value.
            if (f.form == XmlForm::Element)
                *static_cast<std::optional<T>*>(f.member(m)) = std::move(value);
            else if (value)
                static_cast<std::vector<T>*>(f.member(m))->push_back(std::move(*value));
        });
    }

    XmlReadNotes* notes_;
};

ErrorPtr noElement(const XmlClass& cls) {
    return makeError("XmlBinding", 1, cls.name + ": no element to read");
}

}  // namespace

// ---- XmlObject ----

_xmlNode* XmlObject::xmlNodeForDoc(_xmlDoc* doc, const std::string& elementName,
                                   const std::string& elementNSPrefix) const {
    const XmlClass& cls = xmlClass();
    // The given prefix applies to this element only; its children are written with the class's own
    // prefix.
    xmlNode* node = soap::newPrefixedElement(doc, elementNSPrefix.empty() ? cls.prefix : elementNSPrefix, elementName);
    // The type is written for derived classes so that resolve can find the class again when the
    // element is declared as the base.
    if (cls.isDerived()) soap::setXsiType(doc, node, cls.xsiType());
    addAttributesToNode(node);
    addElementsToNode(node);
    return node;
}

void XmlObject::addAttributesToNode(_xmlNode* node) const {
    if (!node) return;
    for (const XmlClass* c : xmlClass().chain()) writeAttributes(*this, *c, node);
}

void XmlObject::addElementsToNode(_xmlNode* node) const {
    if (!node) return;
    const XmlClass& cls = xmlClass();
    // Elements of the base classes also get the prefix of the object's own class.
    for (const XmlClass* c : cls.chain()) writeElements(*this, *c, cls.prefix, node);
}

bool XmlObject::deserializeAttributesFromNode(const _xmlNode* node, ErrorPtr*) {
    if (!node) return true;
    // Reading attributes makes no notes and looks up no class, so it needs neither a collector nor
    // the registration. The result is always true.
    BindingReader reader(nullptr);
    for (const XmlClass* c : xmlClass().chain()) reader.readAttributes(*this, *c, node);
    return true;
}

bool XmlObject::deserializeElementsFromNode(const _xmlNode* node, ErrorPtr*, XmlReadNotes* notes) {
    if (!node) return true;
    // Child elements may name their class in xsi:type, and resolve finds registered classes only,
    // so this comes first. Lists are appended to, so reading twice into one object doubles their
    // plain values.
    xmlClass().registerFamily();
    BindingReader reader(notes);
    for (const XmlClass* c : xmlClass().chain()) reader.readElements(*this, *c, node);
    return true;
}

Value::Dictionary XmlObject::attributes() const {
    Value::Dictionary out;
    // Only the object's own class is looked at, not its bases. An enumeration is reported even
    // when it is 0; other unset attributes are left out.
    for (const auto& f : xmlClass().fields) {
        if (f.form != XmlForm::Attribute) continue;
        if (f.kind == XmlKind::Enumeration) {
            out[f.xmlName] = Value(*static_cast<const int32_t*>(f.memberOf(*this)));
            continue;
        }
        withKindType(f.kind, [&]<class T>(std::type_identity<T>) {
            const auto& v = *static_cast<const std::optional<T>*>(f.memberOf(*this));
            if (v) out[f.xmlName] = xmlValue(*v);
        });
    }
    return out;
}

Value XmlObject::valueForKey(std::string_view key) const {
    const XmlField* f = xmlClass().fieldForKey(key);
    if (!f) return Object::valueForKey(key);
    if (f->kind == XmlKind::Object) {
        std::vector<XmlObjectPtr> children;
        f->collect(*this, children);
        if (f->form == XmlForm::Element)
            return children.empty() ? Value() : Value(std::shared_ptr<Object>(children.front()));
        Value::Array array;
        for (auto& c : children) array.emplace_back(std::shared_ptr<Object>(c));
        return Value(std::move(array));
    }
    if (f->kind == XmlKind::Enumeration) {
        if (f->form != XmlForm::List) return Value(*static_cast<const int32_t*>(f->memberOf(*this)));
        Value::Array array;
        for (int32_t code : *static_cast<const std::vector<int32_t>*>(f->memberOf(*this))) array.emplace_back(code);
        return Value(std::move(array));
    }
    Value result;
    withKindType(f->kind, [&]<class T>(std::type_identity<T>) {
        // An unset single value gives an empty Value, an empty list an empty array.
        if (f->form != XmlForm::List) {
            const auto& v = *static_cast<const std::optional<T>*>(f->memberOf(*this));
            if (v) result = xmlValue(*v);
        } else {
            Value::Array array;
            for (const auto& v : *static_cast<const std::vector<T>*>(f->memberOf(*this))) array.push_back(xmlValue(v));
            result = Value(std::move(array));
        }
    });
    return result;
}

// ---- entry points ----

XmlObjectPtr readXmlObject(const XmlClass& cls, const _xmlNode* node, ErrorPtr* error, XmlReadNotes* notes) {
    // The root's own xsi:type is not looked at here; readXmlDeclared is the entry point that
    // honours it.
    cls.registerFamily();
    if (!node) {
        if (error) *error = noElement(cls);
        return nullptr;
    }
    return BindingReader(notes).exactly(cls, node);
}

XmlObjectPtr readXmlDeclared(const XmlClass& declared, const _xmlNode* node, std::string* why, XmlReadNotes* notes,
                             XmlTypeRefusal* refusal) {
    declared.registerFamily();
    if (refusal) *refusal = XmlTypeRefusal::None;
    if (!node) {
        if (why) *why = declared.name + ": no element to read";
        if (refusal) *refusal = XmlTypeRefusal::NoElement;
        return nullptr;
    }
    std::string reason;
    const XmlClass* cls = BindingReader::resolve(declared, node, reason, refusal);
    if (!cls) {
        if (why) *why = "element \"" + std::string(reinterpret_cast<const char*>(node->name)) + "\": " + reason;
        return nullptr;
    }
    return BindingReader(notes).exactly(*cls, node);
}

}  // namespace platform
