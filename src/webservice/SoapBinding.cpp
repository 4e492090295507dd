/*
 * Carries out a SOAP call over HTTP: it writes the envelope, posts it, and turns the answer into
 * body parts or an error on the response. An operation's main builds the envelope and hands it to
 * its binding, which adds address, cookies and headers and calls the operation's connect. The
 * connection's handlers then drive the operation until finish reports the end once. The binding's
 * settings and the response are guarded by mutexes, while the operation's own state is not locked.
 * Texts for the log pass through the redaction helpers first.
 */
#include "webservice/SoapBinding.h"
#include <libxml/tree.h>
#include <openssl/crypto.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include "foundation/ZDRDevice.h"
#include "platform/Base64.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Xml.h"
#include "platform/soap/SoapNamespaceRegistry.h"
#include "webservice/SOAPFault.h"
#include "webservice/SoapReply.h"

namespace webservice {

using platform::ErrorPtr;
using platform::makeError;

namespace {

constexpr const char* kRedacted = "(redacted)";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 0x7F can be.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The back also loses a carriage return, which a header line split at its line feed would still
// carry. Text of nothing but blanks ends up empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The MIME type of a Content-Type value: the part before ";", in lower case.
std::string mimeTypeOf(const platform::HttpResponse& response) {
    // "Text/XML; charset=utf-8" gives "text/xml". Without a ";" find returns npos and the whole
    // value is taken; without the header the type is empty, which isSoapReplyType refuses.
    auto type = response.header("Content-Type");
    if (!type) return {};
    std::string_view v = *type;
    return lower(trim(v.substr(0, v.find(';'))));
}

// Whether a reply of this MIME type is read as a SOAP envelope, whatever its status. Besides SOAP 1.1's
// text/xml, SOAP 1.2's own type: a SOAP 1.2 service sends its faults (with status 500) as application/soap+xml,
// and refusing that type would put a general server error in place of the shop's reason.
bool isSoapReplyType(const std::string& mime) {
    return mime.find("text/xml") != std::string::npos || mime == "application/soap+xml";
}

// "host[:port]" of a redirect's Location (a relative one: the path alone), for the log; never its query.
std::string hostHeaderOfLocation(const platform::HttpResponse& response) {
    auto location = response.header("Location");
    if (!location) return {};
    std::string host = SoapBinding::hostHeaderForURL(*location);
    if (!host.empty()) return host;
    // A relative "/login?next=1" gives "/login". When neither "?" nor "#" occurs, find_first_of
    // returns npos, so the minimum also limits the path to 200 bytes.
    std::string_view path = *location;
    return std::string(path.substr(0, std::min<size_t>(path.find_first_of("?#"), 200)));
}

bool sameText(const xmlChar* a, const xmlChar* b) {
    // Two absent prefixes count as equal, an absent and a present one do not. That lets an
    // unprefixed Fault match an unprefixed Body in parseReply.
    if (!a || !b) return a == b;
    return xmlStrEqual(a, b) != 0;
}

// A Set-Cookie value: "name=value; Domain=...; Path=...". None for a line without a name.
std::optional<SoapHttpCookie> parseSetCookie(std::string_view line) {
    SoapHttpCookie cookie;
    size_t semicolon = line.find(';');
    std::string_view pair = trim(line.substr(0, semicolon));
    // The split is at the first "=", so a value may hold more of them: "SID=a=b; Path=/shop;
    // Secure" gives the name "SID", the value "a=b" and the path "/shop". A pair without "=" or
    // with nothing before it is refused.
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    cookie.name = std::string(trim(pair.substr(0, eq)));
    cookie.value = std::string(trim(pair.substr(eq + 1)));
    // Each round drops the part already read together with its ";". The loop ends after the part
    // that has no ";" behind it. If an attribute occurs twice, the later value wins, and a flag
    // without "=" has an empty value.
    while (semicolon != std::string_view::npos) {
        line.remove_prefix(semicolon + 1);
        semicolon = line.find(';');
        std::string_view attribute = trim(line.substr(0, semicolon));
        size_t aeq = attribute.find('=');
        std::string name = lower(trim(attribute.substr(0, aeq)));
        std::string value = aeq == std::string_view::npos ? std::string() : std::string(trim(attribute.substr(aeq + 1)));
        if (name == "domain") cookie.domain = value;
        if (name == "path") cookie.path = value;
    }
    return cookie;
}

// The host of "host[:port]", without the brackets of an IPv6 literal.
std::string hostOnly(const std::string& hostAndPort) {
    // An IPv6 literal has colons of its own, so its end is found by the bracket: "[::1]:8080"
    // gives "::1". For other hosts the first colon starts the port.
    if (!hostAndPort.empty() && hostAndPort.front() == '[') return hostAndPort.substr(1, hostAndPort.find(']') - 1);
    return lower(hostAndPort.substr(0, hostAndPort.find(':')));
}

// A cookie set for another domain than the address's host is not taken.
bool cookieFitsHost(const SoapHttpCookie& cookie, const std::string& host) {
    if (cookie.domain.empty()) return true;
    std::string domain = lower(cookie.domain);
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    // The dot put before the domain keeps the match on a label boundary: for the domain "b.c" the
    // hosts "b.c" and "a.b.c" fit, but "xb.c" does not. The host is expected in lower case, as the
    // domain is lowered here.
    return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
}

// Element names whose text is a secret, and attributes likewise.
bool isSecretElement(const xmlNode* node) {
    std::string name = platform::xml::name(node);
    if (name == "password" || name == "sessionId") return true;
    // "result" is too common a name to hide everywhere, so it counts as secret only directly under
    // loginResponse.
    return name == "result" && node->parent && platform::xml::name(node->parent) == "loginResponse";
}

// Looks at the element children of the node, not at the node itself, which is why redactSoapText
// checks the root separately before calling this.
void redactTree(xmlNode* node) {
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        for (xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
            std::string name = attribute->name ? reinterpret_cast<const char*>(attribute->name) : "";
            if (name == "password" || name == "sessionId") xmlSetProp(child, attribute->name, BAD_CAST kRedacted);
        }
        if (isSecretElement(child)) {
            // Setting the content replaces everything below the element, so there is nothing left
            // to descend into and the walk goes on with the next sibling.
            xmlNodeSetContent(child, BAD_CAST kRedacted);
            continue;
        }
        redactTree(child);
    }
}

}  // namespace

