// The sync screen: its own sync's notifications only, the full-load and update forms, the message box, the
// endings (completed, cancelled, failed with ok or retry), errors shown as text, configuration switches, and a
// picture.
#include <gtest/gtest.h>
#include "foundation/ZDRLocalization.h"
#include <filesystem>
#include "ShellTestSupport.h"
#include "SyncFlowTestSupport.h"
#include "model/SyncNotifications.h"
#include "platform/NotificationCenter.h"
#include <atomic>
#include <thread>
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "support/RawHttpServer.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "shell/SyncViewController.h"
#include "toolkit/ListShopConfig.h"
#include "webservice/LoaderTestSupport.h"
#include "webservice/SyncRequestLoader.h"

using namespace platform;

namespace {

class SyncScreenTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        UserDefaults::resetStandard();
        configure("");
    }
    void TearDown() override {
        navigation.reset();
        screen.reset();
        settle();
        ListShopConfig::set(nullptr);
        UserDefaults::resetStandard();
        ControllerTest::TearDown();
    }
    void configure(const std::string& body) {
        shop->write("syncshop" + std::to_string(++configurations), body);
        ListShopConfig::set(shop->shopConfig);
    }
    // The screen in a navigation controller in the window; it starts its sync when it has appeared.
    template <class Screen = SyncViewController>
    std::shared_ptr<Screen> show() {
        auto s = std::make_shared<Screen>();
        screen = s;
        navigation = std::make_shared<UINavigationController>();
        navigation->pushViewController(s, false);
        window->setRootViewController(navigation);
        settle();
        return s;
    }
    void post(const char* name, Value::Dictionary info, uint32_t domain = 7) {
        info[SyncNotification::kDomainIdsKey] = Value(Value::Array{Value(int64_t(domain))});
        NotificationCenter::defaultCenter().post(name, nullptr, Value(std::move(info)));
    }
    void finishSync(uint32_t domain = 7) { post(SyncNotification::kSyncFinished, {}, domain); settle(); }
    void failSync(long code, const std::string& message = "server said <b>no</b>") {
        Value::Dictionary info;
        info[SyncNotification::kErrorKey] = Value(makeError("ZDRSynchronizer", code, message));
        post(SyncNotification::kSyncFailed, info);
        settle();
    }

    loadertest::LoaderEnvironment loaders{false};
    synctest::ScopedFlow flow;
    std::shared_ptr<shelltest::ConfiguredShop> shop = std::make_shared<shelltest::ConfiguredShop>();
    std::shared_ptr<UIViewController> screen;
    int configurations = 0;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(SyncScreenTest, OnlyTheNotificationsOfItsOwnSyncMoveTheScreen) {
    auto s = show();
    EXPECT_EQ(loaders.host->syncStarts, 1);
    EXPECT_TRUE(UIApplication::shared().isIdleTimerDisabled());
    ASSERT_TRUE(s->progressView());
    post(SyncNotification::kSyncProgress, {{"progress", Value(0.25)}}, 8);  // another shop's sync
    post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(0))}}, 8);
    settle();
    EXPECT_EQ(s->progressView()->progress(), 0);
    EXPECT_FALSE(s->navigationItem()->leftBarButtonItem());
    post(SyncNotification::kSyncProgress, {{"progress", Value(0.25)}});
    settle();
    EXPECT_DOUBLE_EQ(s->progressView()->progress(), 0.25);
    // From an engine thread too: the handler moves to the main loop.
    std::thread([&] { post(SyncNotification::kSyncProgress, {{"progress", Value(0.5)}}); }).join();
    EXPECT_DOUBLE_EQ(s->progressView()->progress(), 0.25);
    settle();
    EXPECT_DOUBLE_EQ(s->progressView()->progress(), 0.5);
    // Another shop's end changes nothing; its own ends the screen's sync.
    finishSync(8);
    EXPECT_TRUE(flow.flow->moves.empty());
    finishSync();
    EXPECT_EQ(flow.flow->moves, std::vector<std::string>{"next 1"});
    EXPECT_FALSE(UIApplication::shared().isIdleTimerDisabled());
}

