// The start-up flow over the demo server: a fresh data directory reaches the hand-over to the sync flow's
// first start (shop choice) with the shops loaded and their domains registered; a prepared one reaches the main
// tabs. Also: no second start from a second appearance, the network alert's retry, and the tablet's bar shell.
#include <future>
#include "ShellFixture.h"
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "config/ZDRApplicationConfig.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "foundation/ZDRLocalization.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/User.h"
#include "platform/DeviceProfile.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWindow.h"
#include "shell/AppStartPreparationViewController.h"
#include "shell/AppStartProcessor.h"
#include "shell/DummyRootViewController.h"
#include "shell/ShopConfigurationModel.h"
#include "shell/ShopConfigurationsRequestLoader.h"
#include "shell/ShopNavigator.h"
#include "shell/SyncProcessor.h"
#include "model/ResourceIds.h"
#include "platform/ui/UINavigationController.h"
#include "ShellTestSupport.h"

using namespace shelltest;

namespace {

// Stands in for the sync flow: notes how it was started.
class StartupRecordingSyncProcessor : public CommonProcessor {
public:
    using CommonProcessor::startWithTransitionType;
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t) override { return nullptr; }
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController>) override {
        starts.push_back(type);
        previousAtStart = previousProcessor();
    }
    void nextWithTransitionType(uint32_t) override {}
    std::vector<uint32_t> starts;
    std::shared_ptr<CommonProcessor> previousAtStart;
};

class StartupFlowTest : public DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        platform::ClassRegistry::shared().add<StartupRecordingSyncProcessor>("SyncProcessor");
        ASSERT_GT(server.start(0), 0);
    }
    void TearDown() override {
        DelegateFixture::TearDown();
        platform::ClassRegistry::shared().unregisterClass("SyncProcessor");
        server.stop();
    }
    std::shared_ptr<TestAppDelegate> launchOnServer() {
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        delegate = std::make_shared<TestAppDelegate>(navigators.back().get());
        delegate->applicationConfig()->setLoopbackPort(uint16_t(server.port()));
        EXPECT_TRUE(delegate->applicationDidFinishLaunching());
        return delegate;
    }
    std::shared_ptr<StartupRecordingSyncProcessor> sync() {
        return std::dynamic_pointer_cast<StartupRecordingSyncProcessor>(CommonProcessor::instanceNamed("SyncProcessor"));
    }
    bool opened(const std::string& url) {
        for (auto& o : delegate->navigator().openedURLs())
            if (o.url == url) return true;
        return false;
    }
    // The shop is chosen on the profile as it arrives, before the start-up flow goes on (the main thread does
    // not wait for the profile's read); `chosen` tells that it was.
    static void chooseShopOnTheArrivingProfile(TestAppDelegate& app, uint32_t shopId, bool& chosen) {
        app.withLUser([shopId, &chosen](const std::shared_ptr<User>& user) {
            chosen = user && user->setSelectedShopId(shopId);
        });
    }
    // Launched on stores that this version synchronised and that have not expired; the demo shop is chosen on
    // the arriving profile.
    std::shared_ptr<TestAppDelegate> launchPreparedChoosingTheDemoShop(bool& chosen) {
        auto app = launchOnServer();
        StorePreparation::updateSerializationVersion();
        auto defaults = platform::UserDefaults::standard();
        defaults->setBool(true, "migrationFromOrvo2.0IsCompleted");
        StorePreparation::updateSyncExpirationDate(86400);  // as a sync leaves it with the demo shop's day
        chooseShopOnTheArrivingProfile(*app, demo::kDemoShopId, chosen);
        app->syncInfo = ZDRSyncInfo{5, ZDRSyncInfo::kCommitted, 20};
        return app;
    }
    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
};

TEST_F(StartupFlowTest, FreshDataDirectoryReachesTheFirstStartOfTheSyncFlow) {
    auto app = launchOnServer();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !sync()->starts.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(sync()->starts, std::vector<uint32_t>{9});  // first start: shop choice, login, sync
    auto processor = AppStartProcessor::instance();
    EXPECT_EQ(sync()->previousAtStart, processor);
    // The preparation screen is presented over the start screen, and the shops were loaded on the way.
    EXPECT_TRUE(std::dynamic_pointer_cast<AppStartPreparationViewController>(app->navigator().topViewController()));
    auto model = app->shopConfigurationModel();
    ASSERT_EQ(model->selectableShops().size(), 2u);
    EXPECT_EQ(model->sharedSyncDomainId(), demo::kDemoSharedDomainId);
    EXPECT_FALSE(model->needUpdate());
    EXPECT_EQ(processor->state(), uint32_t(AppStartProcessor::kWaitingForShopsState));
    EXPECT_EQ(StorePreparation::serializationVersionMajor(), 2u);
    EXPECT_FALSE(opened("shopclient://tabBar"));
}

