#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "platform/Error.h"
#include "platform/HttpClient.h"
#include "platform/Object.h"
#include "webservice/SoapMessage.h"
#include "platform/Mutex.h"

struct _xmlNode;

namespace webservice {

// The common part of the shop's SOAP bindings (the login binding, LoginBinding.h, and the checkout binding,
// CheckoutBinding.h): one design, two services. A binding is one endpoint with its settings; an operation is
// one call: it writes the request envelope around its message, posts it over HTTP, reads the reply and turns
// the reply body into message objects and fault records, then reports its end to its delegate exactly once.
//
// Threads: an operation is started on a thread with a run loop (the main thread in this system); its HTTP
// connection reports to that loop, the reply is parsed there and the delegate is called there. The settings
// of a binding and the fields of a response are guarded, so reading them from another thread is safe.

// What tells the services apart.
struct SoapServiceDescription {
    const char* servicePrefix;     // "LoginService"
    const char* serviceNamespace;  // "urn:com/quorvane/xml"
    const char* defaultAddress;    // never contacted: every caller sets the configured address
    double defaultTimeout;         // seconds
    const char* httpErrorDomain;   // "LoginBindingResponseHTTP"
    const char* xmlErrorDomain;    // "LoginBindingResponseXML"
    const char* actionPrefix;      // SOAPAction = prefix + operation name
};

// Errors of the exchange (besides the HTTP client's own, kHttpErrorDomain).
inline constexpr const char* kConnectionAuthenticationErrorDomain = "Connection Authentication";
inline constexpr long kUnexpectedMimeTypeCode = 1;  // in the service's HTTP domain, status below 400
inline constexpr long kBadReplyXmlCode = 1;         // in the service's XML domain
// An answer of status 400 or above in a SOAP type whose body held neither the reply nor a fault fails with the
// status (the service's HTTP domain, the status as code), with an underlying error of the service's XML domain
// (kBadReplyXmlCode): the status came with a body meant to be read as an envelope, so, unlike a status sent
// with a web page, it does not prove that the service refused the call unread.
inline constexpr const char* kBadReplyXmlMessage = "Errors while parsing returned XML";

// The XSLT namespace, declared on every request envelope with the attribute xsl:version="1.0".
inline constexpr const char* kXslNamespace = "http://www.w3.org/1999/XSL/Transform";

// One cookie of a response, sent back with later requests of the same binding.
struct SoapHttpCookie {
    std::string name;
    std::string value;
    std::string domain;  // empty: the host of the request
    std::string path;    // empty: any path
};

// The result of one call: the objects read from the reply body (reply messages and SOAPFault records) or an
// error. `bodyParts` stays unset when the reply had no Body element, or when the call failed.
class SoapBindingResponse : public platform::Object {
public:
    using BodyParts = std::vector<std::shared_ptr<platform::Object>>;

    // SOAP header objects; nothing fills them.
    std::vector<std::shared_ptr<platform::Object>> headers() const;
    std::optional<BodyParts> bodyParts() const;
    void setBodyParts(std::optional<BodyParts> parts);
    platform::ErrorPtr error() const;
    void setError(platform::ErrorPtr error);

private:
    mutable platform::Mutex mutex_;
    std::optional<BodyParts> bodyParts_ SC_GUARDED_BY(mutex_);
    platform::ErrorPtr error_ SC_GUARDED_BY(mutex_);
};

// Writes request envelopes: a SOAP 1.1 Envelope declaring soap, xsl, xsi, xsd, the service prefix, common,
// types, page and wsdl in this order, with xsl:version="1.0", an optional Header and a Body holding each body
// element written by its message (with the message's own prefix). The text is indented, with an XML
// declaration for version 1.0 and no encoding declaration.
class SoapEnvelopeWriter {
public:
    using Elements = std::vector<std::pair<std::string, SoapMessagePtr>>;
    explicit SoapEnvelopeWriter(const SoapServiceDescription& service) : service_(service) {}
    // Empty text (and a line in the log) when the document cannot be made.
    std::string serializedFormUsingHeaderElements(const Elements& headerElements, const Elements& bodyElements) const;

private:
    const SoapServiceDescription& service_;
};

class SoapBindingOperation;

// One endpoint with its settings. Owned through a shared_ptr (operations hold their binding while they run).
// The credentials answer an HTTP authentication challenge of this binding's calls and nothing else; they
// live as long as the binding and are never logged.
class SoapBinding : public platform::Object {
public:
    explicit SoapBinding(const SoapServiceDescription& service);
    ~SoapBinding() override;

    const SoapServiceDescription& service() const { return service_; }

    std::optional<std::string> address() const;
    void setAddress(std::optional<std::string> address);
    double defaultTimeout() const;
    void setDefaultTimeout(double seconds);
    std::vector<SoapHttpCookie> cookies() const;
    void setCookies(std::vector<SoapHttpCookie> cookies);
    // Appends a cookie; none is ignored.
    void addCookie(std::optional<SoapHttpCookie> cookie);
    // Off by default. When on, requests and replies go to the log with passwords, session ids, cookies and
    // credentials replaced by "(redacted)".
    bool logXMLInOut() const;
    void setLogXMLInOut(bool on);
    std::optional<std::string> authUsername() const;
    void setAuthUsername(std::optional<std::string> user);
    std::optional<std::string> authPassword() const;
    void setAuthPassword(std::optional<std::string> password);

