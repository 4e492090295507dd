#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "support/LoopbackListener.h"

namespace soaptest {

// A TCP proxy on 127.0.0.1 in front of a server on another loopback port: it keeps the exact bytes of every
// request (request line, header lines in their order, body) and passes request and answer through unchanged.
// Tests read what the server saw on the wire, which a server library's parsed request does not keep (header
// order, spelling).
class RecordingProxy {
public:
    explicit RecordingProxy(int upstreamPort) : upstream_(upstreamPort) {
        listenFd_ = testsupport::listenOnLoopback(8, port_, "proxy");
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~RecordingProxy() {
        stopping_ = true;
        ::shutdown(listenFd_, SHUT_RDWR);
        acceptor_.join();
        ::close(listenFd_);
        std::lock_guard lock(mutex_);
        for (auto& t : connections_) t.join();
    }
    int port() const { return port_; }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            int client = ::accept(listenFd_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] { relay(client); });
        }
    }

    void relay(int client) {
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(upstream_));
        if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        std::string seen;
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[8192];
        bool open = true;
        while (open && ::poll(fds, 2, 5000) > 0) {
            for (int i = 0; i < 2 && open; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    open = false;
                    break;
                }
                if (i == 0) seen.append(buffer, size_t(n));
                ::send(fds[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL);
            }
        }
        ::close(server);
        ::close(client);
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(seen));
    }

    int upstream_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<std::string> requests_;
};

}  // namespace soaptest
