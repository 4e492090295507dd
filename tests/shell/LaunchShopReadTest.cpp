// The shop record is read on the store calls once the shop's domains are registered: the start hands over to the
// main screens only when it is held, a screen asking for it before then gets none without waiting on the engine,
// and the record a sync brings replaces the held one.
#include <gtest/gtest.h>
#include <algorithm>
#include <future>
#include <string>
#include <vector>
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "ShellFixture.h"
#include "ShellTestSupport.h"
#include "config/ZDRApplicationConfig.h"
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/sync/ZDRSync.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRLocalization.h"
#include "model/RShop.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "model/User.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "shell/AppStartProcessor.h"
#include "shell/ShopNavigator.h"
#include "shell/ShopConfigurationModel.h"
#include "support/RecordedThreadChecks.h"

namespace {

class LaunchShopReadTest : public shelltest::DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        ASSERT_GT(shopReadServer.start(0), 0);
        // Stores synchronised by this version that have not expired: the start goes to the main tabs.
        StorePreparation::updateSerializationVersion();
        auto defaults = platform::UserDefaults::standard();
        defaults->setBool(true, "migrationFromOrvo2.0IsCompleted");
        StorePreparation::updateSyncExpirationDate(86400);  // as a sync leaves it with the demo shop's day
    }
    void TearDown() override {
        DelegateFixture::TearDown();
        shopReadServer.stop();
    }
    void launchPrepared() {
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        delegate = std::make_shared<shelltest::TestAppDelegate>(navigators.back().get());
        delegate->applicationConfig()->setLoopbackPort(uint16_t(shopReadServer.port()));
        delegate->syncInfo = ZDRSyncInfo{5, ZDRSyncInfo::kCommitted, 20};
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
    }
    bool tabsOpened() const {
        for (const auto& opened : delegate->navigator().openedURLs())
            if (opened.url == "shopclient://tabBar") return true;
        return false;
    }
    // The test's own write: a shop record for the selected shop whose root department is `root`.
    void storeShopRecordWithRoot(uint32_t root) {
        platform::threadcheck::MainThreadWaitAllowance writing("LaunchShopReadTest shop record");
        auto access = delegate->ra();
        const uint32_t domain = access->domainIdForResourceId(kResourceShop);
        ASSERT_TRUE(access->resourceManager()->storageFacade()->storeInstanceSynchronously(
            kResourceShop, domain, ZDRIdent32::make(domain), RShop({}, {}, {root}, {})));
    }
    // A start that selects the shop and reaches the tabs (the shop's domains are registered on the way); then
    // the record is stored.
    void reachTheTabsAndStoreShopRecordWithRoot(uint32_t root) {
        launchPrepared();
        // Chosen while the profile is read: the choice reaches it when it arrives, before the start goes on.
        delegate->withLUser([](const std::shared_ptr<User>& user) {
            ASSERT_TRUE(user);
            EXPECT_TRUE(user->setSelectedShopId(demo::kDemoShopId));
        });
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return tabsOpened(); }, std::chrono::seconds(20)));
        storeShopRecordWithRoot(root);
    }
    // A shop record with these currencies (a sync of another shop, or of this one with another list).
    void storeShopRecordWithCurrencies(std::vector<RCurrency> currencies) {
        platform::threadcheck::MainThreadWaitAllowance writing("LaunchShopReadTest shop record");
        auto access = delegate->ra();
        const uint32_t domain = access->domainIdForResourceId(kResourceShop);
        ASSERT_TRUE(access->resourceManager()->storageFacade()->storeInstanceSynchronously(
            kResourceShop, domain, ZDRIdent32::make(domain), RShop(std::move(currencies), {}, {1}, {})));
    }
    std::string heldCurrencyIsos() {
        std::string isos;
        auto shop = delegate->heldRShop();
        for (const auto& currency : shop && shop->currencies() ? *shop->currencies() : std::vector<RCurrency>{})
            isos += currency.iso() + " ";
        return isos;
    }
    // The process gone and started again: the tabs come, and the profile's currency settles at this place and code,
    // named so over the prices.
    void restartAndAwaitCurrency(uint32_t index, const std::string& code, const std::string& shown) {
        terminate();
        launchPrepared();
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return tabsOpened(); }, std::chrono::seconds(20)));
        auto user = delegate->lUser();
        ASSERT_TRUE(user);
        ASSERT_TRUE(platform::RunLoop::runUntil(
            [&] { return user->currencyIndex() == index && user->currencyCode() == code; }, std::chrono::seconds(20)))
            << user->currencyIndex() << " " << user->currencyCode();
        EXPECT_EQ(delegate->rshop()->currency(user->currencyIndex()), shown);
    }
    static std::optional<uint32_t> rootOf(const std::shared_ptr<const RShop>& shop) {
        return shop ? shop->rootDepartment() : std::nullopt;
    }

    demo::DemoServer shopReadServer{demo::DemoCatalogue::builtIn()};
};

