#include "webservice/SOAPFault.h"
#include <libxml/tree.h>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>
#include "foundation/ZDRLocalization.h"
#include "platform/Locale.h"
#include "platform/Mutex.h"
#include "platform/Xml.h"
#include "platform/soap/SoapBaseTypes.h"
#include "platform/soap/SoapNamespaceRegistry.h"
#include "platform/soap/SoapText.h"

namespace webservice {

namespace {
platform::Mutex hookMutex;
SOAPFault::DetailsHook& detailsHook() {
    static SOAPFault::DetailsHook hook;
    return hook;
}

std::shared_ptr<platform::Object> projectDetails(const xmlNode* detail) {
    SOAPFault::DetailsHook hook;
    {
        platform::MutexLock lock(hookMutex);
        hook = detailsHook();
    }
    return hook ? hook(detail) : nullptr;
}
// The primary language of a tag ("de" of "de-CH", "de_CH" or "DE"), in lower case.
std::string primaryLanguage(std::string_view tag) {
    std::string out;
    for (char c : tag.substr(0, tag.find_first_of("-_"))) out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The language the application speaks to the user: the one chosen in it, else the system's.
std::string applicationLanguage() {
    auto chosen = ZDRLocalization::sharedLocalization().localeIdentifier();
    return primaryLanguage(chosen ? *chosen : platform::Locale::current().languageCode());
}

// Whether a text holds nothing but white space (of any script).
bool isBlank(const std::optional<std::string>& text) { return !text || SOAPFault::withoutBlanksAround(*text).empty(); }

// Whether a character shows as nothing: white space of any script, a zero-width space or byte-order mark.
bool isBlankCharacter(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The character that starts at `at` of UTF-8 text and its length in bytes; a byte that starts none reads as
// itself, one byte long (not blank, so kept).
std::pair<char32_t, size_t> characterAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length <= 1 || at + length > text.size()) return {c, 1};
    char32_t code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return {c, 1};
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    return {code, length};
}

// A fault code: a qualified name, which the white space around it (an indented "<faultcode>\n  soap:Server\n")
// is no part of. Kept, it would make the shop's own failure ("Server") read as a code nobody knows.
std::optional<std::string> qualifiedNameText(const xmlNode* element) {
    auto text = platform::soap::elementText(element);
    if (!text) return text;
    const std::string_view code = platform::soap::trimXmlSpace(*text);
    if (code.empty()) return std::nullopt;
    return std::string(code);
}

// The reason of a SOAP 1.2 fault. A Reason may give its text in several languages, one Text each: joined they
// would read as one garbled sentence, so the Text in the application's language is taken, else the first. A
// Text with nothing to read counts as none: the user gets the reason in another language rather than none at
// all. A Reason with one Text (or none) is read whole, the white space around its Text included.
std::optional<std::string> reasonText(const xmlNode* reason) {
    std::vector<std::optional<std::string>> texts;
    std::optional<std::string> inLanguage;
    const std::string language = applicationLanguage();
    for (xmlNode* child = platform::xml::firstElement(reason); child; child = platform::xml::nextElement(child)) {
        if (platform::xml::name(child) != "Text") continue;
        texts.push_back(platform::soap::elementText(child));
        xmlChar* lang = xmlNodeGetLang(child);
        const bool matches = lang && primaryLanguage(reinterpret_cast<const char*>(lang)) == language;
        xmlFree(lang);
        if (matches && !inLanguage && !isBlank(texts.back())) inLanguage = texts.back();
    }
    if (texts.size() < 2) return platform::xml::text(reason);
    if (inLanguage) return inLanguage;
    auto first = std::find_if(texts.begin(), texts.end(), [](const auto& text) { return !isBlank(text); });
    return first != texts.end() ? *first : texts.front();
}
}  // namespace

void SOAPFault::setDetailsHook(DetailsHook hook) {
    platform::MutexLock lock(hookMutex);
    detailsHook() = std::move(hook);
}

std::optional<std::string> deserializeDetailNode(const _xmlNode* node) {
    const xmlNode* first = node ? platform::xml::firstElement(node) : nullptr;
    if (!first) return std::nullopt;
    return platform::xml::name(first);
}

std::shared_ptr<SOAPFault> SOAPFault::deserializeNode(const _xmlNode* fault) {
    auto record = std::make_shared<SOAPFault>();
    if (!fault) return record;
    std::string ns = platform::xml::namespaceUri(fault);
    bool soap11 = ns == platform::kSoap11EnvelopeNamespace;
    bool soap12 = ns == platform::kSoap12EnvelopeNamespace;
    if (!soap11 && !soap12) return record;

    for (xmlNode* child = platform::xml::firstElement(fault); child; child = platform::xml::nextElement(child)) {
        std::string name = platform::xml::name(child);
        if (soap11) {
            if (name == "faultcode")
                record->faultcode_ = qualifiedNameText(child);
            else if (name == "faultstring")
                record->faultstring_ = platform::soap::elementText(child);
            else if (name == "faultactor")
                record->faultactor_ = platform::soap::elementText(child);
            else if (name == "detail") {
                record->detail_ = deserializeDetailNode(child);
                record->details_ = projectDetails(child);
            }
        } else {
            if (name == "Code") {
                if (xmlNode* value = platform::xml::child(child, "Value"))
                    record->faultcode_ = qualifiedNameText(value);
            } else if (name == "Reason") {
                record->faultstring_ = reasonText(child);
            } else if (name == "Node") {
                record->faultactor_ = platform::soap::elementText(child);
            } else if (name == "Detail") {
                record->detail_ = deserializeDetailNode(child);
                record->details_ = projectDetails(child);
            }
        }
    }
    return record;
}

std::string SOAPFault::withoutBlanksAround(std::string_view reason) {
    size_t from = 0;
    while (from < reason.size()) {
        auto [c, length] = characterAt(reason, from);
        if (!isBlankCharacter(c)) break;
        from += length;
    }
    // From the end: the last character that shows, found going forwards (UTF-8 cannot be read backwards safely
    // where a byte is broken).
    size_t to = from;
    for (size_t at = from; at < reason.size();) {
        auto [c, length] = characterAt(reason, at);
        at += length;
        if (!isBlankCharacter(c)) to = at;
    }
    return std::string(reason.substr(from, to - from));
}

std::optional<std::string> SOAPFault::simpleFaultString() const {
    if (!faultstring_) return std::nullopt;
    return simpleFaultString(*faultstring_);
}

namespace {
// Whether a line is a frame of a .NET stack trace, whatever the language its runtime words it in ("at", "bei",
// "à", "en"): three blanks, one word, a blank, then a dotted method name (generic marks and compiler names
// included) with its parameters in brackets. Indented prose has blanks or no dot before its bracket.
bool isStackFrameLine(std::string_view line) {
    if (!line.starts_with("   ") || line.size() < 4 || line[3] == ' ') return false;
    line.remove_prefix(3);
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return false;
    std::string_view frame = line.substr(blank + 1);
    const size_t bracket = frame.find('(');
    if (bracket == std::string_view::npos || frame.find(')', bracket) == std::string_view::npos) return false;
    std::string_view method = frame.substr(0, bracket);
    if (method.find('.') == std::string_view::npos || method.front() == '.') return false;
    return std::all_of(method.begin(), method.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || std::isalnum(u) || std::string_view("._`<>[],$").find(c) != std::string_view::npos;
    });
}
}  // namespace

