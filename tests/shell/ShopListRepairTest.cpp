// The stored shop list at start: a copy that cannot be used (cut off, garbage, no shop, a damaged store file) is
// set aside and fetched again before anything is shown; a failed fetch shows the network alert and its retry
// fetches again; a list the server sent that cannot be read does not come back on the retry. And the list a sync
// brings is the one the next start reads, with no second copy left in the shared domain.
#include "ShellFixture.h"
#include <atomic>
#include <fstream>
#include <mutex>
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "DemoShops.h"
#include "config/ZDRApplicationConfig.h"
#include "engine/ZDRResourceManager.h"
#include "engine/core/ZDRCoreConfig.h"
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRIdent.h"
#include "model/RRawRecord.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "model/SyncNotifications.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "shell/AppStartProcessor.h"
#include "shell/RShopConfiguration.h"
#include "shell/ShopConfigurationModel.h"
#include "shell/ShopConfigurationsRequestLoader.h"
#include "ShellTestSupport.h"

namespace {

// Stands in for the sync flow, which none of these starts reaches.
class ShopListRepairSyncStandIn : public CommonProcessor {
public:
    using CommonProcessor::startWithTransitionType;
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t) override { return nullptr; }
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController>) override {
        starts.push_back(type);
    }
    void nextWithTransitionType(uint32_t) override {}
    std::vector<uint32_t> starts;
};

// The shops of a list as "id:name" lines, in order; none when it cannot be read.
std::optional<std::vector<std::string>> shopListRepairNames(const RShopConfigurations* record) {
    auto list = RShopConfigurationList::fromRecord(record);
    if (!list) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : list->shopConfigurations())
        if (auto shop = entry->shop()) names.push_back(std::to_string(shop->shopId) + ":" + shop->name);
    return names;
}

const std::vector<std::string> kShopListRepairServerShops{"1:Demo-Shop", "2:Boutique de démonstration"};

