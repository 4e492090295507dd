// The checkout's step screens on their own: what each shows, stores and asks of the flow.
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <functional>
#include "CheckoutTestSupport.h"
#include "DemoServer.h"
#include "DemoSoapServices.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/Clock.h"
#include "platform/ui/UIScreen.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/CheckoutDateViewController.h"
#include "screens/checkout/CheckoutDeliveryMethodViewController.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutOrderCommentLength.h"
#include "screens/checkout/CheckoutPartDeliveryViewController.h"
#include "screens/checkout/CheckoutRemarkViewController.h"
#include "screens/checkout/CheckoutTextAreaTableViewCell.h"
#include "screens/checkout/CheckoutTextFieldTableViewCell.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "screens/checkout/CustomCheckoutOrderAcknowledgeViewController.h"
#include "screens/checkout/CustomCheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutReductionViewController.h"
#include "screens/checkout/CustomLoginViewController.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "shell/SyncProcessor.h"
#include "toolkit/services/AccountServices.h"
#include "foundation/ZDRFormat.h"
#include "webservice/LoaderTestSupport.h"
#include "screens/StandInServices.h"

using platform::NSIndexPath;
using P = CheckoutProcessor;

namespace {

// The customer's flow, recording the moves its screens ask for instead of making them.
class RecordingProcessor : public CustomCheckoutProcessor {
public:
    std::vector<std::string> moves;
    void nextWithTransitionType(uint32_t type) override { moves.push_back("next " + std::to_string(type)); }
    void backWithTransitionType(uint32_t type) override { moves.push_back("back " + std::to_string(type)); }
};

std::shared_ptr<webservice::types_DeliveryMethod> method(uint8_t id, const char* name) {
    auto m = std::make_shared<webservice::types_DeliveryMethod>();
    m->setId_(webservice::SoapData{id});
    m->setMethod_(name);
    return m;
}

class CheckoutStepsTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useDemoConfig();
        platform::UIApplication::shared().setStatusBarOrientation(platform::UIInterfaceOrientation::Portrait);
    }
    void TearDown() override {
        checkouttest::dismissSteps(navigation);
        ScreensTest::TearDown();
    }
    // A new screen of the class for the processor's model, shown in a navigation controller of a key window.
    template <class T>
    std::shared_ptr<T> show(uint32_t state = P::kStateDeliveryMethod) {
        makeWindow();
        return checkouttest::showStep<T>(processor, model, state, window, navigation);
    }

    std::shared_ptr<checkouttest::FakeModelHost> fakeHost = std::make_shared<checkouttest::FakeModelHost>();
    checkouttest::FakeModelHost& host = *fakeHost;
    std::shared_ptr<RecordingProcessor> processor = checkouttest::processorWith<RecordingProcessor>(fakeHost);
    std::shared_ptr<CustomCheckoutModel> model = processor->checkoutModel();
    std::shared_ptr<platform::UINavigationController> navigation;
};

}  // namespace

TEST_F(CheckoutStepsTest, TheDeliveryMethodOpensOnTheRememberedOneAndStoresTheTickedOneOnNext) {
    model->setDeliveryMethods({method(1, "STANDARD"), method(2, "EXPRESS"), method(3, "PICKUP")});
    struct Case {
        std::optional<webservice::SoapData> remembered;
        long ticked;
    };
    for (const Case& c : {Case{webservice::SoapData{2}, 1}, Case{std::nullopt, 0}, Case{webservice::SoapData{9}, 0}}) {
        host.setSelectedId(CheckoutModelHost::Selection::DeliveryMethod, c.remembered);
        EXPECT_EQ(show<CheckoutDeliveryMethodViewController>()->tickedRow(), c.ticked);
    }
    auto screen = show<CheckoutDeliveryMethodViewController>();
    EXPECT_EQ(screen->numberOfRows(0), 3);
    EXPECT_EQ(screen->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)).label, "PICKUP");
    ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);

    // A tap moves the tick but stores nothing; back leaves the model as it was.
    screen->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    EXPECT_EQ(screen->tickedRow(), 2);
    screen->backButtonAction();
    EXPECT_EQ(model->selectedDeliveryMethodId(), webservice::SoapData{9});
    screen->nextButtonAction();
    EXPECT_EQ(model->selectedDeliveryMethodId(), webservice::SoapData{3});
    EXPECT_EQ(processor->moves, (std::vector<std::string>{"back 1", "next 1"}));
}

