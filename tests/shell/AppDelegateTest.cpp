// The application delegate: launch steps over a fresh and an existing data directory, URLs from outside, the
// shop and language switch, and screens that are not there yet.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <filesystem>
#include <thread>
#include "ShellFixture.h"
#include "config/BackgroundView.h"
#include "config/ZDRShopConfig.h"
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "foundation/ZDRLocalization.h"
#include "model/User.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/ShopNavigator.h"
#include "shell/ZDRURL.h"
#include "platform/Bundle.h"
#include "platform/ThreadChecker.h"
#include "support/LogCapture.h"
#include "support/RecordedThreadChecks.h"
#include "webservice/AsyncLoaderGlassPane.h"
#include "support/TempDir.h"
#include "toolkit/ZDRViewAdditions.h"

using namespace platform;

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerClassesUpToShell();
        platform::UserDefaults::resetStandard();
    }
    void TearDown() override {
        for (auto& d : delegates) d->applicationWillTerminate();
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
        platform::UserDefaults::resetStandard();
    }
    // The demo bundle copied into `bundle` with its application configuration naming no start configuration
    // ("shopConfig"), made the main bundle.
    static void useBundleNamingNoShopConfiguration(const testsupport::TempDir& bundle) {
        std::filesystem::copy(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo", bundle.path(),
                              std::filesystem::copy_options::recursive);
        const std::string appConfig = bundle.path() + "/ZDRApplicationConfig.xml";
        std::string text;
        {
            std::ifstream in(appConfig);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string attribute = " shopConfig=\"demoShop\"";
        ASSERT_NE(text.find(attribute), std::string::npos);
        text.erase(text.find(attribute), attribute.size());
        std::ofstream(appConfig) << text;
        Bundle::setMainBundlePath(bundle.path());
    }
    std::shared_ptr<AppDelegate> launch() {
        navigators.push_back(std::make_unique<URLNavigator>());
        auto delegate = std::make_shared<AppDelegate>(navigators.back().get());
        delegates.push_back(delegate);
        EXPECT_TRUE(delegate->applicationDidFinishLaunching());
        return delegate;
    }
    testsupport::TempDataDirectory data{"shopclient-shell"};
    std::vector<std::unique_ptr<URLNavigator>> navigators;
    std::vector<std::shared_ptr<AppDelegate>> delegates;
};

// Mended fault: a mark for a full sync the engine could not write was held in memory only and lost at the end, so
// the damaged domain's next sync was not a full one. The end writes what is still held.
TEST_F(AppDelegateTest, TheEndWritesTheFullSyncMarksStillHeld) {
    namespace fs = std::filesystem;
    auto delegate = launch();
    const fs::path mark = ZDRCorePathConfig().syncStatePathForDomain(901) + ".full";
    fs::create_directories(mark / "in the way");
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(ZDRDomainRepair::markForFullSync(ZDRCorePathConfig(), 901, "a test"));
    }
    fs::remove_all(mark);
    delegate->applicationWillTerminate();
    EXPECT_TRUE(fs::is_regular_file(mark));
    EXPECT_TRUE(ZDRDomainRepair::writeHeldMarks());
}

// Mended fault: a search answered on its thread after the end asked the delegate for the stores, and got a new
// engine over the same files, made beside the one shutting down (its opens failed, "threading error") and never
// shut down itself, its threads still opening files while the process exited. After the end nobody gets one.
TEST_F(AppDelegateTest, NoStoresAreMadeAfterTheEnd) {
    auto delegate = launch();
    ASSERT_NE(delegate->ra(), nullptr);
    delegate->applicationWillTerminate();
    std::shared_ptr<ResourceAccess> fromAnotherThread = delegate->ra();
    std::thread([&] { fromAnotherThread = delegate->ra(); }).join();
    EXPECT_EQ(fromAnotherThread, nullptr);
    EXPECT_EQ(delegate->ra(), nullptr);
    auto steps = delegate->launchSteps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "resourceAccess"), 1);
}