TEST_F(StartupFlowTest, PreparedDataDirectoryReachesTheTabs) {
    ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    bool chosen = false;
    auto app = launchPreparedChoosingTheDemoShop(chosen);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return opened("shopclient://tabBar"); }, std::chrono::seconds(20)));
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(sync()->starts.empty());
    EXPECT_EQ(app->shopConfigurationModel()->privateSyncDomainId(), demo::kDemoShopId);
    EXPECT_EQ(app->ra()->domainIdForResourceId(kResourceArticle), demo::kDemoShopId);
    // The selected shop's language.
    EXPECT_EQ(app->lUser()->language(), "de");

    // A rebuild of the interface finds the shops held: no second load, straight to the tabs again.
    auto loader = AppStartProcessor::instance()->shopConfigurationsRequestLoader();
    uint64_t runs = loader->runCount();
    size_t before = app->navigator().openedURLs().size();
    app->reloadUI();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return app->navigator().openedURLs().size() >= before + 2; },
                                            std::chrono::seconds(20)));
    EXPECT_EQ(app->navigator().openedURLs().back().url, "shopclient://tabBar");
    EXPECT_EQ(loader->runCount(), runs);
}

// Mended fault: a URL handed over from outside while the start-up flow still prepared the stores (a launch by a
// link) was opened over the start screen, took its place, and the start never went on to the main screens. It is
// held until they are open and opened then, the latest of several; during a rebuild of the interface likewise.
TEST_F(StartupFlowTest, AURLFromOutsideDuringTheStartOpensOnceTheMainScreensAre) {
    ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    bool chosen = false;
    auto app = launchPreparedChoosingTheDemoShop(chosen);
    const auto& urls = app->navigator().openedURLs();
    auto openedAfterTheTabs = [&](const std::string& url) {
        return urls.size() >= 2 && urls.back().url == url && urls[urls.size() - 2].url == "shopclient://tabBar";
    };
    EXPECT_TRUE(app->applicationHandleOpenURL("shopclient://favorites"));
    EXPECT_TRUE(app->applicationHandleOpenURL("shopclient://basket/detail"));
    EXPECT_FALSE(opened("shopclient://favorites") || opened("shopclient://basket/detail"));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return opened("shopclient://tabBar"); }, std::chrono::seconds(20)));
    EXPECT_TRUE(openedAfterTheTabs("shopclient://basket/detail"));
    EXPECT_FALSE(opened("shopclient://favorites"));
    EXPECT_TRUE(sync()->starts.empty());

    const size_t before = urls.size();
    app->reloadUI();
    EXPECT_TRUE(app->applicationHandleOpenURL("shopclient://favorites"));
    EXPECT_EQ(urls.back().url, "shopclient://dummyRoot");
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return urls.size() > before + 2 && openedAfterTheTabs("shopclient://favorites"); },
                                            std::chrono::seconds(20)));
}

// Mended fault: the user's own data the stores found lost at start was told by the basket's screen alone, so a
// shop whose main screens leave the basket out (the configured bar, tabs without it; stand-ins here) told it only
// once the basket was opened. The start tells it before its screens open, and a rebuild does not tell it again.
TEST_F(StartupFlowTest, AStoreLostAtStartIsToldAtStartWhateverScreensOpen) {
    ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    bool chosen = false;
    auto app = launchPreparedChoosingTheDemoShop(chosen);
    ASSERT_TRUE(app->ra());  // the stores' engine is up: what its checks find lost now is kept for the start
    ZDRDomainRepair::noteDeviceDataLost({demo::kDemoShopId, kResourceBasketPosition});
    auto toldOfTheBasket = [] {
        int told = 0;
        for (const auto& shown : platform::UIAlertBase::history())
            told += shown.title == ZDRLocalizedString("stored_data_lost") &&
                    shown.message == ZDRLocalizedString("stored_basket_lost");
        return told;
    };
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return toldOfTheBasket() > 0; }, std::chrono::seconds(20)));
    EXPECT_TRUE(opened("shopclient://tabBar"));
    platform::UIAlertBase::dismissAllSilently();

    size_t before = app->navigator().openedURLs().size();
    app->reloadUI();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return app->navigator().openedURLs().size() >= before + 2; },
                                            std::chrono::seconds(20)));
    // What the start posted before its screens opened has run once this has.
    bool settled = false;
    platform::MainLoop::post([&settled] { settled = true; });
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return settled; }));
    EXPECT_EQ(toldOfTheBasket(), 1);
}

