// The shop and language choice (checkmark, confirmation, hand-over to the flow) and the generic login form
// (layout on phone and tablet, the request, cancelling).
#include <gtest/gtest.h>
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "DemoSoapServices.h"
#include "foundation/ZDRLocalization.h"
#include "ShellTestSupport.h"
#include "SyncFlowTestSupport.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "shell/LanguageViewController.h"
#include "shell/LoginViewController.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "webservice/LoaderTestSupport.h"

using namespace platform;

namespace {

// Fixture for both screens: it puts one of them on a navigation stack in a window and replaces the
// services around it. Screens act on flow.flow, which notes each call as text in moves, so a test
// checks the exact order of calls by comparing that list.
class ShopChoiceAndLoginTest : public uitest::ControllerTest {
protected:
    // The base class goes first. The configuration has to be written before it is handed to
    // ListShopConfig, because shopConfig is null until the first write.
    void SetUp() override {
        ControllerTest::SetUp();
        shop->write("choice", "");
        ListShopConfig::set(shop->shopConfig);
        // Rows and ids differ on purpose: row 0 is shop 7 and row 1 is shop 8, so a mix-up of
        // index and id shows in the moves.
        flow.services->shops = {Shop(7, "Demo Shop", "de", "ch", "demoShop"), Shop(8, "Boutique", "fr", "ch", "demoShop")};
        // The flow stands at the shop choice, as if it had opened the screen itself. A test that
        // needs no running flow overrides this.
        flow.flow->state_ = SyncFlow::kStateShopChoice;
    }
    // The fixture's hold on the stack goes first and settle lets pending work finish while the
    // configuration is still installed; only then is it withdrawn, so that the next test does not
    // inherit it.
    void TearDown() override {
        navigation.reset();
        settle();
        ListShopConfig::set(nullptr);
        ControllerTest::TearDown();
    }
    template <class Screen>
    void show(const std::shared_ptr<Screen>& screen) {
        // A fresh stack for each call. Being the window's root makes the screen appear, and settle
        // finishes what that set off before the test looks at it.
        navigation = std::make_shared<UINavigationController>();
        navigation->pushViewController(screen, false);
        window->setRootViewController(navigation);
        settle();
    }
    // Asks the screen for the cell directly, so the answer reflects its present data and not a
    // cell drawn earlier.
    std::shared_ptr<UITableViewCell> cell(LanguageViewController& screen, long row) {
        return screen.cellForRowAtIndexPath(*screen.tableView(), NSIndexPath::indexPathForRow(row, 0));
    }

    loadertest::LoaderEnvironment loaders{false};
    synctest::ScopedFlow flow;
    std::shared_ptr<shelltest::ConfiguredShop> shop = std::make_shared<shelltest::ConfiguredShop>();
    // Kept as a member so that a test can drop it to leave the screen, or compare it with the
    // stack a flow was started on.
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ShopChoiceAndLoginTest, WithoutAShopInUseNoRowIsMarkedAndATapGoesStraightToTheFlow) {
    auto screen = std::make_shared<LanguageViewController>();
    show(screen);
    ASSERT_EQ(screen->shops().size(), 2u);
    EXPECT_EQ(ZDRAdditions::accessoryTypeZDR(*cell(*screen, 0)), UITableViewCellAccessoryType::None);
    // Row 5 is beyond the two shops: the lookup answers kNoShopId instead of reading past the
    // list.
    EXPECT_EQ(screen->shopIdAtIndexPath(NSIndexPath::indexPathForRow(5, 0)), kNoShopId);
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    // The shop is handed over before the flow moves on, so the next step already finds shop 8.
    EXPECT_EQ(flow.flow->moves, (std::vector<std::string>{"shop 8", "next 1"}));
    EXPECT_TRUE(UIAlertBase::shownAlerts().empty());
}

TEST_F(ShopChoiceAndLoginTest, AnotherShopWhileOneIsInUseIsConfirmedFirst) {
    flow.services->currentShop = 7;
    auto screen = std::make_shared<LanguageViewController>();
    show(screen);
    EXPECT_EQ(ZDRAdditions::accessoryTypeZDR(*cell(*screen, 0)), UITableViewCellAccessoryType::Checkmark);
    // The shop in use: straight to the flow.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(flow.flow->moves, (std::vector<std::string>{"shop 7", "next 1"}));
    flow.flow->moves.clear();
    // Cancel (0) comes before ok (1): it must leave moves empty, so the second pass can expect
    // exactly the two moves of the confirmed choice.
    for (long answer : {0L, 1L}) {
        screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), ZDRLocalizedString("change_language"));
        EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{ZDRLocalizedString("cancel"), ZDRLocalizedString("ok")}));
        alert->pressButton(answer);
        settle();
        std::vector<std::string> expected;
        if (answer == 1) expected = {"shop 8", "next 1"};
        EXPECT_EQ(flow.flow->moves, expected);
    }
    // Leaving the screen while the flow still waits for the choice ends it.
    window->setRootViewController(nullptr);
    navigation.reset();
    settle();
    // The local variable still holds the screen here, so the abort comes from its leaving the
    // window and not from its destruction.
    EXPECT_EQ(flow.flow->moves.back(), "abort");
}