TEST_F(LaunchShopReadTest, TheMainTabsComeWithTheShopRecordHeldAndAnEarlyAskDoesNotWait) {
    shelltest::ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    ASSERT_NO_FATAL_FAILURE(reachTheTabsAndStoreShopRecordWithRoot(4242));
    terminate();

    // The next start: the store calls are held busy from the moment the shops are being loaded, so the shop
    // record's read (asked for once they are in and the shop's domains registered) is late.
    launchPrepared();
    ASSERT_TRUE(platform::RunLoop::runUntil(
        [&] {
            auto processor = AppStartProcessor::instance();
            return processor && processor->state() == AppStartProcessor::kWaitingForShopsState;
        },
        std::chrono::seconds(20)));
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    delegate->ra()->calls().run([held](ResourceAccess&) { held.wait(); });
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return delegate->startWaitsForReads(); }, std::chrono::seconds(20)));
    platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(tabsOpened());

    // Asked for on the main thread meanwhile (a screen of an earlier start drawing): none, and no wait.
    std::vector<std::string> broken;
    auto previous = platform::threadcheck::setFailureHandler(
        [&broken](const char* rule, const char*, int) { broken.emplace_back(rule); });
    const bool waitsFailedBefore = platform::threadcheck::mainThreadWaitsFail();
    platform::threadcheck::setMainThreadWaitsFail(true);
    EXPECT_EQ(delegate->rshop(), nullptr);
    EXPECT_TRUE(delegate->documents().informations().empty());
    platform::threadcheck::setMainThreadWaitsFail(waitsFailedBefore);
    platform::threadcheck::setFailureHandler(std::move(previous));
    EXPECT_TRUE(broken.empty()) << broken.front();

    release.set_value();
    std::optional<uint32_t> rootWhenTheTabsOpened;
    ASSERT_TRUE(platform::RunLoop::runUntil(
        [&] {
            if (!tabsOpened()) return false;
            rootWhenTheTabsOpened = rootOf(delegate->heldRShop());
            return true;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(rootWhenTheTabsOpened, 4242u);
    EXPECT_EQ(rootOf(delegate->rshop()), 4242u);
    EXPECT_FALSE(delegate->startWaitsForReads());
}

TEST_F(LaunchShopReadTest, ASyncsRecordReplacesTheHeldOne) {
    shelltest::ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    ASSERT_NO_FATAL_FAILURE(reachTheTabsAndStoreShopRecordWithRoot(4242));
    delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return rootOf(delegate->heldRShop()) == 4242u; },
                                            std::chrono::seconds(20)));

    // The next sync brings another record: it takes the held one's place.
    storeShopRecordWithRoot(4343);
    delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return rootOf(delegate->heldRShop()) == 4343u; },
                                            std::chrono::seconds(20)));
    EXPECT_EQ(rootOf(delegate->rshop()), 4343u);
}

