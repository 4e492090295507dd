#include "platform/HttpClient.h"
#include <curl/curl.h>
#include <dlfcn.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <type_traits>
#include "platform/RunLoop.h"
#include "platform/Thread.h"
#include "platform/Mutex.h"
#include "platform/ThreadChecker.h"

namespace platform {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

bool httpEqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// An address without a scheme counts as https: it goes out as such (libcurl would guess plain http for it).
bool isHttpsUrl(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || url.find_first_of("/?#") < schemeEnd) return true;
    return url.size() >= scheme.size() && httpEqualsIgnoringCase(url.substr(0, scheme.size()), scheme);
}

std::string_view httpTrim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Whether a redirect to `location` (as the Location header gave it) goes where a request may follow it: to http or
// https, and from a request that went out as https only to https again. A relative location keeps the scheme it
// came from, which was one of those.
bool httpRedirectSchemeAllowed(bool fromHttps, std::string_view location) {
    // RFC 3986: a scheme is a letter, then letters, digits, "+", "-" or ".", ended by the first colon.
    size_t end = 0;
    while (end < location.size() && (std::isalnum(static_cast<unsigned char>(location[end])) ||
                                     ((location[end] == '+' || location[end] == '-' || location[end] == '.') && end > 0)))
        ++end;
    if (end == 0 || end >= location.size() || location[end] != ':' || !std::isalpha(static_cast<unsigned char>(location[0])))
        return true;
    std::string_view scheme = location.substr(0, end);
    return httpEqualsIgnoringCase(scheme, "https") || (!fromHttps && httpEqualsIgnoringCase(scheme, "http"));
}

// libcurl is opened at its first use rather than at exec: it brings two dozen libraries of its own (TLS,
// Kerberos, LDAP, SSH, ...) whose loading and relocation cost every start of the program some 40 ms before
// `main`, also the starts that never reach the network. The first transfer thread opens it, or the start-up
// beforehand on a thread of its own (`preloadHttpLibrary`); the calls are looked up once, all or none.
struct CurlCalls {
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
    std::string unavailable;  // why the library cannot be used; empty when it can
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

// The transfers whose threads may still be inside libcurl. Their threads are detached, so without this an
// exiting process would tear down libcurl and its TLS library under a thread still using them (a crash after
// everything else went well). Never destroyed: threads may still leave it while the process exits.
struct LiveHttpTransfers {
    platform::Mutex mutex;
    std::condition_variable_any ended;
    std::vector<HttpConnection*> running SC_GUARDED_BY(mutex);
};

LiveHttpTransfers& liveHttpTransfers() {
    static LiveHttpTransfers* const live = new LiveHttpTransfers;
    return *live;
}

void addLiveHttpTransfer(HttpConnection* connection) {
    auto& live = liveHttpTransfers();
    platform::MutexLock lock(live.mutex);
    live.running.push_back(connection);
}

void removeLiveHttpTransfer(HttpConnection* connection) {
    auto& live = liveHttpTransfers();
    {
        platform::MutexLock lock(live.mutex);
        std::erase(live.running, connection);
    }
    live.ended.notify_all();
}

// Cancels every running transfer and waits, briefly, for their threads to leave libcurl. A transfer stuck
// where cancelling cannot reach it (a name lookup inside the system resolver) does not hold the exit up for long.
void stopHttpTransfersAtExit() {
    auto& live = liveHttpTransfers();
    platform::MutexLock lock(live.mutex);
    // The registry's lock keeps each connection alive here: its thread removes it before letting it go.
    for (HttpConnection* connection : live.running) connection->cancel();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!live.running.empty() && std::chrono::steady_clock::now() < until)
        live.ended.wait_until(lock, until);
}

// Opening the library (loading it and its dependencies, then its initialisation) may still be under way on a
// transfer thread when the program ends. The exit would then run the just-loaded libraries' clean-up under that
// thread, so the program's own clean-up waits for the opening first (it runs before the libraries' clean-up).
struct HttpLibraryOpening {
    platform::Mutex mutex;
    std::condition_variable_any done;
    bool underWay SC_GUARDED_BY(mutex) = false;
};