TEST_F(CheckoutStepsTest, WithoutAMethodToChooseNextStaysAndSaysSo) {
    model->setDeliveryMethods({});
    auto screen = show<CheckoutDeliveryMethodViewController>();
    EXPECT_EQ(screen->numberOfRows(0), 0);
    screen->nextButtonAction();
    EXPECT_TRUE(processor->moves.empty());
    EXPECT_FALSE(model->selectedDeliveryMethodId());
    EXPECT_EQ(checkouttest::lastAlertMessage(), ZDRLocalizedString("delivery_method_missing"));
}

TEST_F(CheckoutStepsTest, PartDeliveryOpensOnTheLastChoiceAndStoresTheNewOne) {
    auto screen = show<CheckoutPartDeliveryViewController>(P::kStatePartDelivery);
    EXPECT_EQ(screen->tickedRow(), 1);  // "no"
    EXPECT_EQ(screen->titleForHeader(0), ZDRLocalizedString("allow_part_delivery"));
    screen->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    screen->nextButtonAction();
    EXPECT_TRUE(model->partDeliverySelected());
    EXPECT_EQ(show<CheckoutPartDeliveryViewController>(P::kStatePartDelivery)->tickedRow(), 0);
}

TEST_F(CheckoutStepsTest, TheDateWheelAndItsButtonsFollowTheBitsAndTheOrientation) {
    double height = 0;
    {
        auto screen = show<CheckoutDateViewController>(P::kStateDate);
        height = screen->view()->bounds().size.height;
        EXPECT_EQ(screen->todayButton()->frame(), platform::CGRectMake(40, 36, 240, 50));
        EXPECT_EQ(screen->tomorrowButton()->frame(), platform::CGRectMake(40, 96, 240, 50));
        EXPECT_EQ(screen->datePicker()->frame(), platform::CGRectMake(0, height - 216, 320, 216));
        EXPECT_EQ(screen->titleLabel()->text(), ZDRLocalizedString("delivery_date"));

        // Turned: the buttons go, the wheel takes the long side.
        platform::UIApplication::shared().setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeLeft);
        screen->layoutViews();
        EXPECT_TRUE(screen->todayButton()->isHidden());
        EXPECT_TRUE(screen->tomorrowButton()->isHidden());
        EXPECT_EQ(screen->datePicker()->frame().size.width, platform::UIScreen::mainScreen()->bounds().size.height);
        platform::UIApplication::shared().setStatusBarOrientation(platform::UIInterfaceOrientation::Portrait);

        // Tomorrow is a day from the tap; next stores it, and only in the date state.
        platform::Date before = platform::Date::now();
        screen->buttonTabbed(*screen->tomorrowButton());
        EXPECT_GE(screen->date().secondsSince(before), 86400 - 1);
        EXPECT_LE(screen->date().secondsSince(before), 86400 + 1);
        processor->processorStack().setState(P::kStatePartDelivery);
        screen->nextButtonAction();
        EXPECT_FALSE(model->deliveryDate());
        processor->processorStack().setState(P::kStateDate);
        screen->nextButtonAction();
        ASSERT_TRUE(model->deliveryDate());
        EXPECT_EQ(model->deliveryDate()->seconds, screen->date().seconds);
        EXPECT_EQ(processor->moves, std::vector<std::string>{"next 1"});
    }
    model->setDateButtons(2);
    auto only = show<CheckoutDateViewController>(P::kStateDate);
    EXPECT_EQ(only->todayButton(), nullptr);
    EXPECT_EQ(only->tomorrowButton()->frame(), platform::CGRectMake(40, 96, 240, 50));
}

