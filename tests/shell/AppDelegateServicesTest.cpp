// The application delegate's services beyond launch: login and logout reaching the listener lists, the remote
// user and the observers of "loggedIn"; the hosts it installs for the lower libraries; the shop's appearance
// with and without its tint colour; crash reporting on and off; the formatters and small accessors.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include "ShellFixture.h"
#include "support/RecordedThreadChecks.h"
#include "shell/RememberedLogin.h"
#include "config/ConfiguredBarHost.h"
#include "config/ProjectManager.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/UserLists.h"
#include "model/ContentActionHost.h"
#include "model/RUser.h"
#include "model/RecordContext.h"
#include "model/ShoppingList.h"
#include "model/User.h"
#include "platform/ClassRegistry.h"
#include "platform/Locale.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/StandIns.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "shell/AppContentActionHost.h"
#include "shell/AppLoaderHost.h"
#include "shell/CrashReportDelegate.h"
#include "shell/ShopNavigator.h"
#include "shell/TextTemplateEngine.h"
#include "shell/ZDRNavigationBar.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRTableViewDelegate.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/NavigationServices.h"
#include "platform/HttpClient.h"
#include "webservice/AsyncLoaderGlassPane.h"
#include "webservice/LoaderTestSupport.h"
#include "webservice/LoginRequestLoader.h"

using namespace platform;

namespace {

class AppDelegateServicesTest : public shelltest::DelegateFixture {
protected:
    void TearDown() override {
        DelegateFixture::TearDown();
        UITabBar::resetAppearance();
        UISegmentedControl::resetAppearance();
        CrashReporter::shared().reset();
    }
};

struct Recorder : LoginListener, ConsignmentsAndBuildingsListener, UserLoginStateListener {
    std::vector<std::string> events;
    void didLogin() override { events.push_back("didLogin"); }
    void didLogout() override { events.push_back("didLogout"); }
    void consignmentsAndBuildingsDidChange() override { events.push_back("consignments"); }
    void userLoginStateChanged(bool loggedIn) override { events.push_back(loggedIn ? "remote YES" : "remote NO"); }
};

TEST_F(AppDelegateServicesTest, LoginAndLogoutTellTheListenersTheRemoteUserAndTheObserversOfLoggedIn) {
    auto app = launch();
    auto recorder = std::make_shared<Recorder>();
    auto loginListening = app->userLists()->addLoginListener(recorder);
    auto consignmentsAndBuildingsListening = app->userLists()->addConsignmentsAndBuildingsListener(recorder);
    // The listener lists are the user-side lists the screens are handed.
    EXPECT_EQ(app->screenServices().userLists(), std::static_pointer_cast<UserListServices>(app->userLists()));
    {
        // The test loads the remote user itself, as the launch does off the main thread.
        platform::threadcheck::MainThreadWaitAllowance loading("AppDelegateServicesTest user load");
        app->loadRUser();
    }
    EXPECT_EQ(recorder->events, std::vector<std::string>{"consignments"});
    auto remote = app->rUser();
    ASSERT_TRUE(remote);
    auto userLoginStateListening = remote->addUserLoginStateListener(recorder);
    recorder->events.clear();

    std::vector<bool> observed;
    auto observation = app->addObserver("loggedIn", "test", [&](const std::string&, const KeyValueObservable& object, const std::string&) {
        observed.push_back(object.valueForKey("loggedIn").toBool());
    });
    auto bar = config::ConfiguredBarHost::current();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(app->loggedIn());
    EXPECT_FALSE(bar->loggedIn());

    app->didLoginUsername("kim", "kim-pass");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"remote YES", "didLogin"}));
    EXPECT_EQ(observed, std::vector<bool>{true});
    EXPECT_TRUE(bar->loggedIn());
    EXPECT_TRUE(User::environment()->loggedIn());
    EXPECT_TRUE(app->valueForKeyPath("loggedIn").toBool());
    // The same login again changes nothing that is observed.
    app->account().login().setUsername(std::string("kim"));
    EXPECT_EQ(observed.size(), 1u);

    recorder->events.clear();
    app->didLogout();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"remote NO", "didLogout"}));
    EXPECT_EQ(observed, (std::vector<bool>{true, false}));
    EXPECT_FALSE(bar->loggedIn());
    EXPECT_FALSE(User::environment()->loggedIn());
}

// What the user put into the basket outlives a logout (and so a re-login the shop refused, which logs out).
TEST_F(AppDelegateServicesTest, ALogoutKeepsTheBasket) {
    auto app = launch();
    settleStoreCalls();  // as the start-up flow does, the preparation comes once the launch's profile read is in
    app->prepareResourceAccess();  // the stores as launch leaves them, before anything goes into the basket
    settleStoreCalls();  // the start's reads are in before a person can log in
    app->didLoginUsername("kim", "kim-pass");
    auto basket = app->basket();
    ASSERT_TRUE(basket);
    basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(7, 3));
    ASSERT_EQ(basket->quantityForArticleId(7), 3u);
    app->didLogout();
    EXPECT_EQ(app->basket()->quantityForArticleId(7), 3u);
    app->basket()->reload();  // as stored, too
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return app->basket()->isLoaded(); }));
    EXPECT_EQ(app->basket()->quantityForArticleId(7), 3u);
}