HttpLibraryOpening& httpLibraryOpening() {
    static HttpLibraryOpening* const opening = new HttpLibraryOpening;  // never destroyed: see the waiter
    return *opening;
}

struct HttpLibraryOpeningWaiter {
    HttpLibraryOpeningWaiter() { httpLibraryOpening(); }
    ~HttpLibraryOpeningWaiter() {
        auto& opening = httpLibraryOpening();
        platform::MutexLock lock(opening.mutex);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (opening.underWay && std::chrono::steady_clock::now() < until) opening.done.wait_until(lock, until);
    }
} httpLibraryOpeningWaiter;

CurlCalls openCurlNow();

CurlCalls openCurl() {
    auto& opening = httpLibraryOpening();
    {
        platform::MutexLock lock(opening.mutex);
        opening.underWay = true;
    }
    CurlCalls calls = openCurlNow();
    {
        platform::MutexLock lock(opening.mutex);
        opening.underWay = false;
    }
    opening.done.notify_all();
    return calls;
}

CurlCalls openCurlNow() {
    CurlCalls calls;
    void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        calls.unavailable = std::string("The HTTP library ") + kCurlLibrary + " could not be loaded: " +
                            (why ? why : "unknown cause");
        return calls;
    }
    std::string missing;
    auto find = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
        if (!call) missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    decltype(&::curl_global_init) global_init = nullptr;
    find(global_init, "curl_global_init");
    find(calls.easy_init, "curl_easy_init");
    find(calls.easy_setopt, "curl_easy_setopt");
    find(calls.easy_getinfo, "curl_easy_getinfo");
    find(calls.easy_strerror, "curl_easy_strerror");
    find(calls.easy_cleanup, "curl_easy_cleanup");
    find(calls.multi_init, "curl_multi_init");
    find(calls.multi_add_handle, "curl_multi_add_handle");
    find(calls.multi_perform, "curl_multi_perform");
    find(calls.multi_info_read, "curl_multi_info_read");
    find(calls.multi_poll, "curl_multi_poll");
    find(calls.multi_wakeup, "curl_multi_wakeup");
    find(calls.multi_remove_handle, "curl_multi_remove_handle");
    find(calls.multi_cleanup, "curl_multi_cleanup");
    find(calls.slist_append, "curl_slist_append");
    find(calls.slist_free_all, "curl_slist_free_all");
    find(calls.url, "curl_url");
    find(calls.url_set, "curl_url_set");
    find(calls.url_get, "curl_url_get");
    find(calls.url_cleanup, "curl_url_cleanup");
    find(calls.free, "curl_free");
    if (!missing.empty()) {
        // The library stays open (a handle other code may share); nothing of it is called.
        calls = CurlCalls{};
        calls.unavailable = std::string("The HTTP library ") + kCurlLibrary + " lacks " + missing + ".";
        return calls;
    }
    if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        calls = CurlCalls{};
        calls.unavailable = std::string("The HTTP library ") + kCurlLibrary + " could not be initialised.";
        return calls;
    }
    // The library's own exit handlers (its TLS library's clean-up) were registered by the initialisation just
    // now; exit handlers run last-registered first, so this one stops the transfer threads before those run.
    std::atexit(stopHttpTransfersAtExit);
    return calls;
}

// Opened once by whichever thread asks first; the others wait for it. Never destroyed: a transfer thread may
// still be ending while the process exits.
const CurlCalls& curl() {
    static const CurlCalls* const calls = new CurlCalls(openCurl());
    return *calls;
}