std::string SOAPFault::simpleFaultString(std::string text) {
    // Every occurrence goes, those that taking one out joins anew too ("System.Web.Sys" + prefix +
    // "tem.Web..."), in one pass: the text is copied forwards and the prefix dropped from the copy's end as soon
    // as it ends there. Taking one out at a time, each found from the start, took seconds of a reason made of
    // thousands of nested exceptions. The prefix never overlaps itself, so the order of taking out gives the
    // same text.
    static constexpr std::string_view prefix = "System.Web.Services.Protocols.SoapException: ";
    size_t kept = 0;
    for (char c : text) {
        text[kept++] = c;
        if (c == prefix.back() && kept >= prefix.size() &&
            std::string_view(text).substr(kept - prefix.size(), prefix.size()) == prefix)
            kept -= prefix.size();
    }
    text.resize(kept);
    if (size_t trace = text.find("\n   at "); trace != std::string::npos) text.resize(trace);
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        if (isStackFrameLine(std::string_view(text).substr(end + 1, text.find('\n', end + 1) - end - 1))) {
            text.resize(end);
            break;
        }
    }
    return text;
}

platform::Value SOAPFault::valueForKey(std::string_view key) const {
    auto opt = [](const std::optional<std::string>& v) { return v ? platform::Value(*v) : platform::Value(); };
    if (key == "faultcode") return opt(faultcode_);
    if (key == "faultstring") return opt(faultstring_);
    if (key == "faultactor") return opt(faultactor_);
    if (key == "detail") return opt(detail_);
    if (key == "details") return details_ ? platform::Value(details_) : platform::Value();
    return Object::valueForKey(key);
}

platform::ErrorPtr errorFromSOAPFault(const SOAPFault* fault) {
    platform::Value::Dictionary info;
    std::string message;
    if (fault) {
        if (fault->faultcode()) info["faultcode"] = *fault->faultcode();
        if (fault->faultstring()) info["faultstring"] = message = *fault->faultstring();
        if (fault->faultactor()) info["faultactor"] = *fault->faultactor();
        if (fault->detail()) info["detail"] = *fault->detail();
        if (fault->details()) info["details"] = platform::Value(fault->details());
    }
    return platform::makeError(kSoapFaultErrorDomain, kSoapFaultErrorCode, message, platform::Value(std::move(info)));
}

}  // namespace webservice