class ShopListRepairTest : public shelltest::DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        platform::ClassRegistry::shared().add<ShopListRepairSyncStandIn>("SyncProcessor");
        ASSERT_GT(server.start(0), 0);
    }
    void TearDown() override {
        DelegateFixture::TearDown();
        platform::ClassRegistry::shared().unregisterClass("SyncProcessor");
        server.stop();
    }

    // Launches on the demo server with a store that counts as synchronised (shop chosen, not expired), so that
    // the start loads the shops and goes to the tabs.
    void launchPrepared() {
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        delegate = std::make_shared<shelltest::TestAppDelegate>(navigators.back().get());
        delegate->applicationConfig()->setLoopbackPort(uint16_t(server.port()));
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        StorePreparation::updateSerializationVersion();
        auto defaults = platform::UserDefaults::standard();
        defaults->setBool(true, "migrationFromOrvo2.0IsCompleted");
        StorePreparation::updateSyncExpirationDate(86400);  // as a sync leaves it with the demo shop's day
        settleStoreCalls();  // the profile's read is in before the test sets its shop
        ASSERT_TRUE(delegate->lUser()->setSelectedShopId(demo::kDemoShopId));
        delegate->syncInfo = ZDRSyncInfo{5, ZDRSyncInfo::kCommitted, 20};
    }
    void relaunchPrepared() {
        terminate();
        CommonProcessor::resetInstances();
        launchPrepared();
    }
    bool tabsOpened() {
        for (auto& o : delegate->navigator().openedURLs())
            if (o.url == "shopclient://tabBar") return true;
        return false;
    }
    void waitForTabs() { ASSERT_TRUE(platform::RunLoop::runUntil([&] { return tabsOpened(); }, std::chrono::seconds(20))); }
    std::shared_ptr<ShopListRepairSyncStandIn> syncStandIn() {
        return std::dynamic_pointer_cast<ShopListRepairSyncStandIn>(CommonProcessor::instanceNamed("SyncProcessor"));
    }
    bool alertShown() {
        auto processor = AppStartProcessor::instance();
        return processor && processor->networkErrorAlertView();
    }
    void waitForAlert() { ASSERT_TRUE(platform::RunLoop::runUntil([&] { return alertShown(); }, std::chrono::seconds(30))); }
    std::vector<std::string> heldShops() {
        std::vector<std::string> names;
        for (const auto& shop : delegate->shopConfigurationModel()->selectableShops())
            names.push_back(std::to_string(shop.shopId) + ":" + shop.name);
        return names;
    }

    std::shared_ptr<ZDRStorage> storage() { return delegate->ra()->resourceManager()->storageFacade(); }
    uint32_t configurationDomain() { return delegate->shopConfigurationModel()->configurationDomainId(); }
    void storeListBytes(const std::string& bytes, uint32_t domainId) {
        RRawRecord record(ZDRData::copyOf(std::string_view(bytes)));
        // The test writes the stores as an older build or a damaged disk left them.
        platform::threadcheck::MainThreadWaitAllowance seeding("ShopListRepairTest stored list");
        ASSERT_TRUE(storage()->storeInstanceSynchronously(kResourceShopConfigurations, domainId, ZDRIdent32::make(0), record));
    }
    // What the stores hold of the list in the domain, read without fetching: "missing" when nothing, "unreadable"
    // when it is no list, else the shops.
    std::string storedShops(uint32_t domainId) {
        struct Answer {
            std::mutex mutex;
            bool arrived = false;
            std::shared_ptr<ZDRSerializable> object;
        };
        auto answer = std::make_shared<Answer>();
        storage()->loadStoredInstance(kResourceShopConfigurations, domainId, ZDRIdent32::make(0),
                                      [answer](std::shared_ptr<ZDRSerializable> object, platform::ErrorPtr) {
                                          std::lock_guard lock(answer->mutex);
                                          answer->object = std::move(object);
                                          answer->arrived = true;
                                      });
        EXPECT_TRUE(platform::RunLoop::runUntil(
            [&] {
                std::lock_guard lock(answer->mutex);
                return answer->arrived;
            },
            std::chrono::seconds(10)));
        std::lock_guard lock(answer->mutex);
        if (!answer->object) return "missing";
        auto names = shopListRepairNames(dynamic_cast<const RShopConfigurations*>(answer->object.get()));
        if (!names) return "unreadable";
        std::string text;
        for (const auto& name : *names) text += (text.empty() ? "" : ", ") + name;
        return text;
    }
    std::string serverShopsText() { return kShopListRepairServerShops[0] + ", " + kShopListRepairServerShops[1]; }
    std::string listStoreFile() {
        return delegate->ra()->resourceManager()->config()->pathConfig()->storeFilePathForDomainWithFormat(
            configurationDomain(), kResourceShopConfigurations, std::to_string(kResourceShopConfigurations) + ".dat");
    }
    // The server's answer to the fetch of the list (the record of domain 0 of its catalogue).
    void serveListBytes(const std::optional<std::string>& bytes) {
        server.withCatalogue([&](demo::DemoCatalogue& catalogue) {
            if (bytes)
                catalogue.putRecord(demo::kDemoConfigurationDomainId, "SHOPCONFIGURATIONS", ZDRIdent32::make(0), {{"", *bytes}});
            else
                catalogue.deleteRecord(demo::kDemoConfigurationDomainId, "SHOPCONFIGURATIONS", *ZDRIdent32::make(0));
        });
    }
    bool syncDemoShop() {
        std::mutex mutex;
        std::optional<std::string> end;
        std::vector<platform::Subscription> subscriptions;
        for (const char* name : {SyncNotification::kSyncFinished, SyncNotification::kSyncFailed})
            subscriptions.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [&](const platform::Notification& n) {
                    std::lock_guard lock(mutex);
                    end = n.name;
                }));
        if (!delegate->ra()->syncWithShopId(demo::kDemoShopId)) return false;
        bool ended = platform::RunLoop::runUntil(
            [&] {
                std::lock_guard lock(mutex);
                return end.has_value();
            },
            std::chrono::seconds(60));
        subscriptions.clear();
        std::lock_guard lock(mutex);
        return ended && end == std::string(SyncNotification::kSyncFinished);
    }

    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
};

TEST_F(ShopListRepairTest, AStoredListThatCannotBeUsedIsSetAsideAndFetchedAgain) {
    const std::string sharedDomainOnly =
        demo::shopConfigurationsRecord({{int32_t(demo::kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt}});
    struct Damage {
        const char* what;
        std::optional<std::string> record;  // stored in place of the list
        std::optional<std::string> file;    // written over the store file after the process ended
    };
    const Damage damages[] = {
        {"cut off after the first entry's id", std::string("\x02\x01\x00\x00\x00", 5), std::nullopt},
        {"garbage", std::string("\xff\x13\x37garbage\x01\x02", 12), std::nullopt},
        {"zero entries", std::string("\x00", 1), std::nullopt},
        {"an empty record", std::string(), std::nullopt},
        {"a list without a shop", sharedDomainOnly, std::nullopt},
        {"the store file cut off", std::nullopt, std::string("ToKyO CaBiNeT\n", 14)},
        {"the store file overwritten with garbage", std::nullopt, std::string(4096, '\x5a')},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        launchPrepared();
        waitForTabs();
        ASSERT_EQ(storedShops(configurationDomain()), serverShopsText());
        if (damage.record) storeListBytes(*damage.record, configurationDomain());
        std::string file = listStoreFile();
        terminate();
        if (damage.file) std::ofstream(file, std::ios::binary | std::ios::trunc) << *damage.file;
        platform::UIAlertBase::clearHistory();

        relaunchPrepared();
        if (damage.record) {
            waitForTabs();
        } else {
            // A damaged store file makes the start sync the shop (after the shops were loaded).
            ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !syncStandIn()->starts.empty(); }, std::chrono::seconds(20)));
            EXPECT_EQ(syncStandIn()->starts, std::vector<uint32_t>{7});  // sync the selected shop
        }
        EXPECT_EQ(heldShops(), kShopListRepairServerShops);
        EXPECT_EQ(storedShops(configurationDomain()), serverShopsText());
        EXPECT_TRUE(platform::UIAlertBase::history().empty());
        terminate();
        CommonProcessor::resetInstances();
    }
}