struct BarBasketHeard : config::ConfiguredBarBasketObserver {
    int heard = 0;
    void basketTotalChanged() override { ++heard; }
};

// The configured bar's basket total follows what the user may see, as the basket tab's title does: none while
// prices are hidden (logged out in the demo shop, which hides them then) and none while the
// value leaves out a line whose price could not be read (the fixture has no catalogue); the basket's total
// otherwise. The bar hears each change of the total and of the visibility.
TEST_F(AppDelegateServicesTest, TheBarsBasketTotalIsShownOnlyWherePricesAre) {
    auto app = launch();
    settleStoreCalls();
    app->prepareResourceAccess();
    settleStoreCalls();
    auto host = config::ConfiguredBarHost::current();
    ASSERT_TRUE(host);
    auto observer = std::make_shared<BarBasketHeard>();
    auto listening = host->addBasketObserver(observer);
    auto basket = app->basket();
    ASSERT_TRUE(basket);
    basket->reload();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded() && !basket->basketTotal().empty(); }));
    EXPECT_EQ(host->basketTotal(), "") << "logged out in a shop that hides prices from guests";
    app->didLoginUsername("kim", "kim-pass");
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return observer->heard > 0; }));
    EXPECT_EQ(host->basketTotal(), basket->basketTotal());
    observer->heard = 0;
    basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(7, 3));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return observer->heard > 0 && !basket->valueIsComplete(); }));
    EXPECT_EQ(host->basketTotal(), "") << "a total without the line whose price is unknown";
    observer->heard = 0;
    app->didLogout();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return observer->heard > 0; }));
    // The released handle ends the listening.
    listening.reset();
    observer->heard = 0;
    app->didLoginUsername("kim", "kim-pass");
    platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(0.2));
    EXPECT_EQ(observer->heard, 0);
}

// A logout from the account screen forgets the shop's session of the login with the login itself: a checkout
// step still open cannot order with it.
TEST_F(AppDelegateServicesTest, ALogoutForgetsTheShopsSession) {
    auto app = launch();
    AppLoaderHost::install(app);
    app->didLoginUsername("kim", "kim-pass");
    webservice::LoaderHost::shared()->setSessionId(webservice::SoapData{0x53, 0x2d, 0x31});
    ASSERT_TRUE(webservice::LoaderHost::shared()->sessionId());
    app->didLogout();
    EXPECT_FALSE(webservice::LoaderHost::shared()->sessionId());
    webservice::LoaderHost::setShared(nullptr);
    webservice::LoaderAlertPresenter::setShared(nullptr);
}

// A login the application's configuration gives no address for is not a network fault: the alert says that the
// login service's address is missing (it said "no network connection"). An address the HTTP client cannot use is
// named as not valid, the login's or another service's; a refused connection still reads as no network.
TEST_F(AppDelegateServicesTest, ALoginWithoutItsAddressSaysTheAddressIsMissing) {
    auto text = [](const char* key) { return ZDRLocalization::sharedLocalization().localizedStringForKey(key); };
    auto badUrl = [](const std::string& url) {
        return Error(kHttpErrorDomain, long(HttpErrorCode::BadUrl), "The URL is not valid.",
                     Value(Value::Dictionary{{"url", url}}));
    };
    {
        auto app = launch();
        AppLoaderHost::install(app);
        auto host = webservice::LoaderHost::shared();
        const std::string login = app->applicationConfig()->loginurl().value_or("");
        ASSERT_FALSE(login.empty());
        EXPECT_EQ(host->messageFromAsyncLoaderError(badUrl(login)), text("login_address_not_valid"));
        EXPECT_EQ(host->messageFromAsyncLoaderError(badUrl("ftp://127.0.0.1/checkout")), text("service_address_not_valid"));
        EXPECT_EQ(host->messageFromAsyncLoaderError(Error(kHttpErrorDomain, long(HttpErrorCode::CannotConnect), "refused",
                                                          Value(Value::Dictionary{{"url", login}}))),
                  text("no_network_connection"));
        terminate();
    }
    testsupport::TempDir bundle("shopclient-bundle");
    std::filesystem::copy(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo", bundle.path(),
                          std::filesystem::copy_options::recursive);
    {
        std::ifstream in(bundle.path() + "/ZDRApplicationConfig.xml");
        std::string config((std::istreambuf_iterator<char>(in)), {}), kept, line;
        std::istringstream lines(config);
        while (std::getline(lines, line))
            if (line.find("<loginurl>") == std::string::npos) kept += line + "\n";
        std::ofstream(bundle.path() + "/ZDRApplicationConfig.xml") << kept;
    }
    Bundle::setMainBundlePath(bundle.path());
    auto app = launch();
    ASSERT_FALSE(app->applicationConfig()->loginurl());
    AppLoaderHost::install(app);
    auto alerts = std::make_shared<loadertest::FakeAlerts>();
    webservice::LoaderAlertPresenter::setShared(alerts);
    auto recorder = std::make_shared<loadertest::Recorder>();
    auto loader = std::make_shared<webservice::LoginRequestLoader>(recorder, "demo", "demo-pass", 1u);
    loader->execute();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !alerts->shown.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(alerts->shown.back().message, text("login_address_missing"));
    EXPECT_NE(text("login_address_missing"), "login_address_missing");  // the table has it
    alerts->press(0);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !recorder->outcomes.empty(); }));
    EXPECT_FALSE(app->loggedIn());
    Bundle::setMainBundlePath("");
    webservice::LoaderHost::setShared(nullptr);
    webservice::LoaderAlertPresenter::setShared(nullptr);
}