// ---- logging helpers ----

std::string redactSoapText(std::string_view text, std::string_view charset) {
    auto doc = parseSoapReply(text, nullptr, charset);
    // In text that cannot be parsed the secrets cannot be located, so only its size is given and
    // none of its content reaches the log.
    if (!doc) return "(" + std::to_string(text.size()) + " bytes, not XML)";
    xmlNode* root = doc->root();
    if (root && isSecretElement(root)) xmlNodeSetContent(root, BAD_CAST kRedacted);
    if (root) redactTree(root);
    return doc->toString(true);
}

// Header names are compared in lower case because HTTP does not distinguish case. The name of a
// secret header stays in the output, so the log still shows that it was sent or received.
std::string redactHeaders(const platform::HttpHeaders& headers) {
    std::string out;
    for (const auto& [name, value] : headers) {
        std::string key = lower(name);
        bool secret = key == "cookie" || key == "set-cookie" || key == "authorization" || key == "proxy-authorization";
        out += name + ": " + (secret ? std::string(kRedacted) : value) + "\n";
    }
    return out;
}

std::string localizedStringForStatusCode(int status) {
    switch (status) {
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 402: return "payment required";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 406: return "unacceptable";
        case 407: return "proxy authentication required";
        case 408: return "request timed out";
        case 409: return "conflict";
        case 410: return "no longer exists";
        case 411: return "length required";
        case 412: return "precondition failed";
        case 413: return "request too large";
        case 414: return "requested URL too long";
        case 415: return "unsupported media type";
        case 429: return "too many requests";
        case 500: return "internal server error";
        case 501: return "unimplemented";
        case 502: return "bad gateway";
        case 503: return "service unavailable";
        case 504: return "gateway timed out";
        case 505: return "HTTP version not supported";
        default: break;
    }
    // Codes without a text of their own fall back to their class, the higher limit tested first:
    // 599 gives "server error", 418 gives "client error". The callers here pass 400 or more.
    if (status >= 500) return "server error";
    if (status >= 400) return "client error";
    return "success";
}