    // The HTTP request of a call: POST to `address` with the envelope as body; header fields (cookies first):
    // "User-Agent" "soapwire", "device" (the device name), "SOAPAction" (unquoted), "Content-Type"
    // "text/xml; charset=utf-8", "Content-Length", "Host" (host and port of the address). No redirect is
    // followed: a 3xx answer fails the call (the service's HTTP domain, the status as code) and is logged, so
    // nothing of the call ever goes to another address.
    platform::HttpRequest requestForBody(const std::string& body, const std::string& soapAction) const;
    // Builds the request and opens the connection with the operation as its receiver.
    void sendHTTPCallUsingBody(const std::string& body, const std::string& soapAction,
                               const std::shared_ptr<SoapBindingOperation>& operation);

    // "host[:port]" of a URL as the Host header carries it; empty when the URL has no host.
    static std::string hostHeaderForURL(std::string_view url);

private:
    const SoapServiceDescription& service_;
    mutable platform::Mutex mutex_;
    std::optional<std::string> address_ SC_GUARDED_BY(mutex_);
    double defaultTimeout_ SC_GUARDED_BY(mutex_);
    std::vector<SoapHttpCookie> cookies_ SC_GUARDED_BY(mutex_);
    bool logXMLInOut_ SC_GUARDED_BY(mutex_) = false;
    std::optional<std::string> authUsername_ SC_GUARDED_BY(mutex_), authPassword_ SC_GUARDED_BY(mutex_);
};

// One running call. Created by a binding's operation call, started once, fed by its HTTP connection until it
// fails or finishes; it reports its end exactly once, unless it was cancelled first. It holds its binding;
// its delegate is held weakly by the subclasses, so a delegate that is gone is simply not called.
class SoapBindingOperation : public platform::Object {
public:
    explicit SoapBindingOperation(std::shared_ptr<SoapBinding> binding);
    ~SoapBindingOperation() override;

    std::shared_ptr<SoapBinding> binding() const;
    std::shared_ptr<SoapBindingResponse> response() const;
    // The connection while the call runs; none before and after.
    std::shared_ptr<platform::HttpConnection> urlConnection() const;
    // Bytes of the reply body received so far.
    const std::vector<uint8_t>& responseData() const { return responseData_; }

    // Runs main() on the calling thread.
    void start();
    // Builds a new response, writes the envelope and sends it.
    virtual void main();
    // Stops the call: its connection is cancelled and nothing is reported afterwards. On the thread that
    // started the call, like every other member of a running operation.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // True once the end has been reported (or would have been, without a delegate).
    bool isFinished() const { return finished_; }

    // The operation's name and its SOAP action ("urn:com/quorvane/sync/login").
    virtual std::string operationName() const = 0;
    std::string soapAction() const;

    // Connection callbacks (called on the loop the call was started on).
    void didReceiveResponse(const platform::HttpResponse& response);
    void didReceiveData(const uint8_t* bytes, size_t length);
    void didFailWithError(const platform::ErrorPtr& error);
    void connectionDidFinishLoading();

protected:
    // The body elements of the request: element name to message; empty for a call without message.
    virtual SoapEnvelopeWriter::Elements bodyElements() const = 0;
    // The reply element's local name and class; none for a call whose reply holds faults only.
    virtual const char* replyElementName() const = 0;
    virtual const SoapClass* replyClass() const = 0;
    virtual std::shared_ptr<SoapBindingResponse> makeResponse() const;
    // Tells the delegate; false when there is none (any more).
    virtual bool reportCompletion() = 0;

private:
    friend class SoapBinding;
    void connect(platform::HttpRequest request);
    void finish(const platform::ErrorPtr& error);
    void parseReply();
    // After a status of 400 or above: fails the call with the status when the body held neither the reply nor
    // a fault (see kBadReplyXmlCode).
    void failWithTheStatusUnlessAnswered();
    // Answers an authentication challenge; true when the call goes on with a new connection.
    bool answerChallenge(const platform::HttpResponse& response);
    void log(const std::string& line) const;

    std::shared_ptr<SoapBinding> binding_;
    std::shared_ptr<SoapBindingResponse> response_;
    std::vector<uint8_t> responseData_;
    std::shared_ptr<platform::HttpConnection> connection_;
    platform::HttpRequest request_;  // the request of the call, kept for an answered challenge
    uint64_t generation_ = 0;         // callbacks of an abandoned connection are ignored
    // When the call must have ended (the binding's time-out after its first request); none without time-out.
    std::optional<std::chrono::steady_clock::time_point> deadlineAt_;
    int status_ = 0;  // of the answer being read
    std::string charset_;  // the charset its Content-Type named, as named (parseSoapReply decides whether to use it)
    bool challenged_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
    bool started_ = false;
};

// For logs: the XML text with the values of secrets (passwords, session ids, the login's result) replaced by
// "(redacted)"; a text that is not XML is reduced to its size.
std::string redactSoapText(std::string_view text, std::string_view charset = {});
// For logs: the header fields, one "name: value" a line, with cookies and credentials redacted.
std::string redactHeaders(const platform::HttpHeaders& headers);
// The text of an HTTP status for error messages ("not found", "service unavailable").
std::string localizedStringForStatusCode(int status);

}  // namespace webservice