// The stores are checked from the main thread, file by file: a store call still under way then (the profile
// saved after a shop chosen during its read) would leave a file whose header does not yet match its size, taken
// for damage. The check waits for the calls queued before it; the start then goes on as usual.
TEST_F(StartupFlowTest, TheStoresAreCheckedOnlyOnceTheStoreCallsQueuedBeforeHaveRun) {
    ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    bool chosen = false;
    auto app = launchPreparedChoosingTheDemoShop(chosen);
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    app->ra()->calls().run([held](ResourceAccess&) { held.wait(); });

    // The preparation screen has appeared, the profile is in and the start's waiters have run: the check has
    // not, while the call is under way.
    auto prepared = [&] {
        auto screen = std::dynamic_pointer_cast<AppStartPreparationViewController>(app->navigator().topViewController());
        return screen && screen->appearanceState() == platform::UIAppearanceState::Appeared && chosen &&
               !app->startWaitsForReads();
    };
    ASSERT_TRUE(platform::RunLoop::runUntil(prepared, std::chrono::seconds(20)));
    // One more turn: the screen's first-appearance task, posted as it appeared, has run.
    platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(0));
    auto processor = AppStartProcessor::instance();
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->state(), uint32_t(AppStartProcessor::kPreparationState));
    EXPECT_FALSE(processor->shopConfigurationsRequestLoader());

    release.set_value();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return opened("shopclient://tabBar"); }, std::chrono::seconds(20)));
    EXPECT_TRUE(sync()->starts.empty());
}

// Mended fault: the mark of a sync just finished, which lets the start after it take the catalogue as it is, was
// also left by an update by hand, whose flow rebuilds nothing; a rebuild later in the run (another language) then
// took it and skipped the sync of a catalogue expired by then. The rebuild a sync asks for still takes it.
TEST_F(StartupFlowTest, OnlyTheRebuildAfterASyncTakesTheCatalogueAsItIs) {
    ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    bool chosen = false;
    auto app = launchPreparedChoosingTheDemoShop(chosen);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return opened("shopclient://tabBar"); }, std::chrono::seconds(20)));
    auto defaults = platform::UserDefaults::standard();
    auto rebuildReachesTheTabs = [&] {
        size_t before = app->navigator().openedURLs().size();
        app->reloadUI();
        return platform::RunLoop::runUntil(
            [&] { return !sync()->starts.empty() || (app->navigator().openedURLs().size() >= before + 2 &&
                                                    app->navigator().openedURLs().back().url == "shopclient://tabBar"); },
            std::chrono::seconds(20)) && sync()->starts.empty();
    };

    app->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
    defaults->setDouble(1, "syncExpirationDate");
    EXPECT_TRUE(rebuildReachesTheTabs());  // the sync's own rebuild

    app->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
    std::make_shared<SyncProcessor>()->done();  // an update by hand: its flow ends keeping the interface
    defaults->setDouble(1, "syncExpirationDate");
    EXPECT_FALSE(rebuildReachesTheTabs());
    EXPECT_EQ(sync()->starts, std::vector<uint32_t>{SyncFlow::kStartSyncAfterStartUp});
}

