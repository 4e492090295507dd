#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <ctime>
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
#include <set>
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

constexpr uint32_t kServedImages = 1, kPlain = 2, kOdd = 3, kNamed = 4;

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
class ServedStorage : public ZDRHTTPStorage {
public:
    ServedStorage() {
        for (uint32_t id : {kServedImages, kPlain, kOdd})
            resources_[id] = std::make_shared<ZDRResource>(id, "r", ZDRIdent32::keyClass(), nullptr, ZDRValueClass::data());
        resources_[kNamed] = std::make_shared<ZDRResource>(kNamed, "named", ZDRIdent::keyClass(), nullptr, ZDRValueClass::data());
    }
    // The test's thread fills the storage while the server's thread reads it; the requests between them
    // travel through sockets, which ThreadSanitizer does not see as ordering, so every access takes the lock.
    void addResource(ZDRResourcePtr resource) {
        std::lock_guard lock(mutex_);
        resources_[resource->id()] = std::move(resource);
    }
    void put(const std::string& address, std::shared_ptr<ZDRSerializable> object) {
        std::lock_guard lock(mutex_);
        objects_[address] = std::move(object);
    }
    void putError(const std::string& address, platform::ErrorPtr error) {
        std::lock_guard lock(mutex_);
        errors_[address] = std::move(error);
    }
    bool holds(const std::string& address) const {
        std::lock_guard lock(mutex_);
        return objects_.count(address) > 0;
    }
    ZDRResourcePtr resourceForId(uint32_t id) const override {
        std::lock_guard lock(mutex_);
        auto it = resources_.find(id);
        return it == resources_.end() ? nullptr : it->second;
    }
    void loadStoredInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, LoadCallback done) override {
        std::string address = std::to_string(domainId) + "/" + std::to_string(resourceId) + "/" + key->identifier();
        std::shared_ptr<ZDRSerializable> object;
        platform::ErrorPtr error = platform::makeError("ZDRStorage", 100000, "not found");
        {
            std::lock_guard lock(mutex_);
            if (auto it = objects_.find(address); it != objects_.end()) object = it->second, error = nullptr;
            if (auto it = errors_.find(address); it != errors_.end()) error = it->second;
            if (dropAfterLoad) objects_.erase(address);  // the storage keeps nothing once it has answered
            loads.push_back(address);
            if (delayed_.count(address)) {
                pending.push_back([done, object, error] { done(object, error); });
                return;
            }
        }
        done(object, error);
        done(object, error);  // a fresher copy following the stored one is not answered again
    }
    bool holdsResourceInDomain(uint32_t, uint32_t) const override { return true; }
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

    std::atomic<bool> dropAfterLoad{false};

private:
    std::map<std::string, std::shared_ptr<ZDRSerializable>> objects_;
    std::map<std::string, platform::ErrorPtr> errors_;
    std::map<uint32_t, ZDRResourcePtr> resources_;
    mutable std::mutex mutex_;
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
        storage_ = std::make_shared<ServedStorage>();
        storage_->put("5/1/7", std::make_shared<Image>(std::string("\x89PNG\r\n\x1a\n-image-", 15)));
        storage_->put("5/4/a/b", std::make_shared<Image>("\x89PNG named"));
        storage_->put("5/2/8", std::make_shared<Plain>());
        storage_->put("5/3/11", std::make_shared<Image>("no magic"));
        storage_->put("5/3/12", std::make_shared<BadType>());
        storage_->putError("5/1/10", platform::makeError("ZDRStorage", 100100, "disk <broken>"));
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
    // The Host field that names this server.
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }

    testsupport::LogCapture log_;
    std::shared_ptr<ServedStorage> storage_;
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
    CurlResult image = curl(port_, "/resources/5/1/7", "-H 'Content-Type: text/plain' --data-binary ignored-body -X GET");
    EXPECT_EQ(image.body, std::string("\x89PNG\r\n\x1a\n-image-", 15));
}

