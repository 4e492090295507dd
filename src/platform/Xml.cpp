#include "platform/Xml.h"
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace platform {
namespace {
void silentErrors(void*, const char*, ...) {}

// libxml2 sets up its global state (its mutexes among it) lazily and unguarded on first use, so two threads
// that parse or build their first document at the same time race on it. Set it up once, before any use.
void initLibxml() {
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
}

// The first start tag with more than `limit` attributes, found by one pass over the text before libxml2
// sees it: "=" outside quotes within a start tag, skipping comments, CDATA sections, processing
// instructions, declarations and end tags. Answers the tag's line, or 0 when every tag keeps to the limit.
// It only counts: what is not well-formed is left to the parser.
size_t lineOfTagWithTooManyAttributes(std::string_view text, int limit) {
    size_t line = 1;
    auto skipTo = [&](size_t from, std::string_view end) {
        size_t at = text.find(end, from);
        size_t stop = at == std::string_view::npos ? text.size() : at + end.size();
        line += size_t(std::count(text.begin() + std::ptrdiff_t(from), text.begin() + std::ptrdiff_t(stop), '\n'));
        return stop;
    };
    size_t i = 0;
    while (i < text.size()) {
        size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) break;
        line += size_t(std::count(text.begin() + std::ptrdiff_t(i), text.begin() + std::ptrdiff_t(lt), '\n'));
        std::string_view rest = text.substr(lt);
        if (rest.substr(0, 4) == "<!--") {
            i = skipTo(lt + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            i = skipTo(lt + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?") {
            i = skipTo(lt + 2, "?>");
        } else if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "</") {
            i = skipTo(lt + 2, ">");
        } else {
            const size_t tagLine = line;
            int count = 0;
            char quote = 0;
            size_t j = lt + 1;
            for (; j < text.size(); ++j) {
                char c = text[j];
                if (c == '\n') ++line;
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++count > limit) return tagLine;
                } else if (c == '>') {
                    break;
                }
            }
            i = j + 1;
        }
    }
    return 0;
}

// Whether the document's bytes are 8-bit text (its declaration starts "<?xml" byte for byte) while the declaration
// names a 16- or 32-bit encoding: text that a reader already turned into UTF-8 and left the declaration of.
bool xmlDeclaresWideEncodingOverNarrowBytes(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.substr(0, 5) != "<?xml") return false;
    std::string_view declaration = text.substr(0, text.find("?>"));
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return false;
    at = declaration.find_first_of("\"'", at);
    if (at == std::string_view::npos) return false;
    std::string name;
    for (size_t i = at + 1; i < declaration.size() && declaration[i] != declaration[at]; ++i)
        name += char(std::toupper(static_cast<unsigned char>(declaration[i])));
    for (const char* wide : {"UTF-16", "UTF16", "UCS-2", "UCS2", "UTF-32", "UTF32", "UCS-4", "UCS4"})
        if (name.rfind(wide, 0) == 0) return true;
    return false;
}

// Whether the text names its own encoding: a byte-order mark, 16- or 32-bit bytes the parser tells by their
// first characters, or an encoding in its XML declaration. Such a text is read as it says, whatever the
// transport named.
bool namesItsOwnEncoding(std::string_view text) {
    for (std::string_view mark : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFE\xFF"),
                                  std::string_view("\xFF\xFE")})
        if (text.substr(0, mark.size()) == mark) return true;
    if (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0')) return true;
    if (text.substr(0, 5) != "<?xml") return false;
    std::string_view declaration = text.substr(0, text.find("?>"));
    return declaration.find("encoding") != std::string_view::npos;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int depthOf(const xmlNode* node, int depth, int limit) {
    if (depth > limit) return depth;
    int deepest = depth;
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        deepest = std::max(deepest, depthOf(c, depth + 1, limit));
        if (deepest > limit) break;
    }
    return deepest;
}
}  // namespace

std::unique_ptr<XmlDocument> XmlDocument::parse(std::string_view text, std::string* error, const XmlLimits& limits,
                                                std::string_view transportCharset) {
    auto fail = [&](std::string why) -> std::unique_ptr<XmlDocument> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (text.size() > limits.maxBytes) return fail("XML document too large (" + std::to_string(text.size()) + " bytes)");
    if (text.size() > size_t(INT32_MAX)) return fail("XML document too large");
    if (size_t line = lineOfTagWithTooManyAttributes(text, limits.maxAttributesPerElement))
        return fail("XML element with more than " + std::to_string(limits.maxAttributesPerElement) +
                    " attributes refused (line " + std::to_string(line) + ")");

    initLibxml();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return fail("out of memory");
    xmlSetGenericErrorFunc(nullptr, silentErrors);
    // No XML_PARSE_NOENT (no entity substitution), no XML_PARSE_DTDLOAD, no network, no huge documents.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The document's own byte-order mark or declaration names its encoding (UTF-8 when it names none): a
    // settings file or a reply in ISO 8859-1 or UTF-16 is read as what it says it is, not refused as broken
    // UTF-8. A text that names none is read in the charset it came under, when that is a narrow one (a shop's
    // reply sent as "text/xml; charset=ISO-8859-1" without a declaration holds Latin-1 names, not broken
    // UTF-8). What the tree answers is UTF-8 whatever the document's encoding.
    const std::string transport = namesItsOwnEncoding(text) ? std::string() : xml::narrowCharsetNamed(transportCharset);
    const char* encoding = xmlDeclaresWideEncodingOverNarrowBytes(text) ? "UTF-8"
                           : transport.empty()                          ? nullptr
                                                                        : transport.c_str();
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), int(text.size()), nullptr, encoding, options);
    std::string reason;
    if (!doc) {
        const xmlError* err = xmlCtxtGetLastError(ctxt);
        reason = err && err->message ? err->message : "not well-formed XML";
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        if (err) reason = "line " + std::to_string(err->line) + ": " + reason;
    }
    xmlFreeParserCtxt(ctxt);
    if (!doc) return fail("XML parse error: " + reason);

    auto result = std::unique_ptr<XmlDocument>(new XmlDocument(doc));
    if (doc->intSubset || doc->extSubset) return fail("XML document with a DOCTYPE refused");
    for (xmlNode* n = doc->children; n; n = n->next)
        if (n->type == XML_DTD_NODE || n->type == XML_ENTITY_DECL) return fail("XML document with a DOCTYPE refused");
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root) return fail("XML document without a root element");
    if (depthOf(root, 1, limits.maxDepth) > limits.maxDepth)
        return fail("XML document nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    return result;
}

