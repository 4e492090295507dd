/*
 * Serves HTTP/1.x on the loopback interface from one thread, which polls a wake pipe, the
 * listening socket and the open connections. A connection starts in Reading while its header is
 * collected, becomes Handed when the request goes to the first registered handler that accepts it,
 * and passes through Closing to Closed; it carries one request. Handlers queue output and wake the
 * thread, which sends it. lifecycleMutex_ serializes start() and stop(), mutex_ guards
 * registrations, running handlers and the error, and each connection has a mutex of its own.
 */
#include "engine/http/ZDRHTTPServer.h"
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <optional>
#include <cerrno>
#include <cstring>
#include "engine/actors/ZDRBgRelease.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Thread.h"
#include "platform/Mutex.h"

namespace {

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and count as
// a control byte.
bool hasControlBytes(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The result is a view into the caller's bytes and lives no longer than they do.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Setting -1 makes a second call harmless; closing the same number twice could hit a descriptor
// opened since.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The sizes are compared first because std::equal with three iterators would read past a shorter
// b. The casts are needed since tolower() is undefined for negative values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

}  // namespace

// The request line and header fields; false for bytes that are not an HTTP/1.x request.
bool ZDRHTTPParseRequest(std::string_view head, ZDRHTTPRequest& request) {
    std::vector<std::string_view> lines;
    // A bare \n ends a line as well as \r\n does, and a last line without an end still counts. The
    // lines are views into head.
    while (!head.empty()) {
        size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    if (lines.empty()) return false;
    std::string_view first = lines[0];
    size_t s1 = first.find(' ');
    // Exactly two spaces are accepted: "GET /a HTTP/1.1" splits at 3 and 6, while a missing
    // version or a third space fails.
    size_t s2 = s1 == std::string_view::npos ? s1 : first.find(' ', s1 + 1);
    if (s2 == std::string_view::npos || first.find(' ', s2 + 1) != std::string_view::npos) return false;
    std::string_view method = first.substr(0, s1), target = first.substr(s1 + 1, s2 - s1 - 1), version = first.substr(s2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), [](char c) { return isTokenChar(c); })) return false;
    if (target.empty() || hasControlBytes(target)) return false;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
    request.method = method;
    request.target = target;
    request.version = version;
    // An absolute-form target names the path after its authority.
    std::string_view path = target;
    if (path.substr(0, 7) == "http://") {
        size_t slash = path.find('/', 7);
        request.targetAuthority = std::string(path.substr(7, slash == std::string_view::npos ? slash : slash - 7));
        path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
    // The query and fragment are cut from the path but stay in target. With neither present the
    // search gives npos and the whole path is kept.
    request.path = path.substr(0, path.find_first_of("?#"));
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        size_t colon = lines[i].find(':');
        if (colon == 0 || colon == std::string_view::npos) return false;
        std::string_view name = lines[i].substr(0, colon);
        // A blank before the colon is refused here, and so is a continuation line that starts with
        // a blank, because a blank is no token character.
        if (!std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(c); })) return false;
        std::string_view value = trim(lines[i].substr(colon + 1));
        request.headerFields[std::string(name)] = value;
        // Counted separately, since the assignment above lets a later value replace an earlier one
        // under the same name, and isOwnHost() must know of a repeated Host.
        if (equalsIgnoringCase(name, "host")) {
            request.host = value;
            ++request.hostFields;
        }
    }
    return true;
}

// ---- connection

ZDRHTTPConnection::~ZDRHTTPConnection() { closeFd(fd_); }