TEST_F(HTTPServerTest, KeysNeverLeaveTheirKeyClass) {
    // Traversal attempts and keys that are no keys of the resource get 404 without reaching the storage.
    for (const std::string& path : std::vector<std::string>{"/resources/5/4/../../../etc/passwd", "/resources/5/4/a/../b", "/resources/5/4/./b",
                                   "/resources/5/4/%2e%2e/secret", "/resources/5/4/a%2f..%2fb", "/resources/5/4/a%00b",
                                   "/resources/5/4/a%5cb", "/resources/5/4/%zz", "/resources/5/4/", "/resources/5/1/007",
                                   "/resources/5/1/7x", "/resources/x/1/7", "/resources/5/1x/7", "/resources/99999999999/1/7",
                                   "/resources/5/4/%2E%2E/%2E%2E/secret", "/resources/5/4/a/%2e%2e%2f%2e%2e%2fb",
                                   "/resources/..%2f..%2fetc/1/7", "/resources/5/4/a%2F%2E%2E"}) {
        CurlResult r = curl(port_, path);
        EXPECT_EQ(r.status, 404) << path;
    }
    // The same in the absolute form of a request target, and an absolute path outside what is served.
    const std::string authority = "http://127.0.0.1:" + std::to_string(port_);
    for (const std::string& target : {authority + "/resources/5/4/../../../etc/passwd", authority + "/resources/5/4/%2e%2e/b",
                                      std::string("/etc/passwd"), authority + "/etc/passwd"}) {
        std::string answer = rawExchange(port_, "GET " + target + " HTTP/1.1\r\n" + host() + "\r\n");
        EXPECT_EQ(answer.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << target << ": " << answer;
    }
    EXPECT_TRUE(storage_->takeLoads().empty());
    EXPECT_EQ(curl(port_, "/resources/5/4/a%2Fb").status, 200);  // an escaped "/" is a "/" of the key
    EXPECT_EQ(storage_->takeLoads(), (std::vector<std::string>{"5/4/a/b"}));
}

TEST_F(HTTPServerTest, ErrorPagesEscapeTheURL) {
    std::string answer = rawExchange(port_, "GET /x/<script>alert(1)</script> HTTP/1.1\r\n" + host() + "\r\n");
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
    std::string request = "GET /resources/5/1/7 HTTP/1.1\r\n" + host() + "\r\n";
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
    std::string request = "GET /resources/5/1/7 HTTP/1.1\r\n" + host() + "\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 1000 && storage_->pendingCount() == 0; ++i) std::this_thread::sleep_for(5ms);
    server_->stop();
    char c;
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0);  // closed without answer
    ::close(fd);
    storage_->deliverPendingFromAnotherThread();  // too late: nothing is written, nothing breaks
    EXPECT_EQ(server_->state(), ZDRHTTPServer::Idle);
}

// Sends the request line and header fields (without the blank line) and answers what came back.
std::string ask(int port, const std::string& head) { return rawExchange(port, head + "\r\n"); }

TEST_F(HTTPServerTest, HeadAnswersTheHeaderAlone) {
    std::string get = ask(port_, "GET /resources/5/1/7 HTTP/1.1\r\n" + host());
    std::string head = ask(port_, "HEAD /resources/5/1/7 HTTP/1.1\r\n" + host());
    ASSERT_NE(get.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(head, get.substr(0, get.find("\r\n\r\n") + 4));  // the same header, Content-Length included
    EXPECT_NE(head.find("Content-Length: 15\r\n"), std::string::npos) << head;
    // Error answers to HEAD have no body either.
    for (const char* path : {"/resources/5/1/9", "/resources/5/2/8", "/other"}) {
        std::string answer = ask(port_, std::string("HEAD ") + path + " HTTP/1.1\r\n" + host());
        ASSERT_NE(answer.find("\r\n\r\n"), std::string::npos) << path;
        EXPECT_EQ(answer.size(), answer.find("\r\n\r\n") + 4) << path << ": " << answer;
    }
}

TEST_F(HTTPServerTest, MethodsOtherThanGetAndHeadAre405) {
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "get"}) {
        std::string answer = ask(port_, std::string(method) + " /resources/5/1/7 HTTP/1.1\r\n" + host() + "Content-Length: 0\r\n");
        EXPECT_EQ(answer.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u) << method << ": " << answer;
        EXPECT_NE(answer.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << method;
    }
    EXPECT_TRUE(storage_->takeLoads().empty());
}