// The profile keeps its currency as a position in the shop's list: a record with another list keeps the user on
// the currency chosen, found by its code, else puts the user on the main currency and says which one went.
TEST_F(LaunchShopReadTest, TheChosenCurrencyFollowsTheShopsListByItsCode) {
    shelltest::ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    ASSERT_NO_FATAL_FAILURE(reachTheTabsAndStoreShopRecordWithRoot(4242));
    auto syncBrings = [&](std::vector<RCurrency> currencies, const std::string& isos) {
        ASSERT_NO_FATAL_FAILURE(storeShopRecordWithCurrencies(std::move(currencies)));
        delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return heldCurrencyIsos() == isos; }, std::chrono::seconds(20)))
            << heldCurrencyIsos();
    };
    ASSERT_NO_FATAL_FAILURE(syncBrings({{"EUR", "Euro", 1.0f}, {"USD", std::nullopt, 1.08f}}, "EUR USD "));
    auto user = delegate->lUser();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->setCurrencyIndex(1));

    // The same shop's next list puts the dollar elsewhere: still the dollar, nothing to say.
    ASSERT_NO_FATAL_FAILURE(syncBrings(
        {{"GBP", std::nullopt, 0.86f}, {"EUR", "Euro", 1.0f}, {"USD", std::nullopt, 1.08f}}, "GBP EUR USD "));
    EXPECT_EQ(user->currencyIndex(), 2u);
    EXPECT_EQ(delegate->rshop()->currency(user->currencyIndex()), "USD");
    EXPECT_FALSE(delegate->currencyChangedAlertView());

    // A sync after which no shop record can be read: the held record stays, and the currency with it.
    {
        platform::threadcheck::MainThreadWaitAllowance deleting("LaunchShopReadTest shop record gone");
        auto access = delegate->ra();
        const uint32_t domain = access->domainIdForResourceId(kResourceShop);
        ASSERT_TRUE(access->resourceManager()->storageFacade()->deleteInstanceSynchronously(
            kResourceShop, domain, ZDRIdent32::make(domain)));
    }
    delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
    bool readAnswered = false;
    delegate->ra()->calls().run([](ResourceAccess&) { return 0; }, std::weak_ptr<shelltest::TestAppDelegate>(delegate),
                                [&readAnswered](shelltest::TestAppDelegate&, int) { readAnswered = true; });
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return readAnswered; }, std::chrono::seconds(20)));
    EXPECT_EQ(heldCurrencyIsos(), "GBP EUR USD ");
    EXPECT_EQ(user->currencyIndex(), 2u);
    EXPECT_FALSE(delegate->currencyChangedAlertView());

    // A list without the dollar (the franc at the dollar's old place): the main currency, and the user is told.
    ASSERT_NO_FATAL_FAILURE(syncBrings({{"EUR", "Euro", 1.0f}, {"CHF", "Franc suisse", 0.95f}, {"GBP", std::nullopt, 0.86f}},
                                       "EUR CHF GBP "));
    EXPECT_EQ(user->currencyIndex(), 0u);
    EXPECT_EQ(delegate->rshop()->currency(user->currencyIndex()), "Euro");
    auto alert = delegate->currencyChangedAlertView();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->message(),
              ZDRLocalization::sharedLocalization().localizedFormat("currency_not_offered", {"USD", "Euro"}));
    EXPECT_NE(alert->message().find("USD"), std::string::npos);
    alert->dismissWithClickedButtonIndex(0, false);

    // The Euro gone from a list whose main currency stands at the Euro's place: the same number, another
    // currency; those who show prices hear of it, and the user is told.
    struct HeardKeys : UserListener {
        std::vector<std::string> keys;
        void updatedPriceVisibility(bool) override {}
        void userDidChange(const std::string& key) override { keys.push_back(key); }
    };
    auto heard = std::make_shared<HeardKeys>();
    auto listening = user->addUserListener(heard);
    ASSERT_NO_FATAL_FAILURE(syncBrings({{"CHF", "Franken", 1.0f}, {"USD", std::nullopt, 1.12f}}, "CHF USD "));
    EXPECT_EQ(user->currencyIndex(), 0u);
    EXPECT_NE(std::find(heard->keys.begin(), heard->keys.end(), "currencyIndex"), heard->keys.end());
    ASSERT_NE(delegate->currencyChangedAlertView(), alert);
    EXPECT_EQ(delegate->currencyChangedAlertView()->message(),
              ZDRLocalization::sharedLocalization().localizedFormat("currency_not_offered", {"Euro", "Franken"}));
    delegate->currencyChangedAlertView()->dismissWithClickedButtonIndex(0, false);

    // Kept in the stored profile: the next start reads the main currency's place.
    terminate();
    launchPrepared();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return tabsOpened(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(delegate->lUser());
    EXPECT_EQ(delegate->lUser()->currencyIndex(), 0u);
}

