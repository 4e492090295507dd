#include "config/XmlBinding.h"
#include <libxml/tree.h>
#include "platform/soap/SoapBaseTypes.h"
#include "platform/soap/SoapText.h"

namespace config {

using platform::SoapBoolean;
using platform::Value;

int32_t EnumerationSpec::numberOf(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int32_t(i + 1);
    return 0;
}

std::string EnumerationSpec::nameOf(int32_t number) const {
    if (number < 1 || size_t(number) > names.size()) return {};
    return names[size_t(number - 1)];
}

bool BindingType::isKindOf(const BindingType& other) const {
    for (const BindingType* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const FieldSpec* BindingType::fieldNamed(std::string_view field) const {
    for (const BindingType* t = this; t; t = t->base) {
        for (auto& f : t->attributes)
            if (f.field == field) return &f;
        for (auto& f : t->elements)
            if (f.field == field) return &f;
    }
    return nullptr;
}

void BindingReadContext::fail(long code, const std::string& message) {
    if (!error) error = platform::makeError(kXmlBindingErrorDomain, code, message);
}

// ---- field storage ----

FieldValue XmlBindingObject::fieldValue(std::string_view field) const {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(field);
    return it == fields_.end() ? FieldValue() : it->second;
}

std::optional<std::string> XmlBindingObject::stringField(std::string_view field) const {
    FieldValue v = fieldValue(field);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
}

std::optional<int32_t> XmlBindingObject::integerField(std::string_view field) const {
    FieldValue v = fieldValue(field);
    if (auto* i = std::get_if<int32_t>(&v)) return *i;
    return std::nullopt;
}

std::optional<float> XmlBindingObject::floatField(std::string_view field) const {
    FieldValue v = fieldValue(field);
    if (auto* f = std::get_if<float>(&v)) return *f;
    return std::nullopt;
}

std::optional<SoapBoolean> XmlBindingObject::booleanField(std::string_view field) const {
    FieldValue v = fieldValue(field);
    if (auto* b = std::get_if<SoapBoolean>(&v)) return *b;
    return std::nullopt;
}

int32_t XmlBindingObject::enumerationField(std::string_view field) const { return integerField(field).value_or(0); }

BindingObjectPtr XmlBindingObject::childField(std::string_view field) const {
    FieldValue v = fieldValue(field);
    if (auto* o = std::get_if<BindingObjectPtr>(&v)) return *o;
    return nullptr;
}

BindingList XmlBindingObject::listField(std::string_view field) const {
    std::lock_guard lock(mutex_);
    auto it = lists_.find(field);
    return it == lists_.end() ? BindingList() : it->second;
}

void XmlBindingObject::setField(std::string_view field, FieldValue value) {
    std::lock_guard lock(mutex_);
    if (std::holds_alternative<std::monostate>(value)) {
        if (auto it = fields_.find(field); it != fields_.end()) fields_.erase(it);
        return;
    }
    fields_.insert_or_assign(std::string(field), std::move(value));
}

void XmlBindingObject::appendToList(std::string_view field, BindingObjectPtr object) {
    if (!object) return;
    std::lock_guard lock(mutex_);
    auto it = lists_.find(field);
    if (it == lists_.end()) it = lists_.emplace(std::string(field), BindingList()).first;
    it->second.push_back(std::move(object));
}

Value XmlBindingObject::valueForKey(std::string_view key) const {
    const FieldSpec* spec = bindingType().fieldNamed(key);
    if (!spec) return platform::Object::valueForKey(key);
    if (spec->kind == FieldKind::List) {
        Value::Array items;
        for (auto& o : listField(key)) items.emplace_back(std::static_pointer_cast<platform::Object>(o));
        return Value(std::move(items));
    }
    FieldValue v = fieldValue(key);
    return std::visit(
        [](auto& x) -> Value {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return Value();
            else if constexpr (std::is_same_v<T, SoapBoolean>)
                return Value(x.boolValue());
            else if constexpr (std::is_same_v<T, BindingObjectPtr>)
                return Value(std::static_pointer_cast<platform::Object>(x));
            else
                return Value(x);
        },
        v);
}

// ---- reading ----

namespace {

// The first attribute of the element with that local name (an xsi:type never counts as a field).
std::optional<std::string> attributeText(const _xmlNode* node, const std::string& name) {
    bool found = false;
    std::string value = platform::soap::attributeValue(node, name.c_str(), &found);
    if (!found) return std::nullopt;
    return value;
}

std::string where(const _xmlNode* node) {
    long line = xmlGetLineNo(node);
    return line > 0 ? " (line " + std::to_string(line) + ")" : std::string();
}

// The type that reads `child` for a field declared with `declared`: the declared type itself without
// xsi:type, else the named binding type when it is the declared type or derives from it.
const BindingType* resolveChildType(const _xmlNode* child, const FieldSpec& field, BindingReadContext& context) {
    const BindingType* declared = findBindingType(field.declaredType);
    platform::soap::XsiType xsi = platform::soap::xsiType(child);
    if (!xsi.present) return declared;
    const BindingType* named = xsi.typeName ? findBindingType(*xsi.typeName) : nullptr;
    if (!named) {
        context.fail(kXmlBindingUnknownType, "element \"" + field.xmlName + "\"" + where(child) +
                                                 ": xsi:type \"" + xsi.value + "\" names no known type");
        return nullptr;
    }
    if (!declared || !named->isKindOf(*declared)) {
        context.fail(kXmlBindingUnsuitableType, "element \"" + field.xmlName + "\"" + where(child) +
                                                    ": xsi:type \"" + xsi.value + "\" is not a kind of " +
                                                    field.declaredType);
        return nullptr;
    }
    return named;
}

BindingObjectPtr readObject(const BindingType& type, const _xmlNode* node, BindingReadContext& context) {
    BindingObjectPtr object = type.make();
    object->deserializeAttributesFromNode(node);
    object->deserializeElementsFromNode(node, context);
    return object;
}

}  // namespace

void XmlBindingObject::readAttributes(const BindingType& type, const _xmlNode* node) {
    if (type.base) readAttributes(*type.base, node);
    for (const FieldSpec& f : type.attributes) {
        std::optional<std::string> text = attributeText(node, f.xmlName);
        if (!text) continue;
        switch (f.kind) {
            case FieldKind::String: setField(f.field, *text); break;
            case FieldKind::Integer: setField(f.field, platform::soap::leadingInt32(*text)); break;
            case FieldKind::Float: setField(f.field, platform::soap::leadingFloat(*text)); break;
            case FieldKind::Boolean: setField(f.field, SoapBoolean::fromAttributeText(*text)); break;
            case FieldKind::Enumeration: {
                int32_t number = f.enumeration ? f.enumeration->numberOf(*text) : 0;
                setField(f.field, number ? FieldValue(number) : FieldValue());
                break;
            }
            default: break;
        }
    }
}

void XmlBindingObject::readElements(const BindingType& type, const _xmlNode* node, BindingReadContext& context) {
    if (type.base) readElements(*type.base, node, context);
    if (type.elements.empty()) return;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !child->name) continue;
        for (const FieldSpec& f : type.elements) {
            if (!xmlStrEqual(child->name, BAD_CAST f.xmlName.c_str())) continue;
            if (f.kind == FieldKind::TextElement) {
                platform::soap::XsiType xsi = platform::soap::xsiType(child);
                if (xsi.present && xsi.typeName != "xsd_string") {
                    context.fail(kXmlBindingUnsuitableType, "element \"" + f.xmlName + "\"" + where(child) +
                                                                ": xsi:type \"" + xsi.value + "\" is no text type");
                    setField(f.field, FieldValue());
                    continue;
                }
                std::optional<std::string> text = platform::soap::elementText(child);
                setField(f.field, text ? FieldValue(std::move(*text)) : FieldValue());
                continue;
            }
            const BindingType* childType = resolveChildType(child, f, context);
            BindingObjectPtr object = childType ? readObject(*childType, child, context) : nullptr;
            if (f.kind == FieldKind::List)
                appendToList(f.field, std::move(object));
            else
                setField(f.field, object ? FieldValue(std::move(object)) : FieldValue());
        }
    }
}

void XmlBindingObject::deserializeAttributesFromNode(const _xmlNode* node) {
    if (node) readAttributes(bindingType(), node);
}

void XmlBindingObject::deserializeElementsFromNode(const _xmlNode* node, BindingReadContext& context) {
    if (node) readElements(bindingType(), node, context);
}

BindingObjectPtr deserializeBindingNode(const BindingType& type, const _xmlNode* node, platform::ErrorPtr* error) {
    BindingReadContext context;
    BindingObjectPtr object = node ? readObject(type, node, context) : type.make();
    if (error) *error = context.error;
    return object;
}

// ---- writing ----

void XmlBindingObject::writeAttributes(const BindingType& type, _xmlNode* node) const {
    if (type.base) writeAttributes(*type.base, node);
    for (const FieldSpec& f : type.attributes) {
        FieldValue v = fieldValue(f.field);
        std::string text;
        if (auto* s = std::get_if<std::string>(&v)) {
            text = *s;
        } else if (auto* i = std::get_if<int32_t>(&v)) {
            if (f.kind == FieldKind::Enumeration) {
                if (*i == 0) continue;
                text = f.enumeration ? f.enumeration->nameOf(*i) : std::string();
            } else {
                text = platform::soap::formatInteger(*i);
            }
        } else if (auto* fl = std::get_if<float>(&v)) {
            text = platform::soap::formatFloat(*fl);
        } else if (auto* b = std::get_if<SoapBoolean>(&v)) {
            text = b->text();
        } else {
            continue;
        }
        xmlSetProp(node, BAD_CAST f.xmlName.c_str(), platform::soap::xmlAttributeString(text));
    }
}

void XmlBindingObject::writeElements(const BindingType& type, _xmlNode* node) const {
    if (type.base) writeElements(*type.base, node);
    const std::string& prefix = type.nsPrefix;
    for (const FieldSpec& f : type.elements) {
        if (f.kind == FieldKind::List) {
            for (auto& item : listField(f.field))
                xmlAddChild(node, item->xmlNodeForDoc(node->doc, f.xmlName, prefix));
        } else if (f.kind == FieldKind::TextElement) {
            if (auto text = stringField(f.field)) {
                _xmlNode* child = platform::soap::newPrefixedElement(node->doc, prefix, f.xmlName);
                platform::soap::appendText(child, *text);
                xmlAddChild(node, child);
            }
        } else if (auto child = childField(f.field)) {
            xmlAddChild(node, child->xmlNodeForDoc(node->doc, f.xmlName, prefix));
        }
    }
}

_xmlNode* XmlBindingObject::xmlNodeForDoc(_xmlDoc* doc, const std::string& elementName,
                                          const std::string& elementNSPrefix) const {
    const BindingType& type = bindingType();
    _xmlNode* node = platform::soap::newPrefixedElement(doc, elementNSPrefix.empty() ? type.nsPrefix : elementNSPrefix,
                                                        elementName);
    if (!type.xsiType.empty()) platform::soap::setXsiType(doc, node, type.xsiType);
    addAttributesToNode(node);
    addElementsToNode(node);
    return node;
}

void XmlBindingObject::addAttributesToNode(_xmlNode* node) const {
    if (node) writeAttributes(bindingType(), node);
}

void XmlBindingObject::addElementsToNode(_xmlNode* node) const {
    if (node) writeElements(bindingType(), node);
}

Value::Dictionary XmlBindingObject::attributes() const {
    Value::Dictionary out;
    for (const FieldSpec& f : bindingType().attributes) {
        FieldValue v = fieldValue(f.field);
        if (auto* s = std::get_if<std::string>(&v))
            out.emplace(f.xmlName, Value(*s));
        else if (auto* i = std::get_if<int32_t>(&v))
            out.emplace(f.xmlName, Value(*i));
        else if (auto* fl = std::get_if<float>(&v))
            out.emplace(f.xmlName, Value(*fl));
        else if (auto* b = std::get_if<SoapBoolean>(&v))
            out.emplace(f.xmlName, Value(b->boolValue()));
    }
    return out;
}

}  // namespace config
