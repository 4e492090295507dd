#include "foundation/ZDRURLEncodedPostRequest.h"
#include <iconv.h>
#include <cctype>
#include <cerrno>
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

bool isUtf8Charset(std::string_view charset) {
    std::string lower;
    for (char c : charset) lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "utf-8" || lower == "utf8";
}

// Length of the UTF-8 sequence starting with this byte (1 for a stray byte, so progress is always made).
size_t utf8Length(unsigned char c) {
    if (c >= 0xf0) return 4;
    if (c >= 0xe0) return 3;
    if (c >= 0xc0) return 2;
    return 1;
}

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
    bool ok() const { return cd != iconv_t(-1); }
};

// Converts with iconv; on a character that cannot be converted either fails or, when lossy, writes "?" and
// skips one UTF-8 character of the input.
std::optional<std::string> convert(std::string_view in, const std::string& to, const std::string& from, bool lossy,
                                   bool inputIsUtf8) {
    Iconv conv(to.c_str(), from.c_str());
    if (!conv.ok()) return std::nullopt;
    std::string out;
    char buffer[512];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, size_t(dst - buffer));
        if (rc != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        if (!lossy) return std::nullopt;
        // EILSEQ or EINVAL: replace one character.
        size_t skip = inputIsUtf8 ? utf8Length(static_cast<unsigned char>(*src)) : 1;
        if (skip > srcLeft) skip = srcLeft;
        src += skip;
        srcLeft -= skip;
        std::optional<std::string> question = convert("?", to, "UTF-8", false, true);
        out += question ? *question : "?";
    }
    return out;
}

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

std::string percentEscape(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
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
        int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace

std::optional<std::string> encodeInCharset(std::string_view text, std::string_view charset, bool allowLossy) {
    return convert(text, std::string(charset), "UTF-8", allowLossy, true);
}

std::optional<std::string> decodeFromCharset(std::string_view bytes, std::string_view charset) {
    return convert(bytes, "UTF-8", std::string(charset), false, isUtf8Charset(charset));
}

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
    if (!isValidHttpURL(url) || !encodeInCharset("", charset, false)) return nullptr;
    return std::unique_ptr<ZDRURLEncodedPostRequest>(new ZDRURLEncodedPostRequest(url, timeoutInterval, charset));
}

void ZDRURLEncodedPostRequest::appendStringParam(const std::string& name, const std::optional<std::string>& value) {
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
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view piece = body.substr(start, end - start);
        size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string_view rawName = piece.substr(0, eq);
            std::string_view rawValue = piece.substr(eq + 1);
            rawValue = rawValue.substr(0, rawValue.find('='));
            auto nameBytes = percentUnescape(rawName);
            auto valueBytes = percentUnescape(rawValue);
            auto name = nameBytes ? decodeFromCharset(*nameBytes, charset) : std::nullopt;
            auto value = valueBytes ? decodeFromCharset(*valueBytes, charset) : std::nullopt;
            if (name && value) params[*name] = *value;
        }
        start = end + 1;
    }
    return params;
}
