// The demo bundle's pre-seeded data ("AppData.bundle"): a first start without any server still finds the
// selectable shops (two, one per language), because the reset of a fresh installation copies the seed into
// the stores. The seed is written by this file too: SHOPCLIENT_WRITE_SEED=<bundle>/AppData.bundle runs the
// writer against the demo server instead of the check.
#include "ShellFixture.h"
#include <cstdlib>
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "DemoShops.h"
#include "config/ZDRApplicationConfig.h"
#include "foundation/ZDRIdent.h"
#include "model/ResourceAccess.h"
#include "platform/ClassRegistry.h"
#include "platform/Directories.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "shell/AppStartProcessor.h"
#include "shell/ShopConfigurationModel.h"

using namespace shelltest;

namespace {

class SeedRecordingSyncProcessor : public CommonProcessor {
public:
    using CommonProcessor::startWithTransitionType;
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t) override { return nullptr; }
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController>) override { starts.push_back(type); }
    void nextWithTransitionType(uint32_t) override {}
    std::vector<uint32_t> starts;
};

// The demo's selectable shops as the demo server offers them (the catalogue's shop in German, the Swiss one in
// French, each with its own configuration), and the shared domain.
std::string seedShopList() {
    std::vector<demo::DemoShop> shops = demo::builtInShops();
    shops.push_back({int32_t(demo::kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt});
    return demo::shopConfigurationsRecord(shops);
}

using SeedDataBundleTest = DelegateFixture;

TEST_F(SeedDataBundleTest, FirstStartWithoutServerFindsTheSeededShops) {
    const char* target = std::getenv("SHOPCLIENT_WRITE_SEED");
    if (target && *target) {
        // The writer: the shop list fetched from the demo server into fresh stores, which are then copied.
        demo::DemoServer server{demo::DemoCatalogue::builtIn()};
        ASSERT_GT(server.start(0), 0);
        server.withCatalogue([](demo::DemoCatalogue& c) {
            c.putRecord(demo::kDemoConfigurationDomainId, "SHOPCONFIGURATIONS", ZDRIdent32::make(0), {{"", seedShopList()}}, 0);
        });
        std::filesystem::remove_all(target);  // the stores start empty, not from an older seed
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        delegate = std::make_shared<TestAppDelegate>(navigators.back().get());
        delegate->applicationConfig()->setLoopbackPort(uint16_t(server.port()));
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        {
            // The writer reads the fetched list back at once, as no screen of the application does.
            platform::threadcheck::MainThreadWaitAllowance allowance("seed writer");
            ASSERT_TRUE(delegate->ra()->loadShopConfigurationsSynchronously());
        }
        terminate();
        std::filesystem::create_directories(target);
        for (const char* name : {"resources", "sync", "idx"}) {
            auto from = std::filesystem::path(platform::Directories::cachesDirectory()) / name;
            if (std::filesystem::exists(from))
                std::filesystem::copy(from, std::filesystem::path(target) / name, std::filesystem::copy_options::recursive);
        }
        return;
    }

    platform::ClassRegistry::shared().add<SeedRecordingSyncProcessor>("SyncProcessor");
    navigators.push_back(std::make_unique<platform::URLNavigator>());
    delegate = std::make_shared<TestAppDelegate>(navigators.back().get());
    delegate->applicationConfig()->setLoopbackPort(1);  // nothing answers there
    ASSERT_TRUE(delegate->applicationDidFinishLaunching());
    auto sync = [] { return std::dynamic_pointer_cast<SeedRecordingSyncProcessor>(CommonProcessor::instanceNamed("SyncProcessor")); };
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return !sync()->starts.empty(); }, std::chrono::seconds(20)));
    platform::ClassRegistry::shared().unregisterClass("SyncProcessor");
    ASSERT_FALSE(sync()->starts.empty());
    EXPECT_EQ(sync()->starts.front(), 9u);
    auto shops = delegate->shopConfigurationModel()->selectableShops();
    ASSERT_EQ(shops.size(), 2u);
    EXPECT_EQ(shops[0].language, "de");
    EXPECT_EQ(shops[1].language, "fr");
    EXPECT_EQ(shops[0].shopConfig, "demoShop");
    EXPECT_EQ(shops[1].shopConfig, "demoShopSwiss");
    EXPECT_EQ(delegate->shopConfigurationModel()->sharedSyncDomainId(), demo::kDemoSharedDomainId);
}

}  // namespace