// ---- SoapBindingResponse ----

std::vector<std::shared_ptr<platform::Object>> SoapBindingResponse::headers() const { return {}; }

// Returns a copy made under the lock, so the caller can go through the parts while another thread
// sets new ones. An unset value differs from an empty list, which means a Body was read but
// nothing in it was recognised.
std::optional<SoapBindingResponse::BodyParts> SoapBindingResponse::bodyParts() const {
    platform::MutexLock lock(mutex_);
    return bodyParts_;
}

void SoapBindingResponse::setBodyParts(std::optional<BodyParts> parts) {
    platform::MutexLock lock(mutex_);
    bodyParts_ = std::move(parts);
}

ErrorPtr SoapBindingResponse::error() const {
    platform::MutexLock lock(mutex_);
    return error_;
}

void SoapBindingResponse::setError(ErrorPtr error) {
    platform::MutexLock lock(mutex_);
    error_ = std::move(error);
}

// ---- SoapEnvelopeWriter ----

std::string SoapEnvelopeWriter::serializedFormUsingHeaderElements(const Elements& headerElements,
                                                                  const Elements& bodyElements) const {
    xmlDoc* doc = xmlNewDoc(BAD_CAST "1.0");
    if (!doc) {
        platform::log::write(platform::LogLevel::Error, "Error creating the xml document tree");
        return {};
    }
    // The root starts without a namespace because a libxml2 namespace declaration belongs to an
    // element, which must exist first. Its own "soap" namespace is set after the declarations are
    // made.
    xmlNode* root = xmlNewDocNode(doc, nullptr, BAD_CAST "Envelope", nullptr);
    xmlDocSetRootElement(doc, root);
    // All prefixes are declared on the root, so that elements further down can refer to them
    // without declaring them again. The service's own prefix and namespace come from its
    // description.
    const std::pair<const char*, const char*> declarations[] = {
        {"soap", platform::kSoap11EnvelopeNamespace},
        {"xsl", kXslNamespace},
        {"xsi", platform::kXmlSchemaInstanceNamespace},
        {"xsd", platform::kXmlSchemaNamespace},
        {service_.servicePrefix, service_.serviceNamespace},
        {"common", kCommonNamespace},
        {"types", kTypesNamespace},
        {"page", kPageNamespace},
        {"wsdl", platform::kWsdlNamespace},
    };
    xmlNs* soap = nullptr;
    xmlNs* xsl = nullptr;
    for (const auto& [prefix, uri] : declarations) {
        xmlNs* ns = xmlNewNs(root, BAD_CAST uri, BAD_CAST prefix);
        if (std::string_view(prefix) == "soap") soap = ns;
        if (std::string_view(prefix) == "xsl") xsl = ns;
    }
    xmlSetNs(root, soap);
    xmlSetNsProp(root, xsl, BAD_CAST "version", BAD_CAST "1.0");

    // A null message is skipped, so a caller may leave an entry empty. The nodes added become part
    // of the document and are freed with it by xmlFreeDoc, so they must not be freed separately.
    auto writeInto = [&](xmlNode* parent, const Elements& elements) {
        for (const auto& [name, message] : elements)
            if (message) xmlAddChild(parent, message->xmlNodeForDoc(doc, name));
    };
    // Without header elements the Header is left out altogether rather than written empty; this is
    // the case for the calls made by SoapBindingOperation::main. The Body is written even when it
    // has no content.
    if (!headerElements.empty()) {
        xmlNode* header = xmlNewChild(root, soap, BAD_CAST "Header", nullptr);
        writeInto(header, headerElements);
    }
    xmlNode* body = xmlNewChild(root, soap, BAD_CAST "Body", nullptr);
    writeInto(body, bodyElements);

    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(doc, &mem, &size, 1);
    // If the dump fails, mem stays null and the text is empty. The size is clamped before the cast
    // because a negative int would become a huge size_t. The copy must be made before mem is
    // freed.
    std::string text(mem ? reinterpret_cast<const char*>(mem) : "", size_t(std::max(size, 0)));
    xmlFree(mem);
    xmlFreeDoc(doc);
    return text;
}

