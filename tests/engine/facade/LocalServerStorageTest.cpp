#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>

#include "FacadeTestSupport.h"
#include "engine/http/ZDRHTTPServer.h"
#include "engine/http/ZDRResourceHTTPHandler.h"

using namespace facadetest;

namespace localserver {

constexpr uint32_t kServedRecords = 1, kServedFiles = 2, kElsewhere = 3, kOtherDomain = 6;

// The status line's code of a GET over a connection of its own; -1 when no answer came.
int getStatus(int port, const std::string& path) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, size_t(n));
    ::close(fd);
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : -1;
}

size_t openFileCount() {
    size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The local server over the real storage: any program on the device may ask it for any address, and what it
// names decides nothing about which stores the engine makes or keeps open.
TEST(LocalServerStorageTest, OnlyTheStoresOfARegisteredDomainsOwnResourcesAreRead) {
    Engine engine;
    auto elsewhere = makeResource(kElsewhere);
    engine.config->registerResource(elsewhere);
    // A missing record is looked for in the fallback resource, which another domain keeps.
    auto records = makeResource(kServedRecords);
    records->setFallbackResource(elsewhere, ZDRResource::kFallbackSameKey);
    engine.config->registerResource(records);
    engine.config->registerResource(makeResource(kServedFiles, ZDRStorageDescriptor::kStorageTypeFile));
    engine.config->registerDomain(std::make_shared<ZDRDomain>(kDomain, std::vector<uint32_t>{kServedRecords, kServedFiles}));
    engine.config->registerDomain(std::make_shared<ZDRDomain>(kOtherDomain, std::vector<uint32_t>{kElsewhere}));
    engine.start();
    ASSERT_TRUE(engine.storage->storeInstanceSynchronously(kServedRecords, kDomain, ZDRIdent32::make(7), TextRecord("seven")));

    auto server = ZDRHTTPServer::make(0);
    server->registerHandler(ZDRResourceHTTPHandler::handlerClass(), std::shared_ptr<ZDRHTTPStorage>(engine.storage), 0);
    server->start();
    ASSERT_EQ(server->state(), ZDRHTTPServer::Running);
    const int port = server->boundPort();
    // A stored object of the domain is found (and, being no picture or document, not served).
    EXPECT_EQ(getStatus(port, "/resources/5/1/7"), 501);
    EXPECT_EQ(getStatus(port, "/resources/5/1/8"), 404);
    EXPECT_EQ(getStatus(port, "/resources/5/2/8"), 404);

    const size_t filesBefore = openFileCount();
    for (uint32_t domain = 100; domain < 140; ++domain)
        for (uint32_t resource : {kServedRecords, kServedFiles})
            EXPECT_EQ(getStatus(port, "/resources/" + std::to_string(domain) + "/" + std::to_string(resource) + "/7"), 404);
    // A registered resource of another domain is not looked for here, nor one of this domain there.
    EXPECT_EQ(getStatus(port, "/resources/5/3/7"), 404);
    EXPECT_EQ(getStatus(port, "/resources/6/1/7"), 404);
    server->stop();

    for (uint32_t domain = 100; domain < 140; ++domain)
        EXPECT_FALSE(std::filesystem::exists(engine.config->pathConfig()->resourcesDirPathForDomain(domain))) << domain;
    EXPECT_FALSE(std::filesystem::exists(engine.storeDir(kElsewhere, kDomain)));
    EXPECT_FALSE(std::filesystem::exists(engine.storeDir(kServedRecords, kOtherDomain)));
    EXPECT_LE(openFileCount(), filesBefore);
}

}  // namespace localserver