// On the tablet the wheel is centred with its buttons on its left, and stays so when the tablet is turned.
TEST_F(CheckoutStepsTest, OnTheTabletTheButtonsStayBesideTheWheelWhenTurned) {
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
    platform::UIScreen::mainScreen()->reset();
    struct Upright {
        ~Upright() { platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::Portrait, 0); }
    } upright;
    auto screen = show<CheckoutDateViewController>(P::kStateDate);
    auto besideTheWheel = [&](const char* when) {
        SCOPED_TRACE(when);
        auto bounds = screen->view()->bounds();
        auto wheel = screen->datePicker()->frame();
        EXPECT_EQ(platform::CGRectGetMidX(wheel), platform::CGRectGetMidX(bounds));
        EXPECT_EQ(platform::CGRectGetMidY(wheel), platform::CGRectGetMidY(bounds));
        auto today = screen->todayButton()->frame(), tomorrow = screen->tomorrowButton()->frame();
        EXPECT_LE(platform::CGRectGetMaxX(today), wheel.origin.x);
        EXPECT_EQ(platform::CGRectGetMaxY(today) + 5, platform::CGRectGetMidY(wheel));
        EXPECT_EQ(tomorrow.origin.y - 5, platform::CGRectGetMidY(wheel));
    };
    besideTheWheel("upright");
    advance(0.1);  // drawn
    ASSERT_TRUE(platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::LandscapeLeft, 0));
    ASSERT_GT(screen->view()->bounds().size.width, screen->view()->bounds().size.height);
    besideTheWheel("turned");
    // Wider now, the buttons and the wheel are drawn anew for their size, not left as the upright screen drew them.
    EXPECT_TRUE(screen->todayButton()->needsDisplay());
    EXPECT_TRUE(screen->datePicker()->needsDisplay());
}

