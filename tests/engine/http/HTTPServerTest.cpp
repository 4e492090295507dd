#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include "engine/http/ZDRHTTP.h"
#include "engine/http/ZDRHTTPServable.h"
#include "engine/http/ZDRResourceHTTPHandler.h"
#include "foundation/ZDRSerializable.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "support/LogCapture.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kImages = 1, kPlain = 2, kOdd = 3, kNamed = 4;

// Stored objects of the stand-in storage.
struct Image : ZDRSerializable, ZDRHTTPServable {
    std::string bytes;
    explicit Image(std::string b) : bytes(std::move(b)) {}
    void writeToWriter(ZDRWriter&) const override {}
    std::optional<std::string> mimeTypeWithIdentifier(const std::string&) const override {
        if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
        return std::nullopt;
    }
    void writeHTTPData(ZDRHTTPOutput& out) const override { out.write(bytes.data(), bytes.size()); }
};
struct Plain : ZDRSerializable {
    void writeToWriter(ZDRWriter&) const override {}
};
struct BadType : Image {
    BadType() : Image("x") {}
    std::optional<std::string> mimeTypeWithIdentifier(const std::string&) const override { return "text/html\r\nX-Evil: 1"; }
};

// The storage's side: objects by "<domain>/<resource>/<key>", loads recorded, answers on the caller's
// thread or later from another thread.
class StandInStorage : public ZDRHTTPStorage {
public:
    StandInStorage() {
        for (uint32_t id : {kImages, kPlain, kOdd})
            resources_[id] = std::make_shared<ZDRResource>(id, "r", ZDRIdent32::keyClass(), nullptr, ZDRValueClass::data());
        resources_[kNamed] = std::make_shared<ZDRResource>(kNamed, "named", ZDRIdent::keyClass(), nullptr, ZDRValueClass::data());
    }
    ZDRResourcePtr resourceForId(uint32_t id) const override {
        auto it = resources_.find(id);
        return it == resources_.end() ? nullptr : it->second;
    }
    void loadStoredInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, LoadCallback done) override {
        std::string address = std::to_string(domainId) + "/" + std::to_string(resourceId) + "/" + key->identifier();
        std::shared_ptr<ZDRSerializable> object;
        platform::ErrorPtr error = platform::makeError("ZDRStorage", 100000, "not found");
        if (auto it = objects.find(address); it != objects.end()) object = it->second, error = nullptr;
        if (auto it = errors.find(address); it != errors.end()) error = it->second;
        {
            std::lock_guard lock(mutex_);
            loads.push_back(address);
            if (delayed_.count(address)) {
                pending.push_back([done, object, error] { done(object, error); });
                return;
            }
        }
        done(object, error);
        done(object, error);  // a fresher copy following the stored one is not answered again
    }
    void setDelayed(const std::string& address, bool delayed) {
        std::lock_guard lock(mutex_);
        if (delayed) delayed_.insert(address);
        else delayed_.erase(address);
    }
    std::vector<std::string> takeLoads() {
        std::lock_guard lock(mutex_);
        return std::exchange(loads, {});
    }
    void deliverPendingFromAnotherThread() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(mutex_);
            calls.swap(pending);
        }
        std::thread([calls] {
            for (auto& c : calls) c();
        }).join();
    }
    size_t pendingCount() {
        std::lock_guard lock(mutex_);
        return pending.size();
    }

    std::map<std::string, std::shared_ptr<ZDRSerializable>> objects;
    std::map<std::string, platform::ErrorPtr> errors;

private:
    std::map<uint32_t, ZDRResourcePtr> resources_;
    std::mutex mutex_;
    std::vector<std::string> loads;
    std::vector<std::function<void()>> pending;
    std::set<std::string> delayed_;
};

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends raw bytes and reads the answer until the server closes (bounded by the receive time-out).
std::string rawExchange(int port, const std::string& request) {
    int fd = connectTo(port);
    if (fd < 0) return "connect failed";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);  // nothing more comes: a request that is not complete now never will be
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, size_t(n));
    ::close(fd);
    return answer;
}

struct CurlResult {
    int status = 0;
    std::string contentType;
    std::string body;
};

