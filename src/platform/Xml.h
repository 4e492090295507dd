#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// libxml2's types, without its headers.
struct _xmlDoc;
struct _xmlNode;

namespace platform {

// Limits for XML from outside (bundle files, server replies). The attribute cap is far above what any
// reply or configuration holds (a few dozen): the parser checks an element's attributes against each other,
// so the time it takes grows with the square of their number on one element, and a document with tens of
// thousands of them would keep it busy for minutes.
struct XmlLimits {
    size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 256;
    int maxAttributesPerElement = 256;  // namespace declarations included
};

// A parsed XML document, parsed the safe way: no DTD loading, no entity substitution, no network, a document
// with a DOCTYPE refused, size, depth and attributes per element bounded. Owns the libxml2 tree.
class XmlDocument {
public:
    // Parses `text`; on failure returns null and, when `error` is given, a readable reason. `transportCharset`
    // is the charset the text came under (a reply's Content-Type): it is read in that charset when the text
    // names none itself (no byte-order mark, no encoding in its declaration), and only when it is one of the
    // charsets `xml::narrowCharsetNamed` takes; any other name is passed over.
    static std::unique_ptr<XmlDocument> parse(std::string_view text, std::string* error = nullptr,
                                              const XmlLimits& limits = {}, std::string_view transportCharset = {});
    static std::unique_ptr<XmlDocument> parseFile(const std::string& path, std::string* error = nullptr,
                                                  const XmlLimits& limits = {});
    // A new empty document (version 1.0) for building.
    static std::unique_ptr<XmlDocument> create();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    _xmlDoc* doc() const { return doc_; }
    _xmlNode* root() const;
    // Serialises the document as UTF-8 with an XML declaration.
    std::string toString(bool indent = false) const;

private:
    explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
    _xmlDoc* doc_;
};

namespace xml {
// The parser's name for a charset named by a peer (case-insensitive; "ISO-8859-1", "iso8859-15", "latin1",
// "windows-1252", "cp1250", "utf-8"), or empty. Only 8-bit charsets that write ASCII as ASCII are taken:
// the checks made on a document's bytes before it is parsed (tags, attributes, a DOCTYPE) read it as ASCII,
// so a charset in which other bytes spell markup (UTF-16, UTF-7, EBCDIC) could slip markup past them.
std::string narrowCharsetNamed(std::string_view name);
// The charset parameter of a Content-Type value ("text/xml; charset=\"ISO-8859-1\""), as named; empty without one.
std::string charsetOfContentType(std::string_view contentType);

// Small helpers over libxml2 nodes, shared by the readers of configuration, property lists and SOAP replies.
// The local name of an element ("Envelope" for "soap:Envelope").
std::string name(const _xmlNode* node);
// The namespace URI of an element, empty when it has none.
std::string namespaceUri(const _xmlNode* node);
// The concatenated text content of a node (entities already resolved by the parser, never again).
std::string text(const _xmlNode* node);
// An attribute's value (by local name, any namespace); `found` tells whether it was there.
std::string attribute(const _xmlNode* node, const char* name, bool* found = nullptr);
// An attribute in a given namespace.
std::string attributeNs(const _xmlNode* node, const char* name, const char* nsUri, bool* found = nullptr);
// The first element child, and the next element sibling (skipping text and comments).
_xmlNode* firstElement(const _xmlNode* node);
_xmlNode* nextElement(const _xmlNode* node);
// The first element child with the given local name.
_xmlNode* child(const _xmlNode* node, const char* localName);
}  // namespace xml

}  // namespace platform