TEST_F(CheckoutStepsTest, TomorrowIsTheNextDayOfTheCalendarAlsoWhenTheClocksChange) {
    // 23:30 in Berlin the evening before the clocks go forward (28 March 2026): 24 hours on is 00:30 on the
    // 30th, the day after tomorrow; the button means the 29th.
    const char* before = std::getenv("TZ");
    std::string kept = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    auto dayOf = [](platform::Date date) {
        std::time_t t = std::time_t(date.seconds);
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm.tm_mday;
    };
    platform::Date evening(1774737000);  // 2026-03-28T22:30:00Z, 23:30 in Berlin
    EXPECT_EQ(dayOf(evening), 28);
    EXPECT_EQ(dayOf(CheckoutDateViewController::tomorrow(evening)), 29);
    EXPECT_EQ(dayOf(CheckoutDateViewController::tomorrow(platform::Date(1774695600))), 29);  // 12:00 on the 28th
    if (before) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// The step made a minute before midnight in Zurich, left open past it: Next does not send the day gone by but
// turns the wheel to today and stays; the next Next sends today. Coming back to the step after midnight starts
// the wheel at today as well.
TEST_F(CheckoutStepsTest, ADayGoneByWhileTheStepWasOpenIsNeverSent) {
    struct ZurichAndManualTime {
        std::optional<std::string> kept;
        ZurichAndManualTime() {
            if (const char* before = std::getenv("TZ")) kept = before;
            setenv("TZ", "Europe/Zurich", 1);
            tzset();
        }
        ~ZurichAndManualTime() {
            platform::Clock::setDefaultClock(nullptr);
            if (kept) setenv("TZ", kept->c_str(), 1);
            else unsetenv("TZ");
            tzset();
        }
    } restore;
    auto clock = std::make_shared<platform::ManualClock>();
    clock->setSecondsSince1970(1797375540);  // 2026-12-15T22:59:00Z, 23:59 in Zurich
    platform::Clock::setDefaultClock(clock);
    auto dayOf = [](platform::Date date) {
        std::time_t t = std::time_t(date.seconds);
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm.tm_mday;
    };
    auto screen = show<CheckoutDateViewController>(P::kStateDate);
    EXPECT_EQ(dayOf(screen->datePicker()->date()), 15);
    clock->advanceSeconds(120);  // 00:01 on the 16th
    screen->nextButtonAction();
    EXPECT_FALSE(model->deliveryDate());
    EXPECT_TRUE(processor->moves.empty());
    EXPECT_EQ(dayOf(screen->datePicker()->date()), 16);
    EXPECT_EQ(dayOf(screen->date()), 16);
    screen->nextButtonAction();
    ASSERT_TRUE(model->deliveryDate());
    EXPECT_EQ(dayOf(*model->deliveryDate()), 16);

    // Back on the step a day later: the wheel has moved on, and a day chosen ahead stays as chosen.
    clock->advanceSeconds(86400);
    screen->viewWillAppear(false);
    EXPECT_EQ(dayOf(screen->date()), 17);
    screen->datePicker()->setDateByUser(platform::UIDatePicker::addingDays(screen->date(), 3));
    screen->viewWillAppear(false);
    EXPECT_EQ(dayOf(screen->date()), 20);
}

TEST_F(CheckoutStepsTest, AnOrderCommentKeepsToItsMaximumAndNoMaximumIsNoLimit) {
    auto comment = [](std::optional<uint16_t> maximum, std::string text) {
        auto c = std::make_shared<webservice::types_OrderComment>();
        c->setMaxLength(maximum);
        c->setText(std::move(text));
        return c;
    };
    const std::string full(64, 'x');
    struct Case {
        std::optional<uint16_t> maximum;
        std::string text;
        platform::NSRange range;
        std::string replacement;
        bool accepted;
    };
    const Case cases[] = {
        {64, std::string(63, 'x'), {63, 0}, "y", true},   // the 64th character
        {64, full, {64, 0}, "y", false},                  // the 65th
        {64, full, {63, 1}, "", true},                    // deleting from a full field
        {64, full, {0, 64}, std::string(64, 'z'), true},  // replacing all of it
        {64, std::string(62, 'x'), {62, 0}, "abc", false}, // a paste that would not fit is refused whole
        {3, "ab", {2, 0}, "\xF0\x9F\x99\x82", false},     // a character beyond the basic plane counts twice
        {4, "ab", {2, 0}, "\xF0\x9F\x99\x82", true},
        {std::nullopt, std::string(500, 'x'), {500, 0}, "more", true},
        {0, "", {0, 0}, "anything", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(CheckoutOrderCommentLength::accepts(*comment(c.maximum, c.text), c.text, c.range, c.replacement), c.accepted);
    }

    // In the remark step the reference field writes every keystroke into its comment and refuses the 65th.
    auto remark = show<CheckoutRemarkViewController>(P::kStateRemark);
    ASSERT_EQ(remark->numberOfSections(), 1);
    EXPECT_EQ(remark->titleForHeader(0), ZDRLocalizedString("reference"));
    auto cell = std::dynamic_pointer_cast<CheckoutTextFieldTableViewCell>(
        remark->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    platform::UIAlertBase::clearHistory();
    for (char typed : full + "y") cell->textField()->insertText(std::string(1, typed));
    EXPECT_EQ(model->orderComments()[0]->text(), full);
    EXPECT_EQ(checkouttest::lastAlertMessage(), formatWithObjects(ZDRLocalizedString("max_length_is"), {"64"}));

    // A multi-line comment of the shop without a maximum takes any length, new lines included.
    CheckoutTableViewCellConfiguration record;
    record.cellClass = &checkoutCellClass<CheckoutTextAreaTableViewCell>("CheckoutTextAreaTableViewCell");
    auto open = comment(std::nullopt, "");
    record.target = platform::Value(std::static_pointer_cast<platform::Object>(open));
    auto area = std::make_shared<CheckoutTextAreaTableViewCell>("CheckoutCommentTableViewCell");
    area->setupWithCellConfiguration(record, remark, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_TRUE(area->shouldChangeTextInRange(*area->textView(), {0, 0}, std::string(300, 'x') + "\nend"));
    area->textView()->setText("line one\nline two");
    area->writeData();
    EXPECT_EQ(open->text(), "line one\nline two");
}

// Back to the voucher and next again makes the remark step anew: the reference typed before is still there and
// still sent, as the voucher is.
TEST_F(CheckoutStepsTest, TheRemarkStepMadeAnewKeepsTheTypedReference) {
    ASSERT_NE(show<CheckoutRemarkViewController>(P::kStateRemark), nullptr);
    ASSERT_EQ(model->orderComments().size(), 1u);
    model->orderComments()[0]->setText("Site 4");
    auto again = show<CheckoutRemarkViewController>(P::kStateRemark);
    ASSERT_EQ(model->orderComments().size(), 1u);
    EXPECT_EQ(model->orderComments()[0]->text(), "Site 4");
    auto row = again->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(CheckoutKeyPath::read(row.target, "text").toString(), "Site 4");
}

TEST_F(CheckoutStepsTest, TheVoucherStepOffersTheCodeAloneAndKeepsItInTheModel) {
    model->setVoucher("DEMO10");
    auto screen = show<CustomCheckoutReductionViewController>(P::kStateReduction);
    EXPECT_EQ(screen->numberOfSections(), 1);
    EXPECT_EQ(screen->numberOfRows(1), 0);
    auto row = screen->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(row.keyPath, "voucher");
    EXPECT_EQ(row.inputType, kCheckoutInputPlain);  // the code as typed: no capital put in
    EXPECT_EQ(CheckoutKeyPath::read(row.target, row.keyPath).toString(), "DEMO10");

    // The generic step has the rebate-point switch, under a header naming the points.
    model->setRebatePoints(120);
    auto generic = show<CheckoutReductionViewController>(P::kStateReduction);
    EXPECT_EQ(generic->numberOfSections(), 2);
    EXPECT_EQ(generic->titleForHeader(1), "You have 120 rebate points");
    // One point, and none, in each language's grammatical number.
    const std::tuple<const char*, int64_t, const char*> headers[] = {
        {"en", 1, "You have 1 rebate point"},          {"en", 0, "You have no rebate points"},
        {"de", 1, "Sie haben 1 Bonuspunkt"},           {"de", 0, "Sie haben keine Bonuspunkte"},
        {"de", 2, "Sie haben 2 Bonuspunkte"},          {"fr", 1, "Vous avez 1 point de fidélité"},
        {"fr", 0, "Vous n'avez aucun point de fidélité"}, {"fr", 3, "Vous avez 3 points de fidélité"},
    };
    for (const auto& [language, points, header] : headers) {
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::string(language));
        model->setRebatePoints(points);
        EXPECT_EQ(generic->titleForHeader(1), header) << language << " " << points;
    }
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
    screen->nextButtonAction();
    EXPECT_EQ(processor->moves, std::vector<std::string>{"next 1"});
}

TEST_F(CheckoutStepsTest, TheAcknowledgementThanksAndNamesTheOrder) {
    model->setAcceptanceMessage("Your order DEMO-100001 has been placed.");
    auto generic = show<CheckoutOrderAcknowledgeViewController>(P::kStateAcknowledge);
    EXPECT_EQ(generic->titleForHeader(0), "Your order DEMO-100001 has been placed.");
    EXPECT_EQ(generic->numberOfRows(0), 0);  // no order name yet

    model->setOrderName("DEMO-100001");
    auto screen = show<CustomCheckoutOrderAcknowledgeViewController>(P::kStateAcknowledge);
    EXPECT_EQ(screen->titleForHeader(0), ZDRLocalizedString("thank_you_for_your_order"));
    ASSERT_EQ(screen->numberOfRows(0), 1);
    ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    auto row = screen->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(row.inputType, kCheckoutInputReadOnly);
    EXPECT_EQ(CheckoutKeyPath::read(row.target, row.keyPath).toString(), "DEMO-100001");
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), nullptr);
}

// ---- The login form, against the demo login service

class CheckoutLoginTest : public CheckoutStepsTest {
protected:
    void SetUp() override {
        CheckoutStepsTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        platform::UIView::setAnimationsEnabled(false);
        env.host->loginURL_ = "http://127.0.0.1:" + std::to_string(server.port()) + "/soap/login";
    }
    void TearDown() override {
        platform::UIView::setAnimationsEnabled(true);
        server.stop();
        CheckoutStepsTest::TearDown();
    }
    void type(CustomLoginViewController& form, const char* key, const platform::Value& value) {
        form.values()->setValueForKeyPath(value, key);
    }
    void waitForTheLogin(CustomLoginViewController& form) {
        platform::RunLoop::runUntil([&] { return !form.loginRequestLoader()->isExecuting() || !env.alerts->shown.empty(); },
                                    std::chrono::seconds(20));
        if (!env.alerts->shown.empty()) env.alerts->press();
        platform::RunLoop::runUntil([&] { return !form.loginRequestLoader()->isExecuting(); }, std::chrono::seconds(5));
        advance(1);
    }

    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    loadertest::LoaderEnvironment env{false};
};

TEST_F(CheckoutLoginTest, ALoginIsRecordedOnceWithTheUsersChoiceOnThePassword) {
    auto form = show<CustomLoginViewController>(P::kStateLogin);
    // Empty fields: nothing is sent, the user name's row is marked.
    form->loginButtonAction();
    EXPECT_EQ(form->loginRequestLoader(), nullptr);
    EXPECT_TRUE(form->missingInput());
    EXPECT_EQ(form->selectionIndexPath(), NSIndexPath::indexPathForRow(0, 0));

    // A wrong password: the form stays, nothing is recorded.
    type(*form, "username", "demo");
    type(*form, "password", "wrong");
    form->nextButtonAction();
    waitForTheLogin(*form);
    EXPECT_TRUE(host.logins.empty());
    EXPECT_TRUE(processor->moves.empty());

    // The switch left off: the session is stored and the login recorded once, without remembering.
    type(*form, "password", "demo-pass");
    form->loginButtonAction();
    waitForTheLogin(*form);
    EXPECT_TRUE(env.host->sessionId_);
    EXPECT_EQ(std::count(env.host->events.begin(), env.host->events.end(), "didLogin demo"), 0);
    EXPECT_EQ(host.logins, std::vector<std::string>{"demo forget"});
    EXPECT_EQ(host.lastUsernames, std::vector<std::optional<std::string>>{"demo"});
    EXPECT_EQ(processor->moves, std::vector<std::string>{"next 1"});

    type(*form, "rememberPassword", true);
    form->loginButtonAction();
    waitForTheLogin(*form);
    EXPECT_EQ(host.logins, (std::vector<std::string>{"demo forget", "demo remember"}));
}

// A login whose shop cannot be reached or fails on its side leaves no trace (no session, nothing recorded, the
// flow where it was); the same form's next try, with the shop back, logs in once.
TEST_F(CheckoutLoginTest, ALoginThatFailsOnTheNetworkThenSucceedsIsRecordedOnce) {
    auto form = show<CustomLoginViewController>(P::kStateLogin);
    type(*form, "username", "demo");
    type(*form, "password", "demo-pass");
    const std::function<void()> failures[] = {
        [&] { ASSERT_GT(server.setUnreachable(), 0); },
        [&] { server.soapServices().misbehaveNext(demo::SoapReplyMode::HtmlPage, "login", 1, 503); },
        [&] { server.soapServices().misbehaveNext(demo::SoapReplyMode::DropReply, "login"); },
    };
    for (const auto& fail : failures) {
        env.alerts->shown.clear();
        fail();
        form->loginButtonAction();
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
        waitForTheLogin(*form);
        server.setReachable();
        EXPECT_FALSE(env.host->sessionId_);
        EXPECT_TRUE(host.logins.empty());
        EXPECT_TRUE(processor->moves.empty());
    }
    form->loginButtonAction();
    waitForTheLogin(*form);
    EXPECT_TRUE(env.host->sessionId_);
    EXPECT_EQ(host.logins, std::vector<std::string>{"demo forget"});
    EXPECT_EQ(processor->moves, std::vector<std::string>{"next 1"});
}

// The sync flow's moves as its login form gives them.
class SyncFlowRecorder : public SyncProcessor {
public:
    std::vector<std::string> moves;
    void nextWithTransitionType(uint32_t type) override { moves.push_back("next " + std::to_string(type)); }
    void startWithTransitionType(uint32_t, std::shared_ptr<platform::UINavigationController>) override {}
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t) override { return nullptr; }
};