CurlResult curl(int port, const std::string& path, const std::string& extra = "") {
    std::string bodyFile = std::filesystem::temp_directory_path() / ("http-test-body-" + std::to_string(::getpid()));
    std::string command = "curl -s --max-time 10 --path-as-is " + extra + " -o " + bodyFile +
                          " -w '%{http_code} %{content_type}' 'http://127.0.0.1:" + std::to_string(port) + path + "'";
    CurlResult r;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[512] = "";
        if (std::fgets(line, sizeof line, p)) {
            std::istringstream in(line);
            in >> r.status >> r.contentType;
        }
        ::pclose(p);
    }
    std::ifstream in(bodyFile, std::ios::binary);
    r.body.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(bodyFile);
    return r;
}

class HTTPServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage_ = std::make_shared<StandInStorage>();
        storage_->objects["5/1/7"] = std::make_shared<Image>(std::string("\x89PNG\r\n\x1a\n-image-", 15));
        storage_->objects["5/4/a/b"] = std::make_shared<Image>("\x89PNG named");
        storage_->objects["5/2/8"] = std::make_shared<Plain>();
        storage_->objects["5/3/11"] = std::make_shared<Image>("no magic");
        storage_->objects["5/3/12"] = std::make_shared<BadType>();
        storage_->errors["5/1/10"] = platform::makeError("ZDRStorage", 100100, "disk <broken>");
        server_ = ZDRHTTPServer::make(0);
        server_->registerHandler(ZDRResourceHTTPHandler::handlerClass(), storage_, 0);
        server_->start();
        ASSERT_EQ(server_->state(), ZDRHTTPServer::Running);
        port_ = server_->boundPort();
    }
    void TearDown() override {
        server_->stop();
    }
    bool logged(const std::string& part) { return log_.contains(part); }

    testsupport::LogCapture log_;
    std::shared_ptr<StandInStorage> storage_;
    std::shared_ptr<ZDRHTTPServer> server_;
    int port_ = 0;
};

TEST_F(HTTPServerTest, ListensOnLoopbackOnly) {
    // The kernel's table of TCP sockets: local address and port in hex, state 0A for listening.
    std::ifstream table("/proc/net/tcp");
    std::string line, listening;
    char port[8];
    std::snprintf(port, sizeof port, ":%04X", port_);
    while (std::getline(table, line))
        if (line.find(port) != std::string::npos && line.find(" 0A ") != std::string::npos) listening = line;
    ASSERT_FALSE(listening.empty()) << "no listening socket on port " << port_;
    EXPECT_NE(listening.find("0100007F" + std::string(port)), std::string::npos) << listening;
}

TEST_F(HTTPServerTest, AnswersWithCurl) {
    struct Case {
        std::string path;
        int status;
        std::string contentType;
        std::string inBody;
    };
    const std::vector<Case> cases = {
        {"/resources/5/1/7", 200, "image/png", "-image-"},
        {"/resources/5/4/a/b", 200, "image/png", "named"},
        {"/resources/5/2/8", 501, "text/html", "Resource 2 cannot be served."},
        {"/resources/5/1/9", 404, "text/html", "The requested resource URL /resources/5/1/9 was not found on this server."},
        {"/resources/5/1/10", 500, "text/html", "Resource at URL /resources/5/1/10 cannot be loaded (disk &lt;broken&gt;)."},
        {"/resources/5/3/11", 500, "text/html", "MIME type of resource at URL /resources/5/3/11 cannot be determined."},
        {"/resources/5/3/12", 500, "text/html", "cannot be determined"},
        {"/resources/5/99/1", 404, "text/html", "The requested resource URL"},
        {"/resources/5/3", 404, "text/html", "The requested URL /resources/5/3 was not found on this server."},
        {"/other/12/3/abc", 404, "text/html", "The requested URL /other/12/3/abc was not found on this server."},
    };
    for (const auto& c : cases) {
        CurlResult r = curl(port_, c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.contentType, c.contentType) << c.path;
        EXPECT_NE(r.body.find(c.inBody), std::string::npos) << c.path << ": " << r.body;
    }
    CurlResult image = curl(port_, "/resources/5/1/7", "-X POST -d ignored-body");
    EXPECT_EQ(image.body, std::string("\x89PNG\r\n\x1a\n-image-", 15));
}