TEST_F(AppDelegateTest, LaunchStepsInOrderWithAFreshAndAnExistingDataDirectory) {
    testsupport::LogCapture log;
    auto first = launch();
    // The profile's read builds the resource access first; the profile itself arrives on a later turn, after
    // the launch's steps (which read the fallback shop configuration meanwhile).
    std::vector<std::string> fresh = {"centerSuppression", "resourceAccess", "shopConfig", "config", "appearance", "window",
                                      "navigator", "background", "urlMap", "keyAndVisible", "listenerLists",
                                      "loadUI", "crashReporting off"};
    EXPECT_EQ(first->launchSteps(), fresh);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !first->startWaitsForReads(); }));
    fresh.push_back("localUser new");
    auto arrived = first->launchSteps();
    arrived.resize(std::min(arrived.size(), fresh.size()));
    EXPECT_EQ(arrived, fresh);
    EXPECT_TRUE(ZDRAdditions::isConditionalCenterSuppressionInstalled());
    EXPECT_EQ(ModelServices::shared(), first);
    EXPECT_EQ(AppDelegate::shared(), first);
    EXPECT_EQ(first->config()->shopConfig(), "demoShop");
    EXPECT_EQ(first->shopId(), User::kNoShop);
    // The map: the fallback first, then each of the router's entries once.
    auto& entries = first->navigator().urlMap().entries();
    ASSERT_EQ(entries.size(), 1 + ShopNavigator::entryCount());
    EXPECT_EQ(entries[0].pattern, "*");
    EXPECT_EQ(entries[0].className, "WebViewController");
    // The start screen is there (the start-up flow begins on a later turn of the main loop).
    EXPECT_FALSE(log.contains("screen not available: DummyRootViewController"));
    EXPECT_EQ(first->navigator().openedURLs().front().url, "shopclient://dummyRoot");
    EXPECT_TRUE(first->window()->isKeyWindow());
    ASSERT_TRUE(first->lUser()->setSelectedShopId(7));
    // What the start-up's store preparation stores: the profile is of the current format.
    StorePreparation::updateSerializationVersion();
    first->applicationWillTerminate();
    EXPECT_EQ(ModelServices::shared(), nullptr);
    EXPECT_FALSE(ZDRAdditions::isConditionalCenterSuppressionInstalled());

    auto second = launch();
    std::vector<std::string> existing = {"centerSuppression", "resourceAccess", "shopConfig", "config", "appearance", "window",
                                         "navigator", "background", "urlMap", "keyAndVisible", "listenerLists",
                                         "loadUI", "crashReporting off"};
    EXPECT_EQ(second->launchSteps(), existing);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !second->startWaitsForReads(); }));
    existing.push_back("localUser stored");
    arrived = second->launchSteps();
    arrived.resize(std::min(arrived.size(), existing.size()));
    EXPECT_EQ(arrived, existing);
    EXPECT_EQ(second->shopId(), 7u);
}