TEST_F(ShopChoiceAndLoginTest, TheRowsFollowTheShopListAndAShopNoLongerOfferedIsNamedNotChosen) {
    flow.services->currentShop = 7;
    auto screen = std::make_shared<LanguageViewController>();
    show(screen);
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    // A sync replaces the list while the screen is shown: the French shop is gone, another one came.
    flow.services->shops = {Shop(7, "Demo Shop", "de", "ch", "demoShop"), Shop(9, "Third", "de", "at", "demoShop")};
    // Row 1 was drawn as shop 8, but the new list has shop 9 in that place. Going by the row alone
    // would choose a shop the user never saw.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    settle();
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_TRUE(alert);
    std::string told = ZDRLocalizedString("shop_no_longer_offered");
    // The placeholder is two characters long. A text without one is compared as it stands.
    if (auto at = told.find("%@"); at != std::string::npos) told.replace(at, 2, "Boutique");
    EXPECT_EQ(alert->message(), told);
    alert->pressButton(0);
    settle();
    EXPECT_TRUE(flow.flow->moves.empty());  // nothing chosen, no flow moved
    EXPECT_EQ(cell(*screen, 1)->textLabel()->text(), "Third");
    // Shown again later, the screen lists the shops there are then.
    flow.services->shops.pop_back();
    // Only shop 7 is left after the pop, and appearing again is enough for the table to count one
    // row.
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
}

// From the information menu ("info/lang") no flow runs: the choice starts the shop choice flow (type 8) on the
// screen's navigation stack and hands it the chosen shop at once; leaving the screen for the flow does not end it.
TEST_F(ShopChoiceAndLoginTest, AChoiceFromTheInformationMenuStartsTheFlowWithIt) {
    // Replaces the shop choice state set in SetUp, so the screen finds no flow waiting for it.
    flow.flow->state_ = kNoShopId;
    flow.services->currentShop = 7;
    auto screen = std::make_shared<LanguageViewController>();
    screen->initWithNavigatorURL("shop://info/lang", {{"hidesBottomBar", Value(false)}});
    EXPECT_FALSE(screen->hidesBottomBarWhenPushed());
    show(screen);
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_TRUE(alert);
    EXPECT_TRUE(flow.flow->moves.empty());  // nothing before the answer
    alert->pressButton(1);
    settle();
    // The start has to come first, since the shop and the step are meant for the flow it starts.
    EXPECT_EQ(flow.flow->moves, (std::vector<std::string>{"start 8 on navigation", "shop 8", "next 1"}));
    EXPECT_EQ(flow.flow->startedOn, navigation);
    window->setRootViewController(nullptr);
    navigation.reset();
    settle();
    EXPECT_NE(flow.flow->moves.back(), "abort");
}

TEST_F(ShopChoiceAndLoginTest, TheLoginFormSendsWhatWasTypedAndMovesTheFlowOn) {
    flow.services->lastUsername_ = "kim";
    // The address only has to let a loader be made. The main loop is not turned after login(), and
    // the test delivers failure and success by hand.
    loaders.host->loginURL_ = "http://127.0.0.1:1/soap/login";
    auto screen = std::make_shared<LoginViewController>(flow.flow, flow.flow);
    show(screen);
    // The layout in numbers: fields span 20 to 300; the password field starts 9 below the first
    // (124 + 30 + 9 = 163); two buttons of 130 with a gap of 20 fill the same width (20 + 130 + 20
    // = 150 + 20 = 170).
    EXPECT_EQ(screen->loginField()->frame(), CGRectMake(20, 124, 280, 30));
    EXPECT_EQ(screen->passField()->frame(), CGRectMake(20, 163, 280, 30));
    EXPECT_EQ(screen->cancelButton()->frame(), CGRectMake(20, 215, 130, 36));
    EXPECT_EQ(screen->loginButton()->frame(), CGRectMake(170, 215, 130, 36));
    EXPECT_EQ(screen->loginField()->text(), "kim");  // typed lately
    EXPECT_TRUE(screen->passField()->isSecureTextEntry());
    screen->login();
    // Disabled while a request is under way, which keeps a second tap from sending another; the
    // failure below enables it again.
    EXPECT_FALSE(screen->loginButton()->isEnabled());
    ASSERT_TRUE(screen->loginRequestLoader());
    screen->onRequestFailed(makeError("SOAP", 1, "no"));
    EXPECT_TRUE(screen->loginButton()->isEnabled());
    EXPECT_EQ(screen->loginField()->text(), "kim");
    screen->onRequestCompleted(nullptr);
    // One event only: the failed attempt reported no login.
    EXPECT_EQ(flow.services->events, std::vector<std::string>{"didLogin kim"});
    screen->cancelButtonPressed();
    EXPECT_FALSE(flow.services->lastUsername_);
    // Success moves the flow with 1, cancelling with 2. Cancelling also forgets the remembered
    // user name.
    EXPECT_EQ(flow.flow->moves, (std::vector<std::string>{"next 1", "next 2"}));
}