std::unique_ptr<XmlDocument> XmlDocument::parseFile(const std::string& path, std::string* error,
                                                    const XmlLimits& limits) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string why;
    auto doc = parse(buffer.str(), &why, limits);
    if (!doc && error) *error = path + ": " + why;
    return doc;
}

std::unique_ptr<XmlDocument> XmlDocument::create() {
    initLibxml();
    return std::unique_ptr<XmlDocument>(new XmlDocument(xmlNewDoc(BAD_CAST "1.0")));
}

XmlDocument::~XmlDocument() {
    if (doc_) xmlFreeDoc(doc_);
}

_xmlNode* XmlDocument::root() const { return xmlDocGetRootElement(doc_); }

std::string XmlDocument::toString(bool indent) const {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc_, &mem, &size, "UTF-8", indent ? 1 : 0);
    std::string out(mem ? reinterpret_cast<const char*>(mem) : "", size_t(size > 0 ? size : 0));
    xmlFree(mem);
    return out;
}

namespace xml {

std::string narrowCharsetNamed(std::string_view name) {
    const std::string n = upper(name);
    if (n == "UTF-8" || n == "UTF8") return "UTF-8";
    if (n == "LATIN1" || n == "LATIN-1") return "ISO-8859-1";
    // The number after a prefix: one or two digits, nothing else.
    auto numberAfter = [&](std::string_view prefix) -> int {
        if (n.size() <= prefix.size() || n.size() > prefix.size() + 2 || n.compare(0, prefix.size(), prefix) != 0) return -1;
        int number = 0;
        for (size_t i = prefix.size(); i < n.size(); ++i) {
            if (n[i] < '0' || n[i] > '9') return -1;
            number = number * 10 + (n[i] - '0');
        }
        return n[prefix.size()] == '0' ? -1 : number;
    };
    for (std::string_view prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-"}) {
        int part = numberAfter(prefix);
        // There is no part 12.
        if (part >= 1 && part <= 16 && part != 12) return "ISO-8859-" + std::to_string(part);
    }
    for (std::string_view prefix : {"WINDOWS-", "CP"}) {
        if (n.size() != prefix.size() + 4 || n.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view code = std::string_view(n).substr(prefix.size());
        if (code.substr(0, 3) == "125" && code[3] >= '0' && code[3] <= '8') return "WINDOWS-" + std::string(code);
    }
    return {};
}

std::string charsetOfContentType(std::string_view contentType) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    };
    size_t semicolon = contentType.find(';');
    while (semicolon != std::string_view::npos) {
        contentType.remove_prefix(semicolon + 1);
        semicolon = contentType.find(';');
        std::string_view parameter = trim(contentType.substr(0, semicolon));
        size_t eq = parameter.find('=');
        if (eq == std::string_view::npos || upper(trim(parameter.substr(0, eq))) != "CHARSET") continue;
        std::string_view value = trim(parameter.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

std::string name(const _xmlNode* node) { return node && node->name ? reinterpret_cast<const char*>(node->name) : ""; }

std::string namespaceUri(const _xmlNode* node) {
    return node && node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

std::string text(const _xmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

std::string attribute(const _xmlNode* node, const char* attr, bool* found) {
    if (found) *found = false;
    if (!node) return {};
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (a->name && xmlStrEqual(a->name, BAD_CAST attr)) {
            if (found) *found = true;
            xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
            std::string out = v ? reinterpret_cast<const char*>(v) : "";
            xmlFree(v);
            return out;
        }
    }
    return {};
}

std::string attributeNs(const _xmlNode* node, const char* attr, const char* nsUri, bool* found) {
    if (found) *found = false;
    if (!node) return {};
    xmlChar* v = xmlGetNsProp(node, BAD_CAST attr, BAD_CAST nsUri);
    if (!v) return {};
    if (found) *found = true;
    std::string out = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return out;
}

_xmlNode* firstElement(const _xmlNode* node) {
    if (!node) return nullptr;
    for (xmlNode* c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

_xmlNode* nextElement(const _xmlNode* node) {
    if (!node) return nullptr;
    for (xmlNode* c = node->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

_xmlNode* child(const _xmlNode* node, const char* localName) {
    for (xmlNode* c = firstElement(node); c; c = nextElement(c))
        if (c->name && xmlStrEqual(c->name, BAD_CAST localName)) return c;
    return nullptr;
}

}  // namespace xml
}  // namespace platform
