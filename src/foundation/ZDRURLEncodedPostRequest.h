#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/HttpClient.h"
#include "platform/Value.h"

// Builds a POST request with an "application/x-www-form-urlencoded" body. Names and values are encoded in the
// request's charset and every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") is
// percent-escaped, so "&", "=" and "+" inside a value arrive as they were sent.
class ZDRURLEncodedPostRequest {
public:
    // None when the URL is not an absolute http(s) URL or the charset is unknown.
    static std::unique_ptr<ZDRURLEncodedPostRequest> makeWithURLString(const std::string& url, double timeoutInterval,
                                                                        const std::string& charset = "UTF-8");

    // Sets the parameter (a later value replaces an earlier one); none is ignored.
    void appendStringParam(const std::string& name, const std::optional<std::string>& value);
    void appendNumberParam(const std::string& name, const platform::Value& number);

    bool allowLossyConversion() const { return allowLossyConversion_; }
    void setAllowLossyConversion(bool allow) { allowLossyConversion_ = allow; }

    // A new POST request with the form body; parameters in name order. A name or value that cannot be held
    // in the charset (with lossy conversion off) is left out, and logged.
    platform::HttpRequest request() const;

    // The parameters of a form body: pieces without "=" are skipped, further "=" parts dropped, both halves
    // percent-unescaped and decoded from the charset (pairs that do not decode are skipped); "+" stays "+".
    static std::map<std::string, std::string> paramsFromURLEncodedRequest(const platform::HttpRequest& request,
                                                                         const std::string& charset = "UTF-8");

private:
    ZDRURLEncodedPostRequest(std::string url, double timeout, std::string charset)
        : url_(std::move(url)), timeout_(timeout), charset_(std::move(charset)) {}
    std::map<std::string, std::string> keyValues_;
    std::string url_;
    double timeout_;
    std::string charset_;
    bool allowLossyConversion_ = false;
};

// True for an absolute http or https URL with a host and no blanks or control characters.
bool isValidHttpURL(std::string_view url);
