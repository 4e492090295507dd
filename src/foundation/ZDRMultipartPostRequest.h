#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/HttpClient.h"
#include "platform/Value.h"

// Builds a POST request with a "multipart/form-data" body, part by part. The builder can go on appending
// after request() was taken.
class ZDRMultipartPostRequest {
public:
    static constexpr const char* kBoundary = "0xKhTmLbOuNdArY";

    // None when the text is not an absolute http(s) URL.
    static std::unique_ptr<ZDRMultipartPostRequest> makeWithURL(const std::string& url, double timeoutInterval);

    // A part holding the bytes as an octet stream.
    void appendDataParam(const std::string& name, const std::vector<uint8_t>& value);
    // A text part in the charset (IANA name); false, and nothing appended, when the text cannot be held in it.
    bool appendStringParam(const std::string& name, std::string_view value, const std::string& charset);
    bool appendStringParam(const std::string& name, std::string_view value) {
        return appendStringParam(name, value, "UTF-8");
    }
    void appendNumberParam(const std::string& name, const platform::Value& number);

    // A new POST request: header "Content-type" "multipart/form-data; charset=utf-8; boundary=...", body the
    // parts and the closing boundary line.
    platform::HttpRequest request() const;

private:
    ZDRMultipartPostRequest(std::string url, double timeout) : url_(std::move(url)), timeout_(timeout) {}
    void appendPartHeader(const std::string& name);
    std::vector<uint8_t> postData_;
    std::string url_;
    double timeout_;
};
