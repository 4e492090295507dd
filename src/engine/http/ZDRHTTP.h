#pragma once
#include <memory>
#include "platform/Mutex.h"
#include "engine/http/ZDRHTTPServer.h"
#include "engine/http/ZDRHTTPStorage.h"

// Switches the local HTTP server on and off, and checks that it still answers. Nothing starts it by itself.
// The server listens on the loopback interface, by default on a free port that the system chooses (a fixed
// port such as 8080 is often held by another program); with a port given, on that port unless another
// process holds it, then on a free one. port() tells the screens where it listens.
class ZDRHTTP {
public:
    static constexpr int kAnyFreePort = 0;
    static constexpr int kDefaultPort = kAnyFreePort;

    explicit ZDRHTTP(std::shared_ptr<ZDRHTTPStorage> storage, int port = kDefaultPort);
    // Disables serving.
    ~ZDRHTTP();
    ZDRHTTP(const ZDRHTTP&) = delete;
    ZDRHTTP& operator=(const ZDRHTTP&) = delete;

    // Enabling makes the server on first use (the resource handler at priority 0, the storage as its
    // context) and starts it when idle; disabling stops it when running. Other states are left alone.
    void setHTTPServingEnabled(bool enabled);
    // Makes sure the server answers. Not started yet: it is started, silently (that is no failure). Running:
    // connects to its port on the loopback host, and when nothing answers logs the failed connect and
    // switches serving off and on again. Started before but no longer running (a start error, stopped
    // from outside): logs that and starts it again.
    void checkHTTPServing();
    // The port the server listens on, 0 when it is not running.
    int port() const;

    // None before the first enabling.
    std::shared_ptr<ZDRHTTPServer> server() const;

private:
    const std::shared_ptr<ZDRHTTPStorage> storage_;
    const int port_;
    mutable platform::Mutex mutex_;
    std::shared_ptr<ZDRHTTPServer> httpServer_ SC_GUARDED_BY(mutex_);
};
