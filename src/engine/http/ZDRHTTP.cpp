/*
 * Creates the loopback server on the first enabling, gives it the resource handler with the
 * storage as context, and later tests it by connecting to it. The server object survives switching
 * off and on, so its registration is made once. mutex_ is held through start and stop, but the
 * check takes it only inside the short calls it makes, so the lookup and the connect run without
 * it.
 */
#include "engine/http/ZDRHTTP.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include "engine/http/ZDRResourceHTTPHandler.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

ZDRHTTP::ZDRHTTP(std::shared_ptr<ZDRHTTPStorage> storage, int port) : storage_(std::move(storage)), port_(port) {}

ZDRHTTP::~ZDRHTTP() { setHTTPServingEnabled(false); }

std::shared_ptr<ZDRHTTPServer> ZDRHTTP::server() const {
    platform::MutexLock lock(mutex_);
    return httpServer_;
}

void ZDRHTTP::setHTTPServingEnabled(bool enabled) {
    platform::MutexLock lock(mutex_);
    if (enabled) {
        if (!httpServer_) {
            httpServer_ = ZDRHTTPServer::make(port_);
            httpServer_->setFallbackToFreePort(true);
            httpServer_->registerHandler(ZDRResourceHTTPHandler::handlerClass(), storage_, 0);
        }
        // A start that failed has left the server Idle, so a later enabling tries again here.
        if (httpServer_->state() == ZDRHTTPServer::Idle) httpServer_->start();
    } else if (httpServer_ && httpServer_->state() == ZDRHTTPServer::Running) {
        httpServer_->stop();
    }
}

int ZDRHTTP::port() const {
    platform::MutexLock lock(mutex_);
    return httpServer_ && httpServer_->state() == ZDRHTTPServer::Running ? httpServer_->boundPort() : 0;
}

void ZDRHTTP::checkHTTPServing() {
    std::shared_ptr<ZDRHTTPServer> server = this->server();
    const int ownPort = port();
    if (!ownPort) {
        // Nothing of ours listens, so a connect could only fail or reach another program: no test, a start.
        if (server)
            SC_LOG_WNG("the local HTTP server is not running (state " + std::to_string(server->state()) +
                       "); starting it again");
        // With an idle server this call does nothing and the next one does the work.
        setHTTPServingEnabled(false);
        setHTTPServingEnabled(true);
        return;
    }
    // Only our own listener counts: while our server listens on its port, no other process can.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo("localhost", nullptr, &hints, &found);
    if (rc != 0 || !found) {
        int e = errno;
        SC_LOG_ERR("gethostbyname errno=" + std::to_string(e) + " " + (rc ? gai_strerror(rc) : std::strerror(e)));
    } else {
        // Copied, because the list is freed next; the AF_INET hint makes the entry a sockaddr_in.
        sockaddr_in address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
        ::freeaddrinfo(found);
        address.sin_port = htons(static_cast<uint16_t>(ownPort));
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            int e = errno;
            SC_LOG_ERR("socket errno=" + std::to_string(e) + " " + std::strerror(e));
        } else {
            int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            // Saved before close(), which may overwrite errno.
            int e = errno;
            ::close(fd);
            if (connected == 0) return;  // our server answers
            char text[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
            SC_LOG_ERR(std::string("connect ") + text + ":" + std::to_string(ownPort) + " errno=" + std::to_string(e) +
                       " " + std::strerror(e));
        }
    }
    // Reached when the lookup, the socket or the connect failed. With port 0 the restart may end
    // up on another port, so clients must ask port() again.
    setHTTPServingEnabled(false);
    setHTTPServingEnabled(true);
}
