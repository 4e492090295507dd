#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include "DemoServer.h"
#include "Startup.h"
#include "platform/Bundle.h"
#include "platform/Locale.h"

// What an in-process run of the application needs around it, for as long as this lives: the demo bundle, an
// English-speaking device whatever the machine's language (so no demo shop is chosen by itself), the
// application's classes and the project's hooks, and a demo sync server on a free loopback port. Everything it
// changed of the process is put back when it goes. The data directory is the test's (FreshInstallation.h).
class DemoApplication {
public:
    DemoApplication() {
        platform::Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
        platform::Locale::setCurrent(platform::Locale("en_US"));
        platform::Locale::setPreferredLanguages({"en"});
        registerApplicationClasses();
        projectHooks_ = installProjectHooks(std::weak_ptr<config::ConfigHost>());
        int port = server_.start(0);
        if (port <= 0) {
            restore();
            throw std::runtime_error("the demo server did not start");
        }
        port_ = uint16_t(port);
    }
    ~DemoApplication() {
        server_.stop();
        restore();
    }
    DemoApplication(const DemoApplication&) = delete;
    DemoApplication& operator=(const DemoApplication&) = delete;

    uint16_t port() const { return port_; }
    demo::DemoServer& server() { return server_; }

private:
    static void restore() {
        platform::Bundle::setMainBundlePath("");
        platform::Locale::resetCurrent();
        platform::Locale::setPreferredLanguages({});
    }

    std::shared_ptr<config::ProjectManager> projectHooks_;
    demo::DemoServer server_{demo::DemoCatalogue::builtIn()};
    uint16_t port_ = 0;
};
