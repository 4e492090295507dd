#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "support/LoopbackListener.h"

namespace testsupport {

// A small HTTP/1.1 server on 127.0.0.1 and a free port, one request per connection, written on raw sockets
// so that a route can answer, or misbehave, exactly as a test needs (chunked, hanging up early, stalling).
// Every connection runs the route on a thread of its own; stopping waits for them.
class RawHttpServer {
public:
    struct Request {
        std::string method, path, body;
        std::map<std::string, std::string> headers;  // names in lower case
    };
    using Route = std::function<void(int fd, const Request&)>;

    explicit RawHttpServer(Route route) : route_(std::move(route)) {
        listenFd_ = testsupport::listenOnLoopback(16, port_, "test server");
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~RawHttpServer() { stop(); }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // Stops listening and waits for the routes under way; a second call does nothing.
    void stop() {
        if (stopping_.exchange(true)) return;
        ::shutdown(listenFd_, SHUT_RDWR);
        acceptor_.join();
        ::close(listenFd_);
        std::lock_guard lock(mutex_);
        for (auto& t : connections_) t.join();
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    static void send(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    // A whole answer with its length; extraHeaders are complete lines ("Name: value\r\n").
    static void respond(int fd, int status, const std::string& body, const std::string& contentType = "text/plain",
                        const std::string& extraHeaders = {}) {
        send(fd, "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Type: " + contentType +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
                     "\r\n" + body);
    }
    // One chunk of a chunked body.
    static std::string chunk(const std::string& text) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", text.size());
        return std::string(size) + "\r\n" + text + "\r\n";
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] {
                Request request;
                if (readRequest(fd, request)) route_(fd, request);
                ::shutdown(fd, SHUT_WR);
                ::close(fd);
            });
        }
    }
    static bool readRequest(int fd, Request& r) {
        std::string data;
        char buffer[4096];
        size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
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
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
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

}  // namespace testsupport