// The application's login as a form outside the checkout reaches it: through the services it was handed.
class LoginRecordingAccount : public AccountServices {
public:
    uint32_t selectedShop = 1;
    std::vector<std::string> logins;  // "user remember|forget"
    std::vector<std::optional<std::string>> lastUsernames;
    uint32_t shopId() override { return selectedShop; }
    void setLastUsername(std::optional<std::string> username) override { lastUsernames.push_back(std::move(username)); }
    void didLoginAccountType(int32_t, const std::optional<std::string>& username, const std::optional<std::string>&,
                             bool rememberPassword, const std::optional<ZDRData>&) override {
        logins.push_back(username.value_or("") + (rememberPassword ? " remember" : " forget"));
    }
};

TEST_F(CheckoutLoginTest, InTheSyncFlowTheFormLogsInToTheFlowsShopWithBackAndLogin) {
    auto flow = std::make_shared<SyncFlowRecorder>();
    flow->setShopId(model->shopId());
    makeWindow();
    auto account = std::make_shared<LoginRecordingAccount>();
    auto form = std::make_shared<CustomLoginViewController>();
    form->setServices(ScreenServices().withAccount(account));
    form->initWithLoginModel(flow, flow);
    navigation = std::make_shared<platform::UINavigationController>();
    navigation->pushViewController(form, false);
    platform::URLNavigator::shared().setWindow(window);
    platform::URLNavigator::shared().setRootViewController(navigation);
    advance(1);
    EXPECT_EQ(form->loginShopId(), model->shopId());
    EXPECT_EQ(form->navigationItem()->leftBarButtonItem()->title(), ZDRLocalizedString("back"));
    EXPECT_TRUE(form->toolbarItems().empty());  // no abort: this is not the checkout
    auto field = std::dynamic_pointer_cast<CheckoutTextTableViewCell>(
        form->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->textField()->accessibilityLabel(), "username");

    // Refused: the shop's reason is shown, the flow stays, and what was typed stays in the form.
    type(*form, "username", "demo");
    type(*form, "password", "wrong");
    form->loginButtonAction();
    waitForTheLogin(*form);
    ASSERT_EQ(env.alerts->shown.size(), 1u);
    EXPECT_NE(env.alerts->shown[0].message.find("Wrong user name or password."), std::string::npos)
        << env.alerts->shown[0].message;
    EXPECT_TRUE(flow->moves.empty());
    EXPECT_TRUE(account->logins.empty());
    EXPECT_EQ(form->username(), "demo");
    EXPECT_EQ(form->password(), "wrong");

    // Accepted.
    type(*form, "password", "demo-pass");
    form->loginButtonAction();
    waitForTheLogin(*form);
    EXPECT_EQ(account->logins, std::vector<std::string>{"demo forget"});
    EXPECT_EQ(flow->moves, std::vector<std::string>{"next 1"});

    // No shop to reach: said as such, and the form keeps what was typed for the next try.
    env.alerts->shown.clear();
    env.host->loginURL_ = "http://127.0.0.1:1/soap/login";
    form->loginButtonAction();
    waitForTheLogin(*form);
    ASSERT_EQ(env.alerts->shown.size(), 1u);
    EXPECT_EQ(env.alerts->shown[0].message, "<no_network_connection>") << env.alerts->shown[0].message;
    EXPECT_EQ(flow->moves, std::vector<std::string>{"next 1"});
    EXPECT_EQ(form->username(), "demo");
    EXPECT_EQ(form->password(), "demo-pass");
    form->cancelButtonAction();
    EXPECT_EQ(flow->moves, (std::vector<std::string>{"next 1", "next 2"}));
    EXPECT_EQ(account->lastUsernames, (std::vector<std::optional<std::string>>{"demo", std::nullopt}));
    EXPECT_TRUE(host.logins.empty());  // the checkout's host heard nothing
    EXPECT_TRUE(processor->moves.empty());  // the checkout is not involved
}