// Queues a copy and leaves the sending to the server's thread, so the caller never waits for the
// client. After close() the bytes are dropped without any sign to the caller.
void ZDRHTTPConnection::write(const void* bytes, size_t length) {
    if (length == 0) return;
    {
        platform::MutexLock lock(mutex_);
        if (phase_ == Phase::Closing || phase_ == Phase::Closed) return;
        // Small pieces join the last piece of their own; large ones get a piece each.
        if (!out_.empty() && !out_.back().owner && out_.back().own.size() < 16384) {
            // The 16384 is tested before the append, so a piece of 16383 bytes still takes 10000
            // more. Growing a piece that is partly sent is fine: flush() holds this mutex too and
            // keeps an offset, not a pointer.
            out_.back().own.append(static_cast<const char*>(bytes), length);
        } else {
            Chunk chunk;
            chunk.own.assign(static_cast<const char*>(bytes), length);
            out_.push_back(std::move(chunk));
        }
    }
    // Done after the mutex is released: if this turns out to be the last reference to the server,
    // its destructor joins the server's thread, which may be waiting for this very mutex.
    if (auto server = server_.lock()) server->wake();
}

// The owner keeps the bytes alive until the piece leaves the queue. It must not be null, because
// flush() tells held pieces from copied ones by it.
void ZDRHTTPConnection::writeHeld(std::shared_ptr<const void> owner, const void* bytes, size_t length) {
    if (length == 0) return;
    {
        platform::MutexLock lock(mutex_);
        if (phase_ == Phase::Closing || phase_ == Phase::Closed) return;
        Chunk chunk;
        chunk.owner = std::move(owner);
        chunk.bytes = static_cast<const char*>(bytes);
        chunk.length = length;
        out_.push_back(std::move(chunk));
    }
    if (auto server = server_.lock()) server->wake();
}

// Marks the end of the answer and does not touch the socket: what is queued still goes out, and
// flush() closes the descriptor when the queue is empty. Calling it again does nothing.
void ZDRHTTPConnection::close() {
    {
        platform::MutexLock lock(mutex_);
        if (phase_ == Phase::Closing || phase_ == Phase::Closed) return;
        phase_ = Phase::Closing;
    }
    if (auto server = server_.lock()) server->wake();
}

// True from close() on, even while queued bytes are still being sent.
bool ZDRHTTPConnection::isClosed() const {
    platform::MutexLock lock(mutex_);
    return phase_ == Phase::Closing || phase_ == Phase::Closed;
}

// ---- handler

ZDRHTTPHandler::ZDRHTTPHandler(std::shared_ptr<void> context, ZDRHTTPRequest request,
                               std::shared_ptr<ZDRHTTPConnection> connection, std::weak_ptr<ZDRHTTPServer> server)
    : context_(std::move(context)), request_(std::move(request)), connection_(std::move(connection)),
      server_(std::move(server)) {}

// A handler dropped without endResponse() must still end its connection, which would otherwise
// stay in Handed, where the header deadline no longer applies.
ZDRHTTPHandler::~ZDRHTTPHandler() {
    if (connection_) connection_->close();
}

// The connection is moved out under the lock, so of two callers only one closes it, and
// fileHandle() gives null from then on. The server's own reference to the handler remains until
// closeHandler() or stop() removes it.
void ZDRHTTPHandler::endResponse() {
    std::shared_ptr<ZDRHTTPConnection> connection;
    {
        platform::MutexLock lock(mutex_);
        connection = std::move(connection_);
        server_.reset();
    }
    if (connection) connection->close();
}

std::shared_ptr<ZDRHTTPConnection> ZDRHTTPHandler::fileHandle() const {
    platform::MutexLock lock(mutex_);
    return connection_;
}

// Null once the response has ended or the server is gone, so callers must test it.
std::shared_ptr<ZDRHTTPServer> ZDRHTTPHandler::server() const {
    platform::MutexLock lock(mutex_);
    return server_.lock();
}

// ---- server

namespace {
// The server whose thread this is ("http_server"), none elsewhere.
thread_local const ZDRHTTPServer* tServing = nullptr;
}  // namespace

std::shared_ptr<ZDRHTTPServer> ZDRHTTPServer::make(int port) {
    // The server's thread holds the server for moments (a connection made, a handler asked for): when that is
    // the last reference, the destructor, which joins that thread, runs on a "bgrelease" thread instead.
    return std::shared_ptr<ZDRHTTPServer>(new ZDRHTTPServer(port), [](ZDRHTTPServer* server) {
        if (tServing == server) performBgRelease([server] { delete server; });
        else delete server;
    });
}