// ---- SoapBinding ----

SoapBinding::SoapBinding(const SoapServiceDescription& service)
    : service_(service), defaultTimeout_(service.defaultTimeout) {}

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to be
// freed.
SoapBinding::~SoapBinding() {
    // The credentials go with the binding; overwrite them before the memory is given back.
    for (auto* secret : {&authUsername_, &authPassword_})
        if (*secret) OPENSSL_cleanse(secret->value().data(), secret->value().size());
}

// The accessors lock for one value at a time and return copies. Two of them called in a row can
// therefore see settings from before and after a change on another thread.
std::optional<std::string> SoapBinding::address() const {
    platform::MutexLock lock(mutex_);
    return address_;
}
void SoapBinding::setAddress(std::optional<std::string> address) {
    platform::MutexLock lock(mutex_);
    address_ = std::move(address);
}
double SoapBinding::defaultTimeout() const {
    platform::MutexLock lock(mutex_);
    return defaultTimeout_;
}
void SoapBinding::setDefaultTimeout(double seconds) {
    platform::MutexLock lock(mutex_);
    defaultTimeout_ = seconds;
}
std::vector<SoapHttpCookie> SoapBinding::cookies() const {
    platform::MutexLock lock(mutex_);
    return cookies_;
}
void SoapBinding::setCookies(std::vector<SoapHttpCookie> cookies) {
    platform::MutexLock lock(mutex_);
    cookies_ = std::move(cookies);
}
// An empty optional is ignored, so the result of a failed parse can be passed straight in. A
// cookie is appended without a search for one of the same name, unlike setCookies, which replaces
// the whole list.
void SoapBinding::addCookie(std::optional<SoapHttpCookie> cookie) {
    if (!cookie) return;
    platform::MutexLock lock(mutex_);
    cookies_.push_back(std::move(*cookie));
}
bool SoapBinding::logXMLInOut() const {
    platform::MutexLock lock(mutex_);
    return logXMLInOut_;
}
void SoapBinding::setLogXMLInOut(bool on) {
    platform::MutexLock lock(mutex_);
    logXMLInOut_ = on;
}
std::optional<std::string> SoapBinding::authUsername() const {
    platform::MutexLock lock(mutex_);
    return authUsername_;
}
void SoapBinding::setAuthUsername(std::optional<std::string> user) {
    platform::MutexLock lock(mutex_);
    authUsername_ = std::move(user);
}
std::optional<std::string> SoapBinding::authPassword() const {
    platform::MutexLock lock(mutex_);
    return authPassword_;
}
void SoapBinding::setAuthPassword(std::optional<std::string> password) {
    platform::MutexLock lock(mutex_);
    authPassword_ = std::move(password);
}

std::string SoapBinding::hostHeaderForURL(std::string_view url) {
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Anything up to the last "@" is user information and is dropped: "user@host:8443" gives
    // "host:8443". The port stays, as a Host header needs it. A text without "://" gives an empty
    // result, which hostHeaderOfLocation takes as a relative address.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    return std::string(authority);
}

