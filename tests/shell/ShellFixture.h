#pragma once
// The application delegate over a temporary data directory and the demo bundle, with every library's classes
// registered as start-up registers them.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "config/ConfigClasses.h"
#include "config/ZDRApplicationConfig.h"
#include "engine/EngineClasses.h"
#include "foundation/FoundationClasses.h"
#include "foundation/ZDRFileUtil.h"
#include "foundation/ZDRKeyChainUtil.h"
#include "platform/KeyChain.h"
#include "foundation/ZDRLocalization.h"
#include "model/ModelClasses.h"
#include "platform/Bundle.h"
#include "platform/PlatformClasses.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/CommonProcessor.h"
#include "shell/ShellClasses.h"
#include "support/TempDir.h"
#include "toolkit/ToolkitClasses.h"
#include "webservice/WebserviceClasses.h"

namespace shelltest {

// A delegate whose sync state a test sets.
class TestAppDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;
    std::optional<ZDRSyncInfo> syncInfo;

protected:
    ZDRSyncInfo lastSyncInfo() override { return syncInfo ? *syncInfo : AppDelegate::lastSyncInfo(); }
};

class DelegateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerClassesUpToShell();
        platform::UserDefaults::resetStandard();
        platform::UIAlertBase::dismissAllSilently();
        platform::UIAlertBase::clearHistory();
        // The remembered login of this test's data directory only.
        ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(data.path() + "/keychain"));
    }
    void TearDown() override {
        terminate();
        platform::UIAlertBase::dismissAllSilently();
        CommonProcessor::resetInstances();
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
        platform::UserDefaults::resetStandard();
        ZDRKeyChainUtil::setKeyChain(nullptr);
    }
    std::shared_ptr<TestAppDelegate> launch() {
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        delegate = std::make_shared<TestAppDelegate>(navigators.back().get());
        EXPECT_TRUE(delegate->applicationDidFinishLaunching());
        return delegate;
    }
    // Launched with the loopback services on a demo server's port, its resource access made and the shop chosen
    // when it can be: only a shop the stored shop list offers (or the profile holds already) is chosen, so on a
    // first launch none is. The start-up flow begins at the next turn of the main loop; it loads the list and
    // registers the domains of the profile's shop (none yet: the engine's internal one) over any registered before.
    std::shared_ptr<TestAppDelegate> launchOnDemoServer(uint16_t port, uint32_t shopId) {
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        delegate = std::make_shared<TestAppDelegate>(navigators.back().get());
        delegate->applicationConfig()->setLoopbackPort(port);
        EXPECT_TRUE(delegate->applicationDidFinishLaunching());
        settleStoreCalls();
        delegate->prepareResourceAccess();
        settleStoreCalls();
        delegate->setSelectedShopId(shopId);
        return delegate;
    }
    // A screen of type T with the launched delegate's services, handed in as the router hands them.
    template <class T, class... Args>
    std::shared_ptr<T> makeScreen(Args&&... args) {
        auto screen = std::make_shared<T>(std::forward<Args>(args)...);
        if (delegate) screen->setServices(delegate->screenServices());
        return screen;
    }
    // Lets the store calls answer what launch and the store preparation asked (the profile's reads)
    // without turning the main loop, so the start-up flow has not begun when the test goes on; the answers are
    // taken when the test first asks.
    void settleStoreCalls() {
        platform::threadcheck::MainThreadWaitAllowance settling("DelegateFixture store calls");
        if (auto access = delegate ? delegate->ra() : nullptr) access->calls().drain();
    }
    void terminate() {
        if (delegate) delegate->applicationWillTerminate();
        delegate.reset();
    }
    static void touch(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    // A copy of the demo bundle whose two shop configuration files lack every line naming `entry`.
    static std::unique_ptr<testsupport::TempDir> demoBundleWithout(const std::string& entry) {
        auto bundle = std::make_unique<testsupport::TempDir>("shopclient-bundle");
        std::filesystem::copy(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo", bundle->path(),
                              std::filesystem::copy_options::recursive);
        for (const char* file : {"/demoBase.xml", "/demoShop.xml"}) {
            std::ifstream in(bundle->path() + file);
            std::string text((std::istreambuf_iterator<char>(in)), {}), kept, line;
            std::istringstream lines(text);
            while (std::getline(lines, line))
                if (line.find(entry) == std::string::npos) kept += line + "\n";
            std::ofstream(bundle->path() + file) << kept;
        }
        return bundle;
    }

    testsupport::TempDataDirectory data{"shopclient-shell"};
    std::vector<std::unique_ptr<platform::URLNavigator>> navigators;
    std::shared_ptr<TestAppDelegate> delegate;
};

}  // namespace shelltest