TEST_F(SyncScreenTest, AFullLoadAndAnUpdateShowTheirMessagesAndOnlyTheUpdateCanBeCancelled) {
    auto s = show();
    ASSERT_TRUE(s->textView());
    EXPECT_EQ(s->syncState(), SyncViewController::DisplayState::Running);
    // The announcement of a first load speaks of loading, as the load does: one that fails before it begins
    // (no connection) stays on screen under the error alert.
    post(SyncNotification::kWillSync, {{"syncType", Value(int64_t(1))}});
    settle();
    EXPECT_EQ(s->textView()->text(), ZDRLocalizedString("catalog_loading"));
    EXPECT_FALSE(s->navigationItem()->leftBarButtonItem());
    post(SyncNotification::kWillSync, {{"syncType", Value(int64_t(0))}});
    settle();
    EXPECT_EQ(s->textView()->text(), ZDRLocalizedString("catalog_updating"));
    post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(1))}});
    settle();
    EXPECT_EQ(s->textView()->text(), ZDRLocalizedString("catalog_loading"));
    EXPECT_FALSE(s->navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(s->textViewBg()->isHidden());

    flow.services->loggedIn_ = true;
    post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(0))}});
    settle();
    EXPECT_EQ(s->textView()->text(), ZDRLocalizedString("catalog_user_updating"));
    EXPECT_EQ(s->navigationItem()->leftBarButtonItem(), s->cancelButton());

    // Another type empties the box and hides it.
    post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(4))}});
    settle();
    EXPECT_EQ(s->textView()->text(), "");
    EXPECT_TRUE(s->textViewBg()->isHidden());
    EXPECT_EQ(s->textViewBg()->frame().size.height, 0);

    // The user cancels the update: the engine confirms, the flow is aborted with 2.
    s->cancelButton()->press();
    EXPECT_EQ(loaders.host->syncCancels, 1);
    failSync(webservice::SyncRequestLoader::kSyncCancelledCode);
    EXPECT_EQ(flow.flow->moves, std::vector<std::string>{"abort 2"});
    EXPECT_EQ(flow.services->events, std::vector<std::string>{"cancelSync"});
}

TEST_F(SyncScreenTest, ALongMessageIsCutAtSeventyPoints) {
    auto s = show();
    s->updateTextView(std::string(400, 'x') + " end");
    EXPECT_EQ(s->textView()->frame().size.height, 70);
    EXPECT_EQ(s->textViewBg()->frame().size.height, 90);
    // The box's bottom sits on the toolbar.
    EXPECT_EQ(CGRectGetMaxY(s->textViewBg()->frame()), s->view()->bounds().size.height - 44);
}

TEST_F(SyncScreenTest, AFailedFirstSyncOffersARetryAndTheRetrySucceeds) {
    auto s = show();
    failSync(6);
    ASSERT_EQ(UIAlertBase::shownAlerts().size(), 1u);
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    EXPECT_EQ(alert->title(), "<sync_error>");
    // The message is the application's text for the code, never the server's markup.
    EXPECT_EQ(alert->message(), "<sync_server_error>");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{ZDRLocalizedString("retry")});
    auto firstTry = s->syncRequestLoader();
    alert->pressButton(0);
    settle();
    EXPECT_EQ(loaders.host->syncStarts, 2);  // a loader of its own runs the retry; the screen stays
    EXPECT_NE(s->syncRequestLoader(), firstTry);
    EXPECT_TRUE(flow.flow->moves.empty());
    finishSync();
    EXPECT_EQ(flow.flow->moves, std::vector<std::string>{"next 1"});
}

// An answer that is no sync answer (a web page on the way) changed nothing: the alert says the catalogue stays
// only where there is one; a first load's has no catalogue to keep.
TEST_F(SyncScreenTest, AnAnswerThatIsNoCatalogueUpdateSpeaksOfAKeptCatalogueOnlyWhereThereIsOne) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        flow.services->completeCatalogue = complete;
        show();
        failSync(9, webservice::SyncRequestLoader::kSyncAnswerNotSync);
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), complete ? "<sync_answer_not_catalogue>" : "<sync_answer_not_catalogue_first_load>");
        alert->pressButton(0);
        navigation.reset();
        screen.reset();
        window->setRootViewController(nullptr);
        settle();
    }
}

