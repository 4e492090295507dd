// The local HTTP server's request handling, as a client on the device meets it: each input is sent on a
// new loopback connection (the text "@PORT@" replaced by the server's port, so that inputs can name the
// right Host), the client stops sending, and the server must answer or close within a few seconds. Behind
// the server, the resource handler serves a few stored objects.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include "FuzzSupport.h"
#include "engine/http/ZDRHTTPServable.h"
#include "engine/http/ZDRHTTPServer.h"
#include "engine/http/ZDRHTTPStorage.h"
#include "engine/http/ZDRResourceHTTPHandler.h"
#include "foundation/ZDRSerializable.h"

namespace {

struct Image : ZDRSerializable, ZDRHTTPServable {
    explicit Image(std::string b) : bytes(std::move(b)) {}
    void writeToWriter(ZDRWriter&) const override {}
    std::optional<std::string> mimeTypeWithIdentifier(const std::string&) const override { return "image/png"; }
    void writeHTTPData(ZDRHTTPOutput& out) const override { out.write(bytes.data(), bytes.size()); }
    std::string bytes;
};
struct Plain : ZDRSerializable {
    void writeToWriter(ZDRWriter&) const override {}
};

class Storage : public ZDRHTTPStorage {
public:
    Storage() {
        resources_[3] = std::make_shared<ZDRResource>(3, "images", ZDRIdent32::keyClass(), nullptr, ZDRValueClass::data());
        resources_[4] = std::make_shared<ZDRResource>(4, "docs", ZDRIdent::keyClass(), nullptr, ZDRValueClass::data());
        resources_[5] = std::make_shared<ZDRResource>(5, "plain", ZDRIdent32::keyClass(), nullptr, ZDRValueClass::data());
        objects_["12/3/7"] = std::make_shared<Image>(std::string(3000, 'x'));
        objects_["12/4/a/b.pdf"] = std::make_shared<Image>("%PDF");
        objects_["12/5/1"] = std::make_shared<Plain>();
    }
    ZDRResourcePtr resourceForId(uint32_t id) const override {
        auto it = resources_.find(id);
        return it == resources_.end() ? nullptr : it->second;
    }
    void loadStoredInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, LoadCallback done) override {
        auto it = objects_.find(std::to_string(domainId) + "/" + std::to_string(resourceId) + "/" + key->identifier());
        if (it == objects_.end()) done(nullptr, platform::makeError("ZDRStorageError", 100000, "not found"));
        else done(it->second, nullptr);
    }
    bool holdsResourceInDomain(uint32_t, uint32_t domainId) const override { return domainId == 12; }

private:
    std::map<uint32_t, ZDRResourcePtr> resources_;
    std::map<std::string, std::shared_ptr<ZDRSerializable>> objects_;
};

std::shared_ptr<ZDRHTTPServer> startServer() {
    auto server = ZDRHTTPServer::make(0);
    server->registerHandler(ZDRResourceHTTPHandler::handlerClass(), std::make_shared<Storage>(), 0);
    server->setMaxHeaderBytes(4096);
    server->start();
    if (server->state() != ZDRHTTPServer::Running) std::abort();
    return server;
}

// libFuzzer's time-out alarm interrupts whatever system call a thread of the process sits in, so every
// call here is retried on EINTR: an interrupted poll or connect is the harness's trouble, not the server's.
// A connect also waits out a moment without free local ports; any other failure is named before stopping.
int connectToServer(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0;; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        int error = errno;
        if (fd >= 0) ::close(fd);
        if ((error == EINTR || error == EADDRNOTAVAIL || error == EAGAIN) && attempt < 100) {
            if (error != EINTR) ::usleep(10000);
            continue;
        }
        std::fprintf(stderr, "http_request fuzz: cannot connect to the server: %s\n", std::strerror(error));
        std::abort();
    }
}

// Waits for the server's next bytes (or its close) for at most 25 seconds in all.
bool awaitAnswer(int fd, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, int(left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    static std::shared_ptr<ZDRHTTPServer> server = startServer();
    std::string request(fuzzsupport::text(data, size));
    const std::string port = std::to_string(server->boundPort());
    for (size_t at = request.find("@PORT@"); at != std::string::npos; at = request.find("@PORT@", at + port.size()))
        request.replace(at, 6, port);

    int fd = connectToServer(server->boundPort());
    for (size_t sent = 0; sent < request.size();) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server has closed early (a header too large, or not HTTP)
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    // The server answers or closes; it never leaves a finished client waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    char buffer[8192];
    while (true) {
        if (!awaitAnswer(fd, deadline)) {
            std::fprintf(stderr, "http_request fuzz: no answer from the server within 25 s\n");
            std::abort();
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
    ::close(fd);
    return 0;
}