ZDRHTTPServer::ZDRHTTPServer(int port) : port_(port) {}

ZDRHTTPServer::~ZDRHTTPServer() {
    // The thread has to leave run() before the descriptors it polls are closed below. A
    // std::thread that is still joinable when destroyed would also terminate the process.
    if (thread_.joinable()) {
        stopRequested_ = true;
        wake();
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
    closeFd(listenFd_);
    closeFd(wakePipe_[0]);
    closeFd(wakePipe_[1]);
}

// Keeps the list in ascending priority, with a new entry ahead of its equals: given 0, 5, 5,
// another 5 goes in at index 1. Handlers are asked in list order, so the lowest number comes first
// and, among equals, the latest registered.
void ZDRHTTPServer::registerHandler(ZDRHTTPHandlerClass handlerClass, std::shared_ptr<void> context, int priority) {
    platform::MutexLock lock(mutex_);
    auto at = std::find_if(registered_.begin(), registered_.end(), [&](const Registration& r) { return r.priority >= priority; });
    registered_.insert(at, Registration{priority, std::move(handlerClass), std::move(context)});
}

std::vector<std::string> ZDRHTTPServer::registeredHandlerNames() const {
    platform::MutexLock lock(mutex_);
    std::vector<std::string> names;
    for (const auto& r : registered_) names.push_back(r.handlerClass.name);
    return names;
}

platform::ErrorPtr ZDRHTTPServer::error() const {
    platform::MutexLock lock(mutex_);
    return error_;
}

// Counts handlers from just before startResponse() until closeHandler() or stop() takes them out.
size_t ZDRHTTPServer::activeHandlerCount() const {
    platform::MutexLock lock(mutex_);
    return responseHandlers_.size();
}

// exchange() returns the former state, so setting the same state again posts nothing.
void ZDRHTTPServer::setState(int32_t state) {
    if (state_.exchange(state) != state)
        platform::NotificationCenter::defaultCenter().post(kStateChangedNotification, this);
}

// Null only clears the last error. An error also closes the listening socket and brings the state
// back to Idle by way of Stopping, which lets start() be called again. The error is stored before
// the state changes, so whoever reacts to the change finds it.
void ZDRHTTPServer::setError(platform::ErrorPtr error) {
    {
        platform::MutexLock lock(mutex_);
        error_ = error;
    }
    if (error) {
        SC_LOG_ERR("HTTPServer error: " + error->message());
        closeFd(listenFd_);
        setState(Stopping);
        setState(Idle);
    }
}

// A byte in the pipe makes poll() return. The write may be ignored when it fails on a full pipe,
// because the bytes already in there wake the thread anyway. Before the first start there is no
// pipe and nothing to wake.
void ZDRHTTPServer::wake() {
    if (wakePipe_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
    }
}

// Does nothing unless the server is Idle. A step that fails goes through setError(), so the caller
// learns of it from state() and error(), not from a return value.
void ZDRHTTPServer::start() {
    platform::MutexLock lifecycle(lifecycleMutex_);
    if (state_ != Idle) return;
    setError(nullptr);
    setState(Starting);
    // Non-blocking, so that acceptAll() can accept until nothing is left without hanging the only
    // thread that serves.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) {
        setError(platform::makeError(kErrorDomain, 0, "Unable to create socket."));
        return;
    }
    // Lets a restart bind a fixed port again while connections of the previous run linger in
    // TIME_WAIT.
    int yes = 1;
    if (::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) {
        setError(platform::makeError(kErrorDomain, 0, "Unable to set socket options."));
        return;
    }
    // Loopback only: the stored objects are for this device's own web views, not for the network.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!bound && errno == EADDRINUSE && fallbackToFreePort_ && port_ != 0) {
        // Another process holds the port: any free one serves as well, since clients learn it from boundPort.
        address.sin_port = 0;
        bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (bound) SC_LOG_WNG("HTTPServer: port " + std::to_string(port_) + " is in use; listening on a free port instead");
    }
    if (!bound || ::listen(listenFd_, 64) != 0) {
        // Taken at once, because building the message may change errno.
        int e = errno;
        setError(platform::makeError(kErrorDomain, 0, "Unable to bind socket to address (errno=" + std::to_string(e) + " " +
                                                          std::strerror(e) + ")."));
        return;
    }
    // With port 0 the system picked the number, so it is read back here. isOwnHost() compares the
    // port that clients name with it.
    socklen_t length = sizeof address;
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) boundPort_ = ntohs(address.sin_port);
    // Made at the first start and kept until the destructor, since a handler that still holds a
    // connection may call wake() after stop().
    if (wakePipe_[0] < 0 && ::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        setError(platform::makeError(kErrorDomain, 0, "Unable to create socket."));
        return;
    }
    // stop() leaves this true, and run() would return at once if it were not reset before the
    // thread begins.
    stopRequested_ = false;
    thread_ = std::thread([this] {
        platform::Thread::setCurrentName("http_server");
        tServing = this;
        run();
    });
    setState(Running);
}

