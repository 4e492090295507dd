// The sync answer reader, as the application meets it: a synchroniser posts its request to a loopback
// server that answers with the input as the body, and reads the answer on its "sync_read" thread while it
// arrives. Every input must end the exchange exactly once (finished or failed), with no thread left behind.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include "FuzzSupport.h"
#include "SyncFuzzSetup.h"
#include "engine/core/ZDRCoreConfig.h"
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/sync/ZDRSynchronizer.h"

namespace {

// Answers every request on 127.0.0.1 with the current body; one connection at a time.
class BodyServer {
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one, and getsockname
    // reads back which it chose. The socket already listens and port_ is set before the thread
    // starts, so a client may connect as soon as the constructor returns. The detached thread
    // keeps using this object, which must therefore never be destroyed.
    BodyServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) std::abort();
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }
    int port() const { return port_; }
    void setBody(std::string body) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }

private:
    void serve() {
        while (true) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            // The request: up to the end of its header, then its Content-Length bytes.
            std::string in;
            char buffer[8192];
            // npos means that the end of the header has not been seen yet. With the blank line
            // found at offset 96 and a Content-Length of 20, need becomes 96 + 4 + 20 = 120 bytes,
            // and the loop reads until it has that many.
            size_t need = std::string::npos;
            while (need == std::string::npos || in.size() < need) {
                ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                // A peer that closes early, or an error, ends only the reading; the answer is
                // still sent.
                if (n <= 0) break;
                in.append(buffer, size_t(n));
                size_t end = in.find("\r\n\r\n");
                if (need == std::string::npos && end != std::string::npos) {
                    // The match must lie before the header's end, so the same words inside a
                    // request body are not taken for the length. A request without the header
                    // counts as having no body.
                    size_t at = in.find("Content-Length: ");
                    need = end + 4 + (at != std::string::npos && at < end ? std::stoul(in.substr(at + 16)) : 0);
                }
            }
            std::string body;
            {
                // The body is copied under the lock and sent without it, so a slow reader of the
                // answer does not hold up setBody.
                std::lock_guard lock(mutex_);
                body = body_;
            }
            std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            // send may take only part of the answer, so the loop goes on from what was accepted.
            // MSG_NOSIGNAL turns a connection closed by the client into an error return; otherwise
            // SIGPIPE would end the whole process.
            for (size_t sent = 0; sent < answer.size();) {
                ssize_t n = ::send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string body_;
};

// Counts how often an exchange ends, with success and failure going to the same counter, and
// aborts when an update or deletion arrives without a key. The callbacks and the waiting fuzz
// thread share only ends_, guarded by mutex_.
class EndDelegate : public ZDRSynchronizerDelegate {
public:
    void doesSyncWithType(int, uint32_t, ZDRSynchronizer&) override {}
    void doesSyncDomain(uint32_t, int, ZDRSynchronizer&) override {}
    void objectUpdated(const ZDRIdentPtr& key, ZDRData data, bool, const ZDRResourcePtr&, uint32_t,
                       ZDRSynchronizer&) override {
        if (!key) std::abort();
        (void)data.size();
    }
    void objectDeleted(const ZDRIdentPtr& key, const ZDRResourcePtr&, uint32_t, ZDRSynchronizer&) override {
        if (!key) std::abort();
    }
    void resourceDeleted(const ZDRResourcePtr&, uint32_t, bool, ZDRSynchronizer&) override {}
    void setSyncProgress(float, ZDRSynchronizer&) override {}
    void syncFinishedDomain(uint32_t, bool, int, uint64_t, ZDRSynchronizer&) override {}
    void syncFailedDomain(uint32_t, const platform::ErrorPtr&, ZDRSynchronizer&) override {}
    void syncFinished(ZDRSynchronizer&) override { end(); }
    void syncFailedWithError(const platform::ErrorPtr&, ZDRSynchronizer&) override { end(); }

    void wait() {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so an end reported before wait is called is not
        // missed, and a spurious wakeup does not return early.
        cv_.wait(lock, [&] { return ends_ > 0; });
    }
    int ends() {
        std::lock_guard lock(mutex_);
        return ends_;
    }

private:
    void end() {
        std::lock_guard lock(mutex_);
        ++ends_;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    int ends_ = 0;
};

struct Setup {
    BodyServer server;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("shopclient-fuzz-sync-" + std::to_string(::getpid()));
    std::shared_ptr<ZDRCorePathConfig> paths = std::make_shared<ZDRCorePathConfig>(dir.string());
    std::shared_ptr<ZDRCoreConfig::ResourceMap> resources = std::make_shared<ZDRCoreConfig::ResourceMap>();
    ZDRDomainPtr domain = syncfuzz::domain();
    Setup() {
        // Keyed by id: if two resources had the same id, the later one would replace the earlier.
        for (auto& r : syncfuzz::resources()) (*resources)[r->id()] = r;
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    static Setup* setup = new Setup;  // lives as long as the server thread
    if (size > 256 * 1024) return 0;
    // Must come before syncDomains, because the server copies the body when it answers the
    // request.
    setup->server.setBody(std::string(fuzzsupport::text(data, size)));
    ZDRSyncLimits limits;
    limits.ringBufferSize = 64 * 1024;  // small, so that answers pass through the ring in pieces
    // Inputs reach 256 KiB, four times the ring and twice this limit, so bodies larger than either
    // can occur.
    limits.maxRecordLength = 128 * 1024;
    limits.maxLargeObjectLength = 128 * 1024;
    auto synchronizer = std::make_shared<ZDRSynchronizer>(
        setup->paths, 0, 20, "http://127.0.0.1:" + std::to_string(setup->server.port()) + "/sync", setup->resources, limits);
    auto delegate = std::make_shared<EndDelegate>();
    if (!synchronizer->syncDomains({setup->domain}, {0}, {}, delegate)) std::abort();
    delegate->wait();
    // The count is checked only after every thread has ended. Checked right after wait, a second
    // end reported late by a thread would go unnoticed.
    for (auto& ended : synchronizer->threadEndedEvents()) ended->awaitEvent();
    if (delegate->ends() != 1 || synchronizer->isSynchronizing()) std::abort();
    return 0;
}