// The waiting overlay takes the shop's colours: the pane the shop's "glassPane" with its alpha (it stayed the
// built-in half-transparent black whatever the shop said), and a colour the shop does not name stays built in.
TEST_F(AppDelegateServicesTest, TheWaitingOverlayTakesTheShopsColours) {
    testsupport::TempDir bundle("shopclient-bundle");
    std::filesystem::copy(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo", bundle.path(),
                          std::filesystem::copy_options::recursive);
    {
        std::ifstream in(bundle.path() + "/demoShop.xml");
        std::string shop((std::istreambuf_iterator<char>(in)), {});
        const std::string body = "<body>";
        ASSERT_NE(shop.find(body), std::string::npos);
        shop.insert(shop.find(body) + body.size(), "<color name=\"glassPane\" red=\"0\" green=\"51\" blue=\"102\" alpha=\"0.6\"/>");
        std::ofstream(bundle.path() + "/demoShop.xml") << shop;
    }
    Bundle::setMainBundlePath(bundle.path());
    auto app = launch();
    AppLoaderHost::install(app);
    auto pane = webservice::AsyncLoaderGlassPane::make(CGRectMake(0, 0, 320, 568));
    ASSERT_TRUE(pane->backgroundColor());
    EXPECT_TRUE(pane->backgroundColor()->isEqual(*UIColor::colorWithRed(0, 0.2, 0.4, 0.6)))
        << pane->backgroundColor()->description();
    EXPECT_FALSE(webservice::LoaderHost::shared()->glassPaneColor("glassPaneCancelButton"));
    Bundle::setMainBundlePath("");
    webservice::LoaderHost::setShared(nullptr);
    webservice::LoaderAlertPresenter::setShared(nullptr);
}

struct PriceVisibilityHeard : UserListener {
    std::vector<bool> heard;
    void updatedPriceVisibility(bool visible) override { heard.push_back(visible); }
};

// In a shop that hides prices from guests a logout takes the prices away and a login brings them back: the
// screens that draw prices hear both, not only a change of the remote user's price permission.
TEST_F(AppDelegateServicesTest, LoginAndLogoutTellThePriceVisibility) {
    auto app = launch();
    settleStoreCalls();  // the launch's profile read is in before anyone asks for the profile, as at a real start
    auto user = app->lUser();
    auto listener = std::make_shared<PriceVisibilityHeard>();
    auto subscription = user->addUserListener(listener);
    app->didLoginUsername("kim", "kim-pass");
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !listener->heard.empty(); }));
    EXPECT_TRUE(listener->heard.back());
    listener->heard.clear();
    app->didLogout();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !listener->heard.empty(); }));
    EXPECT_FALSE(listener->heard.back());
    EXPECT_FALSE(user->isPriceVisible());
}

struct BarObserver : config::ConfiguredBarLoginObserver {
    std::vector<bool> states;
    void userLoginStateChanged(bool loggedIn) override { states.push_back(loggedIn); }
};

