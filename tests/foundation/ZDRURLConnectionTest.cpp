#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <map>
#include <sstream>
#include <atomic>
#include <thread>
#include "foundation/ZDRMultipartPostRequest.h"
#include "foundation/ZDRNetworkActivity.h"
#include "foundation/ZDRThread.h"
#include "foundation/ZDRURLConnection.h"
#include "platform/Log.h"

using namespace std::chrono_literals;

namespace {
// A small HTTP/1.1 server on a free loopback port, one request per connection, on raw sockets so a route can
// answer exactly as a test needs (chunked, hanging up early, stalling).
class LocalServer {
public:
    struct Request {
        std::string method, path, body;
        std::map<std::string, std::string> headers;  // names in lower case
    };
    using Route = std::function<void(int fd, const Request&)>;

    explicit LocalServer(Route route) : route_(std::move(route)) {
        listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 16) != 0)
            throw std::runtime_error("test server cannot listen");
        socklen_t len = sizeof addr;
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~LocalServer() { stop(); }
    void stop() {
        if (stopping_.exchange(true)) return;
        shutdown(listenFd_, SHUT_RDWR);
        acceptor_.join();
        close(listenFd_);
        std::lock_guard lock(mutex_);
        for (auto& t : connections_) t.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    static void send(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    static void respond(int fd, int status, const std::string& body, const std::string& type = "text/plain") {
        send(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            int fd = accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] {
                Request request;
                if (readRequest(fd, request)) route_(fd, request);
                shutdown(fd, SHUT_WR);
                close(fd);
            });
        }
    }
    static bool readRequest(int fd, Request& r) {
        std::string data;
        char buffer[4096];
        size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, size_t(n));
        }
        std::istringstream head(data.substr(0, headerEnd));
        std::string line;
        std::getline(head, line);
        std::istringstream requestLine(line);
        requestLine >> r.method >> r.path;
        while (std::getline(head, line)) {
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (!value.empty() && value.back() == '\r') value.pop_back();
            r.headers[name] = value;
        }
        r.body = data.substr(headerEnd + 4);
        size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
        while (r.body.size() < length) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            r.body.append(buffer, size_t(n));
        }
        return true;
    }

    Route route_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};

// Records what the connection tells it; every callback must come on the connection's thread.
struct Recorder : ZDRURLConnectionDelegate {
    std::mutex mutex;
    std::string body;
    std::vector<size_t> chunks;
    platform::ErrorPtr error;
    bool finished = false;
    bool offThread = false;
    std::atomic<int> callbacks{0};
    ZDROneTimeEvent done;
    void check(ZDRURLConnection& c) {
        ++callbacks;
        if (!c.thread()->isCurrent()) offThread = true;
    }
    void didReceiveResponse(ZDRURLConnection& c, const platform::HttpResponse& r) override {
        check(c);
        c.setHttpStatus(uint32_t(r.status));
        c.setPayloadLength(uint32_t(std::max<int64_t>(0, r.expectedContentLength())));
    }
    void didReceiveData(ZDRURLConnection& c, const uint8_t* bytes, size_t length) override {
        check(c);
        std::lock_guard lock(mutex);
        body.append(reinterpret_cast<const char*>(bytes), length);
        chunks.push_back(length);
        c.bufferAs<std::string>()->append(reinterpret_cast<const char*>(bytes), length);
    }
    void didFinishLoading(ZDRURLConnection& c) override {
        check(c);
        finished = true;
        done.signalEvent();
    }
    void didFailWithError(ZDRURLConnection& c, const platform::ErrorPtr& e) override {
        check(c);
        error = e;
        done.signalEvent();
    }
};

platform::HttpRequest get(const std::string& url) {
    platform::HttpRequest r;
    r.url = url;
    r.timeout = 5s;
    return r;
}
}  // namespace