platform::HttpRequest SoapBinding::requestForBody(const std::string& body, const std::string& soapAction) const {
    platform::HttpRequest request;
    request.method = "POST";
    // The address is read once and used for both the request and the Host header below, so the two
    // agree even if another thread changes it meanwhile. With no address set the URL is empty.
    std::string url = address().value_or("");
    request.url = url;
    // Zero, negative, infinite and NaN values all become 0, which connect takes as no deadline.
    // The finiteness test must come before the cast, since infinity or NaN cannot be converted to
    // an integer duration.
    double timeout = defaultTimeout();
    // The time-out bounds the whole call, not only the quiet spells: a server that drips a byte now and then
    // would otherwise keep a call (and the screen waiting for it) going for ever.
    request.timeout = std::chrono::duration_cast<platform::Clock::Duration>(
        std::chrono::duration<double>(std::isfinite(timeout) && timeout > 0 ? timeout : 0.0));
    request.deadline = request.timeout;
    // A call goes to the configured address and nowhere else: its envelope carries the password or the
    // session, and a redirect would hand them, with the headers, to whatever address the answer names.
    request.followRedirects = false;
    request.body.assign(body.begin(), body.end());

    // Cookies are joined into one header line, as in "a=1; b=2"; with none held, no Cookie header
    // is sent at all.
    auto held = cookies();
    if (!held.empty()) {
        std::string line;
        for (const auto& c : held) line += (line.empty() ? "" : "; ") + c.name + "=" + c.value;
        request.headers.emplace_back("Cookie", line);
    }
    request.headers.emplace_back("User-Agent", "soapwire");
    request.headers.emplace_back("device", ZDRDeviceHardware::syncDeviceName());
    request.headers.emplace_back("SOAPAction", soapAction);
    request.headers.emplace_back("Content-Type", "text/xml; charset=utf-8");
    // The length is that of the bytes in the body, not of characters, so UTF-8 text with
    // multi-byte characters is counted correctly.
    request.headers.emplace_back("Content-Length", std::to_string(request.body.size()));
    request.headers.emplace_back("Host", hostHeaderForURL(url));
    return request;
}

void SoapBinding::sendHTTPCallUsingBody(const std::string& body, const std::string& soapAction,
                                        const std::shared_ptr<SoapBindingOperation>& operation) {
    if (!operation) return;
    platform::HttpRequest request = requestForBody(body, soapAction);
    // Logging comes before connect because the request is moved away there. The body is parsed and
    // printed again for the log, so its layout can differ from the bytes sent.
    if (logXMLInOut()) {
        platform::log::write(platform::LogLevel::Info, "OutputHeaders:\n" + redactHeaders(request.headers));
        platform::log::write(platform::LogLevel::Info, "OutputBody:\n" + redactSoapText(body));
    }
    operation->connect(std::move(request));
}

// ---- SoapBindingOperation ----

SoapBindingOperation::SoapBindingOperation(std::shared_ptr<SoapBinding> binding) : binding_(std::move(binding)) {}

SoapBindingOperation::~SoapBindingOperation() {
    if (connection_) connection_->cancel();
}

std::shared_ptr<SoapBinding> SoapBindingOperation::binding() const { return binding_; }
std::shared_ptr<SoapBindingResponse> SoapBindingOperation::response() const { return response_; }
std::shared_ptr<platform::HttpConnection> SoapBindingOperation::urlConnection() const { return connection_; }

// The action is the service's prefix followed directly by the operation name, so any separator
// between them has to be part of the prefix.
std::string SoapBindingOperation::soapAction() const {
    return std::string(binding_->service().actionPrefix) + operationName();
}

std::shared_ptr<SoapBindingResponse> SoapBindingOperation::makeResponse() const {
    return std::make_shared<SoapBindingResponse>();
}

// An operation runs once: a second start does nothing, and after an end or a cancel a new
// operation is needed.
void SoapBindingOperation::start() {
    if (started_) return;
    started_ = true;
    main();
}

void SoapBindingOperation::main() {
    // The response must exist before the request is sent, because the handlers write their result
    // or error into it.
    response_ = makeResponse();
    SoapEnvelopeWriter writer(binding_->service());
    std::string envelope = writer.serializedFormUsingHeaderElements({}, bodyElements());
    // shared_from_this requires that the operation is already owned by a shared_ptr; one on the
    // stack could not be started.
    binding_->sendHTTPCallUsingBody(envelope, soapAction(),
                                    std::static_pointer_cast<SoapBindingOperation>(shared_from_this()));
}