// Mended fault: a return to the foreground with an expired catalogue while the interface was still being built
// started the sync flow itself; the start-up flow's own sync, the one that rebuilds the interface, then found a flow
// running and was dropped, and that flow ended without a rebuild, leaving the start screen alone. The start-up
// flow syncs alone; once the interface is whole a return syncs the expired catalogue again.
TEST_F(StartupFlowTest, AReturnWhileTheInterfaceIsBuiltLeavesTheSyncToTheStartUp) {
    bool chosen = false;
    auto app = launchPreparedChoosingTheDemoShop(chosen);
    platform::UserDefaults::standard()->setDouble(1, "syncExpirationDate");
    ASSERT_TRUE(app->interfaceIsBeingBuilt());
    app->applicationWillEnterForeground();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !sync()->starts.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(sync()->starts, std::vector<uint32_t>{SyncFlow::kStartSyncAfterStartUp});
    EXPECT_FALSE(app->interfaceIsBeingBuilt());
    app->applicationWillEnterForeground();
    EXPECT_EQ(sync()->starts, (std::vector<uint32_t>{SyncFlow::kStartSyncAfterStartUp, SyncFlow::kStartSync}));
}

TEST_F(StartupFlowTest, SyncNeededWithAShopSelectedStartsTheSyncOfThatShop) {
    auto app = launchOnServer();
    StorePreparation::updateSerializationVersion();  // never migrated by this version: a sync is needed
    bool chosen = false;
    chooseShopOnTheArrivingProfile(*app, demo::kDemoShopId, chosen);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !sync()->starts.empty(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(sync()->starts, std::vector<uint32_t>{7});
}

TEST_F(StartupFlowTest, AFailedShopsLoadShowsTheNetworkAlertAndRetriesWithoutEnd) {
    server.stop();  // nothing answers
    // A bundle without the pre-seeded data: the shops can only come from the server.
    testsupport::TempDir bundle{"shopclient-bundle"};
    for (auto& entry : std::filesystem::directory_iterator(platform::Bundle::main()->resourcePath()))
        if (entry.is_regular_file()) std::filesystem::copy(entry.path(), std::filesystem::path(bundle.path()) / entry.path().filename());
    for (const char* lproj : {"en.lproj", "de.lproj"})
        std::filesystem::copy(platform::Bundle::main()->resourcePath() + "/" + lproj, bundle.path() + "/" + lproj,
                              std::filesystem::copy_options::recursive);
    platform::Bundle::setMainBundlePath(bundle.path());
    launchOnServer();
    auto alertShown = [] {
        auto processor = AppStartProcessor::instance();
        return processor && processor->networkErrorAlertView();
    };
    ASSERT_TRUE(platform::RunLoop::runUntil(alertShown, std::chrono::seconds(30)));
    auto& localization = ZDRLocalization::sharedLocalization();
    EXPECT_EQ(platform::UIAlertBase::history().back().title, localization.localizedStringForKey("error"));
    EXPECT_EQ(platform::UIAlertBase::history().back().message, localization.localizedStringForKey("no_network_connection"));
    auto processor = AppStartProcessor::instance();
    uint64_t runs = processor->shopConfigurationsRequestLoader()->runCount();
    processor->networkErrorAlertView()->pressButton(0);
    // The same loader runs again and fails again: the alert is back; the start waits.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return processor->shopConfigurationsRequestLoader()->runCount() > runs && alertShown(); },
                                            std::chrono::seconds(30)));
    EXPECT_TRUE(sync()->starts.empty());
    EXPECT_EQ(processor->state(), uint32_t(AppStartProcessor::kWaitingForShopsState));
    terminate();
    platform::Bundle::setMainBundlePath("");
}

TEST_F(StartupFlowTest, StartScreenStartsTheFlowOnlyOnItsFirstAppearance) {
    auto screen = std::make_shared<DummyRootViewController>();
    auto navigation = platform::UINavigationController::withRoot(screen);
    auto window = std::make_shared<platform::UIWindow>(platform::CGRectMake(0, 0, 320, 480));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_TRUE(screen->viewDidAppearTheFirstTimeFlag());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    auto modal = std::make_shared<platform::UIViewController>();
    navigation->presentViewController(modal, false);
    navigation->dismissViewController(false);
    // Both appearances passed; the start is posted once. Without an application delegate it does nothing.
    platform::RunLoop::main()->runPending();
    platform::RunLoop::main()->runPending();
    EXPECT_EQ(AppStartProcessor::instance()->state(), CommonProcessor::kNoState);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation::Portrait) ==
                platform::Bundle::main()->objectForInfoDictionaryKey("UISupportedInterfaceOrientations").isArray());
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation::Unknown));
}

}  // namespace