// The order matters. The thread is joined first, because it uses connections_ without a lock for
// the list; then the handlers are ended, and last the sockets are closed, with any output not yet
// sent being lost.
void ZDRHTTPServer::stop() {
    platform::MutexLock lifecycle(lifecycleMutex_);
    if (state_ != Running) return;
    setState(Stopping);
    stopRequested_ = true;
    wake();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
    // Swapped out, so that endResponse() and the handlers' destructors run without mutex_ held.
    std::set<std::shared_ptr<ZDRHTTPHandler>> handlers;
    {
        platform::MutexLock lock(mutex_);
        handlers.swap(responseHandlers_);
    }
    for (const auto& handler : handlers) handler->endResponse();
    closeFd(listenFd_);
    for (auto& connection : connections_) {
        // A handler may still hold this connection on another thread. With phase and descriptor
        // changed together under the mutex, its later writes are dropped and do not reach a closed
        // descriptor.
        platform::MutexLock lock(connection->mutex_);
        connection->phase_ = ZDRHTTPConnection::Phase::Closed;
        closeFd(connection->fd_);
    }
    connections_.clear();
    boundPort_ = 0;
    setState(Idle);
}

// One turn builds the poll list, waits, reads and flushes the connections, removes the closed ones
// and accepts new ones last. stopRequested_ is looked at once per turn, so whoever sets it must
// also call wake().
void ZDRHTTPServer::run() {
    using Clock = std::chrono::steady_clock;
    // Slot 0 is the wake pipe, slot 1 the listening socket, and slot i + 2 belongs to
    // connections_[i].
    std::vector<pollfd> fds;
    while (!stopRequested_) {
        fds.clear();
        fds.push_back({wakePipe_[0], POLLIN, 0});
        const auto now = Clock::now();
        auto nextDeadline = Clock::time_point::max();
        // New connections only while there is room for them (or an idle one can make room) and descriptors are
        // not known to be out.
        const bool paused = acceptPausedUntil_ > now;
        const bool accepting = !paused && (connections_.size() < maxConnections_ || hasIdleConnection());
        // poll() skips a negative descriptor, so the slot stays in place and the numbering of the
        // connections holds.
        fds.push_back({accepting ? listenFd_ : -1, POLLIN, 0});
        if (paused) nextDeadline = acceptPausedUntil_;
        for (auto& connection : connections_) {
            platform::MutexLock lock(connection->mutex_);
            short events = 0;
            // A socket whose peer has finished sending stays readable, and an idle one is nearly
            // always writable; asking for either event without need would make poll() return at
            // once on every turn.
            if (!connection->peerDone_) events |= POLLIN;
            if (connection->hasOutput()) events |= POLLOUT;
            fds.push_back({connection->fd_, events, 0});
            if (connection->phase_ == ZDRHTTPConnection::Phase::Reading) {
                // A client that never finishes its header must not hold its connection for ever.
                if (connection->headerDeadline_ <= now) {
                    connection->phase_ = ZDRHTTPConnection::Phase::Closed;
                    closeFd(connection->fd_);
                    // The closed number must not be polled, as it may soon belong to another file.
                    // The entry itself stays, to keep the slots in step with connections_.
                    fds.back().fd = -1;
                } else {
                    nextDeadline = std::min(nextDeadline, connection->headerDeadline_);
                }
            }
        }
        // -1 waits without limit. A deadline is rounded up: 0.4 ms left gives 1, where 0 would
        // make the loop spin until the time is reached.
        int timeout = -1;
        if (nextDeadline != Clock::time_point::max())
            timeout = int(std::chrono::ceil<std::chrono::milliseconds>(nextDeadline - now).count());
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            SC_LOG_ERR(std::string("HTTPServer poll failed: ") + std::strerror(errno));
            break;
        }
        if (fds[0].revents) {
            char drain[256];
            // Emptied completely, or the next poll() would return at once; many wakes thus cost
            // one turn. The pipe is non-blocking, so the last read fails and does not hang.
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        // Connections accepted below are polled from the next turn on; the list keeps its order until then.
        const size_t polled = connections_.size();
        for (size_t i = 0; i < polled; ++i) {
            auto connection = connections_[i];
            short revents = fds[i + 2].revents;
            // poll() reports POLLHUP and POLLERR without being asked; the recv() in readFrom()
            // then finds out whether the peer ended or the connection failed.
            if (revents & (POLLIN | POLLHUP | POLLERR)) readFrom(connection);
            // Called whatever the events were: a connection closed with nothing left to send gets
            // no POLLOUT, and this call, on the turn that wake() brought about, is what closes its
            // socket.
            flush(*connection);
        }
        connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                          [](const std::shared_ptr<ZDRHTTPConnection>& c) {
                                              platform::MutexLock lock(c->mutex_);
                                              return c->phase_ == ZDRHTTPConnection::Phase::Closed;
                                          }),
                           connections_.end());
        if (fds[1].revents & POLLIN) acceptAll();
    }
}