// Mended fault: a retry ran the failed try's loader again, whose re-login belonged to the login the shop's refusal
// had ended: the retry reported a logout the user never made instead of its own failure.
TEST_F(SyncScreenTest, ARetryAfterARefusedReLoginTellsItsOwnFailure) {
    std::atomic<int> logins{0};
    testsupport::RawHttpServer loginService([&](int fd, const testsupport::RawHttpServer::Request&) {
        ++logins;
        testsupport::RawHttpServer::respond(
            fd, 500,
            "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Wrong user name or password.</faultstring>"
            "<detail><ex:authenticationException xmlns:ex=\"urn:com/quorvane/xml\"/></detail></soap:Fault>"
            "</soap:Body></soap:Envelope>",
            "text/xml; charset=utf-8");
    });
    loaders.host->loginURL_ = loginService.url("/soap/login");
    loaders.host->loggedIn_ = true;
    loaders.host->username_ = "demo";
    loaders.host->password_ = "demo-pass";
    auto s = show();
    failSync(4);
    // The re-login is refused: the shop's reason, and the user logged out (as the application's logout, which
    // forgets the remembered login).
    ASSERT_TRUE(RunLoop::runUntil([&] { return !UIAlertBase::shownAlerts().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(loaders.host->loggedIn_);
    loaders.host->username_.reset();
    loaders.host->password_.reset();
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_TRUE(alert);
    alert->pressButton(0);
    settle();
    // The retry, logged out, runs the sync alone and tells the sync's own failure.
    EXPECT_EQ(loaders.host->syncStarts, 2);
    failSync(6);
    alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "<sync_server_error>");
    EXPECT_EQ(logins, 1);
}

// A logged-in user's failed sync logs in again and is repeated, the remembered credentials going with the synced
// shop's request context: only for the shop the login was made for (none selected yet, the selected one again,
// or a shop that keeps logins across shops). A switch to another shop sends them nowhere and tells its failure.
TEST_F(SyncScreenTest, AShopSwitchesSyncSendsTheRememberedLoginOnlyToTheShopItWasMadeFor) {
    std::atomic<int> logins{0};
    testsupport::RawHttpServer loginService([&](int fd, const testsupport::RawHttpServer::Request&) {
        ++logins;
        testsupport::RawHttpServer::respond(
            fd, 200,
            "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:LoginService=\"urn:com/quorvane/xml\"><soap:Body><LoginService:loginResponse><result>AAAA</result>"
            "</LoginService:loginResponse></soap:Body></soap:Envelope>",
            "text/xml; charset=utf-8");
    });
    loaders.host->loginURL_ = loginService.url("/soap/login");
    loaders.host->loggedIn_ = true;
    loaders.host->username_ = "demo";
    loaders.host->password_ = "demo-pass";
    struct Case {
        const char* what;
        uint32_t selected;
        const char* config;
        bool reLogin;
    };
    const Case cases[] = {
        {"the selected shop again", 7, "", true},
        {"a first start, no shop selected yet", kNoShopId, "", true},
        {"a switch from shop 1", 1, "", false},
        {"a switch in a shop that keeps logins", 1, "<boolean name=\"doNotLogoutAfterShopIdChange\" value=\"true\"/>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.config);
        flow.services->currentShop = c.selected;
        const int before = logins, startsBefore = loaders.host->syncStarts;
        auto s = show();
        failSync(6);
        if (c.reLogin) {
            // The re-login reaches the shop's login service and the sync runs again.
            ASSERT_TRUE(RunLoop::runUntil([&] { return loaders.host->syncStarts == startsBefore + 2; }, std::chrono::seconds(20)));
            EXPECT_EQ(logins - before, 1);
            EXPECT_TRUE(UIAlertBase::shownAlerts().empty());
            finishSync();
        } else {
            auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), "<sync_server_error>");
            EXPECT_EQ(logins - before, 0);
            EXPECT_EQ(loaders.host->syncStarts, startsBefore + 1);
            alert->pressButton(0);
            settle();
            finishSync();
        }
        EXPECT_EQ(flow.flow->moves.back(), "next 1");
        flow.flow->moves.clear();
    }
}

// A failed update, or a failed full load of a shop synced before (one its stores need, offline): "OK" goes on
// with the catalogue there is and gives the sync up for this run, so that the rebuild the flow may end with opens
// the shop instead of starting the same sync again (mended fault: after a full load's failure nothing gave it up,
// and every "OK" led into the same sync and the same alert).
TEST_F(SyncScreenTest, AFailedSyncOfAShopSyncedBeforeKeepsTheCatalogueAndAbortsAfterOk) {
    for (int64_t type : {0, 1}) {
        SCOPED_TRACE(type);
        flow.services->completeCatalogue = true;
        flow.services->events.clear();
        flow.flow->moves.clear();
        loaders.host->syncStarts = 0;
        auto s = show();
        post(SyncNotification::kDoesSync, {{"syncType", Value(type)}});
        settle();
        failSync(1);
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "<no_network_connection>");
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{ZDRLocalizedString("ok")});
        // An update is given up as it fails (its cancel button was shown).
        EXPECT_EQ(flow.services->events, type == 0 ? std::vector<std::string>{"cancelSync"} : std::vector<std::string>{});
        alert->pressButton(0);
        settle();
        ASSERT_FALSE(flow.services->events.empty());
        EXPECT_EQ(flow.services->events.back(), "cancelSync");
        EXPECT_EQ(flow.flow->moves, std::vector<std::string>{"abort 1"});
        EXPECT_EQ(loaders.host->syncStarts, 1);
        navigation.reset();
        screen.reset();
        window->setRootViewController(nullptr);
        settle();
    }
}