TEST_F(HTTPServerTest, OnlyRequestsNamingThisServerAreAnswered) {
    const std::string port = std::to_string(port_);
    const std::string other = std::to_string(port_ == 65535 ? 1 : port_ + 1);
    struct Case {
        std::string head;
        int status;
    } cases[] = {
        {"GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 200},
        {"GET /resources/5/1/7 HTTP/1.1\r\nhost: LocalHost:" + port + "\r\n", 200},
        {"GET /resources/5/1/7 HTTP/1.0\r\n", 200},  // HTTP/1.0 may leave the host out
        // The absolute form naming this server is served as the origin form is (HTTP/1.1 servers take both).
        {"GET http://127.0.0.1:" + port + "/resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 200},
        {"GET http://localhost:" + port + "/resources/5/1/7?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 200},
        {"GET http://127.0.0.1:" + port + "/resources/5/1/9 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 404},
        {"GET http://127.0.0.1:" + port + "/other/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 404},
        // A page of another site whose name resolves to the loopback address (DNS rebinding), and the like.
        {"GET /resources/5/1/7 HTTP/1.1\r\nHost: attacker.example:" + port + "\r\n", 400},
        {"GET /resources/5/1/7 HTTP/1.1\r\nHost: attacker.example\r\n", 400},
        {"GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1\r\n", 400},
        {"GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + other + "\r\n", 400},
        {"GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.2:" + port + "\r\n", 400},
        {"GET /resources/5/1/7 HTTP/1.1\r\n", 400},
        {"GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: attacker.example\r\n", 400},
        {"GET http://attacker.example/resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", 400},
        {"GET /other HTTP/1.1\r\nHost: attacker.example\r\n", 400},
    };
    for (const auto& c : cases) {
        std::string answer = ask(port_, c.head);
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.head << "-> " << answer;
        if (c.status == 400) {
            EXPECT_EQ(answer.find("PNG"), std::string::npos);
        }
    }
    EXPECT_EQ(storage_->takeLoads().size(), 6u);  // the refused requests never reached the storage
}

TEST_F(HTTPServerTest, TheInternalResourceAndDomainAreNeverServed) {
    // Whether a name exists in the engine's own store or not, the answer is the same 404 and nothing is loaded.
    storage_->addResource(std::make_shared<ZDRResource>(UINT32_MAX, "___internal___", ZDRIdent::keyClass(), nullptr,
                                                        ZDRValueClass::data()));
    storage_->put("4294967295/4294967295/exists", std::make_shared<Plain>());
    storage_->put("4294967295/1/7", std::make_shared<Image>("\x89PNG internal"));
    std::set<std::string> bodies;
    for (const char* path : {"/resources/-1/-1/exists", "/resources/-1/-1/missing", "/resources/4294967295/-1/exists",
                             "/resources/5/-1/exists", "/resources/-1/1/7"}) {
        CurlResult r = curl(port_, path);
        EXPECT_EQ(r.status, 404) << path;
        bodies.insert(r.body.substr(0, r.body.find("/resources")));
    }
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(storage_->takeLoads().empty());
}

TEST_F(HTTPServerTest, MissingObjectsComeFromTheVariantAndResourceFallbacks) {
    constexpr uint32_t kPrices = 6, kThumbs = 8, kLoop = 9;
    auto prices = std::make_shared<ZDRResource>(kPrices, "prices", ZDRIdent32WithArgs::keyClass(), nullptr, ZDRValueClass::data());
    prices->setDefaultVariant("w=1");
    prices->setHasVariantFallback();
    auto images = storage_->resourceForId(kServedImages);
    auto thumbs = std::make_shared<ZDRResource>(kThumbs, "thumbs", ZDRIdent32::keyClass(), nullptr, ZDRValueClass::data());
    thumbs->setFallbackResource(images, ZDRResource::kFallbackSameKey);
    auto loop = std::make_shared<ZDRResource>(kLoop, "loop", ZDRIdent32::keyClass(), nullptr, ZDRValueClass::data());
    for (auto& r : {prices, thumbs, loop}) storage_->addResource(r);
    loop->setFallbackResource(loop, ZDRResource::kFallbackSameKey);

    const std::string w1 = ZDRIdent32WithArgs::withVariant(3, "w=1")->identifier();
    const std::string w2 = ZDRIdent32WithArgs::withVariant(3, "w=2")->identifier();
    storage_->put("5/6/" + w1, std::make_shared<Image>("\x89PNG default variant"));

    // The variant that is not stored: its default variant answers.
    CurlResult variant = curl(port_, "/resources/5/6/" + w2);
    EXPECT_EQ(variant.status, 200);
    EXPECT_EQ(variant.body, "\x89PNG default variant");
    EXPECT_EQ(storage_->takeLoads(), (std::vector<std::string>{"5/6/" + w2, "5/6/" + w1}));
    // Nothing of the thumbnail: the fallback resource's object of the same key.
    CurlResult thumb = curl(port_, "/resources/5/8/7");
    EXPECT_EQ(thumb.status, 200);
    EXPECT_NE(thumb.body.find("-image-"), std::string::npos);
    EXPECT_EQ(storage_->takeLoads(), (std::vector<std::string>{"5/8/7", "5/1/7"}));
    // Found nowhere: 404 after the whole chain; a chain that loops ends.
    EXPECT_EQ(curl(port_, "/resources/5/8/9").status, 404);
    EXPECT_EQ(curl(port_, "/resources/5/9/1").status, 404);
    EXPECT_EQ(storage_->takeLoads().size(), 2u + 9u);
    // Other failures are not covered up by a fallback.
    storage_->putError("5/8/10", platform::makeError("ZDRStorage", 100100, "disk"));
    EXPECT_EQ(curl(port_, "/resources/5/8/10").status, 500);
}

// Writes its stored bytes as held bytes: the server sends them from the object.
struct Document : ZDRSerializable, ZDRHTTPServable {
    std::string bytes;
    explicit Document(std::string b) : bytes(std::move(b)) {}
    void writeToWriter(ZDRWriter&) const override {}
    std::optional<std::string> mimeTypeWithIdentifier(const std::string&) const override { return "application/pdf"; }
    void writeHTTPData(ZDRHTTPOutput& out) const override {
        out.write("%PDF", 4);
        out.writeHeld(bytes.data(), bytes.size());
    }
};

TEST_F(HTTPServerTest, LargeAnswersAreSentFromTheObjectAsTheClientReads) {
    std::string content(8 << 20, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 23);
    storage_->put("5/1/20", std::make_shared<Document>(content));
    storage_->dropAfterLoad = true;  // only the answer under way holds the object now
    int fd = connectTo(port_);
    std::string request = "GET /resources/5/1/20 HTTP/1.1\r\n" + host() + "\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // The client reads nothing for a while: the answer waits in the server, not in the socket alone.
    for (int i = 0; i < 1000 && storage_->holds("5/1/20"); ++i) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms);
    std::string answer;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, size_t(n));
    ::close(fd);
    size_t bodyAt = answer.find("\r\n\r\n") + 4;
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(content.size() + 4) + "\r\n"), std::string::npos);
    EXPECT_TRUE(answer.compare(bodyAt, std::string::npos, "%PDF" + content) == 0);
}

TEST(HTTPServerLimitsTest, StillAnswersAfterAFloodThatExhaustsFileDescriptors) {
    auto server = ZDRHTTPServer::make(0);
    auto storage = std::make_shared<ServedStorage>();
    storage->put("5/1/7", std::make_shared<Image>("\x89PNG flood"));
    server->registerHandler(ZDRResourceHTTPHandler::handlerClass(), storage, 0);
    server->setAcceptBackoff(20ms);
    server->start();
    testsupport::LogCapture log;
    const int port = server->boundPort();

    // The flood's sockets are made first, then the process may open no further descriptor: every connection
    // they make waits for an accept that has none left. (Lowering the limit first let the server's accepted
    // sockets and the flood's share the few left, so that accepting could keep pace and never run out.)
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    std::vector<int> flood;
    for (int i = 0; i < 40; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        flood.push_back(fd);
    }
    int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    for (int fd : flood) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    for (int i = 0; i < 1000 && server->acceptPauses() == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_GT(server->acceptPauses(), 0u);
    // Out of descriptors, the server waits instead of spinning: it takes little processor time meanwhile.
    timespec cpu0{}, cpu1{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(300ms);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    double cpu = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    EXPECT_LT(cpu, wall * 0.5) << "cpu " << cpu << " s in " << wall << " s";

    for (int fd : flood) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // After the flood, answered again.
    std::string answer = rawExchange(port, "GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_TRUE(log.contains("accepting paused"));
    server->stop();
}

// Connections that never send a request cannot keep one from being served: a client beyond the cap takes the
// place of the oldest of them. Only while every connection is being answered does a new client wait its turn.
TEST(HTTPServerLimitsTest, AClientBeyondTheCapTakesThePlaceOfTheOldestIdleOne) {
    auto server = ZDRHTTPServer::make(0);
    auto storage = std::make_shared<ServedStorage>();
    storage->put("5/1/7", std::make_shared<Image>("\x89PNG capped"));
    storage->put("5/1/8", std::make_shared<Image>("\x89PNG slow"));
    server->registerHandler(ZDRResourceHTTPHandler::handlerClass(), storage, 0);
    server->setMaxConnections(4);
    server->start();
    const int port = server->boundPort();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(connectTo(port));
    EXPECT_EQ(rawExchange(port, "GET /resources/5/1/7 HTTP/1.1\r\n" + host + "\r\n").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    // The first idle client was closed for it, the others are still open.
    char c;
    EXPECT_EQ(::recv(idle.front(), &c, 1, 0), 0);
    EXPECT_EQ(::recv(idle.back(), &c, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(server->idleEvictions(), 1u);
    for (int fd : idle) ::close(fd);

    // Four requests being answered (their objects not loaded yet) are never closed for a newcomer.
    storage->setDelayed("5/1/8", true);
    std::vector<int> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(connectTo(port));
        std::string request = "GET /resources/5/1/8 HTTP/1.1\r\n" + host + "\r\n";
        ::send(busy.back(), request.data(), request.size(), MSG_NOSIGNAL);
    }
    for (int i = 0; i < 1000 && storage->pendingCount() < 4; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(storage->pendingCount(), 4u);
    std::string answer;
    std::atomic<bool> answered{false};
    std::thread client([&] {
        answer = rawExchange(port, "GET /resources/5/1/7 HTTP/1.1\r\n" + host + "\r\n");
        answered = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(answered);
    storage->deliverPendingFromAnotherThread();
    client.join();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    for (int fd : busy) {
        std::string got;
        char buffer[512];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) got.append(buffer, size_t(n));
        EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
        ::close(fd);
    }
    server->stop();
}

// More idle connections than the default cap: a request coming after them is answered at once, not when the
// header deadline (30 s) has dropped the idle ones.
TEST(HTTPServerLimitsTest, ThreeHundredIdleConnectionsDoNotHoldUpARequest) {
    auto server = ZDRHTTPServer::make(0);
    auto storage = std::make_shared<ServedStorage>();
    storage->put("5/1/7", std::make_shared<Image>("\x89PNG crowded"));
    server->registerHandler(ZDRResourceHTTPHandler::handlerClass(), storage, 0);
    server->start();
    const int port = server->boundPort();
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        int fd = connectTo(port);
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    // Bounded by the client's receive time-out (10 s), a third of the header deadline: without room made, the
    // answer would come only after that deadline.
    std::string answer = rawExchange(port, "GET /resources/5/1/7 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_GE(server->idleEvictions(), 300u - ZDRHTTPServer::kDefaultMaxConnections);
    for (int fd : idle) ::close(fd);
    server->stop();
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

TEST(HTTPControllerTest, APortHeldByAnotherProcessIsNotTakenForOurServer) {
    testsupport::LogCapture log;
    // "Another process": a listener of its own on the port the controller is configured with.
    int foreign = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(foreign, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(foreign, 4), 0);
    socklen_t n = sizeof a;
    ::getsockname(foreign, reinterpret_cast<sockaddr*>(&a), &n);
    const int taken = ntohs(a.sin_port);

    auto storage = std::make_shared<ServedStorage>();
    storage->put("5/1/7", std::make_shared<Image>("\x89PNG ours"));
    {
        ZDRHTTP http(storage, taken);
        EXPECT_EQ(http.port(), 0);
        http.setHTTPServingEnabled(true);
        auto server = http.server();
        ASSERT_EQ(server->state(), ZDRHTTPServer::Running);
        EXPECT_NE(http.port(), taken);  // a free port instead, logged
        EXPECT_TRUE(log.contains("is in use"));
        EXPECT_EQ(curl(http.port(), "/resources/5/1/7").status, 200);

        // The check connects to our port: it answers, nothing restarts.
        int changes = 0;
        auto token = platform::NotificationCenter::defaultCenter().addObserver(
            ZDRHTTPServer::kStateChangedNotification, nullptr, [&](const platform::Notification&) { ++changes; });
        http.checkHTTPServing();
        EXPECT_EQ(changes, 0);
        // Our server gone, the other process still answering on the configured port: that is no answer of
        // ours, and the check does not ask it; it says our server is down and starts it again.
        server->stop();
        changes = 0;
        http.checkHTTPServing();
        EXPECT_TRUE(log.contains("the local HTTP server is not running"));
        EXPECT_EQ(server->state(), ZDRHTTPServer::Running);
        EXPECT_GT(changes, 0);
        EXPECT_EQ(curl(http.port(), "/resources/5/1/7").status, 200);
        token.reset();
    }
    ::close(foreign);
}

TEST(HTTPControllerTest, TheFirstCheckStartsOnAFreePortWithoutALogLine) {
    // Mended faults: every start logged a connect error (the check tried the port before anything had been
    // started), and the fixed port 8080 was often held by another program.
    testsupport::LogCapture log;
    auto storage = std::make_shared<ServedStorage>();
    storage->put("5/1/7", std::make_shared<Image>("\x89PNG x"));
    ZDRHTTP http(storage);
    EXPECT_EQ(http.port(), 0);
    http.checkHTTPServing();
    const int port = http.port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(curl(port, "/resources/5/1/7").status, 200);
    http.checkHTTPServing();  // answering: left alone, on the same port
    EXPECT_EQ(http.port(), port);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    // Two controllers (two running applications) never share a port.
    ZDRHTTP second(storage);
    second.checkHTTPServing();
    EXPECT_GT(second.port(), 0);
    EXPECT_NE(second.port(), port);
}

TEST(HTTPControllerTest, EnablingCheckingAndRestarting) {
    std::vector<std::string> log;
    std::mutex logMutex;
    auto previous = platform::log::setSink([&](platform::LogLevel, const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    });
    int port = freePort();
    auto storage = std::make_shared<ServedStorage>();
    storage->put("5/1/7", std::make_shared<Image>("\x89PNG x"));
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
            EXPECT_NE(log.back().find("the local HTTP server is not running"), std::string::npos) << log.back();
        }
        EXPECT_EQ(curl(port, "/resources/5/1/7").status, 200);
        token.reset();
    }
    EXPECT_EQ(connectTo(port), -1);  // the controller's end switched serving off
    platform::log::setSink(previous);
}

}  // namespace