// A login right after launch, while the remote user may still be loading in the background, reaches it and
// a configured bar that registered in the meantime.
TEST_F(AppDelegateServicesTest, LoginBeforeTheRemoteUserHasLoadedReachesIt) {
    auto app = launch();
    // The launch's own read of the remote user answers first (an answer read before the login and taken after
    // it would still put the stored user back over the login in memory).
    settleStoreCalls();
    app->rUser();  // starts the background load
    auto bar = std::make_shared<BarObserver>();
    auto listening = config::ConfiguredBarHost::current()->addLoginStateObserver(bar);
    app->account().didLoginAccountType(1, "kim", "kim-pass", false, ZDRData::copyOf(std::string("W2")));
    EXPECT_EQ(app->lUser()->accountType(), 1);
    // The main thread does not wait for the load: the bar registers, and then hears the login, once it is in.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !bar->states.empty(); }));
    EXPECT_EQ(bar->states, std::vector<bool>{true});
    listening.reset();
    auto remote = app->rUser();
    ASSERT_TRUE(remote);
    ASSERT_TRUE(remote->defaultWarehouseId());
    EXPECT_EQ(remote->defaultWarehouseId()->view(), "W2");
    // The records read that choice (the shop has no warehouse list yet: no preferred index).
    EXPECT_EQ(RecordContext::warehouseChoice().defaultWarehouseId.view(), "W2");
    EXPECT_EQ(RecordContext::warehouseChoice().preferredWarehouseIndex, UINT32_MAX);
    // Without remember-password the password is held but not kept.
    EXPECT_TRUE(app->loggedIn());
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "password"));
    // The bar's released handle ended its listening: the logout does not reach it.
    app->didLogout();
    EXPECT_EQ(bar->states, std::vector<bool>{true});
    terminate();
    EXPECT_TRUE(RecordContext::warehouseChoice().defaultWarehouseId.empty());
}

// The main thread never waits for the remote user's load: a login, a logout and a bar registering while it
// loads pass the checked build's wait check and reach the user once it is in, in the order they were asked;
// loadedRUser(), which waits, fails the check on the main thread and passes it on another.
TEST_F(AppDelegateServicesTest, TheMainThreadNeverWaitsForTheRemoteUser) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled in";
    auto app = launch();
    settleStoreCalls();
    app->lUser();  // the profile's read is in (its own wait is not this test's)
    testsupport::RecordedThreadChecks checks;
    struct WaitsChecked {
        const bool before = platform::threadcheck::mainThreadWaitsFail();
        WaitsChecked() { platform::threadcheck::setMainThreadWaitsFail(true); }
        ~WaitsChecked() { platform::threadcheck::setMainThreadWaitsFail(before); }
    } checked;
    app->rUser();  // starts the background load
    auto bar = std::make_shared<BarObserver>();
    auto listening = config::ConfiguredBarHost::current()->addLoginStateObserver(bar);
    app->didLoginUsername("kim", "kim-pass");
    app->didLogout();
    EXPECT_TRUE(checks.rules().empty());
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return bar->states.size() == 2; }));
    EXPECT_EQ(bar->states, (std::vector<bool>{true, false}));
    // Asked on the main thread, the loaded user is a wait that a checked build names: once for the background
    // load, and once more when its answer is still on its way to the held user and the user is read again.
    EXPECT_TRUE(app->loadedRUser());
    const auto waits = checks.rules();
    ASSERT_FALSE(waits.empty());
    EXPECT_LE(waits.size(), 2u);
    for (const auto& rule : waits) EXPECT_EQ(rule, "main thread waits on an engine thread");
    // Another thread may wait: nothing more is named.
    std::thread([&] { EXPECT_TRUE(app->loadedRUser()); }).join();
    EXPECT_EQ(checks.rules().size(), waits.size());
}

// The remote user is copied on the main thread for its write (a login's warehouse choice), which decodes it in
// the installation's format. While the profile is read (at launch, or again when the stores were rebuilt) that
// format comes from the profile held then: the copy does not wait for the read. The store calls are held up here
// so that the read stays out; a wait, should the check catch one, lets them go, so the test ends either way.
TEST_F(AppDelegateServicesTest, AUserCopiedWhileTheProfileIsReadDoesNotWaitForTheRead) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled in";
    navigators.push_back(std::make_unique<platform::URLNavigator>());
    delegate = std::make_shared<shelltest::TestAppDelegate>(navigators.back().get());
    auto app = delegate;
    std::promise<void> release;
    std::once_flag released;
    auto letGo = [&] { std::call_once(released, [&] { release.set_value(); }); };
    app->ra()->calls().run([held = release.get_future().share()](ResourceAccess&) { held.wait(); });
    struct LetGoAtTheEnd {
        std::function<void()> letGo;
        ~LetGoAtTheEnd() { letGo(); }
    } letGoAtTheEnd{letGo};
    ASSERT_TRUE(app->applicationDidFinishLaunching());  // its profile read waits behind the held call
    app->setRUser(std::make_shared<RUser>());

    std::vector<std::string> broken;
    struct Checked {
        const bool before = platform::threadcheck::mainThreadWaitsFail();
        platform::threadcheck::FailureHandler previous;
        explicit Checked(platform::threadcheck::FailureHandler handler)
            : previous(platform::threadcheck::setFailureHandler(std::move(handler))) {
            platform::threadcheck::setMainThreadWaitsFail(true);
        }
        ~Checked() {
            platform::threadcheck::setMainThreadWaitsFail(before);
            platform::threadcheck::setFailureHandler(std::move(previous));
        }
    };
    {
        Checked checked([&](const char* rule, const char*, int) {
            broken.emplace_back(rule);
            letGo();
        });
        EXPECT_TRUE(app->rUser()->didLoginWarehouseId(ZDRData::copyOf(std::string("W2"))));
    }
    EXPECT_EQ(broken, std::vector<std::string>{});
    letGo();
    // The read goes on once the store calls do.
    settleStoreCalls();
    ASSERT_TRUE(app->lUser());
    EXPECT_EQ(app->rUser()->defaultWarehouseId()->view(), "W2");
}