// Ends the call silently: reportCompletion is not called, so whoever cancels must not wait for it.
// The new generation makes handlers that still arrive from the old connection do nothing. After an
// end this has no effect.
void SoapBindingOperation::cancel() {
    if (cancelled_ || finished_) return;
    cancelled_ = true;
    ++generation_;
    if (connection_) connection_->cancel();
    connection_.reset();
}

void SoapBindingOperation::connect(platform::HttpRequest request) {
    // One deadline for the call: a second request (an answered challenge) gets what is left of it.
    if (request.deadline > platform::Clock::Duration::zero()) {
        // The end is fixed at the first request and kept: with a deadline of 60 seconds and a
        // challenge after 20, the second request gets 40. If nothing is left it still gets one
        // millisecond, because zero would mean no deadline at all.
        auto now = std::chrono::steady_clock::now();
        if (!deadlineAt_) deadlineAt_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(request.deadline);
        request.deadline = std::max<platform::Clock::Duration>(*deadlineAt_ - now, std::chrono::milliseconds(1));
    }
    // A copy is kept before the request is moved into the connection, so that answerChallenge can
    // send it again with an Authorization header.
    request_ = request;
    // Each connection gets its own number, and its handlers act only while that number is current.
    // If the first has 1 and the retry after a challenge 2, late bytes from the first are dropped
    // rather than mixed into the second reply.
    uint64_t generation = ++generation_;
    auto self = std::static_pointer_cast<SoapBindingOperation>(shared_from_this());
    // The handlers keep the operation alive while the connection runs, as a URL connection keeps its
    // delegate; the operation lets go of the connection when the call ends, which breaks the cycle.
    auto current = [self, generation] { return !self->cancelled_ && !self->finished_ && self->generation_ == generation; };
    platform::HttpHandlers handlers;
    handlers.response = [self, current](const platform::HttpResponse& r) {
        if (current()) self->didReceiveResponse(r);
    };
    handlers.data = [self, current](const uint8_t* bytes, size_t n) {
        if (current()) self->didReceiveData(bytes, n);
    };
    handlers.finish = [self, current] {
        if (current()) self->connectionDidFinishLoading();
    };
    handlers.failure = [self, current](const ErrorPtr& error) {
        if (current()) self->didFailWithError(error);
    };
    // Bytes of an earlier reply, such as the page sent with a 401, must not stand before the new
    // one.
    responseData_.clear();
    // A reply beyond what the reader accepts is refused while it arrives, not after it has all been read.
    platform::HttpLimits limits;
    limits.maxBodyBytes = soapReplyLimits().maxBytes;
    connection_ = platform::HttpConnection::start(std::move(request), std::move(handlers), platform::RunLoop::current(),
                                                  limits);
}

void SoapBindingOperation::log(const std::string& line) const {
    if (binding_->logXMLInOut()) platform::log::write(platform::LogLevel::Info, line);
}

// Returns true when the reply has been dealt with, by a retry or by a failure, and the caller must
// then stop. False leaves the 401 to the remaining checks of didReceiveResponse, where a reply in
// a SOAP type is still read.
bool SoapBindingOperation::answerChallenge(const platform::HttpResponse& response) {
    auto challenge = response.header("WWW-Authenticate");
    if (response.status != 401 || !challenge) return false;
    auto user = binding_->authUsername();
    auto password = binding_->authPassword();
    // Only credentials the caller gave answer a challenge, and only the Basic scheme; otherwise the reply is
    // taken as it is.
    if (!user || !password || !lower(trim(*challenge)).starts_with("basic")) return false;
    // A second challenge means the credentials were refused, so the call fails here; without this
    // flag it would send the same ones again and again.
    if (challenged_) {
        if (connection_) connection_->cancel();
        didFailWithError(makeError(kConnectionAuthenticationErrorDomain, 0, "Authentication Error"));
        return true;
    }
    challenged_ = true;
    // The first connection is stopped before connect puts the new one in its place, since after
    // that nothing here could reach it any more.
    if (connection_) connection_->cancel();
    std::string pair = *user + ":" + *password;
    platform::HttpRequest retry = request_;
    retry.headers.insert(retry.headers.begin(),
                         {"Authorization", "Basic " + platform::base64::encode(
                                                          reinterpret_cast<const uint8_t*>(pair.data()), pair.size())});
    // The joined user name and password are overwritten as soon as they are encoded, so this plain
    // copy does not linger in freed memory.
    OPENSSL_cleanse(pair.data(), pair.size());
    connect(std::move(retry));
    return true;
}