// "scheme://host:port" (lower case, the scheme's default port written out) of the address libcurl goes to when it
// follows `location` from `from`, read by libcurl's own parser with the flags it follows a redirect with, so that
// no way of writing an address ("http:/host", a user name, a port of its own) reads one way here and another there;
// empty when libcurl could not follow it.
std::string httpRedirectTargetOrigin(const std::string& from, const std::string& location) {
    CURLU* url = curl().url();
    if (!url) return {};
    std::string origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl().url_set(url, CURLUPART_URL, from.c_str(), 0) == CURLUE_OK &&
        curl().url_set(url, CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
        curl().url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl().url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl().url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin = std::string(scheme) + "://" + host + ":" + port;
        for (char& c : origin) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    curl().free(scheme);
    curl().free(host);
    curl().free(port);
    curl().url_cleanup(url);
    return origin;
}

struct CurlErrorText {
    HttpErrorCode code;
    const char* message;
};

CurlErrorText classifyCurlResult(CURLcode result) {
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT: return {HttpErrorCode::TimedOut, "The request timed out."};
    case CURLE_COULDNT_CONNECT: return {HttpErrorCode::CannotConnect, "Could not connect to the server."};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {HttpErrorCode::HostNotFound, "A server with the specified host name could not be found."};
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return {HttpErrorCode::BadUrl, "The URL is not valid."};
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return {HttpErrorCode::ConnectionLost, "The network connection was lost."};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return {HttpErrorCode::SecureConnectionFailed, "A secure connection to the server could not be made."};
    case CURLE_TOO_MANY_REDIRECTS: return {HttpErrorCode::TooManyRedirects, "Too many redirects."};
    case CURLE_FILESIZE_EXCEEDED: return {HttpErrorCode::ResponseTooLarge, "The response body is too large."};
    case CURLE_WEIRD_SERVER_REPLY: return {HttpErrorCode::BadResponse, "The server's answer is no HTTP response."};
    default: return {HttpErrorCode::Unknown, "The request failed."};
    }
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (httpEqualsIgnoringCase(key, name)) return value;
    return std::nullopt;
}

int64_t HttpResponse::expectedContentLength() const {
    auto text = header("Content-Length");
    if (!text) return -1;
    std::string_view digits = httpTrim(*text);
    int64_t value = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return -1;
    return value;
}

// State of the running transfer, touched only on the transfer thread (inside libcurl's callbacks).
struct HttpConnection::Transfer {
    HttpConnection* connection = nullptr;
    CURL* easy = nullptr;
    HttpResponse response;
    size_t headerBytes = 0;
    uint64_t bodyBytes = 0;
    bool responseSent = false;
    bool failed = false;  // a callback stopped the transfer with its own reason
    bool stoppedAtRedirect = false;  // a redirect not followed was handed to the caller as the response
    HttpErrorCode failCode = HttpErrorCode::Unknown;
    std::string failMessage;
    SteadyTime lastActivity = std::chrono::steady_clock::now();
    curl_off_t lastDown = 0, lastUp = 0;

    void fail(HttpErrorCode code, std::string message) {
        if (failed) return;
        failed = true;
        failCode = code;
        failMessage = std::move(message);
    }

    bool wouldResendBodyElsewhere(const std::string& location) const {
        // libcurl follows a 301, 302 or 303 with a GET without the body; every other 3xx that names a Location
        // (307 and 308, but also 300, 305, 306 and the unassigned ones) it repeats with the method and body.
        const int status = response.status;
        if (status == 301 || status == 302 || status == 303) return false;
        if (connection->request_.body.empty()) return false;
        char* url = nullptr;
        std::string from = curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url
                               ? std::string(url)
                               : connection->request_.url;
        // Where either address cannot be read, the redirect is not followed: nothing may go where it was not checked.
        const std::string target = httpRedirectTargetOrigin(from, location);
        return target.empty() || target != httpRedirectTargetOrigin(from, from);
    }