// Only places that show content open from outside; everything else is refused with a log line.
TEST_F(AppDelegateTest, URLsFromOutsideAcceptedAndRefused) {
    auto delegate = launch();
    struct Case {
        const char* url;
        bool accepted;
    } cases[] = {
        {"shopclient://catalog/article/detail/4711", true},
        {"shopclient://shop", true},
        {"shopclient://search", true},
        {"shopclient://basket/detail", true},
        {"shopclient://favorites", true},
        {"shopclient://stores/top", true},
        {"shopclient://info/overview", true},
        {"shopclient://catalog/article/detail/4294967295", true},
        // The number is the leading digits, as the article page reads it.
        {"shopclient://catalog/article/detail/12?x=1", true},
        {"shopclient://catalog/article/detail/4711abc", true},
        {"shopclient://catalog/article/detail/abc", false},
        {"shopclient://catalog/article/detail/%34%37%31%31", false},
        {"shopclient://catalog/article/detail/4294967296", false},
        {"shopclient://catalog/article/detail/99999999999", false},
        {"shopclient://catalog/article/detail/000000000000000000001", true},
        {"shopclient://catalog/article/detail/", false},
        {"shopclient://catalog/article/detail/stock", false},
        {"shopclient://dummyRoot", false},
        {"shopclient://tabBar", false},
        {"shopclient://shopNavBar", false},
        {"shopclient://sync/1", false},
        {"shopclient://sync/fromBottom/1", false},
        {"shopclient://account/modify", false},
        {"shopclient://account/overview", false},
        {"shopclient://account/newList", false},
        {"shopclient://info/lang", false},
        {"shopclient://url", false},
        {"shopclient://documents/pdf", false},
        {"shopclient://catalog/department/12", false},
        {"shopclient://dashboard", false},
        {"shopclient://anything/else", false},
        {"other://shop", false},
        {"https://example.org/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AppDelegate::isOpenableFromOutside(c.url), c.accepted) << c.url;

    testsupport::LogCapture log;
    EXPECT_FALSE(delegate->applicationHandleOpenURL("shopclient://account/modify"));
    EXPECT_TRUE(log.contains("refused a URL handed over from outside (27 characters)"));
    size_t opened = delegate->navigator().openedURLs().size();
    EXPECT_FALSE(delegate->applicationHandleOpenURL("shopclient://sync/1"));
    EXPECT_EQ(delegate->navigator().openedURLs().size(), opened);  // refused before the navigator
    // Once the main screens are open an accepted URL goes to the navigator (its screen is not built yet, so
    // nothing opens); before, it waits for them (StartupFlowTest).
    delegate->mainScreensOpened();
    EXPECT_FALSE(delegate->applicationHandleOpenURL("shopclient://search"));
    EXPECT_EQ(delegate->navigator().openedURLs().back().url, "shopclient://search");
}

// Mended fault: a refused link (an article number with letters or escapes, a number past 32 bits, a place
// that does not open from outside) brought the application forward with nothing said. An alert names it in the
// user's language now, and nothing is opened.
TEST_F(AppDelegateTest, ARefusedLinkIsNamedAndOpensNothing) {
    UIAlertBase::dismissAllSilently();
    UIAlertBase::clearHistory();
    auto delegate = launch();
    delegate->mainScreensOpened();
    auto& localization = ZDRLocalization::sharedLocalization();
    struct Case {
        const char* url;
        const char* message;
    } cases[] = {
        {"shopclient://catalog/article/detail/%34%37", "outside_link_bad_article"},
        {"shopclient://catalog/article/detail/99999999999", "outside_link_bad_article"},
        {"shopclient://catalog/article/detail/abc", "outside_link_bad_article"},
        {"shopclient://account/modify", "outside_link_not_openable"},
        {"other://shop", "outside_link_not_openable"},
    };
    for (const auto& c : cases) {
        const size_t opened = delegate->navigator().openedURLs().size();
        const size_t shown = UIAlertBase::shownAlerts().size();
        EXPECT_FALSE(delegate->applicationHandleOpenURL(c.url)) << c.url;
        ASSERT_EQ(UIAlertBase::shownAlerts().size(), shown + 1) << c.url << ": refused without a word";
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::shownAlerts().back());
        ASSERT_TRUE(alert) << c.url;
        EXPECT_EQ(alert->title(), localization.localizedStringForKey("outside_link_refused")) << c.url;
        EXPECT_EQ(alert->message(), localization.localizedStringForKey(c.message)) << c.url;
        EXPECT_NE(alert->message(), c.message) << "the bundle's tables hold the text";
        EXPECT_EQ(delegate->navigator().openedURLs().size(), opened) << c.url << ": nothing opens";
        UIAlertBase::dismissAllSilently();
    }
}

// Mended fault: an article number from outside that the catalogue lacks opened an empty article page, price
// and picture blank, with nothing said. It opens nothing now, and an alert says the article is not there.
TEST_F(AppDelegateTest, AnArticleFromOutsideTheCatalogueLacksIsNamedNotOpened) {
    UIAlertBase::dismissAllSilently();
    UIAlertBase::clearHistory();
    auto delegate = launch();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    delegate->mainScreensOpened();  // as the start-up flow says once it has opened them
    const size_t opened = delegate->navigator().openedURLs().size();
    EXPECT_TRUE(delegate->applicationHandleOpenURL("shopclient://catalog/article/detail/4711"));
    ASSERT_TRUE(RunLoop::runUntil([] { return !UIAlertBase::shownAlerts().empty(); }, std::chrono::seconds(10)));
    auto alert = UIAlertBase::shownAlerts().back();
    EXPECT_EQ(alert->title(), ZDRLocalization::sharedLocalization().localizedStringForKey("article_not_in_catalogue"));
    EXPECT_NE(alert->title(), "article_not_in_catalogue") << "the bundle's tables hold the text";
    EXPECT_EQ(delegate->navigator().openedURLs().size(), opened) << "no article page opened";
    UIAlertBase::dismissAllSilently();
}

// Mended fault: the URL map was filled once, under the scheme of the configuration read at launch. A shop whose
// configuration names another scheme (or the first configuration read after a start without one) made every
// screen's URL match nothing: the start screen never opened and the window stayed blank.
TEST_F(AppDelegateTest, AShopOfAnotherSchemeStillOpensItsScreens) {
    testsupport::TempDir bundle{"shopclient-scheme-bundle"};
    std::filesystem::copy(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo", bundle.path(),
                          std::filesystem::copy_options::recursive);
    std::ofstream(bundle.path() + "/otherScheme.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop extends=\"demoShop\"><body><info>"
           "<string name=\"URLscheme\" value=\"othershop\"/></info></body></shop>\n";
    Bundle::setMainBundlePath(bundle.path());
    auto delegate = launch();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    auto& map = delegate->navigator().urlMap();
    auto routed = [&](const std::string& url) {
        auto match = map.match(url);
        return match.entry && match.entry->pattern != "*";
    };
    EXPECT_TRUE(routed("shopclient://dummyRoot"));
    EXPECT_FALSE(routed("othershop://dummyRoot"));

    delegate->setSelectableShops([](uint32_t id) -> std::optional<Shop> { return Shop(id, "Other", "de", "CH", "otherScheme"); });
    delegate->setSelectedShopId(7);
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->shopId() == 7u; }));
    ASSERT_EQ(ZDRURL::scheme(), "othershop");
    const size_t entries = map.entries().size();
    for (const char* path : {"dummyRoot", "tabBar", "catalog/article/detail/4711", "info/overview"})
        EXPECT_TRUE(routed(std::string("othershop://") + path)) << path;
    EXPECT_TRUE(routed("shopclient://dummyRoot")) << "a URL made before the switch still opens";

    delegate->reloadUI();
    EXPECT_EQ(delegate->navigator().openedURLs().back().url, "othershop://dummyRoot");
    EXPECT_TRUE(delegate->window()->rootViewController()) << "the start screen is up, not a blank window";
    delegate->reloadUI();
    EXPECT_EQ(map.entries().size(), entries) << "the entries of a scheme are made once";
    Bundle::setMainBundlePath("");
}