// Price visibility is decided on the engine's threads too: they see a remembered login from launch on.
TEST_F(AppDelegateServicesTest, TheRememberedLoginIsSeenOnOtherThreadsFromLaunch) {
    launch()->didLoginUsername("kim", "kim-pass");
    terminate();
    launch();
    bool seen = false;
    std::thread([&] { seen = User::environment()->loggedIn(); }).join();
    EXPECT_TRUE(seen);
}

// A screen that notes in its initialiser what it was handed.
class ServicesProbe : public ScreenViewController {
public:
    std::string className() const override { return "ServicesProbe"; }
    void initWithNavigatorURL(const std::string&, const NavigatorQuery&) override {
        account = services().account();
        store = services().store();
    }
    std::shared_ptr<AccountServices> account;
    std::shared_ptr<ModelServices> store;
};

TEST_F(AppDelegateServicesTest, EveryScreenTheNavigatorMakesHasTheServicesBeforeItsInitialiserRuns) {
    ClassRegistry::shared().add<ServicesProbe, UIViewController>();
    auto app = launch();
    app->navigator().urlMap().fromPush("shopclient://probe", "ServicesProbe");
    const long holders = app.use_count();
    auto probe = std::dynamic_pointer_cast<ServicesProbe>(app->navigator().controllerForURL("shopclient://probe"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->store.get(), static_cast<ModelServices*>(app.get()));
    // Each interface is its own small object, the one the delegate composes.
    const auto& services = probe->services();
    EXPECT_EQ(probe->account.get(), &app->account());
    EXPECT_EQ(services.navigation().get(), &app->navigation());
    EXPECT_EQ(services.lists().get(), &app->lists());
    EXPECT_EQ(services.documents().get(), &app->documents());
    EXPECT_EQ(services.parts().get(), &app->parts());
    EXPECT_EQ(services.settings().get(), &app->settings());
    ASSERT_TRUE(services.navigation());
    EXPECT_EQ(&services.navigation()->navigator(), &app->navigator());
    // The screen holds its services weakly: it keeps no delegate alive.
    probe->account.reset();
    probe->store.reset();
    EXPECT_EQ(app.use_count(), holders);
    ClassRegistry::shared().unregisterClass("ServicesProbe");
}

TEST_F(AppDelegateServicesTest, HostsOfTheLowerLibrariesAreInstalledAtLaunchAndRemovedAtTermination) {
    auto app = launch();
    auto view = config::ViewHost::current();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->shopConfig(), app->config());
    EXPECT_EQ(view->shopId(), app->shopId());
    EXPECT_FALSE(view->hasPendingOrder());
    EXPECT_EQ(view->applicationURL("shop"), "shopclient://shop");
    EXPECT_TRUE(ZDRTableViewDelegate::navigator()) << "rows selected in lists open through the router";
    EXPECT_EQ(&app->navigation().shopNavigator()->navigator(), &app->navigator());

    auto actions = ContentActionHost::shared();
    ASSERT_TRUE(std::dynamic_pointer_cast<AppContentActionHost>(actions));
    actions->openPath("info/overview", {}, nullptr);
    EXPECT_EQ(app->navigator().openedURLs().back().url, "shopclient://info/overview");
    int answer = -1;
    actions->confirm("Call?", "No", "Yes", [&](int index) { answer = index; });
    auto alerts = UIAlertBase::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Call?");
    EXPECT_TRUE(alerts[0]->pressButton(1));
    RunLoop::runUntil([&] { return answer >= 0; });
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(actions->openURL("tel:0800"));

    // "E-mail" on a content page: the application's composer over the screen on top, addressed; nothing is
    // handed to the system.
    auto composing = [&]() -> std::shared_ptr<MFMailComposeViewController> {
        for (auto c = app->navigator().topViewController(); c; c = c->parentViewController())
            if (auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(c)) return composer;
        return nullptr;
    };
    UIApplication::shared().clearOpenedURLs();
    actions->sendEmail({"info@demo-shop.example"});
    auto composer = composing();
    ASSERT_TRUE(composer) << "the composer is on top";
    EXPECT_EQ(composer->mail().toRecipients, std::vector<std::string>{"info@demo-shop.example"});
    EXPECT_TRUE(UIApplication::shared().openedURLs().empty());
    // In the shop's bar colour, as the application's other composers.
    auto barTint = ScreenLook::color("navigationTint");
    ASSERT_TRUE(barTint && composer->navigationBar()->tintColor());
    EXPECT_TRUE(composer->navigationBar()->tintColor()->isEqual(*barTint));
    composer->finishWithResult(ComposeResult::Cancelled);
    EXPECT_TRUE(RunLoop::runUntil([&] { return !composing(); }, std::chrono::seconds(5))) << "cancelled: it goes";
    // No mail account: the user is told, nothing composed.
    MailComposer::setCanSendMail(false);
    actions->sendEmail({"info@demo-shop.example"});
    MailComposer::setCanSendMail(true);
    EXPECT_FALSE(composing());
    alerts = UIAlertBase::shownAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->title(), ZDRLocalizedString("no_email_available"));
    EXPECT_TRUE(alerts.back()->pressButton(0));

    // The tablet navigation bar's fly-to end points reach the delegate.
    auto bar = ZDRNavigationBar::make();
    EXPECT_GT(app->basketAnimationEndPoint().x, 0);
    EXPECT_EQ(app->navigation().accountAnimationEndPoint(), app->basketAnimationEndPoint());

    terminate();
    EXPECT_FALSE(config::ViewHost::current());
    EXPECT_FALSE(ZDRTableViewDelegate::navigator());
    EXPECT_FALSE(std::dynamic_pointer_cast<AppContentActionHost>(ContentActionHost::shared()));
}