TEST_F(HTTPServerTest, KeysNeverLeaveTheirKeyClass) {
    // Traversal attempts and keys that are no keys of the resource get 404 without reaching the storage.
    for (const std::string& path : std::vector<std::string>{"/resources/5/4/../../../etc/passwd", "/resources/5/4/a/../b", "/resources/5/4/./b",
                                   "/resources/5/4/%2e%2e/secret", "/resources/5/4/a%2f..%2fb", "/resources/5/4/a%00b",
                                   "/resources/5/4/a%5cb", "/resources/5/4/%zz", "/resources/5/4/", "/resources/5/1/007",
                                   "/resources/5/1/7x", "/resources/x/1/7", "/resources/5/1x/7", "/resources/99999999999/1/7"}) {
        CurlResult r = curl(port_, path);
        EXPECT_EQ(r.status, 404) << path;
    }
    EXPECT_TRUE(storage_->takeLoads().empty());
    EXPECT_EQ(curl(port_, "/resources/5/4/a%2Fb").status, 200);  // an escaped "/" is a "/" of the key
    EXPECT_EQ(curl(port_, "/resources/-1/1/7").status, 404);      // the internal domain, asked for and not found
    EXPECT_EQ(storage_->takeLoads(), (std::vector<std::string>{"5/4/a/b", "4294967295/1/7"}));
}

TEST_F(HTTPServerTest, ErrorPagesEscapeTheURL) {
    std::string answer = rawExchange(port_, "GET /x/<script>alert(1)</script> HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("/x/&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(answer.find("<script>"), std::string::npos);
}

TEST_F(HTTPServerTest, OverLongHeaderIsRefused) {
    CurlResult r = curl(port_, "/resources/5/1/7", "-H 'X-Long: " + std::string(20000, 'x') + "'");
    EXPECT_EQ(r.status, 431);
    EXPECT_TRUE(logged("request header over"));
    // A header that never ends is refused as soon as it passes the limit.
    std::string answer = rawExchange(port_, "GET /resources/5/1/7 HTTP/1.1\r\nX: " + std::string(40000, 'y'));
    EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u);
    EXPECT_TRUE(storage_->takeLoads().empty());
    EXPECT_EQ(curl(port_, "/resources/5/1/7").status, 200);
}

TEST_F(HTTPServerTest, NonHTTPBytesCloseWithoutAnswer) {
    for (const std::string& bytes : std::vector<std::string>{"hello\r\n\r\n", "GET /a HTTP/9.9\r\n\r\n", "GET  /a HTTP/1.1\r\n\r\n",
                                    "GET /a HTTP/1.1\r\nno colon\r\n\r\n", std::string("GET /a\x01 HTTP/1.1\r\n\r\n")})
        EXPECT_EQ(rawExchange(port_, bytes), "") << bytes;
    EXPECT_EQ(curl(port_, "/resources/5/1/7").status, 200);
}

TEST_F(HTTPServerTest, MangledRequestsGetAnAnswerOrAClose) {
    const std::string sound = "GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = sound;
        for (int flips = 1 + int(random() % 4); flips > 0; --flips) bytes[random() % bytes.size()] = char(random());
        std::string answer = rawExchange(port_, bytes);
        EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 ", 0) == 0) << answer;
    }
    EXPECT_EQ(curl(port_, "/resources/5/1/7").status, 200);
}

TEST_F(HTTPServerTest, ClientsThatCloseEarly) {
    // Half a request line, then gone.
    int fd = connectTo(port_);
    ::send(fd, "GET /resources/5/1/7 HTT", 24, MSG_NOSIGNAL);
    ::close(fd);
    // A full request whose answer comes later, from the storage's thread, after the client has gone.
    storage_->setDelayed("5/1/7", true);
    fd = connectTo(port_);
    std::string request = "GET /resources/5/1/7 HTTP/1.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 1000 && storage_->pendingCount() == 0; ++i) std::this_thread::sleep_for(5ms);
    ::close(fd);
    ASSERT_EQ(storage_->pendingCount(), 1u);
    storage_->deliverPendingFromAnotherThread();
    EXPECT_EQ(server_->activeHandlerCount(), 0u);
    storage_->setDelayed("5/1/7", false);
    EXPECT_EQ(curl(port_, "/resources/5/1/7").status, 200);
}

