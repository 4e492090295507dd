#pragma once
#include <memory>
#include <mutex>
#include "engine/http/ZDRHTTPServer.h"
#include "engine/http/ZDRHTTPStorage.h"

// Switches the local HTTP server on and off, and checks that it still answers. Nothing starts it by itself.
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
    // Connects to the port on the loopback host; when nothing answers, serving is switched off and on again.
    void checkHTTPServing();

    // None before the first enabling.
    std::shared_ptr<ZDRHTTPServer> server() const;

private:
    const std::shared_ptr<ZDRHTTPStorage> storage_;
    const int port_;
    mutable std::mutex mutex_;
    std::shared_ptr<ZDRHTTPServer> httpServer_;
};