// Idle means still waiting for a complete header. A connection already handed over is not given up
// for a new client.
bool ZDRHTTPServer::hasIdleConnection() const {
    return std::any_of(connections_.begin(), connections_.end(), [](const std::shared_ptr<ZDRHTTPConnection>& c) {
        platform::MutexLock lock(c->mutex_);
        return c->phase_ == ZDRHTTPConnection::Phase::Reading;
    });
}

// The search itself marks and closes the connection it finds, so that the test and the change
// happen under one lock. Returns false when no connection is still reading.
bool ZDRHTTPServer::evictOldestIdle() {
    // Connections are kept in the order they were accepted: the first one still reading is the oldest.
    auto oldest = std::find_if(connections_.begin(), connections_.end(), [](const std::shared_ptr<ZDRHTTPConnection>& c) {
        platform::MutexLock lock(c->mutex_);
        if (c->phase_ != ZDRHTTPConnection::Phase::Reading) return false;
        c->phase_ = ZDRHTTPConnection::Phase::Closed;
        closeFd(c->fd_);
        return true;
    });
    if (oldest == connections_.end()) return false;
    // Removed now and not at the end of the turn, because acceptAll() needs the place for the
    // client it is about to accept.
    connections_.erase(oldest);
    // One eviction in a hundred is logged, which keeps a rush of clients from filling the log.
    if (idleEvictions_++ % 100 == 0)
        SC_LOG_WNG("HTTPServer: " + std::to_string(maxConnections_) +
                   " connections open; the oldest one waiting for its request closed to serve a new client");
    return true;
}