// The server answers, without the list: the alert says the list was not found there, not that the network is
// missing.
TEST_F(ShopListRepairTest, AFetchTheServerHasNoListForSaysSoAndTheRetryFetchesAgain) {
    const std::string serverList = demo::shopConfigurationsRecord(demo::builtInShops());
    launchPrepared();
    waitForTabs();
    storeListBytes(std::string("\x02\x01", 2), configurationDomain());
    serveListBytes(std::nullopt);  // the fetch fails (404)
    auto causes = std::make_shared<std::vector<std::string>>();
    auto causesMutex = std::make_shared<std::mutex>();
    auto previousSink = platform::log::setSink([causes, causesMutex](platform::LogLevel, const std::string& line) {
        std::lock_guard lock(*causesMutex);
        if (line.find("the shop list could not be loaded: ") != std::string::npos) causes->push_back(line);
    });

    relaunchPrepared();
    waitForAlert();
    auto& localization = ZDRLocalization::sharedLocalization();
    EXPECT_EQ(platform::UIAlertBase::history().back().title, localization.localizedStringForKey("error"));
    EXPECT_EQ(platform::UIAlertBase::history().back().message, localization.localizedStringForKey("shop_list_not_found"));
    EXPECT_FALSE(tabsOpened());
    EXPECT_EQ(storedShops(configurationDomain()), "missing");  // the broken copy is not read again
    {
        std::lock_guard lock(*causesMutex);
        ASSERT_EQ(causes->size(), 1u);
        EXPECT_NE(causes->front().find("not found"), std::string::npos) << causes->front();
    }
    // Still failing: the retry fetched again and failed again.
    auto processor = AppStartProcessor::instance();
    uint64_t runs = processor->shopConfigurationsRequestLoader()->runCount();
    processor->networkErrorAlertView()->pressButton(0);
    ASSERT_TRUE(platform::RunLoop::runUntil(
        [&] { return processor->shopConfigurationsRequestLoader()->runCount() > runs && alertShown(); },
        std::chrono::seconds(30)));
    {
        std::lock_guard lock(*causesMutex);
        EXPECT_EQ(causes->size(), 2u);
    }
    platform::log::setSink(std::move(previousSink));
    // The server answers again: the retry fetches the list and the start goes on.
    serveListBytes(serverList);
    processor->networkErrorAlertView()->pressButton(0);
    waitForTabs();
    EXPECT_EQ(heldShops(), kShopListRepairServerShops);
    EXPECT_EQ(storedShops(configurationDomain()), serverShopsText());
}

TEST_F(ShopListRepairTest, AListTheServerSentThatCannotBeReadIsNotReadAgainOnTheRetry) {
    launchPrepared();
    waitForTabs();
    storeListBytes(std::string("\x01", 1), configurationDomain());  // cut off: set aside, fetched
    serveListBytes(std::string("\x03\x07", 2));                      // the server's answer is cut off too

    relaunchPrepared();
    waitForAlert();
    EXPECT_FALSE(tabsOpened());
    EXPECT_EQ(platform::UIAlertBase::history().back().message,
              ZDRLocalization::sharedLocalization().localizedStringForKey("shop_list_unreadable"));
    serveListBytes(demo::shopConfigurationsRecord(demo::builtInShops()));
    AppStartProcessor::instance()->networkErrorAlertView()->pressButton(0);
    waitForTabs();
    EXPECT_EQ(heldShops(), kShopListRepairServerShops);
    EXPECT_EQ(storedShops(configurationDomain()), serverShopsText());
}