// The login service misbehaving: each failure reaches the user as an alert that names it, the form keeps what was
// typed and can be sent again, nobody is logged in and the flow stays on the form; the next answer that is sound
// logs in.
TEST_F(ShopChoiceAndLoginTest, AMisbehavingLoginServiceIsNamedAndTheFormKeepsWhatWasTyped) {
    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    // Port 0 lets the system pick a free port, so the address can be built only after the start.
    ASSERT_GT(server.start(0), 0);
    loaders.host->loginURL_ = "http://127.0.0.1:" + std::to_string(server.port()) + "/soap/login";
    flow.services->lastUsername_ = "demo";
    auto screen = std::make_shared<LoginViewController>(flow.flow, flow.flow);
    show(screen);
    screen->passField()->setText("demo-pass");
    // The fault's own text where the service gives one; else what went wrong, as the string table says it.
    struct Case {
        demo::SoapReplyMode reply;
        const char* what;
        const char* message;
    };
    const Case cases[] = {
        {demo::SoapReplyMode::Fault11, "a SOAP 1.1 fault", "The demo service refused the request."},
        {demo::SoapReplyMode::Fault12, "a SOAP 1.2 fault", "The demo service refused the request."},
        {demo::SoapReplyMode::HtmlPage, "an HTML error page with 503", "<service_temporarily_unavailable_error>"},
        {demo::SoapReplyMode::NotXml, "a body that is not XML", "<unreadable_reply>"},
        {demo::SoapReplyMode::Empty, "an empty body", "<unreadable_reply>"},
        {demo::SoapReplyMode::DropReply, "the reply cut off after its head", "<connection_broke_off>"},
    };
    // One form and one flow serve all cases, so each pass also proves that the form can be sent
    // again after the failure before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Alerts pile up over the passes. Counting them before the request makes the wait below
        // end on a new alert and not on an earlier one.
        const size_t alertsBefore = loaders.alerts->shown.size();
        // Applies to the next login reply only, so it is set before the request, and the last
        // login below needs no reset to get a sound answer.
        server.soapServices().misbehaveNext(c.reply, "login");
        screen->login();
        ASSERT_TRUE(RunLoop::runUntil([&] { return loaders.alerts->shown.size() > alertsBefore; }, std::chrono::seconds(20)));
        EXPECT_EQ(loaders.alerts->shown.back().message, c.message);
        EXPECT_FALSE(screen->loginButton()->isEnabled());  // until the user has read it
        loaders.alerts->press(loaders.alerts->shown.size() - 1);
        settle();
        EXPECT_TRUE(screen->loginButton()->isEnabled());
        EXPECT_EQ(screen->loginField()->text(), "demo");
        EXPECT_EQ(screen->passField()->text(), "demo-pass");
        EXPECT_TRUE(flow.services->events.empty());
        EXPECT_TRUE(loaders.host->events.empty());
        EXPECT_TRUE(flow.flow->moves.empty());
    }
    // The success is awaited through the flow's move; an unchanged alert count then shows that no
    // failure was reported on the way.
    const size_t alertsBefore = loaders.alerts->shown.size();
    screen->login();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !flow.flow->moves.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(loaders.alerts->shown.size(), alertsBefore);
    EXPECT_EQ(flow.services->events, std::vector<std::string>{"didLogin demo"});
    EXPECT_EQ(flow.flow->moves, std::vector<std::string>{"next 1"});
}

TEST_F(ShopChoiceAndLoginTest, OnATabletTheLoginFormIsScaledUnderItsToolbar) {
    // Switched before the form is made, so that it is laid out for the tablet from the start.
    useTablet();
    auto screen = std::make_shared<LoginViewController>(flow.flow, flow.flow);
    show(screen);
    // The form is centred and 1.1 times the phone's size: 280 becomes 308, and the login button's
    // offset of 150 (170 - 20) becomes 165. In a container 768 wide, x is 230 and the button
    // starts at 395. Scaled values are compared with a tolerance because 1.1 has no exact binary
    // form.
    double x = (screen->containerFrame().size.width - 308) / 2;
    EXPECT_NEAR(screen->loginField()->frame().origin.x, x, 1e-9);
    EXPECT_EQ(screen->loginField()->frame().origin.y, 44 + 104);
    EXPECT_NEAR(screen->loginField()->frame().size.width, 308, 1e-9);
    EXPECT_NEAR(screen->loginButton()->frame().origin.x, x + 165, 1e-9);
}

}  // namespace
