#pragma once
#include <optional>
#include <string>
#include <string_view>

// libxml2's types, without its headers.
struct _xmlDoc;
struct _xmlNode;

namespace platform::soap {

// Text helpers shared by the XML bindings (shop configuration, SOAP messages).

// The text of an element: the concatenated text of its content as the parser decoded it (character and
// entity references resolved exactly once, by the parser, never again), or none when the element has no
// text at all (an empty element and one holding only child elements without text both give none).
std::optional<std::string> elementText(const _xmlNode* element);

// A string as the value of an attribute: its UTF-8 bytes unchanged, no escaping. libxml2 (xmlSetProp)
// escapes attribute values itself when the document is written.
inline const unsigned char* xmlAttributeString(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.c_str());
}

// A string as element content for the libxml2 calls that parse entity references in the content they are
// given (xmlNewChild, xmlNewDocNode, xmlNodeSetContent): every "&" becomes "&amp;", so the text arrives
// unchanged; libxml2 escapes "<" and ">" itself on output. Not needed with xmlNodeAddContent, which takes
// raw text.
std::string xmlElementString(std::string_view s);

// The xsi:type of an element, resolved to a type name.
struct XsiType {
    bool present = false;       // the element carries an attribute "type" in the XML Schema instance namespace
    std::string value;          // its raw value, as written
    std::string namespaceUri;   // the URI bound to its prefix in scope; empty without colon or declaration
    // The type name: for "p:Local", the standard prefix that SoapNamespaceRegistry holds for the URI bound
    // to "p" in scope at the element, "_" and "Local" (further ":" parts are ignored); for a value without a
    // colon, the value itself. None when the prefix is not declared in scope or the registry does not hold
    // its URI.
    std::optional<std::string> typeName;
};
XsiType xsiType(const _xmlNode* element);

// A new element of `doc` named "prefix:name" ("name" alone for an empty prefix). No namespace object is
// attached: the prefix is part of the name and resolves through the declarations of the enclosing document.
_xmlNode* newPrefixedElement(_xmlDoc* doc, std::string_view prefix, std::string_view name);

// The first attribute of `element` with the local name `name` in no namespace or any namespace other than
// the XML Schema instance one (so a field named "type" never reads an xsi:type). `found` tells whether there
// was one. The value as the parser decoded it.
std::string attributeValue(const _xmlNode* element, const char* name, bool* found);

// Sets xsi:type on `element`: the attribute "type" in the namespace that the prefix "xsi" has on the root
// element of `doc`; a plain attribute "type" when the document has no root yet or its root does not
// declare "xsi".
void setXsiType(_xmlDoc* doc, _xmlNode* element, const std::string& value);

// Appends `text` as raw character data (no entity parsing) to `element`.
void appendText(_xmlNode* element, std::string_view text);

}  // namespace platform::soap