void SoapBindingOperation::didReceiveResponse(const platform::HttpResponse& response) {
    // Status and character set are kept because the body arrives later: parseReply needs the
    // character set, and connectionDidFinishLoading decides by the status.
    status_ = response.status;
    auto contentType = response.header("Content-Type");
    charset_ = contentType ? platform::xml::charsetOfContentType(*contentType) : std::string();
    log("ResponseStatus: " + std::to_string(response.status) + "\n");
    log("ResponseHeaders:\n" + redactHeaders(response.headers));

    std::string host = hostOnly(SoapBinding::hostHeaderForURL(binding_->address().value_or("")));
    std::vector<SoapHttpCookie> cookies;
    for (const auto& [name, value] : response.headers) {
        if (lower(name) != "set-cookie") continue;
        auto cookie = parseSetCookie(value);
        if (cookie && cookieFitsHost(*cookie, host)) cookies.push_back(std::move(*cookie));
    }
    // The cookies of this reply replace those held before, so a reply that sets none leaves the
    // list empty. This happens before the challenge and the type checks, so failed replies count
    // too.
    binding_->setCookies(std::move(cookies));

    // The challenge comes before the type check, because a 401 often carries an HTML page, which
    // would otherwise end the call before the credentials were tried.
    if (answerChallenge(response)) return;

    if (response.status >= 300 && response.status < 400) {
        // Not followed (see requestForBody): the call fails, and the log says where the service sent it.
        if (connection_) connection_->cancel();
        std::string to = hostHeaderOfLocation(response);
        SC_LOG_WNG(std::string(operationName()) + ": the service answered " + std::to_string(response.status) +
                   " redirecting to " + (to.empty() ? "no address" : to) + "; not followed, nothing was sent there");
        didFailWithError(makeError(binding_->service().httpErrorDomain, response.status,
                                   "The service redirected the call to another address (HTTP " +
                                       std::to_string(response.status) + "); it was not sent there."));
        return;
    }

    std::string mime = mimeTypeOf(response);
    // A SOAP type lets the body arrive even with an error status, since a fault usually comes with
    // 500. Any other type ends the call now: HTML with status 200 gives kUnexpectedMimeTypeCode,
    // with 404 the code 404 and "not found".
    if (isSoapReplyType(mime)) return;
    if (connection_) connection_->cancel();
    const char* domain = binding_->service().httpErrorDomain;
    if (response.status < 400)
        didFailWithError(makeError(domain, kUnexpectedMimeTypeCode, "Unexpected response MIME type to SOAP call:" + mime));
    else
        didFailWithError(makeError(domain, response.status, localizedStringForStatusCode(response.status)));
}

// A reply can come in several pieces of any size, even split inside a character, so the bytes are
// only collected here and read once complete.
void SoapBindingOperation::didReceiveData(const uint8_t* bytes, size_t length) {
    responseData_.insert(responseData_.end(), bytes, bytes + length);
}

// The error is stored in the response before finish, so that whoever is told of the end finds it
// there. After an end or a cancel it is ignored, which keeps the completion from being reported
// twice.
void SoapBindingOperation::didFailWithError(const ErrorPtr& error) {
    if (finished_ || cancelled_) return;
    if (error) log("ResponseError:\n" + error->description());
    response_->setError(error);
    finish(error);
}

void SoapBindingOperation::finish(const ErrorPtr&) {
    // The flag is set before the report, so a cancel or a late handler during it does nothing.
    // Letting go of the connection releases its handlers, which hold the operation.
    finished_ = true;
    ++generation_;
    connection_.reset();
    auto keep = shared_from_this();  // the delegate may drop its last reference while it is told
    reportCompletion();
}

