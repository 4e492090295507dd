#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Mutex.h"

namespace platform {

class RunLoop;

// Error domain and codes of failed transfers.
inline constexpr const char* kHttpErrorDomain = "HttpClient";
enum class HttpErrorCode : long {
    Unknown = 1,
    Cancelled = 2,
    TimedOut = 3,
    CannotConnect = 4,    // refused, unreachable
    HostNotFound = 5,
    ConnectionLost = 6,   // closed or reset before the response was complete
    BadUrl = 7,           // malformed, or a scheme other than http and https
    ResponseTooLarge = 8, // the header or body went beyond the connection's limits
    SecureConnectionFailed = 9,  // TLS hand-shake or certificate check failed
    TooManyRedirects = 10,
    NoDelivery = 11,      // the run loop that was to receive the results has ended
    RedirectRefused = 12, // a redirect to a scheme other than http and https, or from https to http: not followed
    BadResponse = 13,     // the server was reached and sent the request, but answered with what is no HTTP
                          // response (an unreadable status line or header): neither the address nor the network
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::vector<uint8_t> body;
    // Idle time-out: the request fails when connecting takes this long or no data moves for this long, so a
    // large answer that keeps arriving never times out. Zero or less: no idle time-out.
    Clock::Duration timeout = std::chrono::seconds(60);
    // Deadline over the whole exchange (connecting, sending, every byte of the answer): a server that keeps
    // the connection busy with a byte now and then still ends the request when it is reached. Zero or less:
    // none.
    Clock::Duration deadline = Clock::Duration::zero();
    // Follows a redirect (at most 10), never from https to http nor to another scheme (the request then fails
    // with RedirectRefused, nothing sent there). A redirect that would repeat a body to
    // another server (scheme, host or port) is not followed: the caller gets it as the response. That is every 3xx
    // with a Location but 301, 302 and 303 (which follow as a GET without the body): 307 and 308, and also 300,
    // 305, 306 and the unassigned ones, which libcurl follows like a 307. libcurl sends
    // the Authorization and Cookie headers given here to the first server only. A caller whose request must
    // reach one address only (a SOAP call with credentials in its body) turns it off and gets the 3xx answer
    // itself.
    bool followRedirects = true;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;  // in arrival order, names as the server wrote them
    std::string url;      // after redirects
    // The method of the request this answers: a 301, 302 or 303 makes a POST a GET without its body.
    std::string method;
    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // "Content-Length" as a number; -1 when absent or not a number.
    int64_t expectedContentLength() const;
};

struct HttpLimits {
    size_t maxHeaderBytes = 256 * 1024;         // all header lines of one response
    uint64_t maxBodyBytes = 1024ull << 20;      // 0: no limit
    // Received bytes that may wait for delivery; beyond it the transfer waits for the receiving loop to catch
    // up, so a slow receiver (one that blocks in its data handler) holds the server back instead of memory
    // growing without bound.
    size_t deliveryWindow = 4 << 20;
};

// What the receiving run loop is told. Exactly one of finish and failure ends every connection, also a
// cancelled one (with HttpErrorCode::Cancelled); nothing comes after it.
struct HttpHandlers {
    std::function<void(const HttpResponse&)> response;       // once, before any data
    std::function<void(const uint8_t*, size_t)> data;        // chunks in order, as they arrive
    std::function<void()> finish;
    std::function<void(const ErrorPtr&)> failure;
};

// Opens the HTTP library (libcurl, opened at its first use) on a thread of its own, so that the first transfer
// finds it open: the start calls it while the waiting overlay fades in. From any thread, any number of times.
void preloadHttpLibrary();

// One HTTP transfer over libcurl. It runs on a thread of its own ("http_transfer") and hands its results to
// the handlers on the given run loop's thread. Certificates are always checked.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // Starts the transfer at once. Without a loop the results go to the calling thread's loop.
    static std::shared_ptr<HttpConnection> start(HttpRequest request, HttpHandlers handlers,
                                                 std::shared_ptr<RunLoop> deliverOn = {}, HttpLimits limits = {});
    ~HttpConnection();

    // From any thread. Stops the transfer; the handlers get nothing more but the failure Cancelled (unless the
    // connection had already delivered its end). Called on the receiving loop's thread, no handler runs after
    // it returns except that failure, on a later turn.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    // True once the finish or failure handler has run.
    bool isDone() const { return terminalDelivered_.load(); }
    const HttpRequest& request() const { return request_; }

private:
    struct Transfer;
    HttpConnection(HttpRequest request, HttpHandlers handlers, std::shared_ptr<RunLoop> loop, HttpLimits limits);
    void run();
    bool deliver(std::function<void()> task);
    void deliverTerminal(ErrorPtr error);
    // Posts a chunk, first waiting while the delivery window is full; false when cancelled or undeliverable.
    bool deliverChunk(std::vector<uint8_t> chunk);
    ErrorPtr makeFailure(HttpErrorCode code, const std::string& message, long curlCode,
                         const std::string& detail) const;

    const HttpRequest request_;
    const HttpHandlers handlers_;
    const std::shared_ptr<RunLoop> loop_;
    const HttpLimits limits_;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> terminalDelivered_{false};  // written on the receiving loop only

    platform::Mutex mutex_;
    std::condition_variable_any windowCv_;
    size_t undelivered_ SC_GUARDED_BY(mutex_) = 0;  // bytes posted but not yet handed to the data handler
    void* multi_ SC_GUARDED_BY(mutex_) = nullptr;   // the running transfer's multi handle, for waking it on cancel
};

}  // namespace platform