TEST_F(CheckoutLoginTest, TheLoginFormsButtonsCancelAndAccountLink) {
    auto form = show<CustomLoginViewController>(P::kStateLogin);
    EXPECT_EQ(form->numberOfRows(0), 3);
    EXPECT_EQ(form->numberOfRows(1), 1);
    EXPECT_EQ(form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).inputType, kCheckoutInputPassword);
    EXPECT_EQ(form->navigationItem()->leftBarButtonItem()->title(), ZDRLocalizedString("back"));
    EXPECT_EQ(form->toolbarItems().empty(), false);  // abort

    host.shopId_ = 0xFFFFFFFF;  // before any shop is chosen: cancel and login
    form->setupMode();
    EXPECT_EQ(form->navigationItem()->leftBarButtonItem()->title(), ZDRLocalizedString("button_cancel"));
    EXPECT_TRUE(form->toolbarItems().empty());

    form->cancelButtonAction();
    EXPECT_EQ(host.lastUsernames, std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_EQ(processor->moves, std::vector<std::string>{"next 2"});

    // The account link asks first and opens the page only for "yes", through the application it was handed.
    screenstest::StandInServices app;
    form->setServices(app.services());
    for (long button : {0L, 1L}) {
        platform::UIApplication::shared().clearOpenedURLs();
        form->applyForNewAccountButtonAction();
        auto alert = platform::UIAlertBase::topAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), formatWithObjects(ZDRLocalizedString("open_confirm"), {CustomLoginViewController::customerWebSite()}));
        alert->pressButton(button);
        advance(1);
        EXPECT_EQ(platform::UIApplication::shared().openedURLs().size(), size_t(button));
    }
    EXPECT_EQ(platform::UIApplication::shared().openedURLs().back(),
              CustomLoginViewController::customerWebSite() + CustomLoginViewController::kApplicationLinksPath);
}