// Mended fault: an application configuration without its start configuration ("shopConfig") left a fresh
// installation with no shop configuration at all: every colour a default, the shop list's names unreadable on
// their ground, and nothing said. Once the profile is in and names none either, the user is told.
TEST_F(AppDelegateTest, NoShopConfigurationNamedAnywhereIsSaid) {
    UIAlertBase::dismissAllSilently();
    UIAlertBase::clearHistory();
    testsupport::TempDir bundle{"shopclient-unnamed-bundle"};
    ASSERT_NO_FATAL_FAILURE(useBundleNamingNoShopConfiguration(bundle));
    testsupport::LogCapture log;
    auto delegate = launch();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    Bundle::setMainBundlePath("");
    EXPECT_FALSE(delegate->config()->shopConfig());
    // Said once (the start-up may also say that the shop list could not be fetched: no server here).
    const std::string said = ZDRLocalization::sharedLocalization().localizedStringForKey("shop_config_unreadable");
    int saidTimes = 0;
    for (const auto& alert : UIAlertBase::shownAlerts())
        if (auto view = std::dynamic_pointer_cast<UIAlertView>(alert); view && view->message() == said) ++saidTimes;
    EXPECT_EQ(saidTimes, 1);
    EXPECT_TRUE(log.contains("no shop configuration is named"));
    UIAlertBase::dismissAllSilently();
}