void SoapBindingOperation::connectionDidFinishLoading() {
    if (finished_ || cancelled_) return;
    std::string_view text(reinterpret_cast<const char*>(responseData_.data()), responseData_.size());
    log("ResponseBody:\n" + redactSoapText(text, charset_));
    // The order matters: parseReply fills in the parts, the status check looks at them, and finish
    // comes last because it reports the outcome.
    parseReply();
    if (status_ >= 400) failWithTheStatusUnlessAnswered();
    finish(response_->error());
}

void SoapBindingOperation::failWithTheStatusUnlessAnswered() {
    // A gateway's error page or a JSON body sent in a SOAP type is well-formed or not, but it is no answer of
    // the service: the status says what went wrong, as it does for a body of any other type.
    auto parts = response_->bodyParts();
    // A 500 with a Fault has a body part and therefore stands as the service's answer, without an
    // error of its own. A 502 with an unrelated document has none and becomes "bad gateway".
    if (parts && !parts->empty()) return;
    const SoapServiceDescription& service = binding_->service();
    // What parseReply found wrong is passed along inside this error, and this one inside the
    // status error, so the details remain available behind the general message.
    auto unread = makeError(service.xmlErrorDomain, kBadReplyXmlCode, "neither the reply nor a fault in the answer",
                            {}, response_->error());
    response_->setBodyParts(std::nullopt);
    response_->setError(makeError(service.httpErrorDomain, status_, localizedStringForStatusCode(status_), {}, unread));
}

void SoapBindingOperation::parseReply() {
    const char* xmlDomain = binding_->service().xmlErrorDomain;
    if (responseData_.empty()) {
        // Without a single byte there is nothing to read, but the caller still waits for an end.
        response_->setError(makeError(xmlDomain, kBadReplyXmlCode, std::string(kBadReplyXmlMessage) + ": the reply is empty"));
        return;
    }
    ErrorPtr parseError;
    std::string_view text(reinterpret_cast<const char*>(responseData_.data()), responseData_.size());
    auto doc = parseSoapReply(text, &parseError, charset_);
    if (!doc || !doc->root()) {
        response_->setError(makeError(xmlDomain, kBadReplyXmlCode, kBadReplyXmlMessage, {}, parseError));
        return;
    }
    const char* replyName = replyElementName();
    const SoapClass* replyCls = replyClass();
    for (xmlNode* body = doc->root()->children; body; body = body->next) {
        // Body is found by its local name among the root's children, so any prefix will do and a
        // Header is passed over. If there is no Body, the parts stay unset.
        if (body->type != XML_ELEMENT_NODE || platform::xml::name(body) != "Body") continue;
        SoapBindingResponse::BodyParts parts;
        const xmlChar* bodyPrefix = body->ns ? body->ns->prefix : nullptr;
        for (xmlNode* child = body->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            std::string name = platform::xml::name(child);
            // Both the name and the class of the expected reply must be given; an operation
            // without them can still receive a Fault. Elements that are neither are ignored.
            if (replyName && replyCls && name == replyName) {
                ErrorPtr error;
                if (auto message = deserializeMessage(*replyCls, child, &error)) {
                    parts.push_back(message);
                } else if (error) {
                    // A reply element that does not fit its class: the call fails with the reason.
                    SC_LOG_WNG("SOAP reply refused: " + error->message());
                    // The error is recorded but the loop goes on, so other parts of the Body, a
                    // Fault among them, are still collected beside it.
                    response_->setError(error);
                }
            } else if (name == "Fault" && sameText(child->ns ? child->ns->prefix : nullptr, bodyPrefix)) {
                // A Fault is added as a body part and not set as the error, so the receiver has to
                // look among the parts to learn that the service refused the call.
                if (auto fault = SOAPFault::deserializeNode(child)) parts.push_back(fault);
            }
        }
        // Set even when nothing was recognised: an empty Body gives an empty list. With a status
        // of 400 or more that list counts as no answer.
        response_->setBodyParts(std::move(parts));
    }
}

}  // namespace webservice