// Accepts until nothing waits, no room can be made or descriptors run out. It adds to and removes
// from connections_, so it must run after the loop that matches poll slots to positions.
void ZDRHTTPServer::acceptAll() {
    while (true) {
        // Full: an idle connection makes room; with none, the rest wait in the listen queue. The client is
        // looked at first, so that no idle connection goes for a client that is not there.
        if (connections_.size() >= maxConnections_) {
            pollfd pending{listenFd_, POLLIN, 0};
            if (::poll(&pending, 1, 0) <= 0 || !(pending.revents & POLLIN) || !evictOldestIdle()) return;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // A signal came, or this client gave up while it waited; the next one in the queue may
            // still be there.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The pending connection stays readable on the listening socket: polling it again at once
                // would spin. Wait a little (connections close meanwhile) and try again.
                if (acceptPauses_++ % 100 == 0)
                    SC_LOG_WNG(std::string("HTTPServer: cannot accept (") + std::strerror(errno) + "); accepting paused");
                // Until then run() leaves the listening socket out of its poll, and it wakes at
                // this time to take it in again.
                acceptPausedUntil_ = std::chrono::steady_clock::now() + acceptBackoff_;
            }
            return;  // EAGAIN: nothing more waits
        }
        // The connection refers to the server weakly, so a handler that holds a connection for
        // long does not keep the server alive.
        auto connection = std::make_shared<ZDRHTTPConnection>(fd, std::static_pointer_cast<ZDRHTTPServer>(shared_from_this()));
        {
            platform::MutexLock connectionLock(connection->mutex_);
            // Set once at accept and not extended by arriving bytes, so a client that sends its
            // header one byte at a time runs out of time as well.
            connection->headerDeadline_ = std::chrono::steady_clock::now() + headerTimeout_;
        }
        connections_.push_back(std::move(connection));
    }
}

// Reads what has arrived and, once the header is complete, hands the request on. The outcome is
// decided under the connection's mutex but acted on after its release, because write(), close()
// and the handlers' calls take that mutex themselves.
void ZDRHTTPServer::readFrom(const std::shared_ptr<ZDRHTTPConnection>& connection) {
    std::optional<ZDRHTTPRequest> complete;
    bool tooLong = false;
    {
        platform::MutexLock lock(connection->mutex_);
        using Phase = ZDRHTTPConnection::Phase;
        if (connection->phase_ == Phase::Closed) return;
        char buffer[4096];
        while (true) {
            ssize_t n = ::recv(connection->fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                // A handler's connection: whatever follows the header (a body) is read and dropped.
                if (connection->phase_ != Phase::Reading) continue;
                connection->in_.append(buffer, size_t(n));
                // The 4 leaves room for the blank line after a header of exactly the allowed size.
                // As the check follows the append, the buffer can exceed this by at most one read
                // of 4096 bytes.
                if (connection->in_.size() > maxHeaderBytes_ + 4) break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < 0 && errno == EINTR) continue;
            // The peer is done sending (a half-close still takes the answer) or the connection failed. A
            // handler's answer still goes out as far as the peer takes it.
            connection->peerDone_ = true;
            if (n < 0) {  // reset or failed: nothing can be sent either; later writes are dropped
                connection->phase_ = Phase::Closed;
                connection->out_.clear();
                closeFd(connection->fd_);
                return;
            }
            break;
        }
        if (connection->phase_ != Phase::Reading) return;
        std::string& in = connection->in_;
        // The header ends at whichever blank line comes first: "GET / HTTP/1.0\n\n" ends at 14
        // with 2 bytes to skip. npos is the largest value, so the comparison below also holds when
        // no \r\n\r\n was found.
        size_t end = in.find("\r\n\r\n");
        size_t skip = 4;
        if (size_t lf = in.find("\n\n"); lf != std::string::npos && lf < end) {
            end = lf;
            skip = 2;
        }
        if (end == std::string::npos || end > maxHeaderBytes_) {
            if (in.size() <= maxHeaderBytes_) {
                if (connection->peerDone_) {  // the request will never be complete
                    connection->phase_ = Phase::Closed;
                    closeFd(connection->fd_);
                }
                return;  // wait for more
            }
            // Handed although no handler exists: whatever else the client sends is then read and
            // dropped while the refusal goes out.
            connection->phase_ = Phase::Handed;
            connection->in_.clear();
            tooLong = true;
        }
        ZDRHTTPRequest request;
        if (tooLong) {
        } else if (!ZDRHTTPParseRequest(std::string_view(in).substr(0, end), request)) {
            // Bytes that do not parse as a request get no answer; the connection just closes.
            connection->phase_ = Phase::Closed;
            closeFd(connection->fd_);
            return;
        } else {
            in.erase(0, end + skip);
            connection->phase_ = Phase::Handed;
            complete = std::move(request);
        }
    }
    if (tooLong) {
        SC_LOG_WNG("HTTPServer: request header over " + std::to_string(maxHeaderBytes_) + " bytes refused");
        sendErrorResponse(*connection, 431, "431 Request Header Fields Too Large",
                          "The request header is larger than " + std::to_string(maxHeaderBytes_) + " bytes.");
        connection->close();
        return;
    }
    requestComplete(connection, std::move(*complete));
}