    void sendResponse() {
        responseSent = true;
        char* url = nullptr;
        if (curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) response.url = url;
        char* method = nullptr;
        if (curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_METHOD, &method) == CURLE_OK && method) response.method = method;
        if (response.status == 0) {
            long code = 0;
            curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            response.status = int(code);
        }
        auto* c = connection;
        c->deliver([c, response = response] {
            if (c->cancelled_ || c->terminalDelivered_) return;
            if (c->handlers_.response) c->handlers_.response(response);
        });
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t length = size * count;
        t->lastActivity = std::chrono::steady_clock::now();
        if (t->connection->cancelled_) return 0;
        std::string_view line(buffer, length);
        if (line.starts_with("HTTP/")) {
            // A new response begins: an interim one (100 Continue) or one after a redirect.
            t->response.headers.clear();
            t->headerBytes = 0;
            t->response.status = 0;
            auto space = line.find(' ');
            if (space != std::string_view::npos) {
                std::string_view rest = httpTrim(line.substr(space + 1));
                int status = 0;
                std::from_chars(rest.data(), rest.data() + rest.size(), status);
                t->response.status = status;
            }
        }
        t->headerBytes += length;
        if (t->headerBytes > t->connection->limits_.maxHeaderBytes) {
            t->fail(HttpErrorCode::ResponseTooLarge, "The response header is too large.");
            return 0;
        }
        std::string_view content = httpTrim(line);
        if (content.empty()) {
            int status = t->response.status;
            if (status / 100 == 1) return length;
            if (t->connection->request_.followRedirects && status / 100 == 3 && t->response.header("Location")) {
                const std::string location = *t->response.header("Location");
                // libcurl follows every 3xx that names a Location, and would refuse one to another scheme as a bad
                // address, as if the caller had given one: the server sent the request there, and nothing went.
                if (!httpRedirectSchemeAllowed(isHttpsUrl(t->connection->request_.url), location)) {
                    t->fail(HttpErrorCode::RedirectRefused,
                            "The server redirected the request to an address of another scheme; it was not sent there.");
                    return 0;
                }
                if (!t->wouldResendBodyElsewhere(location)) return length;  // libcurl follows it
                // A 307 or 308 (or a rarer 3xx) repeats the request with its body: to another server that body (a
                // form, a password) would go where the caller never sent it. The caller gets the redirect instead.
                t->stoppedAtRedirect = true;
                t->sendResponse();
                return 0;
            }
            uint64_t limit = t->connection->limits_.maxBodyBytes;
            int64_t expected = t->response.expectedContentLength();
            if (limit && expected > 0 && uint64_t(expected) > limit) {
                t->fail(HttpErrorCode::ResponseTooLarge, "The response body is too large.");
                return 0;
            }
            t->sendResponse();
            return length;
        }
        if (line.starts_with("HTTP/")) return length;
        if ((line.front() == ' ' || line.front() == '\t') && !t->response.headers.empty()) {
            t->response.headers.back().second += " ";
            t->response.headers.back().second += content;  // folded continuation line
            return length;
        }
        auto colon = content.find(':');
        if (colon == std::string_view::npos) return length;  // not a header line; ignore it
        t->response.headers.emplace_back(std::string(httpTrim(content.substr(0, colon))),
                                         std::string(httpTrim(content.substr(colon + 1))));
        return length;
    }

    static size_t onData(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t length = size * count;
        t->lastActivity = std::chrono::steady_clock::now();
        if (t->connection->cancelled_) return 0;
        if (!t->responseSent) t->sendResponse();
        t->bodyBytes += length;
        uint64_t limit = t->connection->limits_.maxBodyBytes;
        if (limit && t->bodyBytes > limit) {
            t->fail(HttpErrorCode::ResponseTooLarge, "The response body is too large.");
            return 0;
        }
        if (length == 0) return 0;
        std::vector<uint8_t> chunk(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + length);
        if (!t->connection->deliverChunk(std::move(chunk))) {
            if (!t->connection->cancelled_)
                t->fail(HttpErrorCode::NoDelivery, "The run loop that receives the response has ended.");
            return 0;
        }
        // Time spent waiting for a slow receiver is not the server's idleness.
        t->lastActivity = std::chrono::steady_clock::now();
        return length;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto* t = static_cast<Transfer*>(user);
        if (down != t->lastDown || up != t->lastUp) {
            t->lastDown = down;
            t->lastUp = up;
            t->lastActivity = std::chrono::steady_clock::now();
        }
        return t->connection->cancelled_ ? 1 : 0;
    }
};

void preloadHttpLibrary() {
    // Joined when the program ends, so that the library is never opened under an exiting process.
    struct Opener {
        std::once_flag started;
        std::thread thread;
        ~Opener() {
            if (thread.joinable()) thread.join();
        }
    };
    static Opener opener;
    std::call_once(opener.started, [] {
        opener.thread = std::thread([] {
            Thread::setCurrentName("http library");
            curl();
        });
    });
}

HttpConnection::HttpConnection(HttpRequest request, HttpHandlers handlers, std::shared_ptr<RunLoop> loop,
                               HttpLimits limits)
    : request_(std::move(request)), handlers_(std::move(handlers)), loop_(std::move(loop)), limits_(limits) {}

