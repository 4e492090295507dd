#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include "config/ConfigHost.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/RunLoop.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "support/TempDir.h"
#include "toolkit/ToolkitClasses.h"
#include "toolkit/ZDRTableViewAdditions.h"

namespace toolkittest {

inline std::string demoBundleDir() { return std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo"; }

// Where the tests write the pictures a person looks at.
inline std::string pictureDir() {
    std::string dir = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/toolkit";
    std::filesystem::create_directories(dir);
    return dir;
}

// The application delegate's part that the looks read: one shop configuration, a shop id, an editable order.
class FakeViewHost : public config::ConfigHost, public config::ViewHost {
public:
    std::optional<std::string> shopConfigName;
    std::shared_ptr<const config::ZDRShopConfig> config;
    uint32_t selectedShopId = 0xFFFFFFFFu;
    bool pendingOrder = false;

    std::optional<std::string> localUserShopConfig() override { return shopConfigName; }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }

    std::shared_ptr<const config::ZDRShopConfig> shopConfig() override { return config; }
    uint32_t shopId() override { return selectedShopId; }
    bool hasPendingOrder() override { return pendingOrder; }
};

// A phone at scale 2 in portrait with the fixed text metric and a manual clock; the demo bundle as the main
// bundle; the toolkit registered; a view host whose configuration a test loads (the demo shop's or a fixture
// of its own). Everything put back afterwards.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DeviceProfile::setCurrent(platform::phoneProfile(false));
        platform::UIScreen::mainScreen()->reset();
        platform::RunLoop::main()->setClock(clock);
        platform::Bundle::setMainBundlePath(demoBundleDir());
        registerToolkitClasses();
        config::ViewHost::setCurrent(host);
        ZDRAdditions::forgetCellLooks();
        turn();
    }
    void TearDown() override {
        turn();
        platform::RunLoop::main()->cancelDelayed();
        platform::RunLoop::main()->setClock(platform::Clock::steady());
        platform::DeviceProfile::resetCurrent();
        platform::UIScreen::mainScreen()->reset();
        platform::Bundle::setMainBundlePath("");
        config::ViewHost::setCurrent({});
        ZDRAdditions::forgetCellLooks();
    }
    static void turn() { platform::RunLoop::main()->runPending(); }

    // Loads "<name>.xml" from the directory (the demo bundle by default) as the host's configuration.
    void loadConfig(const std::string& name, std::string dir = demoBundleDir()) {
        host->shopConfigName = name;
        host->config = std::make_shared<config::ZDRShopConfig>(host, [dir](const std::string& file) -> std::optional<std::string> {
            auto path = std::filesystem::path(dir) / file;
            if (!std::filesystem::exists(path)) return std::nullopt;
            return path.string();
        });
        ASSERT_FALSE(host->config->lastError()) << host->config->lastError()->message();
    }
    // A configuration of the given body entries (shop scope unless wrapped in a scope element).
    void loadBody(const std::string& body) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop><body>\n" + body + "\n</body></shop>\n";
        auto path = fixtureDir() / "fixture.xml";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        loadConfig("fixture", fixtures.path());
    }
    std::filesystem::path fixtureDir() const { return std::filesystem::path(fixtures.path()); }
    void useTablet() {
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
        platform::UIScreen::mainScreen()->reset();
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::ScopedFixedTextMetric metric;
    std::shared_ptr<FakeViewHost> host = std::make_shared<FakeViewHost>();
    testsupport::TempDir fixtures{"shopclient-toolkit"};
};

}  // namespace toolkittest
