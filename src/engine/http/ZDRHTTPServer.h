#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "platform/Error.h"
#include "platform/Mutex.h"
#include "platform/Object.h"

class ZDRHTTPServer;

// A parsed request: method, request target as sent (the "relative string"), its path up to "?" (the
// "relative path", still percent-encoded) and the header fields (names as sent).
struct ZDRHTTPRequest {
    std::string method;
    std::string target;
    std::string path;
    std::string version;
    std::map<std::string, std::string> headerFields;
    // The Host field (any case of its name) and the authority of an absolute-form target; hostFields counts
    // the Host fields sent (more than one is refused).
    std::string host;
    int hostFields = 0;
    std::optional<std::string> targetAuthority;
    bool isHead() const { return method == "HEAD"; }
};

// Parses a request header (up to, not including, the blank line); false for bytes that are not an
// HTTP/1.0 or HTTP/1.1 request.
bool ZDRHTTPParseRequest(std::string_view head, ZDRHTTPRequest& request);

// One accepted connection. Handlers write their answer on any thread; the bytes are queued and sent by the
// server's thread, so a slow client never blocks the writer. Once closed, writes are dropped.
class ZDRHTTPConnection {
public:
    ZDRHTTPConnection(int fd, std::weak_ptr<ZDRHTTPServer> server) : fd_(fd), server_(std::move(server)) {}
    ~ZDRHTTPConnection();
    ZDRHTTPConnection(const ZDRHTTPConnection&) = delete;
    ZDRHTTPConnection& operator=(const ZDRHTTPConnection&) = delete;

    void write(const void* bytes, size_t length);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Queues bytes without copying them: they belong to `owner`, which is kept until they are sent.
    void writeHeld(std::shared_ptr<const void> owner, const void* bytes, size_t length);
    // Sends what is queued, then closes.
    void close();
    bool isClosed() const;

private:
    friend class ZDRHTTPServer;
    enum class Phase { Reading, Handed, Closing, Closed };

    // A piece of the answer: bytes of its own, or bytes that `owner` holds.
    struct Chunk {
        std::string own;
        std::shared_ptr<const void> owner;
        const char* bytes = nullptr;
        size_t length = 0;
    };
    bool hasOutput() const SC_REQUIRES(mutex_) { return !out_.empty(); }

    mutable platform::Mutex mutex_;
    int fd_;
    Phase phase_ SC_GUARDED_BY(mutex_) = Phase::Reading;
    bool peerDone_ SC_GUARDED_BY(mutex_) = false;
    std::chrono::steady_clock::time_point headerDeadline_ SC_GUARDED_BY(mutex_);
    std::string in_ SC_GUARDED_BY(mutex_);
    std::deque<Chunk> out_ SC_GUARDED_BY(mutex_);
    size_t sentOfFront_ SC_GUARDED_BY(mutex_) = 0;
    std::weak_ptr<ZDRHTTPServer> server_;
};

// Answers one request; made by the server for the first registered handler class that accepts the request.
// It owns the connection until its response ends.
class ZDRHTTPHandler : public std::enable_shared_from_this<ZDRHTTPHandler> {
public:
    ZDRHTTPHandler(std::shared_ptr<void> context, ZDRHTTPRequest request, std::shared_ptr<ZDRHTTPConnection> connection,
                   std::weak_ptr<ZDRHTTPServer> server);
    virtual ~ZDRHTTPHandler();

    virtual void startResponse() = 0;
    // Closes the connection (after what was written) and lets go of it and of the server. Idempotent.
    virtual void endResponse();

    const ZDRHTTPRequest& request() const { return request_; }
    const std::shared_ptr<void>& context() const { return context_; }
    // The connection, or none once the response has ended.
    std::shared_ptr<ZDRHTTPConnection> fileHandle() const;
    std::shared_ptr<ZDRHTTPServer> server() const;

private:
    const std::shared_ptr<void> context_;
    const ZDRHTTPRequest request_;
    mutable platform::Mutex mutex_;
    std::shared_ptr<ZDRHTTPConnection> connection_ SC_GUARDED_BY(mutex_);
    std::weak_ptr<ZDRHTTPServer> server_ SC_GUARDED_BY(mutex_);
};

// A handler class: whether it takes a request, and how to make one.
struct ZDRHTTPHandlerClass {
    using Make = std::function<std::shared_ptr<ZDRHTTPHandler>(std::shared_ptr<void> context, ZDRHTTPRequest request,
                                                               std::shared_ptr<ZDRHTTPConnection> connection,
                                                               std::weak_ptr<ZDRHTTPServer> server)>;
    std::string name;
    std::function<bool(const ZDRHTTPRequest&)> canHandleRequest;
    Make make;
};

// A small HTTP/1.1 server on the loopback interface only: other hosts on the network never reach it. Its
// own thread ("http_server") accepts connections and reads each request until its header is complete (at
// most maxHeaderBytes, else 431), hands it to the first registered handler class that accepts it (404 when
// none does), and sends what handlers write. Bytes that are not an HTTP request close the connection
// without an answer; a request body is read and dropped.
//
// A request must name this server as its host: the Host field (and an absolute-form target's authority)
// must be "127.0.0.1:<port>" or "localhost:<port>", else 400. So a web page that has its own host name
// resolved to the loopback address (DNS rebinding) cannot read what is served. HTTP/1.0 requests may omit
// the Host field.
//
// At most maxConnections connections are open at once. When a new client comes while they are all open,
// the oldest connection still waiting for its request header is closed to make room, so idle clients can
// never keep a request from being served; only while every connection is being answered do further clients
// wait in the listen queue. When the process runs out of file descriptors, accepting pauses for
// acceptBackoff instead of retrying at once, so the server never spins, and goes on answering the
// connections it has.
//
// State changes post "ZDRHTTPServerNotificationStateChanged" with the server as object.
class ZDRHTTPServer : public platform::Object {
public:
    enum State : int32_t { Idle = 0, Starting = 1, Running = 2, Stopping = 3 };
    static constexpr const char* kStateChangedNotification = "ZDRHTTPServerNotificationStateChanged";
    static constexpr const char* kErrorDomain = "ZDRHTTPServerErrorDomain";
    static constexpr size_t kDefaultMaxHeaderBytes = 16384;
    static constexpr size_t kDefaultMaxConnections = 256;