TEST_F(HTTPServerTest, StopEndsWaitingResponses) {
    storage_->setDelayed("5/1/7", true);
    int fd = connectTo(port_);
    std::string request = "GET /resources/5/1/7 HTTP/1.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 1000 && storage_->pendingCount() == 0; ++i) std::this_thread::sleep_for(5ms);
    server_->stop();
    char c;
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0);  // closed without answer
    ::close(fd);
    storage_->deliverPendingFromAnotherThread();  // too late: nothing is written, nothing breaks
    EXPECT_EQ(server_->state(), ZDRHTTPServer::Idle);
}

TEST(HTTPServerRegistrationTest, UnfinishedHeadersTimeOut) {
    auto server = ZDRHTTPServer::make(0);
    server->setHeaderTimeout(50ms);
    server->start();
    int fd = connectTo(server->boundPort());
    std::string partial = "GET /resources/5/1/7 HTTP/1.1\r\nHost:";
    ::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
    char c;
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0);  // closed by the server, well before the receive time-out
    ::close(fd);
    server->stop();
}

TEST(HTTPServerRegistrationTest, HandlersAreAskedInPriorityOrder) {
    auto server = ZDRHTTPServer::make(0);
    auto handler = [](std::string name) { return ZDRHTTPHandlerClass{std::move(name), nullptr, nullptr}; };
    server->registerHandler(handler("five"), nullptr, 5);
    server->registerHandler(handler("zero"), nullptr, 0);
    server->registerHandler(handler("newer zero"), nullptr, 0);
    EXPECT_EQ(server->registeredHandlerNames(), (std::vector<std::string>{"newer zero", "zero", "five"}));
}

TEST(HTTPServerRegistrationTest, BindFailureIsKeptAsError) {
    auto first = ZDRHTTPServer::make(0);
    first->start();
    auto second = ZDRHTTPServer::make(first->boundPort());
    auto sink = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    second->start();
    platform::log::setSink(sink);
    EXPECT_EQ(second->state(), ZDRHTTPServer::Idle);
    ASSERT_TRUE(second->error());
    EXPECT_EQ(second->error()->domain(), ZDRHTTPServer::kErrorDomain);
    EXPECT_EQ(second->error()->message().rfind("Unable to bind socket to address (errno=", 0), 0u);
    first->stop();
}

TEST(HTTPControllerTest, EnablingCheckingAndRestarting) {
    std::vector<std::string> log;
    std::mutex logMutex;
    auto previous = platform::log::setSink([&](platform::LogLevel, const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    });
    int port = freePort();
    auto storage = std::make_shared<StandInStorage>();
    storage->objects["5/1/7"] = std::make_shared<Image>("\x89PNG x");
    {
        ZDRHTTP http(storage, port);
        http.setHTTPServingEnabled(false);  // never made: nothing happens
        EXPECT_EQ(http.server(), nullptr);
        int changes = 0;
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            ZDRHTTPServer::kStateChangedNotification, nullptr, [&](const platform::Notification&) { ++changes; });
        http.setHTTPServingEnabled(true);
        http.setHTTPServingEnabled(true);
        EXPECT_EQ(changes, 2);  // idle -> starting -> running, once
        auto server = http.server();
        EXPECT_EQ(server->boundPort(), port);
        EXPECT_EQ(curl(port, "/resources/5/1/7").status, 200);

        http.checkHTTPServing();  // answering: left alone
        EXPECT_EQ(changes, 2);
        EXPECT_TRUE(log.empty());

        server->stop();  // as if it had died
        http.checkHTTPServing();
        EXPECT_EQ(server->state(), ZDRHTTPServer::Running);
        {
            std::lock_guard lock(logMutex);
            ASSERT_FALSE(log.empty());
            EXPECT_NE(log.back().find("connect 127.0.0.1 errno="), std::string::npos) << log.back();
        }
        EXPECT_EQ(curl(port, "/resources/5/1/7").status, 200);
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    EXPECT_EQ(connectTo(port), -1);  // the controller's end switched serving off
    platform::log::setSink(previous);
}

}  // namespace
