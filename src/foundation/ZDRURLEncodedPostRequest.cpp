/*
 * Writes form parameters into a POST body and reads them back from one. The append methods fill a
 * map, and request() turns each entry into charset bytes, escapes them and joins the pairs,
 * leaving the map unchanged so that it can be called again. paramsFromURLEncodedRequest goes the
 * other way: it splits first, then unescapes, then decodes. Going through the factory ensures that
 * the URL and charset have been checked before any request is built.
 */
#include "foundation/ZDRURLEncodedPostRequest.h"
#include <cctype>
#include <cerrno>
#include "foundation/ZDRStringAdditions.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

std::string percentEscape(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would give a negative index into hex. Byte 0xC3
    // has the halves 12 and 3 and becomes "%C3"; a space becomes "%20", not "+".
    for (unsigned char c : bytes) {
        if (isUnreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentUnescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A digit past the end counts as invalid, so "%4" fails the whole text just as "%zz" does.
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace

bool isValidHttpURL(std::string_view url) {
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, schemeEnd)) scheme += char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    std::string_view rest = url.substr(schemeEnd + 3);
    size_t hostEnd = rest.find_first_of("/?#");
    if (rest.substr(0, hostEnd).empty()) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return false;
    return true;
}

std::unique_ptr<ZDRURLEncodedPostRequest> ZDRURLEncodedPostRequest::makeWithURLString(const std::string& url,
                                                                                      double timeoutInterval,
                                                                                      const std::string& charset) {
    // Encoding an empty text serves only to find out whether the charset is known.
    if (!isValidHttpURL(url) || !encodeInCharset("", charset, false)) return nullptr;
    return std::unique_ptr<ZDRURLEncodedPostRequest>(new ZDRURLEncodedPostRequest(url, timeoutInterval, charset));
}

void ZDRURLEncodedPostRequest::appendStringParam(const std::string& name, const std::optional<std::string>& value) {
    // A missing value does not remove an entry set earlier under the same name.
    if (!value) return;
    keyValues_[name] = *value;
}

void ZDRURLEncodedPostRequest::appendNumberParam(const std::string& name, const platform::Value& number) {
    if (number.isNone()) return;
    keyValues_[name] = number.toString();
}

platform::HttpRequest ZDRURLEncodedPostRequest::request() const {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url_;
    request.timeout = platform::Clock::fromSeconds(timeout_);
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=" + charset_);
    std::string body;
    for (const auto& [name, value] : keyValues_) {
        auto n = encodeInCharset(name, charset_, allowLossyConversion_);
        auto v = encodeInCharset(value, charset_, allowLossyConversion_);
        if (!n || !v) {
            SC_LOG_WNG("form parameter \"" + name + "\" cannot be written in " + charset_ + "; left out");
            continue;
        }
        // Testing the body rather than counting entries avoids a leading "&" when the first
        // parameter was left out. The entries a = "1&2" and b = "x y" give "a=1%262&b=x%20y".
        if (!body.empty()) body += '&';
        body += percentEscape(*n) + "=" + percentEscape(*v);
    }
    request.body.assign(body.begin(), body.end());
    return request;
}

std::map<std::string, std::string> ZDRURLEncodedPostRequest::paramsFromURLEncodedRequest(
    const platform::HttpRequest& request, const std::string& charset) {
    std::map<std::string, std::string> params;
    std::string_view body(reinterpret_cast<const char*>(request.body.data()), request.body.size());
    size_t start = 0;
    // start may equal the size after a trailing "&": "a=1&" yields one last empty piece, which has
    // no "=" and is skipped, and the next step ends the loop.
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view piece = body.substr(start, end - start);
        size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string_view rawName = piece.substr(0, eq);
            std::string_view rawValue = piece.substr(eq + 1);
            // "a=b=c" has the raw value "b=c" after the first "=", which is cut to "b" here.
            rawValue = rawValue.substr(0, rawValue.find('='));
            // Unescaping comes after the splitting, so an escaped "%26" or "%3D" ends up as text
            // and is not taken for a separator.
            auto nameBytes = percentUnescape(rawName);
            auto valueBytes = percentUnescape(rawValue);
            auto name = nameBytes ? decodeFromCharset(*nameBytes, charset) : std::nullopt;
            auto value = valueBytes ? decodeFromCharset(*valueBytes, charset) : std::nullopt;
            // When a name occurs twice, the later pair that decodes wins: "a=1&a=2" gives 2.
            if (name && value) params[*name] = *value;
        }
        start = end + 1;
    }
    return params;
}