// The settings' failure is said as the profile arrives, before the start puts the shop's language in force: the
// alert still up then speaks the language in force, not the one of the moment it came up. (Mended fault: a French
// shop's screens came up under an English alert.)
TEST_F(AppDelegateTest, TheSettingsFailureSpeaksTheShopsLanguageOnceInForce) {
    UIAlertBase::dismissAllSilently();
    testsupport::TempDir bundle{"shopclient-unnamed-bundle"};
    ASSERT_NO_FATAL_FAILURE(useBundleNamingNoShopConfiguration(bundle));
    auto delegate = launch();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    auto alert = delegate->shopConfigAlertView();
    ASSERT_TRUE(alert && alert->isVisible());
    const std::string before = alert->message();

    delegate->setSelectableShops([](uint32_t id) -> std::optional<Shop> {
        if (id == 8) return Shop(8, "Boutique", "fr", "FR", "demoShop");
        return std::nullopt;
    });
    delegate->setLanguageWithShopId(8);
    ASSERT_TRUE(RunLoop::runUntil([] { return ZDRLocalization::sharedLocalization().localeIdentifier() == "fr_FR"; }));
    auto& french = ZDRLocalization::sharedLocalization();
    auto shown = delegate->shopConfigAlertView();
    ASSERT_TRUE(shown && shown->isVisible());
    EXPECT_EQ(shown->title(), french.localizedStringForKey("error"));
    EXPECT_EQ(shown->message(), french.localizedStringForKey("shop_config_unreadable"));
    EXPECT_NE(shown->message(), before);
    int up = 0;
    for (const auto& any : UIAlertBase::shownAlerts())
        if (auto view = std::dynamic_pointer_cast<UIAlertView>(any); view && view->message() == shown->message()) ++up;
    EXPECT_EQ(up, 1) << "said once, not twice";
    Bundle::setMainBundlePath("");
    UIAlertBase::dismissAllSilently();
}