TEST(ZDRURLConnection, DeliversStatusAndBodyOnItsThread) {
    LocalServer local([](int fd, const LocalServer::Request& r) {
        if (r.path == "/ok")
            LocalServer::respond(fd, 200, "hello");
        else
            LocalServer::respond(fd, 404, "no such thing");
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    struct Case {
        const char* path;
        uint32_t status;
        const char* body;
    } cases[] = {{"/ok", 200, "hello"}, {"/missing", 404, "no such thing"}};
    for (const auto& c : cases) {
        auto recorder = std::make_shared<Recorder>();
        auto buffer = std::make_shared<std::string>();
        auto context = std::make_shared<int>(7);
        auto connection = ZDRURLConnection::make(get(local.url(c.path)), thread, buffer, context, recorder);
        ASSERT_TRUE(recorder->done.awaitEvent(10s));
        EXPECT_TRUE(recorder->finished) << c.path;
        EXPECT_EQ(connection->httpStatus(), c.status);
        EXPECT_EQ(connection->payloadLength(), std::string(c.body).size());
        EXPECT_EQ(*buffer, c.body);
        EXPECT_EQ(*connection->contextAs<int>(), 7);
        EXPECT_FALSE(recorder->offThread);
    }
}

TEST(ZDRURLConnection, StreamsChunkedBodiesAndPostsForms) {
    std::mutex seenMutex;
    std::string seenBody;
    LocalServer local([&](int fd, const LocalServer::Request& r) {
        if (r.path == "/chunked") {
            LocalServer::send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            for (int i = 0; i < 3; ++i) {
                LocalServer::send(fd, "3e8\r\n" + std::string(1000, char('a' + i)) + "\r\n");
                std::this_thread::sleep_for(2ms);
            }
            LocalServer::send(fd, "0\r\n\r\n");
        } else {
            std::lock_guard lock(seenMutex);
            seenBody = r.body;
            LocalServer::respond(fd, 200, r.method + " " + r.headers.at("content-type"));
        }
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");

    auto recorder = std::make_shared<Recorder>();
    auto connection = ZDRURLConnection::make(get(local.url("/chunked")), thread, std::make_shared<std::string>(),
                                             nullptr, recorder);
    ASSERT_TRUE(recorder->done.awaitEvent(10s));
    EXPECT_TRUE(recorder->finished);
    EXPECT_EQ(recorder->body, std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));

    auto form = ZDRMultipartPostRequest::makeWithURL(local.url("/form"), 5);
    form->appendStringParam("name", "Zürich & more");
    form->appendDataParam("blob", {1, 2, 3});
    auto poster = std::make_shared<Recorder>();
    auto post = ZDRURLConnection::make(form->request(), thread, std::make_shared<std::string>(), nullptr, poster);
    ASSERT_TRUE(poster->done.awaitEvent(10s));
    EXPECT_EQ(post->httpStatus(), 200u);
    EXPECT_EQ(poster->body, "POST multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY");
    std::lock_guard lock(seenMutex);
    EXPECT_NE(seenBody.find("name=\"name\"\r\n\r\nZürich & more\r\n--0xKhTmLbOuNdArY\r\n"), std::string::npos);
    EXPECT_EQ(seenBody.substr(seenBody.size() - 26), "\x01\x02\x03\r\n--0xKhTmLbOuNdArY--\r\n");
}

TEST(ZDRURLConnection, ReportsServersThatFailOrCloseEarly) {
    LocalServer local([](int fd, const LocalServer::Request&) {
        // Promises 100000 bytes and hangs up after 1000.
        LocalServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x'));
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    auto recorder = std::make_shared<Recorder>();
    auto connection =
        ZDRURLConnection::make(get(local.url("/early")), thread, std::make_shared<std::string>(), nullptr, recorder);
    ASSERT_TRUE(recorder->done.awaitEvent(10s));
    EXPECT_FALSE(recorder->finished);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->domain(), platform::kHttpErrorDomain);

    // Nobody listening on the port any more.
    std::string gone = local.url("/ok");
    local.stop();
    auto refused = std::make_shared<Recorder>();
    auto c2 = ZDRURLConnection::make(get(gone), thread, std::make_shared<std::string>(), nullptr, refused);
    ASSERT_TRUE(refused->done.awaitEvent(10s));
    ASSERT_TRUE(refused->error);
}

TEST(ZDRURLConnection, CancelSilencesTheDelegateAndStoppedThreadFails) {
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    LocalServer local([&](int fd, const LocalServer::Request&) {
        entered = true;
        while (!release) std::this_thread::sleep_for(1ms);
        LocalServer::respond(fd, 200, "late");
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> weakRecorder = recorder;
    auto connection =
        ZDRURLConnection::make(get(local.url("/slow")), thread, std::make_shared<std::string>(), nullptr, recorder);
    while (!entered) std::this_thread::sleep_for(1ms);
    connection->cancel();
    release = true;
    // The transfer ends on the thread; the delegate hears nothing and is let go.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return connection->isDone(); }, 10s));
    thread->performOnTarget([] {}, 0, true);
    EXPECT_EQ(recorder->callbacks, 0);
    recorder.reset();
    EXPECT_TRUE(weakRecorder.expired());

    // A connection whose thread has stopped fails at once instead of waiting for ever.
    auto stopped = ZDRThread::threadWithName("http_stopped");
    stopped->quit();
    auto failing = std::make_shared<Recorder>();
    auto c2 = ZDRURLConnection::make(get(local.url("/slow")), stopped, nullptr, nullptr, failing);
    ASSERT_TRUE(failing->error);
    EXPECT_EQ(failing->error->code(), long(platform::HttpErrorCode::NoDelivery));
}

TEST(ZDRNetworkActivity, IndicatorFollowsTheCountWithOneSecondGrace) {
    ASSERT_TRUE(platform::RunLoop::isMainThread());
    auto clock = std::make_shared<platform::ManualClock>();
    auto main = platform::RunLoop::main();
    main->setClock(clock);
    std::vector<bool> shown;
    ZDRNetworkActivity::setIndicatorHandler([&](bool on) { shown.push_back(on); });
    auto pump = [&] {
        for (int i = 0; i < 3; ++i) main->runPending();
    };
    ZDRNetworkActivity::reset();
    pump();
    shown.clear();

    ZDRNetworkActivity::startActivity();
    std::thread([] { ZDRNetworkActivity::startActivity(); }).join();
    pump();
    EXPECT_EQ(shown, (std::vector<bool>{true}));
    ZDRNetworkActivity::endActivity();
    clock->advanceSeconds(2);
    pump();
    EXPECT_TRUE(ZDRNetworkActivity::indicatorVisible());  // one still runs
    std::thread([] { ZDRNetworkActivity::endActivity(); }).join();
    pump();
    clock->advanceSeconds(0.5);
    pump();
    ZDRNetworkActivity::startActivity();  // within the second: stays on
    clock->advanceSeconds(0.6);
    pump();
    EXPECT_EQ(shown, (std::vector<bool>{true}));
    ZDRNetworkActivity::endActivity();
    pump();
    clock->advanceSeconds(0.99);
    pump();
    EXPECT_TRUE(ZDRNetworkActivity::indicatorVisible());
    clock->advanceSeconds(0.02);
    pump();
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    ZDRNetworkActivity::endActivity();  // unmatched: the count stays at 0
    EXPECT_EQ(ZDRNetworkActivity::count(), 0);

    ZDRNetworkActivity::setIndicatorHandler(nullptr);
    main->cancelDelayed();
    main->setClock(nullptr);
}

TEST(ZDRURLConnection, IdleServerEndsInATimeOut) {
    std::atomic<bool> release{false};
    LocalServer local([&](int fd, const LocalServer::Request&) {
        LocalServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        while (!release) std::this_thread::sleep_for(1ms);  // then nothing more moves
    });
    auto thread = ZDRThread::threadWithName("http_test_conn");
    auto recorder = std::make_shared<Recorder>();
    auto request = get(local.url("/stall"));
    request.timeout = 150ms;  // the idle limit is a setting of the request
    auto connection = ZDRURLConnection::make(request, thread, std::make_shared<std::string>(), nullptr, recorder);
    bool ended = recorder->done.awaitEvent(10s);
    release = true;
    ASSERT_TRUE(ended);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), long(platform::HttpErrorCode::TimedOut));
    EXPECT_EQ(recorder->body, "abc");
    EXPECT_FALSE(recorder->offThread);
}
