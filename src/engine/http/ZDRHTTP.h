#pragma once
#include <memory>
#include <mutex>
#include "engine/http/ZDRHTTPServer.h"
#include "engine/http/ZDRHTTPStorage.h"

// Switches the local HTTP server on and off, and checks that it still answers. Nothing starts it by itself.
// The server listens on the given port (8080 by default) unless another process holds it; then on a free
// port that the system chooses, which port() tells.
class ZDRHTTP {
public:
    static constexpr int kDefaultPort = 8080;

    explicit ZDRHTTP(std::shared_ptr<ZDRHTTPStorage> storage, int port = kDefaultPort);
    // Disables serving.
    ~ZDRHTTP();
    ZDRHTTP(const ZDRHTTP&) = delete;
    ZDRHTTP& operator=(const ZDRHTTP&) = delete;

    // Enabling makes the server on first use (the resource handler at priority 0, the storage as its
    // context) and starts it when idle; disabling stops it when running. Other states are left alone.
    void setHTTPServingEnabled(bool enabled);
    // Connects to the server's port on the loopback host; when our server is not listening or nothing
    // answers, serving is switched off and on again. Another process answering on the configured port
    // does not count as our server.
    void checkHTTPServing();
    // The port the server listens on, 0 when it is not running.
    int port() const;

    // None before the first enabling.
    std::shared_ptr<ZDRHTTPServer> server() const;

private:
    const std::shared_ptr<ZDRHTTPStorage> storage_;
    const int port_;
    mutable std::mutex mutex_;
    std::shared_ptr<ZDRHTTPServer> httpServer_;
};
