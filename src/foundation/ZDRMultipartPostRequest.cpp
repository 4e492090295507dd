/*
 * Collects form fields as multipart parts in one growing byte buffer and wraps a copy of it into a
 * POST request. Each append writes a boundary line and a disposition header, then its own
 * remaining headers, a blank line and the content. The closing boundary is added only when a
 * request is taken.
 */
#include "foundation/ZDRMultipartPostRequest.h"
#include "foundation/ZDRStringAdditions.h"
#include "foundation/ZDRURLEncodedPostRequest.h"
#include "platform/Clock.h"

namespace {
void append(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// A name inside the quoted header parameter: quote and line breaks escaped as form submissions do, so a name
// can never end the header or start a part of its own.
std::string quotedName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}
}  // namespace

std::unique_ptr<ZDRMultipartPostRequest> ZDRMultipartPostRequest::makeWithURL(const std::string& url,
                                                                              double timeoutInterval) {
    // The URL is checked here only; the private constructor takes it as it is and keeps
    // make_unique from being used.
    if (!isValidHttpURL(url)) return nullptr;
    return std::unique_ptr<ZDRMultipartPostRequest>(new ZDRMultipartPostRequest(url, timeoutInterval));
}

void ZDRMultipartPostRequest::appendPartHeader(const std::string& name) {
    // The line break that ends one part's content belongs to the next boundary line.
    append(postData_, postData_.empty() ? "--" : "\r\n--");
    append(postData_, kBoundary);
    append(postData_, "\r\n");
    // The header block is left open: the caller must still write the blank line, after further
    // headers if it has some.
    append(postData_, "Content-Disposition:form-data; name=\"" + quotedName(name) + "\"\r\n");
}

void ZDRMultipartPostRequest::appendDataParam(const std::string& name, const std::vector<uint8_t>& value) {
    appendPartHeader(name);
    append(postData_, "Content-Type: application/octet-stream\r\n\r\n");
    postData_.insert(postData_.end(), value.begin(), value.end());
}

bool ZDRMultipartPostRequest::appendStringParam(const std::string& name, std::string_view value,
                                                const std::string& charset) {
    // Encoding comes before the part header, because a header already written could not be taken
    // back when the text does not fit the charset.
    auto bytes = encodeInCharset(value, charset, false);
    if (!bytes) return false;
    appendPartHeader(name);
    // This ends the header block. A field "a" with "1" thus becomes the boundary line, the
    // disposition line, an empty line and "1".
    append(postData_, "\r\n");
    append(postData_, *bytes);
    return true;
}

void ZDRMultipartPostRequest::appendNumberParam(const std::string& name, const platform::Value& number) {
    appendStringParam(name, number.toString());
}

platform::HttpRequest ZDRMultipartPostRequest::request() const {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url_;
    request.timeout = platform::Clock::fromSeconds(timeout_);
    request.headers.emplace_back("Content-type", std::string("multipart/form-data; charset=utf-8; boundary=") + kBoundary);
    request.body = postData_;
    // The closing line goes into the copy, so postData_ stays open for more parts and a later
    // request holds the earlier parts again.
    append(request.body, std::string("\r\n--") + kBoundary + "--\r\n");
    return request;
}