    // Port 0 takes a free port (see boundPort). Its last release never happens on the server's own thread.
    static std::shared_ptr<ZDRHTTPServer> make(int port);
    explicit ZDRHTTPServer(int port);
    ~ZDRHTTPServer() override;

    // Inserted before the first entry of equal or greater priority: ascending priorities, the newest first
    // among equal ones.
    void registerHandler(ZDRHTTPHandlerClass handlerClass, std::shared_ptr<void> context, int priority);
    std::vector<std::string> registeredHandlerNames() const;

    // Listens on 127.0.0.1 and starts the server's thread; a failure is kept as error() and leaves the
    // server idle.
    void start();
    // Ends every response, closes every connection and the listening socket; joins the server's thread.
    void stop();

    int32_t state() const { return state_.load(); }
    platform::ErrorPtr error() const;
    int port() const { return port_; }
    // The port listened on while running (the chosen one for port 0).
    int boundPort() const { return boundPort_.load(); }
    void setMaxHeaderBytes(size_t bytes) { maxHeaderBytes_ = bytes; }
    // A connection whose request header is not complete this long after it was accepted is closed (set
    // before start).
    void setHeaderTimeout(std::chrono::milliseconds timeout) { headerTimeout_ = timeout; }
    // Set before start.
    void setMaxConnections(size_t connections) { maxConnections_ = connections; }
    void setAcceptBackoff(std::chrono::milliseconds backoff) { acceptBackoff_ = backoff; }
    // When the port is taken by another process, listen on a free port chosen by the system instead (see
    // boundPort) rather than failing. Set before start.
    void setFallbackToFreePort(bool fallback) { fallbackToFreePort_ = fallback; }
    // Times accepting was paused for want of file descriptors.
    size_t acceptPauses() const { return acceptPauses_.load(); }
    // Idle connections closed to make room for a new client.
    size_t idleEvictions() const { return idleEvictions_.load(); }
    // Whether a request's host names this server (see the class comment).
    bool isOwnHost(const ZDRHTTPRequest& request) const;

    std::shared_ptr<ZDRHTTPHandler> handlerForRequest(const ZDRHTTPRequest& request,
                                                      const std::shared_ptr<ZDRHTTPConnection>& connection);
    // Ends the handler's response and forgets it.
    void closeHandler(const std::shared_ptr<ZDRHTTPHandler>& handler);
    // Sends an error page on the handler's connection, then closeHandler.
    void closeHandlerWithErrorResponse(const std::shared_ptr<ZDRHTTPHandler>& handler, unsigned status,
                                       const std::string& title, const std::string& message,
                                       const std::string& extraHeaders = {});
    // An HTML error page (texts escaped) with "Connection: close".
    // `withBody` false (the answer to HEAD) sends the header alone; `extraHeaders` are complete lines.
    static void sendErrorResponse(ZDRHTTPConnection& connection, unsigned status, const std::string& title,
                                  const std::string& message, bool withBody = true,
                                  const std::string& extraHeaders = {});
    static std::string escapeHTML(const std::string& text);
    static const char* reasonPhrase(unsigned status);

    size_t activeHandlerCount() const;

    // Wakes the server's thread (queued output, closed connections).
    void wake();

private:
    void setState(int32_t state);
    void setError(platform::ErrorPtr error);
    void run();
    void acceptAll();
    // Whether a connection still waits for its request header (one that could make room).
    bool hasIdleConnection() const;
    // Closes and forgets the oldest such connection; false when there is none.
    bool evictOldestIdle();
    void readFrom(const std::shared_ptr<ZDRHTTPConnection>& connection);
    void flush(ZDRHTTPConnection& connection);
    void requestComplete(const std::shared_ptr<ZDRHTTPConnection>& connection, ZDRHTTPRequest request);

    struct Registration {
        int priority;
        ZDRHTTPHandlerClass handlerClass;
        std::shared_ptr<void> context;
    };

    const int port_;
    std::atomic<int> boundPort_{0};
    std::atomic<int32_t> state_{Idle};
    size_t maxHeaderBytes_ = kDefaultMaxHeaderBytes;
    std::chrono::milliseconds headerTimeout_{30000};
    size_t maxConnections_ = kDefaultMaxConnections;
    std::chrono::milliseconds acceptBackoff_{100};
    bool fallbackToFreePort_ = false;
    std::chrono::steady_clock::time_point acceptPausedUntil_;  // the server thread's alone
    std::atomic<size_t> acceptPauses_{0};
    std::atomic<size_t> idleEvictions_{0};
    mutable platform::Mutex mutex_;
    platform::ErrorPtr error_ SC_GUARDED_BY(mutex_);
    std::vector<Registration> registered_ SC_GUARDED_BY(mutex_);
    std::set<std::shared_ptr<ZDRHTTPHandler>> responseHandlers_ SC_GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<ZDRHTTPConnection>> connections_;  // the server thread's alone
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopRequested_{false};
    std::thread thread_;
    platform::Mutex lifecycleMutex_;
};