// Writes a tab bar and a segmented control as they look now.
void drawBars(const std::string& name) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 120));
    window->setBackgroundColor(UIColor::colorWithRed(0, 84 / 255.0, 147 / 255.0));
    auto bar = std::make_shared<UITabBar>(CGRectMake(0, 71, 320, UITabBar::kHeight));
    bar->setItems({std::make_shared<UITabBarItem>("Shop", nullptr, 0), std::make_shared<UITabBarItem>("Search", nullptr, 1)},
                  nullptr);
    bar->setSelectedIndex(0);
    window->addSubview(bar);
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"List", "Grid"});
    segments->setFrame(CGRectMake(60, 14, 200, 36));
    segments->setSelectedSegmentIndex(1);
    window->addSubview(segments);
    UIView::runUpdatePass();
    auto dir = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/shell";
    std::filesystem::create_directories(dir);
    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(dir + "/" + name));
}

TEST_F(AppDelegateServicesTest, TheShopTintSetsTheTabBarAndSegmentedControlAppearance) {
    auto app = launch();
    bool found = false;
    auto tint = app->config()->getColor(config::kScopeShop, "navigationBarTint", &found);
    ASSERT_TRUE(found);
    const auto& tabBar = UITabBar::appearance();
    ASSERT_TRUE(tabBar.barTintColor && tabBar.tintColor);
    EXPECT_TRUE(tabBar.barTintColor->isEqual(*UIColor::blackColor()));
    EXPECT_TRUE(tabBar.tintColor->isEqual(*UIColor::colorWithRed(0, 0.643, 0.737, 1)));
    const auto& segmented = UISegmentedControl::appearance();
    ASSERT_TRUE(segmented.tintColor && segmented.normalTextColor && segmented.normalFont);
    EXPECT_TRUE(segmented.tintColor->isEqual(*UIColor::colorWithRed(tint.red, tint.green, tint.blue, tint.alpha)));
    EXPECT_TRUE(segmented.normalTextColor->isEqual(*UIColor::whiteColor()));
    EXPECT_EQ(segmented.normalFont->pointSize(), 17);
    // Bars made now take it: the tab bar black, the segmented control the shop's colour.
    UITabBar bar;
    EXPECT_TRUE(bar.backgroundColor()->isEqual(*UIColor::blackColor()));
    EXPECT_TRUE(UISegmentedControl().tintColor()->isEqual(*segmented.tintColor));
    drawBars("appearance-tinted.png");
}

TEST_F(AppDelegateServicesTest, WithoutTheShopTintNoAppearanceChanges) {
    // The demo bundle with the tint taken out of both configuration files.
    auto bundle = demoBundleWithout("navigationBarTint");
    Bundle::setMainBundlePath(bundle->path());
    auto app = launch();
    Bundle::setMainBundlePath("");
    auto steps = app->launchSteps();
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "appearance"), steps.end());
    EXPECT_FALSE(UITabBar::appearance().barTintColor || UITabBar::appearance().tintColor);
    EXPECT_FALSE(UISegmentedControl::appearance().tintColor || UISegmentedControl::appearance().normalTextColor ||
                 UISegmentedControl::appearance().normalFont);
    drawBars("appearance-plain.png");
}

// Project hooks with the identifiers a test gives.
class Hooks : public config::ProjectManager {
public:
    Hooks(std::optional<std::string> beta, std::optional<std::string> live) : beta_(std::move(beta)), live_(std::move(live)) {}
    std::optional<std::string> crashReportBetaIdentifier() override { return beta_; }
    std::optional<std::string> crashReportLiveIdentifier() override { return live_; }

private:
    std::optional<std::string> beta_, live_;
};