bool ZDRHTTPServer::isOwnHost(const ZDRHTTPRequest& request) const {
    const std::string port = std::to_string(boundPort());
    auto own = [&](std::string_view host) {
        size_t colon = host.rfind(':');
        if (colon == std::string_view::npos || host.substr(colon + 1) != port) return false;
        std::string_view name = host.substr(0, colon);
        return name == "127.0.0.1" || equalsIgnoringCase(name, "localhost");
    };
    if (request.hostFields > 1) return false;
    // HTTP/1.1 requires the Host field; a 1.0 client may leave it out.
    if (request.hostFields == 0 && request.version != "HTTP/1.0") return false;
    if (request.hostFields == 1 && !own(request.host)) return false;
    // An absolute-form target names a host of its own, which has to match as well, whatever the
    // Host field says.
    return !request.targetAuthority || own(*request.targetAuthority);
}

// Runs on the server's thread, inside the poll loop: while startResponse() is busy no other
// connection is served, so long work belongs on another thread.
void ZDRHTTPServer::requestComplete(const std::shared_ptr<ZDRHTTPConnection>& connection, ZDRHTTPRequest request) {
    if (!isOwnHost(request)) {
        sendErrorResponse(*connection, 400, "400 Bad Request", "The request does not name this server as its host.",
                          !request.isHead());
        connection->close();
        return;
    }
    auto handler = handlerForRequest(request, connection);
    if (!handler) {
        sendErrorResponse(*connection, 404, "404 Not Found",
                          "The requested URL " + request.target + " was not found on this server.", !request.isHead());
        connection->close();
        return;
    }
    {
        platform::MutexLock lock(mutex_);
        // Added before startResponse(), since a handler may finish inside that call and
        // closeHandler() must then find it. The set also keeps the handler alive while it answers
        // later. mutex_ is released first, because closeHandler() takes it.
        responseHandlers_.insert(handler);
    }
    // An exception that left the thread's function would terminate the process; caught here, it
    // costs one request.
    try {
        handler->startResponse();
    } catch (const std::exception& e) {
        SC_LOG_ERR(std::string("HTTPServer handler failed: ") + e.what());
        closeHandlerWithErrorResponse(handler, 500, "500 Internal Server Error", "The request could not be answered.");
    }
}