TEST_F(AppDelegateTest, ShopSwitchSetsTheLanguageFirstLocaleIdentifier) {
    EXPECT_EQ(AppDelegate::localeIdentifierForShop(Shop(7, "CH", "de", "CH", "demoShop")), "de_CH");
    EXPECT_EQ(AppDelegate::localeIdentifierForShop(Shop(8, "FR", "FR", "fr", "demoShop")), "fr_FR");
    EXPECT_EQ(AppDelegate::localeIdentifierForShop(Shop(9, "EN", "en", "", "demoShop")), "en");

    auto delegate = launch();
    delegate->setSelectableShops([](uint32_t id) -> std::optional<Shop> {
        if (id == 7) return Shop(7, "Schweiz", "de", "CH", "demoShop");
        return std::nullopt;
    });
    delegate->setSelectedShopId(99);  // not selectable: nothing changes
    EXPECT_EQ(delegate->shopId(), User::kNoShop);
    EXPECT_EQ(ZDRLocalization::sharedLocalization().localeIdentifier(), std::nullopt);

    // Chosen while the profile is still read: the main thread does not wait for it, the choice reaches the
    // profile when it arrives.
    {
        testsupport::RecordedThreadChecks checks;
        const bool waitsFailedBefore = platform::threadcheck::mainThreadWaitsFail();
        platform::threadcheck::setMainThreadWaitsFail(true);
        delegate->setSelectedShopId(7);
        platform::threadcheck::setMainThreadWaitsFail(waitsFailedBefore);
        EXPECT_TRUE(checks.rules().empty());
    }
    {
        // The test's own read-back (the main loop stays still, so the start-up flow does not go on meanwhile).
        platform::threadcheck::MainThreadWaitAllowance readBack("AppDelegateTest reads the profile back");
        ASSERT_TRUE(delegate->lUser());
    }
    EXPECT_EQ(delegate->shopId(), 7u);
    EXPECT_EQ(delegate->language(), "de");
    EXPECT_EQ(ZDRLocalization::sharedLocalization().localeIdentifier(), "de_CH");
    EXPECT_EQ(delegate->locale().identifier(), "de_CH");
    // The regional identifier finds the language's string table (the demo bundle has de.lproj only).
    EXPECT_EQ(ZDRLocalization::sharedLocalization().localizedStringForKey("error"), "Fehler");

    // The language switch keeps the selected shop and sets the shop's identifier as the shop switch does.
    delegate->setLanguageWithShopId(7);
    EXPECT_EQ(ZDRLocalization::sharedLocalization().localeIdentifier(), "de_CH");
    EXPECT_EQ(delegate->shopId(), 7u);
}

// A sync of another shop logs out unless no shop was selected before; the synced shop becomes the selected one.
TEST_F(AppDelegateTest, SuccessfulSyncOfAnotherShopLogsOutAndSelectsIt) {
    auto delegate = launch();
    delegate->setSelectableShops([](uint32_t id) -> std::optional<Shop> { return Shop(id, "Shop", "de", "CH", "demoShop"); });
    struct Case {
        uint32_t selectedBefore;
        uint32_t synced;
        bool loggedOut;
    } cases[] = {{User::kNoShop, 7, false}, {7, 7, false}, {7, 8, true}};
    for (const auto& c : cases) {
        auto user = [&] {
            // The test's own read of the profile the launch asked for.
            platform::threadcheck::MainThreadWaitAllowance readBack("AppDelegateTest reads the profile");
            return delegate->lUser();
        }();
        ASSERT_TRUE(user->setSelectedShopId(c.selectedBefore));
        ASSERT_TRUE(user->didLoginAccountType(2));
        delegate->syncDidFinishSuccessfullyWithShopId(c.synced);
        EXPECT_EQ(user->accountType(), c.loggedOut ? 0 : 2) << c.selectedBefore << " " << c.synced;
        EXPECT_EQ(delegate->shopId(), c.synced);
    }
}

TEST_F(AppDelegateTest, ReloadUIKeepsRequestOverlaysAndTheRouterIsMadeAgainAfterAMemoryWarning) {
    auto delegate = launch();
    auto router = delegate->navigation().shopNavigator();
    EXPECT_EQ(delegate->navigation().shopNavigator(), router);
    delegate->didReceiveMemoryWarning();
    EXPECT_NE(delegate->navigation().shopNavigator(), router);
    auto overlay = webservice::AsyncLoaderGlassPane::make(CGRectMake(0, 0, 10, 10));
    auto other = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    delegate->window()->addSubview(overlay);
    delegate->window()->addSubview(other);
    size_t opened = delegate->navigator().openedURLs().size();
    delegate->reloadUI();
    EXPECT_EQ(overlay->superview().get(), delegate->window().get());
    EXPECT_FALSE(other->superview());
    EXPECT_EQ(delegate->navigator().openedURLs().size(), opened + 1);
    EXPECT_EQ(delegate->navigator().openedURLs().back().url, "shopclient://dummyRoot");
    // The themed background ("app" keys of the configuration) is back, behind everything.
    auto background = std::dynamic_pointer_cast<config::BackgroundView>(delegate->window()->subviews().front());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->frame(), CGRectMake(0, 0, 1024, 1024));
}

}  // namespace