TEST_F(SyncScreenTest, ConfigurationSwitchesTheProgressTheToolbarAndTheInViewCancelButton) {
    configure("<boolean name=\"hideSyncProgress\" value=\"true\"/>");
    auto hidden = show();
    EXPECT_FALSE(hidden->progressView());
    EXPECT_FALSE(hidden->toolbar()->superview());

    configure("<boolean name=\"syncToolbarHide\" value=\"true\"/><boolean name=\"syncNavigationbarHide\" value=\"true\"/>"
              "<boolean name=\"syncCancelBottomRight\" value=\"true\"/><boolean name=\"customProgressBar\" value=\"true\"/>"
              "<color name=\"syncProgressBarColor\" red=\"255\" green=\"0\" blue=\"0\"/>");
    auto s = show();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(s->toolbar());
    ASSERT_TRUE(s->progressView());
    EXPECT_EQ(s->progressView()->className(), "ZDRProgressView");
    EXPECT_EQ(s->progressView()->superview(), s->view());
    ASSERT_TRUE(s->cancelBtn());
    EXPECT_TRUE(s->cancelBtn()->isHidden());
    post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(0))}});
    settle();
    EXPECT_FALSE(s->cancelBtn()->isHidden());
    double width = s->view()->bounds().size.width;
    EXPECT_EQ(CGRectGetMaxX(s->cancelBtn()->frame()), width - 10);
    EXPECT_DOUBLE_EQ(s->cancelBtn()->center().y, s->progressView()->center().y);
    EXPECT_EQ(CGRectGetMaxX(s->progressView()->frame()), s->cancelBtn()->frame().origin.x - 20);
}