TEST_F(AppDelegateServicesTest, CrashReportingStartsOnlyWithBothIdentifiers) {
    struct Case {
        std::optional<std::string> beta, live;
        bool started;
    };
    const std::string id = "0123456789abcdef0123456789abcdef";
    const Case cases[] = {{id, id, true}, {id, std::nullopt, false}, {std::nullopt, id, false},
                          {std::nullopt, std::nullopt, false}, {std::string(), id, false}};
    for (const auto& c : cases) {
        CrashReporter::shared().reset();
        CrashReportDelegate starter(std::make_shared<Hooks>(c.beta, c.live));
        EXPECT_EQ(starter.started(), c.started) << c.beta.value_or("-") << " / " << c.live.value_or("-");
        EXPECT_EQ(CrashReporter::shared().isStarted(), c.started);
        if (c.started) {
            EXPECT_EQ(CrashReporter::shared().betaIdentifier(), id);
            EXPECT_EQ(CrashReporter::shared().liveIdentifier(), id);
        }
        EXPECT_FALSE(starter.customDeviceIdentifierForUpdateManager());
    }
    // At launch with the generic hooks (no identifiers) reporting stays off.
    CrashReporter::shared().reset();
    auto app = launch();
    ASSERT_TRUE(app->crashReportDelegate());
    EXPECT_FALSE(app->crashReportDelegate()->started());
    EXPECT_EQ(app->launchSteps().back(), "crashReporting off");
    EXPECT_FALSE(CrashReporter::shared().isStarted());
}

TEST_F(AppDelegateServicesTest, FormattersTemplatesAndSmallAccessors) {
    auto app = launch();
    auto decimal = app->numberFormatter();
    std::string pi = decimal->format(3.14159), two = decimal->format(2.0);
    EXPECT_EQ(pi.substr(pi.size() - 3), decimal->decimalSeparator() + "14") << pi;
    EXPECT_EQ(two.substr(two.size() - 3), decimal->decimalSeparator() + "00") << two;
    std::string money = app->formatter()->format(1234567.5);
    for (char c : money) EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(c))) << money;
    EXPECT_EQ(money.find(app->formatter()->groupingSeparator()), std::string::npos) << money;
    EXPECT_NE(money.find("1234567"), std::string::npos) << money;

    EXPECT_EQ(app->templateEngine()->render("Hello {{ name }}!{{missing}} {{", {{"name", "Kim"}}), "Hello Kim! {{");
    EXPECT_EQ(app->controllerFactory()->delegate(), std::dynamic_pointer_cast<config::ControllerFactoryDelegate>(app));
    EXPECT_EQ(app->rootDepartmentIdForControllerFactory(*app->controllerFactory()), 0u);  // no shop record yet
    EXPECT_TRUE(app->deviceHardware());
    EXPECT_EQ(app->jumpBarEnabled(), 0);
    EXPECT_EQ(app->settings().syncVersion(), 20u);
    EXPECT_FALSE(app->isBidiSynchronized());
    EXPECT_TRUE(app->documents().informations().empty());
    ASSERT_TRUE(app->checkoutURL() && app->addressURL());
    EXPECT_EQ(app->checkoutURL(), app->applicationConfig()->checkouturl());
    EXPECT_TRUE(app->addressURL()->ends_with("/soap/address")) << *app->addressURL();
    EXPECT_FALSE(app->hasExtraDeliveryAddress());  // no addresses yet

    // A memory warning lets the template engine, the router and the decimal formatter go; the rest stays.
    auto engine = app->templateEngine();
    auto router = app->navigation().shopNavigator();
    auto currency = app->formatter();
    app->didReceiveMemoryWarning();
    EXPECT_NE(app->templateEngine(), engine);
    EXPECT_NE(app->navigation().shopNavigator(), router);
    EXPECT_NE(app->numberFormatter(), decimal);
    EXPECT_EQ(app->formatter(), currency);

    // The remote user reset keeps the object everybody holds, emptied.
    {
        platform::threadcheck::MainThreadWaitAllowance loading("AppDelegateServicesTest user load");
        app->loadRUser();
    }
    auto remote = app->rUser();
    ASSERT_TRUE(remote);
    remote->setName(std::string("Kim"));
    app->resetRUser();
    EXPECT_EQ(app->rUser(), remote);
    EXPECT_FALSE(remote->name());

    // The rating question is asked once per installation.
    app->displayRateQuestion();
    auto question = app->rateQuestionAlertView();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title(), "Test");
    EXPECT_TRUE(question->pressButton(1));
    RunLoop::runUntil([&] { return !app->rateQuestionAlertView(); });
    app->displayRateQuestion();
    EXPECT_FALSE(app->rateQuestionAlertView());
}

