/*
 * Reads and writes the text, attributes and xsi:type of libxml2 nodes. Strings that libxml2
 * allocates are copied into a std::string and released with xmlFree before the function returns. A
 * type is resolved from its prefix to the URI in scope and from there through
 * SoapNamespaceRegistry to a name, so the registry has to be filled before xsiType is called.
 */
#include "platform/soap/SoapText.h"
#include <libxml/tree.h>
#include "platform/soap/SoapNamespaceRegistry.h"

namespace platform::soap {

std::optional<std::string> elementText(const _xmlNode* element) {
    if (!element) return std::nullopt;
    xmlChar* content = xmlNodeGetContent(element);
    if (!content) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    if (text.empty()) return std::nullopt;
    return text;
}

std::string xmlElementString(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

XsiType xsiType(const _xmlNode* element) {
    XsiType result;
    if (!element) return result;
    xmlChar* raw = xmlGetNsProp(element, BAD_CAST "type", BAD_CAST kXmlSchemaInstanceNamespace);
    if (!raw) return result;
    result.present = true;
    result.value = reinterpret_cast<const char*>(raw);
    xmlFree(raw);

    size_t colon = result.value.find(':');
    if (colon == std::string::npos) {
        result.typeName = result.value;
        return result;
    }
    std::string prefix = result.value.substr(0, colon);
    std::string local = result.value.substr(colon + 1);
    if (size_t more = local.find(':'); more != std::string::npos) local.resize(more);
    // A value that starts with the colon looks up the default namespace, which libxml2 searches
    // for when the prefix is null. With "a" bound to a URI that is registered as "types", "a:Item"
    // gives "types_Item".
    xmlNs* ns = xmlSearchNs(element->doc, const_cast<xmlNode*>(element), prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
    // A failed lookup leaves typeName without a value while present and value stay set, so a
    // caller can tell an unresolved type from a missing one.
    if (!ns || !ns->href) return result;
    result.namespaceUri = reinterpret_cast<const char*>(ns->href);
    auto standard = SoapNamespaceRegistry::shared().prefixForNamespace(reinterpret_cast<const char*>(ns->href));
    if (!standard) return result;
    result.typeName = *standard + "_" + local;
    return result;
}

std::string attributeValue(const _xmlNode* element, const char* name, bool* found) {
    if (found) *found = false;
    if (!element) return {};
    for (xmlAttr* a = element->properties; a; a = a->next) {
        if (!a->name || !xmlStrEqual(a->name, BAD_CAST name)) continue;
        if (a->ns && a->ns->href && xmlStrEqual(a->ns->href, BAD_CAST kXmlSchemaInstanceNamespace)) continue;
        if (found) *found = true;
        xmlChar* v = xmlNodeListGetString(element->doc, a->children, 1);
        // An empty attribute can come back as null from libxml2; it reads as "" with found already
        // true.
        std::string out = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return out;
    }
    return {};
}

_xmlNode* newPrefixedElement(_xmlDoc* doc, std::string_view prefix, std::string_view name) {
    std::string full = prefix.empty() ? std::string(name) : std::string(prefix) + ":" + std::string(name);
    // The node belongs to the document but is not linked into its tree yet; the caller has to
    // attach it.
    return xmlNewDocNode(doc, nullptr, BAD_CAST full.c_str(), nullptr);
}

void setXsiType(_xmlDoc* doc, _xmlNode* element, const std::string& value) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    xmlNs* xsi = root ? xmlSearchNs(doc, root, BAD_CAST "xsi") : nullptr;
    if (xsi)
        xmlSetNsProp(element, xsi, BAD_CAST "type", xmlAttributeString(value));
    else
        xmlSetProp(element, BAD_CAST "type", xmlAttributeString(value));
}

void appendText(_xmlNode* element, std::string_view text) {
    if (!element || text.empty()) return;
    xmlNodeAddContentLen(element, reinterpret_cast<const xmlChar*>(text.data()), int(text.size()));
}

}  // namespace platform::soap