// Without bars the cancel button and the progress bar lie in the view. At every turn, on the phone and the
// tablet, the button stays 10 points from the right edge, centred on the bar, and an update's bar ends 20 points
// before it; a full load's bar spans the view.
TEST_F(SyncScreenTest, TheInViewCancelButtonAndTheBarArePlacedAgainAtEveryTurn) {
    struct Case {
        bool tablet;
        int32_t type;
        std::vector<UIInterfaceOrientation> turns;
    } cases[] = {
        {false, 0, {UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait,
                    UIInterfaceOrientation::LandscapeRight}},
        {false, 1, {UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait}},
        {true, 0, {UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait,
                   UIInterfaceOrientation::LandscapeRight}},
    };  // the tablet last: the profile stays the tablet's
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tablet ? "tablet" : "phone") + " type " + std::to_string(c.type));
        if (c.tablet) useTablet();
        configure("<boolean name=\"syncToolbarHide\" value=\"true\"/><boolean name=\"syncNavigationbarHide\" value=\"true\"/>"
                  "<boolean name=\"syncCancelBottomRight\" value=\"true\"/>");
        auto s = show();
        post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(c.type))}});
        settle();
        for (auto turn : c.turns) {
            SCOPED_TRACE(int(turn));
            ASSERT_TRUE(UIApplication::shared().rotateInterface(turn, 0));
            settle();
            CGRect view = s->view()->bounds();
            CGRect bar = s->progressView()->frame();
            EXPECT_EQ(view.size.width > view.size.height, UIInterfaceOrientationIsLandscape(turn));
            EXPECT_EQ(bar.origin.x, 10);
            EXPECT_EQ(CGRectGetMaxY(bar), view.size.height - 20);
            if (c.type == 0) {
                CGRect button = s->cancelBtn()->frame();
                EXPECT_FALSE(s->cancelBtn()->isHidden());
                EXPECT_EQ(CGRectGetMaxX(button), view.size.width - 10);
                EXPECT_NEAR(CGRectGetMidY(button), CGRectGetMidY(bar), 0.5);
                EXPECT_EQ(CGRectGetMaxX(bar), button.origin.x - 20);
            } else {
                EXPECT_TRUE(s->cancelBtn()->isHidden());
                EXPECT_EQ(bar.size.width, view.size.width - 20);
            }
        }
        UIApplication::shared().rotateInterface(UIInterfaceOrientation::Portrait, 0);
        navigation.reset();
        screen.reset();
        window->setRootViewController(nullptr);
        settle();
    }
}

// A shop's number under the name of the toolbar switch is the message's own transparency: the message is seen
// in its box, drawn with that transparency (kept between none and whole).
TEST_F(SyncScreenTest, TheMessagesTransparencyLeavesTheMessageInSight) {
    struct Case {
        const char* value;
        double labelAlpha;
    } cases[] = {{"0.6", 0.6}, {"1", 1}, {"3", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        configure(std::string("<boolean name=\"syncToolbarHide\" value=\"true\"/><float name=\"syncToolbarHide\" value=\"") +
                  c.value + "\"/>");
        auto s = show();
        post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(1))}});
        settle();
        EXPECT_EQ(s->textView()->text(), ZDRLocalizedString("catalog_loading"));
        EXPECT_FALSE(s->textViewBg()->isHidden());
        EXPECT_EQ(s->textViewBg()->alpha(), 1);
        EXPECT_NEAR(s->textView()->alpha(), c.labelAlpha, 1e-6);
        // The boolean of the same name still takes the toolbar away.
        EXPECT_FALSE(s->toolbar());
    }
}

TEST_F(SyncScreenTest, OrientationsFollowTheConfiguration) {
    auto s = std::make_shared<SyncViewController>();
    EXPECT_EQ(s->supportedInterfaceOrientations(), 30u);
    configure("<boolean name=\"customSyncOrientationSupport\" value=\"true\"/><boolean name=\"syncSupportPortrait\" value=\"true\"/>"
              "<boolean name=\"syncSupportLandscapeLeft\" value=\"true\"/>");
    EXPECT_EQ(s->supportedInterfaceOrientations(), 18u);
    EXPECT_TRUE(s->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(s->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeRight));
}

// The progress bar in the toolbar takes the width the toolbar leaves beside its label, laid out with the view:
// whatever width the view had when it was built, the bar ends inside the screen and follows a wider view.
TEST_F(SyncScreenTest, TheProgressBarIsLaidOutWithTheView) {
    auto s = show();
    UIView::runUpdatePass();
    auto bar = s->progressView();
    ASSERT_TRUE(bar);
    auto within = [&] { return bar->convertRectToView(bar->bounds(), s->view().get()); };
    double width = s->view()->bounds().size.width;
    EXPECT_EQ(width, 320);
    EXPECT_LE(CGRectGetMaxX(within()), width);
    EXPECT_GT(within().size.width, width / 2);
    double before = within().size.width;
    CGRect wide = s->view()->frame();
    wide.size.width = 480;
    s->view()->setFrame(wide);
    UIView::runUpdatePass();
    EXPECT_LE(CGRectGetMaxX(within()), 480);
    EXPECT_DOUBLE_EQ(within().size.width, before + 160);
}