TEST_F(ShopListRepairTest, TheListASyncBringsIsWhatTheNextStartShows) {
    launchPrepared();
    waitForTabs();
    ASSERT_EQ(heldShops(), kShopListRepairServerShops);
    ASSERT_TRUE(syncDemoShop());
    // The sync's list went where the start reads it; the shared domain keeps no second copy.
    EXPECT_EQ(storedShops(configurationDomain()), serverShopsText());
    EXPECT_EQ(storedShops(demo::kDemoSharedDomainId), "missing");

    // The server's list changes; only the sync brings it (the fetch address keeps the old one).
    std::vector<demo::DemoShop> changed = demo::builtInShops();
    changed[1].name = "Boutique renommée";
    changed.push_back({3, 0, "AT", "de", "Dritter Shop", std::string("demoShop")});
    changed.push_back({int32_t(demo::kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt});
    server.withCatalogue([&](demo::DemoCatalogue& catalogue) {
        catalogue.putRecord(demo::kDemoSharedDomainId, "SHOPCONFIGURATIONS", ZDRIdent32::make(0),
                            {{"", demo::shopConfigurationsRecord(changed)}});
    });
    ASSERT_TRUE(syncDemoShop());
    const std::vector<std::string> changedShops{"1:Demo-Shop", "2:Boutique renommée", "3:Dritter Shop"};
    EXPECT_EQ(storedShops(configurationDomain()), changedShops[0] + ", " + changedShops[1] + ", " + changedShops[2]);
    EXPECT_EQ(storedShops(demo::kDemoSharedDomainId), "missing");
    // After the sync the model's check sees the change (the sync flow asks the user then), from the copy the
    // sync's thread read: the main thread does not wait for the stores.
    std::vector<std::string> waitsAfterSync;
    auto previousHandler = platform::threadcheck::setFailureHandler(
        [&waitsAfterSync](const char* rule, const char*, int) { waitsAfterSync.emplace_back(rule); });
    const bool waitsFailedBefore = platform::threadcheck::mainThreadWaitsFail();
    platform::threadcheck::setMainThreadWaitsFail(true);
    EXPECT_TRUE(delegate->shopConfigurationModel()->updateIfRequired());
    platform::threadcheck::setMainThreadWaitsFail(waitsFailedBefore);
    platform::threadcheck::setFailureHandler(std::move(previousHandler));
    EXPECT_TRUE(waitsAfterSync.empty()) << waitsAfterSync.front();

    relaunchPrepared();
    waitForTabs();
    EXPECT_EQ(heldShops(), changedShops);
    EXPECT_EQ(delegate->shopConfigurationModel()->sharedSyncDomainId(), demo::kDemoSharedDomainId);
}

TEST_F(ShopListRepairTest, ACopyAnOlderBuildSyncedIntoTheSharedDomainIsMovedByTheNextSync) {
    launchPrepared();
    waitForTabs();
    // An older build left the synced list in the shared domain; the configuration domain holds the first fetch.
    const std::string olderSynced = demo::shopConfigurationsRecord({demo::builtInShops()[0]});
    storeListBytes(olderSynced, demo::kDemoSharedDomainId);
    // This build reads the configuration domain's copy as before.
    relaunchPrepared();
    waitForTabs();
    EXPECT_EQ(heldShops(), kShopListRepairServerShops);
    // A sync that brings no list (nothing changed on the server since) still moves the older copy.
    {
        // The test's thread does what the sync's thread does after a sync.
        platform::threadcheck::MainThreadWaitAllowance asTheSync("ShopListRepairTest keeps the synced list");
        delegate->shopConfigurationModel()->keepSyncedShopList(*delegate->ra()->resourceManager());
    }
    EXPECT_EQ(storedShops(configurationDomain()), kShopListRepairServerShops[0]);
    EXPECT_EQ(storedShops(demo::kDemoSharedDomainId), "missing");
}

TEST(ShopListStoredCheck, NamesWhatMakesAStoredListUnusable) {
    const struct {
        std::string bytes;
        bool usable;
    } lists[] = {
        {demo::shopConfigurationsRecord(demo::builtInShops()), true},
        {demo::shopConfigurationsRecord({{int32_t(demo::kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt},
                                         demo::builtInShops()[1]}),
         true},
        {std::string("\x00", 1), false},
        {std::string(), false},
        {std::string("\x01\x01\x00\x00\x00\x00\x02", 7), false},
        {demo::shopConfigurationsRecord({{int32_t(demo::kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt}}), false},
    };
    for (const auto& list : lists) {
        auto damage = ShopConfigurationModel::storedListDamage(ZDRData::copyOf(std::string_view(list.bytes)));
        EXPECT_EQ(!damage.has_value(), list.usable) << list.bytes.size() << " bytes: " << damage.value_or("usable");
    }
}

}  // namespace