// Stand-ins for the screens' services: what the delegate asked of them.
struct StandInBasket : ActiveBasketScreen {
    std::vector<bool> activeCalls;
    void setActive(bool active) override { activeCalls.push_back(active); }
};
struct StandInStores : PhysicalStoreSource {
    int reloads = 0;
    void reload() override { ++reloads; }
};
struct StandInIcons : DepartmentIconLookup {
    explicit StandInIcons(uint32_t shop) : shopId(shop) {}
    uint32_t shopId;
};
struct StandInSharing : SharingCenter {
    std::shared_ptr<platform::Object> composer;
    void setMessageComposer(std::shared_ptr<platform::Object> c) override { composer = std::move(c); }
};
class StandInComposer : public platform::Object {
public:
    std::string className() const override { return "SocialMessageComposerDefault"; }
};

// The hooks the screens plug into, with stand-in screens: the weak basket screen switched off by reloadUI, the
// stores read again and the department icons dropped after a successful sync, the sharing centre made with
// its composer, the plain list setters and the navigator for any controller.
TEST_F(AppDelegateServicesTest, TheHooksTheScreensPlugInto) {
    int storeSources = 0, iconLookups = 0;
    auto stores = std::make_shared<StandInStores>();
    ScreenServiceFactories factories;
    factories.physicalStoreDatasource = [&](const std::shared_ptr<ResourceAccess>& access) {
        ++storeSources;
        EXPECT_TRUE(access);
        return stores;
    };
    factories.departmentIconOverride = [&](uint32_t shop) {
        ++iconLookups;
        return std::make_shared<StandInIcons>(shop);
    };
    factories.socialSharingCenter = [](const ScreenServices&) { return std::make_shared<StandInSharing>(); };
    AppDelegate::setScreenServiceFactories(factories);
    ClassRegistry::shared().add<StandInComposer>("SocialMessageComposerDefault");
    auto app = launch();

    auto basket = std::make_shared<StandInBasket>();
    app->parts().setActiveBasketViewController(basket);
    EXPECT_EQ(app->parts().activeBasketViewController(), basket);
    app->reloadUI();
    EXPECT_EQ(basket->activeCalls, std::vector<bool>{false});
    basket.reset();  // held weakly: gone with the screen
    EXPECT_FALSE(app->parts().activeBasketViewController());
    app->reloadUI();

    auto icons = app->parts().departmentIconOverride();
    ASSERT_TRUE(icons);
    EXPECT_EQ(app->parts().departmentIconOverride(), icons);
    EXPECT_EQ(app->parts().physicalStoreDatasource(), stores);
    app->syncDidFinishSuccessfullyWithShopId(app->shopId());
    EXPECT_EQ(stores->reloads, 1);
    EXPECT_EQ(storeSources, 1);  // made once, read again
    auto after = app->parts().departmentIconOverride();
    EXPECT_NE(after, icons);  // dropped, a new one made on use
    EXPECT_EQ(iconLookups, 2);
    EXPECT_EQ(std::static_pointer_cast<StandInIcons>(after)->shopId, app->shopId());

    auto sharing = std::dynamic_pointer_cast<StandInSharing>(app->parts().socialSharingCenter());
    ASSERT_TRUE(sharing);
    ASSERT_TRUE(sharing->composer);
    EXPECT_EQ(sharing->composer->className(), "SocialMessageComposerDefault");
    EXPECT_EQ(app->parts().socialSharingCenter(), sharing);

    auto list = std::make_shared<ShoppingList>();
    auto lists = app->userLists();
    lists->setShoppingLists({list});
    EXPECT_EQ(app->screenServices().userLists()->shoppingLists(), std::vector<std::shared_ptr<ShoppingList>>{list});
    lists->setAddresses({});
    EXPECT_TRUE(lists->addresses().empty());
    lists->setPaymentMethods({});
    EXPECT_TRUE(lists->paymentMethods().empty());

    EXPECT_EQ(&app->getNavigatorForController(UIViewController()), &app->navigator());

    terminate();
    AppDelegate::setScreenServiceFactories({});
    ClassRegistry::shared().unregisterClass("SocialMessageComposerDefault");
}

// After a memory warning the router is let go: the URL map does not keep it, and its department entries reach
// the delegate's router of the moment.
TEST_F(AppDelegateServicesTest, TheRouterAfterAMemoryWarning) {
    auto app = launch();
    std::weak_ptr<ShopNavigator> old = app->navigation().shopNavigator();
    EXPECT_EQ(ShopNavigator::currentRouter(old), old.lock());
    app->didReceiveMemoryWarning();
    EXPECT_TRUE(old.expired());
    auto current = ShopNavigator::currentRouter(old);
    ASSERT_TRUE(current);
    EXPECT_EQ(current, app->navigation().shopNavigator());
    terminate();
    EXPECT_FALSE(ShopNavigator::currentRouter(old));
}

}  // namespace