// After the "list changed" question the flow goes back to this screen for the shop then chosen, whose language is
// put in force over the shop choice: the screen's own words (its title, the toolbar's label, the cancel button)
// speak it when it shows again, as its messages do, not the language of the shop it was made for.
TEST_F(SyncScreenTest, ShownAgainForAnotherShopItSpeaksThatShopsLanguage) {
    platform::Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    auto& localization = ZDRLocalization::sharedLocalization();
    localization.setLocaleIdentifier("de_DE");
    auto s = show();
    EXPECT_EQ(s->title(), "Abgleich");
    post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(1))}});
    settle();
    ASSERT_TRUE(s->textView());
    EXPECT_EQ(s->textView()->text(), "Der Katalog wird geladen…");
    // The shop choice over it, another shop chosen there, and back.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    settle();
    localization.setLocaleIdentifier("fr_FR");
    flow.flow->shop = 8;
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(s->title(), "Synchro");
    // The message left from the earlier sync speaks it too, until the new sync's own notifications replace it (a
    // sync that cannot start sends none, and its alert comes over the message as it stands).
    EXPECT_EQ(s->textView()->text(), "Chargement du catalogue…");
    ASSERT_TRUE(s->cancelButton());
    EXPECT_EQ(s->cancelButton()->title(), "Annuler");
    ASSERT_TRUE(s->toolbar());
    bool progressSaid = false;
    for (const auto& item : s->toolbar()->items())
        if (auto label = std::dynamic_pointer_cast<UILabel>(item->customView())) progressSaid |= label->text() == "Progression";
    EXPECT_TRUE(progressSaid);
    localization.setLocaleIdentifier(std::nullopt);
    platform::Bundle::setMainBundlePath("");
}

// The flow comes back to this screen for the shop chosen after the "list changed" question, whose configuration it
// put in force meanwhile: the screen wears that shop's looks when it shows again (the message box and its text,
// the bars, the progress bar, the movie), not the looks of the shop it was first shown for. Pictures of both.
// A screen that dresses its parts further, as the customer's puts its message box in a colour of its own.
class DressedSyncScreen : public SyncViewController {
protected:
    void buildShopsLooks() override {
        SyncViewController::buildShopsLooks();
        if (textViewBg()) textViewBg()->setBackgroundColor(color("syncTextBackground"));
    }
};