HttpConnection::~HttpConnection() = default;

std::shared_ptr<HttpConnection> HttpConnection::start(HttpRequest request, HttpHandlers handlers,
                                                      std::shared_ptr<RunLoop> deliverOn, HttpLimits limits) {
    if (!deliverOn) deliverOn = RunLoop::current();
    std::shared_ptr<HttpConnection> connection(
        new HttpConnection(std::move(request), std::move(handlers), std::move(deliverOn), limits));
    // The transfer thread keeps the connection alive until the transfer has ended; until then an exiting
    // process waits for it.
    addLiveHttpTransfer(connection.get());
    try {
        std::thread([connection] {
            connection->run();
            removeLiveHttpTransfer(connection.get());
        }).detach();
    } catch (...) {
        removeLiveHttpTransfer(connection.get());
        throw;
    }
    return connection;
}

bool HttpConnection::deliver(std::function<void()> task) {
    return loop_->post([self = shared_from_this(), task = std::move(task)] { task(); });
}

bool HttpConnection::deliverChunk(std::vector<uint8_t> chunk) {
    size_t size = chunk.size();
    {
        platform::MutexLock lock(mutex_);
        SC_ASSERT_MAY_WAIT();  // the transfer thread waits for the receiving loop to take what it was given
        while (!(cancelled_ || undelivered_ == 0 || undelivered_ + size <= limits_.deliveryWindow)) windowCv_.wait(lock);
        if (cancelled_) return false;
        undelivered_ += size;
    }
    bool posted = deliver([this, chunk = std::move(chunk)] {
        if (!cancelled_ && !terminalDelivered_ && handlers_.data) handlers_.data(chunk.data(), chunk.size());
        {
            platform::MutexLock lock(mutex_);
            undelivered_ -= chunk.size();
        }
        windowCv_.notify_all();
    });
    if (!posted) {
        platform::MutexLock lock(mutex_);
        undelivered_ -= size;
    }
    return posted;
}

void HttpConnection::deliverTerminal(ErrorPtr error) {
    deliver([this, error = std::move(error)] {
        if (cancelled_ || terminalDelivered_) return;
        terminalDelivered_ = true;
        if (error) {
            if (handlers_.failure) handlers_.failure(error);
        } else if (handlers_.finish) {
            handlers_.finish();
        }
    });
}

void HttpConnection::cancel() {
    if (cancelled_.exchange(true)) return;
    {
        platform::MutexLock lock(mutex_);
        if (multi_) curl().multi_wakeup(static_cast<CURLM*>(multi_));
    }
    windowCv_.notify_all();
    auto error = makeFailure(HttpErrorCode::Cancelled, "The request was cancelled.", 0, {});
    deliver([this, error] {
        if (terminalDelivered_) return;
        terminalDelivered_ = true;
        if (handlers_.failure) handlers_.failure(error);
    });
}

ErrorPtr HttpConnection::makeFailure(HttpErrorCode code, const std::string& message, long curlCode,
                                     const std::string& detail) const {
    Value::Dictionary info{{"url", request_.url}};
    if (curlCode) info["curlCode"] = curlCode;
    if (!detail.empty()) info["detail"] = detail;
    return makeError(kHttpErrorDomain, long(code), message, Value(std::move(info)));
}