// Sends what the socket takes now and returns; the rest waits for POLLOUT. sentOfFront_ counts the
// bytes of the first piece already gone: with 6000 of 10000 sent, the next send starts at 6000 and
// offers 4000.
void ZDRHTTPServer::flush(ZDRHTTPConnection& connection) {
    platform::MutexLock lock(connection.mutex_);
    using Phase = ZDRHTTPConnection::Phase;
    if (connection.phase_ == Phase::Closed) return;
    while (!connection.out_.empty()) {
        auto& chunk = connection.out_.front();
        const char* bytes = chunk.owner ? chunk.bytes : chunk.own.data();
        size_t length = chunk.owner ? chunk.length : chunk.own.size();
        size_t offset = connection.sentOfFront_;
        // MSG_NOSIGNAL turns a write to a peer that has gone into an error; otherwise SIGPIPE
        // would by default end the process.
        ssize_t n = ::send(connection.fd_, bytes + offset, length - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            connection.sentOfFront_ += size_t(n);
            if (connection.sentOfFront_ == length) {
                connection.out_.pop_front();
                connection.sentOfFront_ = 0;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        connection.out_.clear();  // the peer has gone: the rest is dropped
        connection.phase_ = Phase::Closed;
        closeFd(connection.fd_);
        return;
    }
    // The loop above leaves by its condition only when the queue is empty, so everything written
    // before close() has been given to the system by now.
    if (connection.phase_ == Phase::Closing) {
        // Unread request bytes would make the close a reset, which can cost the client the answer it has
        // not read yet; take what has arrived first.
        char drain[4096];
        while (::recv(connection.fd_, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        connection.phase_ = Phase::Closed;
        closeFd(connection.fd_);
    }
}

std::shared_ptr<ZDRHTTPHandler> ZDRHTTPServer::handlerForRequest(const ZDRHTTPRequest& request,
                                                                 const std::shared_ptr<ZDRHTTPConnection>& connection) {
    // Works on a copy, so that the handlers' own functions run without mutex_ and may call the
    // server. Null when no registration accepts the request.
    std::vector<Registration> registered;
    {
        platform::MutexLock lock(mutex_);
        registered = registered_;
    }
    for (const auto& r : registered)
        if (r.handlerClass.canHandleRequest && r.handlerClass.canHandleRequest(request))
            return r.handlerClass.make(r.context, request, connection,
                                       std::static_pointer_cast<ZDRHTTPServer>(shared_from_this()));
    return nullptr;
}

// Ends the response before taking mutex_, then drops the server's reference. A handler that stop()
// has already taken out is simply not found.
void ZDRHTTPServer::closeHandler(const std::shared_ptr<ZDRHTTPHandler>& handler) {
    if (!handler) return;
    handler->endResponse();
    platform::MutexLock lock(mutex_);
    responseHandlers_.erase(handler);
}

// Nothing is sent if the response has already ended, as fileHandle() is then null. The error goes
// to the end of the queue, so this is meant for a handler that has not begun its answer.
void ZDRHTTPServer::closeHandlerWithErrorResponse(const std::shared_ptr<ZDRHTTPHandler>& handler, unsigned status,
                                                  const std::string& title, const std::string& message,
                                                  const std::string& extraHeaders) {
    if (!handler) return;
    if (auto connection = handler->fileHandle())
        sendErrorResponse(*connection, status, title, message, !handler->request().isHead(), extraHeaders);
    closeHandler(handler);
}

// Clients go by the number, so a status without a phrase here can do with "Error".
const char* ZDRHTTPServer::reasonPhrase(unsigned status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        default: return "Error";
    }
}

// Fits text for element content and for quoted attributes. Each character is looked at once, so
// the & of an inserted entity is not escaped again: a<b&c becomes a&lt;b&amp;c.
std::string ZDRHTTPServer::escapeHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Queues a complete answer but leaves the connection open; the callers end it with close() or
// closeHandler().
void ZDRHTTPServer::sendErrorResponse(ZDRHTTPConnection& connection, unsigned status, const std::string& title,
                                      const std::string& message, bool withBody, const std::string& extraHeaders) {
    // The message can contain the request's target, which the client chose, so it is escaped
    // before it becomes part of the page.
    std::string t = escapeHTML(title), m = escapeHTML(message);
    std::string body = "<html><head><title>" + t + "</title></head>\r\n<body><h1>" + t + "</h1>\r\n<p>" + m + "</p></body></html>";
    // Content-Length counts the escaped body, and it stays the same for a HEAD request, which gets
    // the header alone. Each line in extraHeaders must end with \r\n, since the Connection field
    // follows directly.
    connection.write("HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                     "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                     extraHeaders + "Connection: close\r\n\r\n" + (withBody ? body : std::string()));
}