// A sync (or a shop switch) that stored another currency list ended just before the application was killed, so
// the next start finds the new list with no record before it to follow the place from: the profile's currency
// code finds the chosen currency there, else the main currency, said.
TEST_F(LaunchShopReadTest, TheChosenCurrencyIsFoundByItsCodeInAListStoredBeforeAKill) {
    shelltest::ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    ASSERT_NO_FATAL_FAILURE(reachTheTabsAndStoreShopRecordWithRoot(4242));
    ASSERT_NO_FATAL_FAILURE(storeShopRecordWithCurrencies({{"EUR", "Euro", 1.0f}, {"USD", std::nullopt, 1.08f}}));
    delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return heldCurrencyIsos() == "EUR USD "; }, std::chrono::seconds(20)));
    ASSERT_TRUE(delegate->lUser()->setCurrencyIndex(1));

    struct Case {
        const char* what;
        std::vector<RCurrency> stored;
        uint32_t index;
        std::string code, shown;
        bool told;
    } cases[] = {
        {"the dollar moved behind two others",
         {{"GBP", std::nullopt, 0.86f}, {"EUR", "Euro", 1.0f}, {"USD", std::nullopt, 1.08f}}, 2, "USD", "USD", false},
        {"the dollar moved to the front", {{"USD", std::nullopt, 1.08f}, {"CHF", "Franken", 0.95f}}, 0, "USD", "USD", false},
        {"the dollar gone, the Euro at its place", {{"EUR", "Euro", 1.0f}, {"CHF", "Franken", 0.95f}}, 0, "EUR", "Euro", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored as the sync stores it, and the process gone before reading it.
        ASSERT_NO_FATAL_FAILURE(storeShopRecordWithCurrencies(c.stored));
        ASSERT_NO_FATAL_FAILURE(restartAndAwaitCurrency(c.index, c.code, c.shown));
        auto alert = delegate->currencyChangedAlertView();
        ASSERT_EQ(bool(alert), c.told);
        if (!alert) continue;
        EXPECT_EQ(alert->message(),
                  ZDRLocalization::sharedLocalization().localizedFormat("currency_not_offered", {"USD", "Euro"}));
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

// A profile of an earlier version keeps the currency's place alone. A place the shop's list still has is kept and
// given its code; a place past the list's end names no currency, so the prices go to the main currency and the user
// is told, once: the code saved with the new place carries it through the next record.
TEST_F(LaunchShopReadTest, AnEarlierProfilesPlacePastTheListsEndGoesToTheMainCurrencyAndIsToldOnce) {
    shelltest::ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    ASSERT_NO_FATAL_FAILURE(reachTheTabsAndStoreShopRecordWithRoot(4242));
    ASSERT_NO_FATAL_FAILURE(storeShopRecordWithCurrencies({{"USD", std::nullopt, 1.08f}, {"EUR", "Euro", 1.0f}}));
    delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return heldCurrencyIsos() == "USD EUR "; }, std::chrono::seconds(20)));

    struct Case {
        const char* what;
        uint32_t stored, index;
        std::string code, shown;
        bool told;
    } cases[] = {
        {"a place the list has", 0, 0, "USD", "USD", false},
        {"a place past the list's end", 5, 1, "EUR", "Euro", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved as an earlier version saved it: the place, no code.
        ASSERT_TRUE(delegate->lUser()->setCurrency(c.stored, ""));
        ASSERT_NO_FATAL_FAILURE(restartAndAwaitCurrency(c.index, c.code, c.shown));
        auto user = delegate->lUser();
        auto alert = delegate->currencyChangedAlertView();
        ASSERT_EQ(bool(alert), c.told);
        if (alert) {
            EXPECT_EQ(alert->message(),
                      ZDRLocalization::sharedLocalization().localizedFormat("chosen_currency_not_offered", {"Euro"}));
            alert->dismissWithClickedButtonIndex(0, false);
        }
        // The next record (a sync of the same list) finds the currency by its code: kept, and nothing said again.
        auto held = delegate->heldRShop();
        delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return delegate->heldRShop() != held; }, std::chrono::seconds(20)));
        EXPECT_EQ(user->currencyIndex(), c.index);
        EXPECT_EQ(delegate->currencyChangedAlertView(), alert);
    }
}

// Killed while a sync committed: the next start registers the shop's domains and the engine empties the cut-off
// catalogue before anything reads it. The start waits for that on purpose (named, not a broken rule), and goes
// on: no abort of the process in a build that checks its waits.
TEST_F(LaunchShopReadTest, AStartAfterACommitCutOffByAKillRepairsWithoutBreakingTheWaitRule) {
    shelltest::ScopedScreens tabs({ShopNavigator::tabBarClass(), ShopNavigator::navBarClass()});
    ASSERT_NO_FATAL_FAILURE(reachTheTabsAndStoreShopRecordWithRoot(4242));
    const uint32_t domain = delegate->shopConfigurationModel()->privateSyncDomainId();
    {
        // Held only here: the engine's end waits for its sync to go.
        auto manager = delegate->ra()->resourceManager();
        auto sync = manager->sync();
        // As a kill while the stores committed leaves it (this fixture's stores were filled by hand, not synced).
        sync->writeSyncInfo({5, ZDRSyncInfo::kCommitting, 20}, domain);
    }
    terminate();

    const bool waitsFailedBefore = platform::threadcheck::mainThreadWaitsFail();
    platform::threadcheck::setMainThreadWaitsFail(true);
    testsupport::RecordedThreadChecks checks;
    launchPrepared();
    const bool repaired = platform::RunLoop::runUntil(
        [&] {
            auto manager = delegate->ra() ? delegate->ra()->resourceManager() : nullptr;
            return manager && manager->sync()->readSyncInfo(domain).state != ZDRSyncInfo::kCommitting;
        },
        std::chrono::seconds(20));
    platform::threadcheck::setMainThreadWaitsFail(waitsFailedBefore);
    EXPECT_TRUE(repaired);
    EXPECT_EQ(checks.rules(), std::vector<std::string>{});
}

}  // namespace