void HttpConnection::run() {
    Thread::setCurrentName("http_transfer");
    if (const std::string& unavailable = curl().unavailable; !unavailable.empty()) {
        if (!cancelled_) deliverTerminal(makeFailure(HttpErrorCode::Unknown, unavailable, 0, {}));
        return;
    }
    Transfer t;
    t.connection = this;
    CURL* easy = curl().easy_init();
    CURLM* multi = curl().multi_init();
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    CURLcode result = CURLE_OK;
    bool answerNotHttp = false;

    if (!easy || !multi) {
        result = CURLE_FAILED_INIT;
    } else {
        t.easy = easy;
        for (const auto& [name, value] : request_.headers) {
            std::string line = name + ": " + value;
            if (value.empty()) line = name + ";";  // libcurl's way of sending an empty header
            headers = curl().slist_append(headers, line.c_str());
        }
        // No "Expect: 100-continue" round trip before bodies.
        headers = curl().slist_append(headers, "Expect:");

        curl().easy_setopt(easy, CURLOPT_URL, request_.url.c_str());
        curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A shop configuration may name a service by its host alone; what it sends (a login, an address
        // searched for) is not to go out in the clear on libcurl's guess of http.
        curl().easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "https");
        // A redirect never leaves https for http: what went encrypted would follow in the clear.
        curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, isHttpsUrl(request_.url) ? "https" : "http,https");
        curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
        curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl().easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
        curl().easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl().easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
        curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        const bool idleTimeout = request_.timeout > Clock::Duration::zero();
        const bool hasDeadline = request_.deadline > Clock::Duration::zero();
        const SteadyTime deadline =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<SteadyTime::duration>(hasDeadline ? request_.deadline : Clock::Duration::zero());
        if (idleTimeout) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(request_.timeout).count();
            curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::clamp<int64_t>(ms, 1, LONG_MAX)));
        }

        const std::string& method = request_.method;
        if (method == "HEAD") {
            curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "GET" && request_.body.empty()) {
            curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            if (method != "POST") curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request_.body.size()));
            curl().easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body.data());
        }

        {
            platform::MutexLock lock(mutex_);
            multi_ = multi;
        }
        curl().multi_add_handle(multi, easy);
        bool done = false;
        while (!done) {
            int running = 0;
            if (curl().multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int pending = 0;
            while (CURLMsg* message = curl().multi_info_read(multi, &pending)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done || cancelled_ || t.failed) break;
            int slice = 100;
            if (hasDeadline) {
                auto left = deadline - std::chrono::steady_clock::now();
                if (left <= SteadyTime::duration::zero()) {
                    t.fail(HttpErrorCode::TimedOut, "The request took longer than its deadline.");
                    break;
                }
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
                slice = int(std::clamp<int64_t>(ms + 1, 1, slice));
            }
            if (idleTimeout) {
                auto idle = std::chrono::steady_clock::now() - t.lastActivity;
                if (idle >= request_.timeout) {
                    t.fail(HttpErrorCode::TimedOut, "The request timed out.");
                    break;
                }
                auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(request_.timeout - idle);
                slice = int(std::clamp<int64_t>(remaining.count() + 1, 1, slice));
            }
            curl().multi_poll(multi, nullptr, 0, slice, nullptr);
        }
        {
            platform::MutexLock lock(mutex_);
            multi_ = nullptr;
        }
        // A response without header lines (HTTP/0.9 style) still gets its response call before the finish.
        if (done && result == CURLE_OK && !t.failed && !cancelled_ && !t.responseSent) t.sendResponse();
        // libcurl says "unsupported protocol" both of an address it will not use and of an answer that is no
        // HTTP (another service on the port, TLS bytes to plain http, a status line it cannot read). Only the
        // first sends nothing; once the request went out the address was good, and the shop may have acted on
        // it (an order placed): calling it a bad address would tell the caller that nothing reached the shop.
        long requestBytes = 0;
        answerNotHttp = result == CURLE_UNSUPPORTED_PROTOCOL &&
                        curl().easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK && requestBytes > 0;
        curl().multi_remove_handle(multi, easy);
    }
    if (easy) curl().easy_cleanup(easy);
    if (multi) curl().multi_cleanup(multi);
    curl().slist_free_all(headers);

    if (cancelled_) return;  // cancel() has sent the one failure
    if (t.failed) {
        deliverTerminal(makeFailure(t.failCode, t.failMessage, 0, {}));
    } else if (t.stoppedAtRedirect) {
        deliverTerminal(nullptr);  // the redirect was the response; its body is of no use to anyone
    } else if (result != CURLE_OK) {
        auto [code, message] = classifyCurlResult(answerNotHttp ? CURLE_WEIRD_SERVER_REPLY : result);
        std::string detail = errorText[0] ? errorText : curl().easy_strerror(result);
        deliverTerminal(makeFailure(code, message, long(result), detail));
    } else {
        deliverTerminal(nullptr);
    }
}

}  // namespace platform