TEST_F(SyncScreenTest, ShownAgainForAnotherShopItWearsThatShopsLooks) {
    platform::Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    auto dir = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/shell";
    std::filesystem::create_directories(dir);
    auto picture = [&](const std::string& name) {
        post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(1))}}, flow.flow->shop);
        post(SyncNotification::kSyncProgress, {{"progress", Value(0.4)}}, flow.flow->shop);
        settle();
        UIView::runUpdatePass();
        auto image = window->snapshotImage(1);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->writePNG(dir + "/" + name));
    };
    configure("<color name=\"navigationTint\" red=\"0\" green=\"84\" blue=\"147\"/>"
              "<color name=\"syncTextBackground\" red=\"0\" green=\"60\" blue=\"110\"/>"
              "<color name=\"lightBackground\" red=\"255\" green=\"255\" blue=\"255\"/>"
              "<color name=\"syncBackgroundColor\" red=\"230\" green=\"240\" blue=\"250\"/>"
              "<font name=\"mainViewFont\" type=\"systemFont\" size=\"15\"/>"
              "<boolean name=\"customProgressBar\" value=\"true\"/>"
              "<color name=\"syncProgressBarColor\" red=\"255\" green=\"153\" blue=\"0\"/>"
              "<float name=\"syncTextViewBorderLeftRight\" value=\"20\"/><float name=\"syncTextViewBottom\" value=\"20\"/>"
              "<string name=\"syncVideo\" value=\"gartenhaus\"/><string name=\"syncVideoSmall\" value=\"gartenhaus\"/>"
              "<string name=\"syncVideoType\" value=\"m4v\"/>");
    auto s = show<DressedSyncScreen>();
    EXPECT_NE(s->movieURL().find("gartenhaus"), std::string::npos);
    ASSERT_TRUE(s->toolbar());
    picture("sync-first-shop.png");
    // The shop choice over it, another shop chosen there (with a configuration of its own), and back.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    settle();
    configure("<color name=\"navigationTint\" red=\"128\" green=\"0\" blue=\"32\"/>"
              "<color name=\"syncTextBackground\" red=\"96\" green=\"0\" blue=\"24\"/>"
              "<color name=\"lightBackground\" red=\"255\" green=\"240\" blue=\"160\"/>"
              "<color name=\"syncBackgroundColor\" red=\"250\" green=\"235\" blue=\"230\"/>"
              "<font name=\"mainViewFont\" type=\"boldSystemFont\" size=\"18\"/>"
              "<font name=\"mainViewFontBold\" type=\"boldSystemFont\" size=\"17\"/>"
              "<boolean name=\"customProgressBar\" value=\"true\"/>"
              "<color name=\"syncProgressBarColor\" red=\"0\" green=\"150\" blue=\"60\"/>"
              "<float name=\"syncTextViewBorderLeftRight\" value=\"40\"/><float name=\"syncTextViewBottom\" value=\"40\"/>"
              "<boolean name=\"syncToolbarHide\" value=\"true\"/><boolean name=\"syncNavigationbarHide\" value=\"true\"/>");
    flow.flow->shop = 8;
    navigation->popViewControllerAnimated(false);
    settle();
    picture("sync-second-shop.png");
    ASSERT_TRUE(s->textViewBg());
    EXPECT_TRUE(s->textViewBg()->backgroundColor()->isEqual(*UIColor::colorWithRed(96 / 255.0, 0, 24 / 255.0)))
        << s->textViewBg()->backgroundColor()->description();
    EXPECT_EQ(s->textViewBg()->frame().origin.x, 40);
    ASSERT_TRUE(s->textView());
    EXPECT_TRUE(s->textView()->textColor()->isEqual(*UIColor::colorWithRed(1, 240 / 255.0, 160 / 255.0)));
    EXPECT_EQ(s->textView()->font()->pointSize(), 18);
    EXPECT_EQ(s->textView()->text(), ZDRLocalizedString("catalog_loading"));
    ASSERT_TRUE(s->progressView());
    EXPECT_EQ(s->progressView()->superview(), s->view());
    EXPECT_FALSE(s->progressView()->isHidden());
    EXPECT_FALSE(s->toolbar());
    EXPECT_TRUE(s->cancelBtn());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(s->movieURL(), "");
    EXPECT_FALSE(s->isMoviePlaying());
    platform::Bundle::setMainBundlePath("");
}

TEST_F(SyncScreenTest, PictureOfAnUpdate) {
    platform::Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    configure("<color name=\"navigationTint\" red=\"0\" green=\"84\" blue=\"147\"/>"
              "<color name=\"lightBackground\" red=\"255\" green=\"255\" blue=\"255\"/>"
              "<color name=\"syncBackgroundColor\" red=\"230\" green=\"240\" blue=\"250\"/>"
              "<float name=\"syncTextViewBorderLeftRight\" value=\"20\"/><float name=\"syncTextViewBottom\" value=\"20\"/>");
    auto s = show();
    post(SyncNotification::kDoesSync, {{"syncType", Value(int64_t(0))}});
    post(SyncNotification::kSyncProgress, {{"progress", Value(0.6)}});
    settle();
    UIView::runUpdatePass();
    auto dir = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/shell";
    std::filesystem::create_directories(dir);
    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(dir + "/sync-update.png"));
    platform::Bundle::setMainBundlePath("");
}

}  // namespace
