// The checkout flow over the demo shop's SOAP services: from the basket's start to the acknowledgement, with
// the step screens made by the processor and driven through their buttons.
#include <gtest/gtest.h>
#include "CheckoutTestSupport.h"
#include "DemoServer.h"
#include "DemoSoapServices.h"
#include "model/RAddress.h"
#include "model/UserRecordCoding.h"
#include "model/ModelClasses.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/CheckoutAddressListViewController.h"
#include "screens/checkout/CheckoutDateViewController.h"
#include "screens/checkout/CheckoutFullfillmentViewController.h"
#include "screens/checkout/CheckoutDeliveryMethodViewController.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutPartDeliveryViewController.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CheckoutRemarkViewController.h"
#include "screens/checkout/CheckoutSummaryViewController.h"
#include "screens/checkout/CheckoutTextFieldTableViewCell.h"
#include "screens/checkout/CustomCheckoutAddressDetailViewController.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "screens/checkout/CustomCheckoutOrderAcknowledgeViewController.h"
#include "screens/checkout/CustomCheckoutReductionViewController.h"
#include "support/LoopbackListener.h"
#include "webservice/AsyncLoaderGlassPane.h"
#include "webservice/AsyncLoaderWrapper.h"
#include "webservice/LoaderTestSupport.h"
#include "webservice/LoginRequestLoader.h"

using platform::RunLoop;
using P = CheckoutProcessor;

namespace {

class CheckoutFlowTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useDemoConfig();
        registerModelClasses();  // the kinds of positions the replies carry, as the application registers them
        CommonProcessor::resetInstances();
        ASSERT_GT(server.start(0), 0);
        platform::UIView::setAnimationsEnabled(false);
        env.host->loginURL_ = url("/soap/login");
        env.host->checkoutURL_ = url("/soap/checkout");
        env.host->username_ = "demo";
        env.host->password_ = "demo-pass";
        // The demo user's session, as the start-up's login leaves it.
        auto login = std::make_shared<webservice::LoginRequestLoader>(std::weak_ptr<webservice::ResponseHandler>(),
                                                                      "demo", "demo-pass", 1);
        login->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return env.host->sessionId_.has_value(); }, std::chrono::seconds(20)));
        RunLoop::runUntil([&] { return !login->isExecuting(); }, std::chrono::seconds(5));

        makeWindow();
        navigation = std::make_shared<platform::UINavigationController>();
        navigation->pushViewController(std::make_shared<platform::UIViewController>(), false);
        platform::URLNavigator::shared().setWindow(window);
        platform::URLNavigator::shared().setRootViewController(navigation);
        makeProcessor();
    }
    // The checkout processor as a launch makes it: the classes of the steps, then the model's host.
    void makeProcessor() {
        processor = CheckoutProcessor::instance();
        ASSERT_NE(processor, nullptr);
        processor->setServices(ScreenServices().withClasses(platform::ClassRegistry::shared()));
        processor->checkoutModel()->setHost(fakeHost);
    }
    // A restart: the processor and its model made anew.
    void restartProcessor() {
        processor.reset();
        CommonProcessor::resetInstances();
        makeProcessor();
    }
    void TearDown() override {
        if (processor && processor->state() != CommonProcessor::kNoState) processor->abort();
        advance(1);
        processor.reset();
        CommonProcessor::resetInstances();
        platform::URLNavigator::shared().removeAllViewControllers();
        platform::URLNavigator::shared().setWindow(nullptr);
        platform::UIView::setAnimationsEnabled(true);
        server.stop();
        ScreensTest::TearDown();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

    // The screen of the flow's current state, once it is a T (the requests run on real time).
    template <class T>
    std::shared_ptr<T> waitFor() {
        std::shared_ptr<T> screen;
        RunLoop::runUntil([&] {
            const auto& entries = processor->processorStack().entries();
            screen = entries.empty() ? nullptr : std::dynamic_pointer_cast<T>(entries.back()->viewController());
            return screen != nullptr && !busy();
        }, std::chrono::seconds(20));
        advance(1);
        return screen;
    }
    bool busy() const { return processor->currentLoader() && processor->currentLoader()->isExecuting(); }
    // Waits for the loader's failure alert and presses its button.
    void pressLoaderAlert() {
        ASSERT_TRUE(RunLoop::runUntil([&] { return !env.alerts->shown.empty(); }, std::chrono::seconds(20)));
        env.alerts->press();
        env.alerts->shown.clear();
        RunLoop::runUntil([&] { return !busy(); }, std::chrono::seconds(5));
        advance(1);
    }
    // Waits for the processor's alert after a placeOrder whose outcome is unknown.
    std::shared_ptr<platform::UIAlertView> waitForOutcomeAlert() {
        std::shared_ptr<platform::UIAlertView> alert;
        RunLoop::runUntil([&] {
            alert = std::dynamic_pointer_cast<platform::UIAlertView>(platform::UIAlertBase::topAlert());
            return !busy() && alert && alert->title() == ZDRLocalizedString("order_outcome_unknown_title");
        }, std::chrono::seconds(20));
        return alert && alert->title() == ZDRLocalizedString("order_outcome_unknown_title") ? alert : nullptr;
    }
    // "Ask again" in the outcome alert: the shop answers with the one order it holds, the basket is emptied and
    // nothing is pending any more.
    void askAgainAndGetTheOneOrder(const std::shared_ptr<platform::UIAlertView>& alert) {
        alert->pressButton(alert->indexOfButtonWithTitle(ZDRLocalizedString("check_order_again")));
        ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
        ASSERT_EQ(server.soapServices().orders().size(), 1u);
        EXPECT_EQ(processor->checkoutModel()->orderName(), server.soapServices().orders()[0].number);
        EXPECT_EQ(host.basketEmptied, 1);
        EXPECT_FALSE(host.pendingOrder());
    }
    // Waits for an alert of the processor with that title (a key of the string table) on top.
    std::shared_ptr<platform::UIAlertView> waitForAlertTitled(const char* titleKey,
                                                              const std::shared_ptr<platform::UIAlertView>& notThis = {}) {
        std::shared_ptr<platform::UIAlertView> alert;
        auto shown = [&] {
            alert = std::dynamic_pointer_cast<platform::UIAlertView>(platform::UIAlertBase::topAlert());
            return !busy() && alert && alert != notThis && alert->title() == ZDRLocalizedString(titleKey);
        };
        RunLoop::runUntil(shown, std::chrono::seconds(20));
        return shown() ? alert : nullptr;
    }
    // A loopback address where nothing listens: the shop refuses connections.
    static std::string unreachableCheckoutURL() {
        int port = 0;
        int fd = testsupport::listenOnLoopback(1, port, "probe");
        ::close(fd);
        return "http://127.0.0.1:" + std::to_string(port) + "/soap/checkout";
    }
    // Walks to the summary and sends the order; the shop places it and its answer is lost. The outcome alert
    // on top, or none when it did not come.
    std::shared_ptr<platform::UIAlertView> sendAnOrderWhoseAnswerIsLost() {
        auto summary = walkToTheSummary();
        if (!summary) return nullptr;
        server.soapServices().dropAnswer("placeOrder", 1);
        summary->sendButtonAction();
        return waitForOutcomeAlert();
    }
    // An order sent from a walk to the summary, whose answer is lost; "later", and the checkout is cancelled. The
    // shop holds it (its number is answered) and it is pending.
    std::string loseTheAnswerOfAnOrder() {
        auto alert = sendAnOrderWhoseAnswerIsLost();
        if (!alert) return {};
        alert->pressButton(alert->cancelButtonIndex());  // "later"
        processor->abort();
        advance(1);
        return server.soapServices().orders().empty() ? std::string() : server.soapServices().orders().back().number;
    }
    // A send the flow refused: nothing went out and nothing is pending, the user read why (the message's key),
    // and the summary stays.
    void expectSendRefused(const char* messageKey) {
        advance(1);
        EXPECT_FALSE(busy());
        EXPECT_TRUE(server.soapServices().orders().empty());
        EXPECT_FALSE(host.pendingOrder());
        ASSERT_FALSE(platform::UIAlertView::history().empty());
        EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString(messageKey));
        EXPECT_EQ(processor->state(), P::kStateSummary);
    }
    // Walks from the start to the summary, accepting the terms there.
    // The summary of a bill taking DEMO10, the voucher then withdrawn and the order refused for it: the refusal
    // dismissed, the summary waits with its bill out of date (none when a step did not come).
    std::shared_ptr<CheckoutSummaryViewController> walkToARefusedBill(
        std::shared_ptr<platform::UIAlertView>* refusalShown = nullptr) {
        auto summary = walkToTheSummary("DEMO10");
        if (!summary) return nullptr;
        server.soapServices().setVoucherValid(false);
        summary->sendButtonAction();
        auto refusal = waitForAlertTitled("error");
        if (!refusal) return nullptr;
        if (refusalShown) *refusalShown = refusal;
        refusal->pressButton(refusal->cancelButtonIndex());
        advance(1);
        RunLoop::runUntil([&] { return !busy(); }, std::chrono::seconds(20));
        return summary;
    }
    std::shared_ptr<CheckoutSummaryViewController> walkToTheSummary(const std::string& voucherCode = {}) {
        processor->startWithTransitionType(P::kStartCheckout, navigation);
        return walkOnToTheSummary(voucherCode);
    }
    // From the delivery method to the summary, accepting the terms there.
    std::shared_ptr<CheckoutSummaryViewController> walkOnToTheSummary(const std::string& voucherCode = {}) {
        auto method = waitFor<CheckoutDeliveryMethodViewController>();
        if (!method) return nullptr;
        method->nextButtonAction();
        auto addresses = waitFor<CheckoutAddressListViewController>();
        if (!addresses) return nullptr;
        addresses->nextButtonAction();
        auto date = waitFor<CheckoutDateViewController>();
        if (!date) return nullptr;
        date->nextButtonAction();
        auto part = waitFor<CheckoutPartDeliveryViewController>();
        if (!part) return nullptr;
        part->nextButtonAction();
        auto voucher = waitFor<CustomCheckoutReductionViewController>();
        if (!voucher) return nullptr;
        if (!voucherCode.empty()) processor->checkoutModel()->setVoucher(voucherCode);
        voucher->nextButtonAction();
        auto remark = waitFor<CheckoutRemarkViewController>();
        if (!remark) return nullptr;
        remark->nextButtonAction();
        auto plan = waitFor<CheckoutFullfillmentViewController>();
        if (!plan) return nullptr;
        plan->nextButtonAction();
        auto summary = waitFor<CheckoutSummaryViewController>();
        if (!summary) return nullptr;
        auto accept = summary->cellConfigurationForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(1, 0));
        CheckoutKeyPath::write(accept.target, accept.keyPath, true);
        return summary;
    }

    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    loadertest::LoaderEnvironment env{false};
    std::shared_ptr<checkouttest::FakeModelHost> fakeHost = std::make_shared<checkouttest::FakeModelHost>();
    checkouttest::FakeModelHost& host = *fakeHost;
    std::shared_ptr<platform::UINavigationController> navigation;
    std::shared_ptr<CheckoutProcessor> processor;
};

}  // namespace

TEST_F(CheckoutFlowTest, ABasketBecomesOneOrderThroughEveryStep) {
    host.setSelectedId(CheckoutModelHost::Selection::DeliveryMethod, webservice::SoapData{2});
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    EXPECT_EQ(processor->state(), P::kStateWaiting);
    processor->startWithTransitionType(P::kStartCheckout, navigation);  // a second tap while one runs: nothing

    // The delivery information arrived: the methods, the remembered one ticked, presented over the basket.
    auto method = waitFor<CheckoutDeliveryMethodViewController>();
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->numberOfRows(0), 3);
    EXPECT_EQ(method->tickedRow(), 1);
    EXPECT_EQ(host.addressesStored, 2u);
    EXPECT_NE(method->navigationController(), navigation);
    method->selectActionFromRowAtIndexPath(platform::NSIndexPath::indexPathForRow(2, 0));
    method->nextButtonAction();
    EXPECT_EQ(host.selectedId(CheckoutModelHost::Selection::DeliveryMethod), webservice::SoapData{3});

    // The delivery addresses of the shop, the first ticked.
    auto addresses = waitFor<CheckoutAddressListViewController>();
    ASSERT_NE(addresses, nullptr);
    EXPECT_EQ(addresses->addresses().size(), 2u);
    addresses->nextButtonAction();
    EXPECT_EQ(host.selectedId(CheckoutModelHost::Selection::DeliveryAddress), webservice::SoapData{0x0A});

    auto date = waitFor<CheckoutDateViewController>();
    ASSERT_NE(date, nullptr);
    date->buttonTabbed(*date->tomorrowButton());
    date->nextButtonAction();
    ASSERT_TRUE(processor->checkoutModel()->deliveryDate());

    auto part = waitFor<CheckoutPartDeliveryViewController>();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->tickedRow(), 1);  // "no" until chosen
    part->nextButtonAction();
    auto voucher = waitFor<CustomCheckoutReductionViewController>();
    ASSERT_NE(voucher, nullptr);
    EXPECT_EQ(voucher->numberOfSections(), 1);
    CheckoutKeyPath::write(platform::Value(std::static_pointer_cast<platform::Object>(processor->checkoutModel())),
                           "voucher", "DEMO10");
    voucher->nextButtonAction();

    auto remark = waitFor<CheckoutRemarkViewController>();
    ASSERT_NE(remark, nullptr);
    ASSERT_EQ(remark->numberOfSections(), 1);
    processor->checkoutModel()->orderComments()[0]->setText("Site 4");
    remark->nextButtonAction();

    // The delivery plan of the demo shop: a line of more than one piece comes in two deliveries.
    auto plan = waitFor<CheckoutFullfillmentViewController>();
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(processor->checkoutModel()->fullfillments().size(), 3u);  // 2 pieces of article 7, 1 of article 12
    EXPECT_EQ(plan->fetchedResultsController()->numberOfSections(), 2);
    plan->nextButtonAction();

    // The summary of the demo shop: the voucher took 10 % off; the bill reads the model's summary.
    auto summary = waitFor<CheckoutSummaryViewController>();
    ASSERT_NE(summary, nullptr);
    auto bill = processor->checkoutModel()->summary();
    ASSERT_NE(bill, nullptr);
    EXPECT_GT(bill->voucherReduction().value_or(0), 0);
    EXPECT_TRUE(processor->checkoutModel()->checkoutId());

    // Send without the terms: the row is marked, nothing is sent.
    summary->sendButtonAction();
    EXPECT_TRUE(summary->missingInput());
    EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString("terms_and_conditions_not_accepted"));
    EXPECT_TRUE(server.soapServices().orders().empty());

    auto accept = summary->cellConfigurationForRowAtIndexPath(*summary->acceptTermsCellIndexPath());
    CheckoutKeyPath::write(accept.target, accept.keyPath, true);
    summary->sendButtonAction();
    auto thanks = waitFor<CustomCheckoutOrderAcknowledgeViewController>();
    ASSERT_NE(thanks, nullptr);
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    const auto order = server.soapServices().orders()[0];
    EXPECT_EQ(processor->checkoutModel()->orderName(), order.number);
    EXPECT_EQ(host.storedOrders, std::vector<std::string>{order.number});
    EXPECT_EQ(host.basketEmptied, 1);
    EXPECT_EQ(thanks->titleForHeader(0), ZDRLocalizedString("thank_you_for_your_order"));
    EXPECT_EQ(thanks->numberOfRows(0), 1);

    // The end button closes the checkout and the model forgets it.
    thanks->endButtonAction();
    advance(1);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
    EXPECT_FALSE(processor->checkoutModel()->voucher());
    EXPECT_FALSE(processor->checkoutModel()->summary());
}

TEST_F(CheckoutFlowTest, AnOrderWhoseReplyWasLostIsToldAsPossiblyPlacedAndAskedAgainUnderTheSameCheckout) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    auto checkoutId = processor->checkoutModel()->checkoutId();

    // The shop takes the order, but the connection is cut before its answer arrives.
    server.soapServices().dropAnswer("placeOrder", 1);
    summary->sendButtonAction();
    auto alert = waitForOutcomeAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), ZDRLocalizedString("order_outcome_unknown"));
    EXPECT_TRUE(env.alerts->shown.empty());  // not the loader's "no connection"
    EXPECT_EQ(processor->state(), P::kStateSummary);  // the summary stays
    EXPECT_EQ(host.basketEmptied, 0);
    EXPECT_EQ(server.soapServices().orders().size(), 1u);
    ASSERT_TRUE(host.pendingOrder());
    EXPECT_EQ(host.pendingOrder()->checkoutId, *checkoutId);

    // "Ask again": the same checkout id, so the shop answers with the order it placed.
    askAgainAndGetTheOneOrder(alert);
}

TEST_F(CheckoutFlowTest, AnOrderWhoseWaitTheUserCancelsIsToldAsPossiblyPlaced) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    auto checkoutId = processor->checkoutModel()->checkoutId();

    // The shop takes the order and holds its answer back; the user gives up waiting, as the waiting overlay's
    // cancel button does.
    server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "placeOrder");
    summary->sendButtonAction();
    ASSERT_TRUE(RunLoop::runUntil([&] { return server.soapServices().orders().size() == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(busy());
    processor->currentLoader()->cancel(true);
    // Not silence, as if nothing had been sent: the order may have been placed, and the summary stays.
    auto alert = waitForOutcomeAlert();
    server.soapServices().releaseStalls();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(processor->state(), P::kStateSummary);
    EXPECT_EQ(host.basketEmptied, 0);
    ASSERT_TRUE(host.pendingOrder());
    EXPECT_EQ(host.pendingOrder()->checkoutId, *checkoutId);

    // Asking again gets the order the shop holds, not a second one.
    askAgainAndGetTheOneOrder(alert);
}

// The session ran out: the shop refused the order for it, and the user cancels the wait while the re-login runs.
// This send placed nothing: the user hears that it was not sent and nothing is left pending, unless an order
// sent earlier under this checkout id had its answer lost; that one stays pending, and asking again gets it.
TEST_F(CheckoutFlowTest, AnOrderWhoseReLoginTheUserCancelsIsNotSent) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    auto cancelDuringTheReLogin = [&] {
        server.soapServices().expireSessions();
        server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "login");
        const size_t sessions = server.soapServices().sessionCount();
        platform::UIAlertBase::clearHistory();
        summary->sendButtonAction();
        auto wrapper = std::dynamic_pointer_cast<webservice::AsyncLoaderWrapper>(processor->currentLoader());
        ASSERT_NE(wrapper, nullptr);
        // The shop has taken the login and holds its answer back.
        ASSERT_TRUE(RunLoop::runUntil([&] { return server.soapServices().sessionCount() > sessions; },
                                      std::chrono::seconds(20)));
        ASSERT_EQ(wrapper->phase(), webservice::AsyncLoaderWrapper::kError);
        ASSERT_TRUE(wrapper->errorLoader()->isExecuting());
        wrapper->cancel(true);
        server.soapServices().releaseStalls();
        advance(1);
    };
    cancelDuringTheReLogin();
    EXPECT_TRUE(server.soapServices().orders().empty());
    ASSERT_FALSE(platform::UIAlertView::history().empty());
    EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString("order_cancelled_not_sent"));
    EXPECT_FALSE(host.pendingOrder());
    EXPECT_EQ(processor->state(), P::kStateSummary);
    EXPECT_EQ(host.basketEmptied, 0);

    // A session again; an order whose answer is lost; "later"; sent again, and the re-login cancelled: still
    // pending.
    auto login = std::make_shared<webservice::LoginRequestLoader>(std::weak_ptr<webservice::ResponseHandler>(),
                                                                  "demo", "demo-pass", 1);
    env.host->sessionId_.reset();
    login->execute();
    ASSERT_TRUE(RunLoop::runUntil([&] { return env.host->sessionId_.has_value() && !login->isExecuting(); },
                                  std::chrono::seconds(20)));
    auto checkoutId = processor->checkoutModel()->checkoutId();
    server.soapServices().dropAnswer("placeOrder", 1);
    summary->sendButtonAction();
    auto lost = waitForOutcomeAlert();
    ASSERT_NE(lost, nullptr);
    lost->pressButton(lost->cancelButtonIndex());  // "later"
    advance(1);
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    cancelDuringTheReLogin();
    auto alert = waitForOutcomeAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), ZDRLocalizedString("order_still_pending"));
    ASSERT_TRUE(host.pendingOrder());
    EXPECT_EQ(host.pendingOrder()->checkoutId, *checkoutId);
    askAgainAndGetTheOneOrder(alert);
}

// Without its record on disk an order whose answer were lost could be placed twice: it does not leave.
TEST_F(CheckoutFlowTest, AnOrderWhoseRecordCannotBeWrittenIsNotSent) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    host.pendingOrderWritable = false;
    platform::UIAlertBase::clearHistory();
    summary->sendButtonAction();
    ASSERT_FALSE(platform::UIAlertView::history().empty());
    EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString("order_not_recorded"));
    EXPECT_FALSE(busy());
    advance(1);
    EXPECT_TRUE(server.soapServices().orders().empty());
    EXPECT_EQ(processor->state(), P::kStateSummary);
    EXPECT_EQ(host.basketEmptied, 0);
    EXPECT_FALSE(host.pendingOrder());

    // Once it can be written, the same summary sends it.
    host.pendingOrderWritable = true;
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    EXPECT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_EQ(host.basketEmptied, 1);
}

// After a lost answer the shop may hold the order with the terms it was sent with: a new summary of the same
// checkout with another total (a voucher added since) does not apply to it, and the user hears so before sending.
TEST_F(CheckoutFlowTest, ANewSummaryWithAnotherTotalUnderAPendingOrderIsTold) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(processor->checkoutModel()->summary()->total());
    const int64_t sentTotal = *processor->checkoutModel()->summary()->total();
    server.soapServices().dropAnswer("placeOrder", 1);
    summary->sendButtonAction();
    auto outcome = waitForOutcomeAlert();
    ASSERT_NE(outcome, nullptr);
    outcome->pressButton(outcome->cancelButtonIndex());  // "later"
    advance(1);
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    const std::string placed = server.soapServices().orders().back().number;
    const std::string told = ZDRLocalizedString("order_pending_other_total");
    auto toldOfOtherTotal = [&] {
        for (const auto& shown : platform::UIAlertView::history())
            if (shown.message.rfind(told.substr(0, told.find("%@")), 0) == 0) return shown.message;
        return std::string();
    };

    // A new checkout on the same terms: the same total, nothing to tell.
    processor->abort();
    advance(1);
    platform::UIAlertBase::clearHistory();
    ASSERT_NE(walkToTheSummary(), nullptr);
    EXPECT_EQ(toldOfOtherTotal(), "");

    // With a voucher the bill is lower: the user hears the total the order may stand at.
    processor->abort();
    advance(1);
    platform::UIAlertBase::clearHistory();
    summary = walkToTheSummary("DEMO10");
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(*processor->checkoutModel()->summary()->total(), sentTotal);
    std::string message = told;
    message.replace(message.find("%@"), 2, processor->textFromAmount(platform::Value(sentTotal)));
    EXPECT_EQ(toldOfOtherTotal(), message);

    // Sending asks the shop under the same checkout, which answers the order it holds; the total first sent
    // stays the one told.
    EXPECT_EQ(processor->checkoutModel()->unconfirmedOrderTotal(), sentTotal);
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    EXPECT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_EQ(processor->checkoutModel()->orderName(), placed);
    EXPECT_FALSE(host.pendingOrder());
}

TEST_F(CheckoutFlowTest, AfterALostAnswerEveryWayBackToSendingPlacesTheOrderOnce) {
    // Back to the remark and a new summary; an abort and a new checkout; a restart (a new processor and model
    // over the stored pending order) and a new checkout: each ends with the one order the shop already holds.
    enum class Way { BackToANewSummary, AbortAndNewCheckout, RestartAndNewCheckout };
    for (Way way : {Way::BackToANewSummary, Way::AbortAndNewCheckout, Way::RestartAndNewCheckout}) {
        SCOPED_TRACE(int(way));
        host.basket = checkouttest::FakeModelHost::demoOrder();  // a basket of its own for each way
        host.basket->position()[0]->setQuantity(int(way) + 3);
        auto summary = walkToTheSummary();
        ASSERT_NE(summary, nullptr);
        size_t before = server.soapServices().orders().size();
        server.soapServices().dropAnswer("placeOrder", 1);
        summary->sendButtonAction();
        auto alert = waitForOutcomeAlert();
        ASSERT_NE(alert, nullptr);
        alert->pressButton(alert->cancelButtonIndex());  // "later"
        advance(1);
        ASSERT_EQ(server.soapServices().orders().size(), before + 1);
        std::string placed = server.soapServices().orders().back().number;

        if (way == Way::BackToANewSummary) {
            summary->backButtonAction();
            advance(1);
            summary->backButtonAction();  // the delivery plan, then the remark
            advance(1);
            auto remark = waitFor<CheckoutRemarkViewController>();
            ASSERT_NE(remark, nullptr);
            remark->nextButtonAction();
            auto plan = waitFor<CheckoutFullfillmentViewController>();
            ASSERT_NE(plan, nullptr);
            plan->nextButtonAction();
            summary = waitFor<CheckoutSummaryViewController>();
            ASSERT_NE(summary, nullptr);
            auto accept = summary->cellConfigurationForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(1, 0));
            CheckoutKeyPath::write(accept.target, accept.keyPath, true);
        } else {
            processor->abort();
            advance(1);
            if (way == Way::RestartAndNewCheckout) {
                restartProcessor();
            }
            summary = walkToTheSummary();
            ASSERT_NE(summary, nullptr);
        }
        // The new summary went on with the pending checkout.
        ASSERT_TRUE(host.pendingOrder());
        EXPECT_EQ(processor->checkoutModel()->checkoutId(), host.pendingOrder()->checkoutId);
        summary->sendButtonAction();
        auto thanks = waitFor<CustomCheckoutOrderAcknowledgeViewController>();
        ASSERT_NE(thanks, nullptr);
        EXPECT_EQ(server.soapServices().orders().size(), before + 1);
        EXPECT_EQ(processor->checkoutModel()->orderName(), placed);
        EXPECT_FALSE(host.pendingOrder());
        thanks->endButtonAction();
        advance(1);
    }
}

// The shop placed the order, but the store refused to write it and the emptied basket (a full disk); after a
// restart the ordered lines are back. The order's mark outlived the failed writes, so their checkout asks the
// shop about the order it holds instead of placing a second one.
TEST_F(CheckoutFlowTest, AnOrderWhoseStoringFailedStaysPendingAcrossARestartAndIsNotPlacedTwice) {
    // What an earlier test of the process left timed on the loop's own clock is not this test's to answer for.
    const size_t waitingBefore = platform::RunLoop::main()->pendingCount();
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    host.storeWritesFail = true;
    summary->sendButtonAction();
    auto thanks = waitFor<CustomCheckoutOrderAcknowledgeViewController>();
    ASSERT_NE(thanks, nullptr);
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    const std::string placed = server.soapServices().orders()[0].number;
    EXPECT_EQ(host.storedOrders, std::vector<std::string>{placed});
    ASSERT_TRUE(host.pendingOrder());
    const auto pendingId = host.pendingOrder()->checkoutId;
    thanks->endButtonAction();
    advance(1);

    // The restart: a new processor and model; the basket holds the ordered lines again (host.basket is unchanged).
    restartProcessor();
    host.storeWritesFail = false;
    summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(processor->checkoutModel()->checkoutId(), pendingId);
    summary->sendButtonAction();
    thanks = waitFor<CustomCheckoutOrderAcknowledgeViewController>();
    ASSERT_NE(thanks, nullptr);
    EXPECT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_EQ(processor->checkoutModel()->orderName(), placed);
    EXPECT_FALSE(host.pendingOrder());  // now stored: the mark goes

    // The thanks closed, and the clock moved past the sending's offer of a cancel button (timed on the loop's
    // clock, it does nothing once the order is answered): the test leaves nothing waiting on the main loop that
    // a later test waiting for an empty loop would wait out.
    thanks->endButtonAction();
    advance(webservice::AsyncLoaderGlassPane::kCancelButtonDelay + 1);
    EXPECT_LE(platform::RunLoop::main()->pendingCount(), waitingBefore);
}

// Asking again while the shop refuses connections does not reach it: the order whose answer was lost is still
// pending, and once the shop is back, sending the same basket gets the one order it holds.
TEST_F(CheckoutFlowTest, AskingAgainWhileTheShopCannotBeReachedKeepsTheOrderPending) {
    auto alert = sendAnOrderWhoseAnswerIsLost();
    ASSERT_NE(alert, nullptr);
    const auto pending = host.pendingOrder();
    ASSERT_TRUE(pending);

    const auto online = env.host->checkoutURL_;
    env.host->checkoutURL_ = unreachableCheckoutURL();
    alert->pressButton(alert->indexOfButtonWithTitle(ZDRLocalizedString("check_order_again")));
    auto again = waitForAlertTitled("order_outcome_unknown_title", alert);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->message().find(ZDRLocalizedString("order_still_pending")), std::string::npos) << again->message();
    EXPECT_NE(again->indexOfButtonWithTitle(ZDRLocalizedString("check_order_again")), -1);
    EXPECT_EQ(host.pendingOrder(), pending);

    // Back online: OK, cancel, the same basket checked out and sent.
    env.host->checkoutURL_ = online;
    again->pressButton(again->cancelButtonIndex());
    processor->abort();
    advance(1);
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_EQ(processor->checkoutModel()->orderName(), server.soapServices().orders()[0].number);
    EXPECT_FALSE(host.pendingOrder());
}

// Asking again, the shop answers the question with an error status instead of the order: the alert says that
// the shop answered with that error, not that the question failed to reach it, and the order stays pending. A 401
// is a session the shop refused before it read the question: the checkout logs in again, asks once more and gets
// the one order.
TEST_F(CheckoutFlowTest, AQuestionTheShopAnswersWithAnErrorIsToldAsAnswered) {
    auto alert = sendAnOrderWhoseAnswerIsLost();
    ASSERT_NE(alert, nullptr);
    const auto pending = host.pendingOrder();
    ASSERT_TRUE(pending);

    server.soapServices().misbehaveNext(demo::SoapReplyMode::HtmlPage, "placeOrder", 1, 400);
    alert->pressButton(alert->indexOfButtonWithTitle(ZDRLocalizedString("check_order_again")));
    auto again = waitForAlertTitled("order_outcome_unknown_title", alert);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->message(), env.host->localizedString("shop_server_error") + " " +
                                    ZDRLocalizedString("order_question_answered_with_error"));
    EXPECT_NE(again->indexOfButtonWithTitle(ZDRLocalizedString("check_order_again")), -1);
    EXPECT_EQ(host.pendingOrder(), pending);
    EXPECT_EQ(server.soapServices().orders().size(), 1u);

    server.soapServices().misbehaveNext(demo::SoapReplyMode::HtmlPage, "placeOrder", 1, 401);
    askAgainAndGetTheOneOrder(again);
}

// A lost answer in one shop, then the same basket carried into another shop: there it is an order of its own,
// never one "sent again" under the first shop's checkout, whose answer would confirm an order that shop never
// received. Back in the first shop, the order whose answer was lost is still the one its checkout asks about.
TEST_F(CheckoutFlowTest, AnOrderLostInOneShopIsNotAnsweredForInAnother) {
    const std::string first = loseTheAnswerOfAnOrder();
    ASSERT_FALSE(first.empty());
    const auto pending = host.pendingOrder();
    ASSERT_TRUE(pending);

    host.shopId_ = 2;
    EXPECT_FALSE(host.pendingOrder());
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(processor->checkoutModel()->checkoutId(), pending->checkoutId);
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    ASSERT_EQ(server.soapServices().orders().size(), 2u);
    EXPECT_EQ(processor->checkoutModel()->orderName(), server.soapServices().orders()[1].number);
    EXPECT_FALSE(host.pendingOrder());
    processor->abort();
    advance(1);

    host.shopId_ = 1;
    EXPECT_EQ(host.pendingOrder(), pending);
}

// Two users on one device, whose basket stays at a logout: demo's order is lost in its answer, then kim logs in
// and orders. Kim's order is kim's own, and demo's record outlives it: back in, demo's same basket is asked about
// under the checkout the shop holds, never placed a second time.
TEST_F(CheckoutFlowTest, AnOrderLostForOneUserIsStillAskedAboutAfterAnotherUserOrders) {
    auto loginAs = [&](const std::string& user, const std::string& password) {
        env.host->sessionId_.reset();
        env.host->username_ = user;
        env.host->password_ = password;
        host.username_ = user;
        auto login = std::make_shared<webservice::LoginRequestLoader>(std::weak_ptr<webservice::ResponseHandler>(),
                                                                      user, password, 1);
        login->execute();
        ASSERT_TRUE(RunLoop::runUntil([&] { return env.host->sessionId_.has_value(); }, std::chrono::seconds(20)));
        RunLoop::runUntil([&] { return !login->isExecuting(); }, std::chrono::seconds(5));
    };
    host.username_ = "demo";
    const std::string first = loseTheAnswerOfAnOrder();
    ASSERT_FALSE(first.empty());
    const auto pending = host.pendingOrder();
    ASSERT_TRUE(pending);

    loginAs("kim", "kim-pass");
    EXPECT_FALSE(host.pendingOrder());
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(processor->checkoutModel()->checkoutId(), pending->checkoutId);
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    ASSERT_EQ(server.soapServices().orders().size(), 2u);
    EXPECT_EQ(server.soapServices().orders()[1].user, "kim");
    EXPECT_FALSE(host.pendingOrder());
    processor->abort();
    advance(1);

    loginAs("demo", "demo-pass");
    EXPECT_EQ(host.pendingOrder(), pending);
    summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(processor->checkoutModel()->checkoutId(), pending->checkoutId);
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    EXPECT_EQ(server.soapServices().orders().size(), 2u);
    EXPECT_EQ(processor->checkoutModel()->orderName(), first);
    EXPECT_FALSE(host.pendingOrder());
}

// After a lost answer the user changes the basket and checks out: the shop is asked about the first order
// before anything else, the user hears that it holds it and finds it among the orders, and its articles are
// ordered again only when the user goes on.
TEST_F(CheckoutFlowTest, AChangedBasketAfterALostAnswerFirstHearsOfTheOrderTheShopHolds) {
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "continue" : "check the basket");
        host.basket = checkouttest::FakeModelHost::demoOrder();  // a basket of its own for each case
        host.basket->position()[0]->setQuantity(goOn ? 4 : 3);
        const size_t before = server.soapServices().orders().size();
        const std::string held = loseTheAnswerOfAnOrder();
        ASSERT_FALSE(held.empty());
        ASSERT_EQ(server.soapServices().orders().size(), before + 1);
        host.storedOrders.clear();

        host.basket->position()[0]->setQuantity(9);  // the basket changed since
        processor->startWithTransitionType(P::kStartCheckout, navigation);
        auto found = waitForAlertTitled("earlier_order_found_title");
        ASSERT_NE(found, nullptr);
        EXPECT_NE(found->message().find(held), std::string::npos) << found->message();
        EXPECT_EQ(found->buttonTitleAtIndex(found->cancelButtonIndex()), ZDRLocalizedString("edit_basket"));
        EXPECT_EQ(host.storedOrders, std::vector<std::string>{held});  // in "Bestellungen"
        EXPECT_FALSE(host.pendingOrder());
        EXPECT_EQ(host.basketEmptied, 0);
        EXPECT_EQ(server.soapServices().orders().size(), before + 1);
        EXPECT_EQ(processor->state(), P::kStateWaiting);  // no step shown yet
        EXPECT_EQ(navigation->presentedViewController(), nullptr);

        if (!goOn) {
            found->pressButton(found->cancelButtonIndex());
            advance(1);
            EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
            EXPECT_EQ(server.soapServices().orders().size(), before + 1);
            continue;
        }
        // Going on is the user's word: the changed basket becomes an order of its own.
        found->pressButton(found->indexOfButtonWithTitle(ZDRLocalizedString("continue_checkout")));
        auto summary = walkOnToTheSummary();
        ASSERT_NE(summary, nullptr);
        summary->sendButtonAction();
        ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
        ASSERT_EQ(server.soapServices().orders().size(), before + 2);
        EXPECT_NE(server.soapServices().orders().back().number, held);
        EXPECT_EQ(server.soapServices().orders().back().lines[0].quantity, 9);
    }
}

// The question about an earlier order: the shop does not hold it (it refuses the old checkout), and the
// checkout goes on; the shop cannot be reached, and the checkout ends with the order still pending.
TEST_F(CheckoutFlowTest, AnEarlierOrderTheShopDoesNotHoldOrCannotBeAskedAbout) {
    const CheckoutModelHost::PendingOrder earlier{webservice::SoapData{7, 7, 7}, "another basket", "", 9589};

    ASSERT_TRUE(host.setPendingOrder(earlier));
    platform::UIAlertBase::clearHistory();
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    ASSERT_NE(waitFor<CheckoutDeliveryMethodViewController>(), nullptr);
    EXPECT_FALSE(host.pendingOrder());
    ASSERT_FALSE(platform::UIAlertView::history().empty());
    EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString("earlier_order_not_placed"));
    processor->abort();
    advance(1);

    ASSERT_TRUE(host.setPendingOrder(earlier));
    env.host->checkoutURL_ = unreachableCheckoutURL();
    platform::UIAlertBase::clearHistory();
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    ASSERT_TRUE(RunLoop::runUntil([&] { return processor->state() == CommonProcessor::kNoState; }, std::chrono::seconds(20)));
    EXPECT_EQ(host.pendingOrder(), earlier);
    ASSERT_FALSE(platform::UIAlertView::history().empty());
    EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString("earlier_order_unknown"));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_TRUE(server.soapServices().orders().empty());
}

// The navigation's own back (as the driver's) leaves the flow at the summary: "next" from an earlier step, or
// any "next" while the summary is not shown, sends nothing.
TEST_F(CheckoutFlowTest, NextFromAStepThatIsNotTheCurrentOneSendsNothing) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    std::shared_ptr<platform::UIViewController> voucher;
    for (const auto& entry : processor->processorStack().entries())
        if (entry->state() == P::kStateReduction) voucher = entry->viewController();
    ASSERT_NE(voucher, nullptr);
    auto checkoutNavigation = summary->navigationController();
    ASSERT_NE(checkoutNavigation, nullptr);
    for (int i = 0; i < 3; ++i) checkoutNavigation->popViewControllerAnimated(false);
    advance(1);
    ASSERT_EQ(checkoutNavigation->topViewController(), voucher);
    ASSERT_EQ(processor->state(), P::kStateSummary);

    std::static_pointer_cast<CustomCheckoutReductionViewController>(voucher)->nextButtonAction();
    processor->nextWithTransitionType(P::kForward);  // as a step of its own button does
    advance(1);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(server.soapServices().orders().empty());
    EXPECT_FALSE(host.pendingOrder());
}

// Whatever sends "next" at the summary, the order leaves only with the terms accepted.
TEST_F(CheckoutFlowTest, AnOrderWhoseTermsAreNotAcceptedIsNeverSent) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    auto accept = summary->cellConfigurationForRowAtIndexPath(*summary->acceptTermsCellIndexPath());
    CheckoutKeyPath::write(accept.target, accept.keyPath, false);
    platform::UIAlertBase::clearHistory();
    processor->nextWithTransitionType(P::kForward);
    expectSendRefused("terms_and_conditions_not_accepted");
}

TEST_F(CheckoutFlowTest, AnOrderTheShopRefusedIsNotPendingAndItsFaultIsTold) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    // The order sent differs from the summary's: the shop refuses it with a client fault (the order changed).
    processor->checkoutModel()->order()->position()[0]->setQuantity(5);
    platform::UIAlertBase::clearHistory();
    summary->sendButtonAction();
    ASSERT_TRUE(RunLoop::runUntil([&] { return !busy() && platform::UIAlertBase::topAlert(); }, std::chrono::seconds(20)));
    // The loader's text of the failure (the project's reading of a fault), not the lost-answer alert.
    EXPECT_NE(platform::UIAlertView::history().back().title, ZDRLocalizedString("order_outcome_unknown_title"));
    EXPECT_FALSE(platform::UIAlertView::history().back().message.empty());
    EXPECT_EQ(platform::UIAlertView::history().back().buttons.size(), 1u);
    EXPECT_FALSE(host.pendingOrder());
    EXPECT_EQ(processor->state(), P::kStateSummary);
}

// The shop ended the voucher between the bill and the order: it refuses the order. The bill shown is out of date
// from then on, and says so; Send asks for a new bill instead of sending the order again, and tells the user the
// new bill (priced without the voucher) is to be checked; only the next Send places the order, at that bill.
TEST_F(CheckoutFlowTest, AnOrderRefusedForItsBillIsSentOnlyFromANewBillTheUserSaw) {
    auto summary = walkToTheSummary("DEMO10");
    ASSERT_NE(summary, nullptr);
    const auto refusedBill = processor->checkoutModel()->summary();
    ASSERT_GT(refusedBill->voucherReduction().value_or(0), 0);
    server.soapServices().setVoucherValid(false);
    platform::UIAlertBase::clearHistory();
    summary->sendButtonAction();
    auto refusal = waitForAlertTitled("error");
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->message(), ZDRLocalizedString("The voucher is no longer valid. Please check the summary again.") +
                                      " " + ZDRLocalizedString("bill_refused_send_renews"));
    EXPECT_TRUE(server.soapServices().orders().empty());
    EXPECT_FALSE(host.pendingOrder());
    EXPECT_TRUE(processor->checkoutModel()->billIsOutOfDate());
    // The summary says it, first, while it shows the refused bill.
    EXPECT_EQ(summary->titleForHeader(0), ZDRLocalizedString("bill_out_of_date"));
    EXPECT_NE(summary->cellConfigurationForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0))
                  .label.find(ZDRLocalizedString("The voucher is no longer valid. Please check the summary again.")),
              std::string::npos);
    refusal->pressButton(refusal->cancelButtonIndex());
    advance(1);  // the delivery information is asked again, quietly
    RunLoop::runUntil([&] { return !busy(); }, std::chrono::seconds(20));

    // Send: a new bill, not an order.
    platform::UIAlertBase::clearHistory();
    summary->sendButtonAction();
    auto renewed = waitForAlertTitled("bill_renewed_title");
    ASSERT_NE(renewed, nullptr);
    EXPECT_NE(renewed->message().find("DEMO10"), std::string::npos);  // the code is no longer taken
    EXPECT_NE(renewed->message().find(ZDRLocalizedString("bill_renewed")), std::string::npos);
    EXPECT_EQ(platform::UIAlertView::history().size(), 1u);
    EXPECT_TRUE(server.soapServices().orders().empty());
    EXPECT_EQ(processor->state(), P::kStateSummary);
    const auto bill = processor->checkoutModel()->summary();
    ASSERT_NE(bill, refusedBill);
    EXPECT_FALSE(processor->checkoutModel()->billIsOutOfDate());
    EXPECT_EQ(bill->voucherReduction().value_or(0), 0);
    EXPECT_EQ(*bill->total(), *bill->subTotal() + bill->deliveryCosts().value_or(0));
    EXPECT_NE(summary->titleForHeader(0), ZDRLocalizedString("bill_out_of_date"));
    renewed->pressButton(renewed->cancelButtonIndex());

    // The next Send places the order at the bill the user read.
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_EQ(server.soapServices().orders()[0].total, int64_t(*bill->total()));
    EXPECT_EQ(host.basketEmptied, 1);
}

// A renewal of a refused bill that fails sends no order on the refused bill: the user is told that no order went
// and the basket is as it was; the bill stays out of date, nothing is pending, and a later Send asks again.
// Lost answers: the shop made the new bill twice (the first answer lost, and the re-login's repeat too).
TEST_F(CheckoutFlowTest, ABillRenewalThatFailsSendsNoOrderAndSaysSo) {
    enum class Trouble { AnswerLostTwice, ShopUnreachable, ErrorPage };
    for (Trouble trouble : {Trouble::AnswerLostTwice, Trouble::ShopUnreachable, Trouble::ErrorPage}) {
        SCOPED_TRACE(int(trouble));
        server.soapServices().setVoucherValid(true);
        const size_t before = server.soapServices().orders().size();
        std::shared_ptr<platform::UIAlertView> refusal;
        auto summary = walkToARefusedBill(&refusal);
        ASSERT_NE(summary, nullptr);
        const auto refusedBill = processor->checkoutModel()->summary();
        const auto refusedId = processor->checkoutModel()->checkoutId();

        if (trouble == Trouble::AnswerLostTwice)
            server.soapServices().misbehaveNext(demo::SoapReplyMode::DropReply, "getSummary", 2);
        if (trouble == Trouble::ErrorPage)
            server.soapServices().misbehaveNext(demo::SoapReplyMode::HtmlPage, "getSummary", 2, 503);
        if (trouble == Trouble::ShopUnreachable) {
            ASSERT_GT(server.setUnreachable(), 0);
        }
        platform::UIAlertBase::clearHistory();
        summary->sendButtonAction();
        auto failed = waitForAlertTitled("error", refusal);
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(failed->message().ends_with(ZDRLocalizedString("bill_not_renewed"))) << failed->message();
        EXPECT_EQ(platform::UIAlertView::history().size(), 1u);  // not the loader's alert besides
        EXPECT_TRUE(env.alerts->shown.empty());
        EXPECT_EQ(server.soapServices().orders().size(), before);
        EXPECT_FALSE(host.pendingOrder());
        EXPECT_EQ(host.basketEmptied, 0);
        EXPECT_EQ(processor->state(), P::kStateSummary);
        EXPECT_EQ(processor->checkoutModel()->summary(), refusedBill);
        EXPECT_EQ(processor->checkoutModel()->checkoutId(), refusedId);
        EXPECT_TRUE(processor->checkoutModel()->billIsOutOfDate());
        failed->pressButton(failed->cancelButtonIndex());
        if (trouble == Trouble::ShopUnreachable) server.setReachable();

        // Later, the shop answering: Send renews the bill, and the Send after it orders once.
        summary->sendButtonAction();
        auto renewed = waitForAlertTitled("bill_renewed_title");
        ASSERT_NE(renewed, nullptr);
        EXPECT_EQ(server.soapServices().orders().size(), before);
        renewed->pressButton(renewed->cancelButtonIndex());
        summary->sendButtonAction();
        ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
        ASSERT_EQ(server.soapServices().orders().size(), before + 1);
        EXPECT_EQ(server.soapServices().orders().back().total, int64_t(*processor->checkoutModel()->summary()->total()));
        processor->abort();
        advance(1);
        host.basketEmptied = 0;
    }
}

// A checkout ended while its bill is being renewed ends quietly: the renewal's cancel is no failure to tell.
TEST_F(CheckoutFlowTest, ACheckoutEndedDuringABillRenewalTellsNoFailure) {
    auto summary = walkToARefusedBill();
    ASSERT_NE(summary, nullptr);
    server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "getSummary");
    summary->sendButtonAction();
    ASSERT_TRUE(busy());
    platform::UIAlertBase::clearHistory();
    processor->abort();
    server.soapServices().releaseStalls();
    advance(1);
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
    EXPECT_TRUE(platform::UIAlertView::history().empty());
    EXPECT_TRUE(server.soapServices().orders().empty());
}

// A fault of the shop's own side (SOAP 1.1 "Server", 1.2 "Receiver") may come after the shop acted, and so may
// an error page, an answer that cannot be read or a redirect (a SOAP call follows none, and it is not the shop's
// word on the order): the order is told as possibly placed, never as refused or not sent, and stays pending;
// the alert says what the shop answered (not that no answer came); asking again gets the one order.
TEST_F(CheckoutFlowTest, AServerFaultAfterSendingIsAnUnknownOutcomeNotARefusal) {
    const struct {
        demo::SoapReplyMode mode;
        int status;        // of the HTML page
        const char* said;  // the key of what the alert says came back
    } answers[] = {
        {demo::SoapReplyMode::Fault11, 500, "order_answer_server_error"},
        {demo::SoapReplyMode::Fault12, 500, "order_answer_server_error"},
        {demo::SoapReplyMode::HtmlPage, 500, "order_answer_server_error"},
        {demo::SoapReplyMode::NotXml, 200, "order_answer_unreadable"},
        {demo::SoapReplyMode::HtmlPage, 301, "order_answer_redirected"},
        {demo::SoapReplyMode::HtmlPage, 302, "order_answer_redirected"},
        {demo::SoapReplyMode::HtmlPage, 303, "order_answer_redirected"},
        {demo::SoapReplyMode::HtmlPage, 307, "order_answer_redirected"},
        {demo::SoapReplyMode::HtmlPage, 308, "order_answer_redirected"},
    };
    int quantity = 3;
    for (const auto& answer : answers) {
        SCOPED_TRACE(std::to_string(int(answer.mode)) + " " + std::to_string(answer.status) + " " + answer.said);
        host.basket = checkouttest::FakeModelHost::demoOrder();  // a basket of its own for each kind
        host.basket->position()[0]->setQuantity(++quantity);
        const size_t before = server.soapServices().orders().size();
        auto summary = walkToTheSummary();
        ASSERT_NE(summary, nullptr);
        server.soapServices().misbehaveNext(answer.mode, "placeOrder", 1, answer.status);
        summary->sendButtonAction();
        auto alert = waitForOutcomeAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(),
                  ZDRLocalizedString(answer.said) + " " + ZDRLocalizedString("order_may_be_placed_ask_again"));
        EXPECT_TRUE(env.alerts->shown.empty());  // not the loader's own text ("redirected" reads as not sent)
        EXPECT_EQ(host.basketEmptied, 0);
        ASSERT_TRUE(host.pendingOrder());
        EXPECT_EQ(host.pendingOrder()->checkoutId, *processor->checkoutModel()->checkoutId());
        // "Ask again": the shop answers with the one order of this checkout.
        alert->pressButton(alert->indexOfButtonWithTitle(ZDRLocalizedString("check_order_again")));
        ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
        ASSERT_EQ(server.soapServices().orders().size(), before + 1);
        EXPECT_EQ(processor->checkoutModel()->orderName(), server.soapServices().orders().back().number);
        EXPECT_FALSE(host.pendingOrder());
        processor->abort();
        advance(1);
        host.basketEmptied = 0;
    }
}

// The user logs out while an order is out: the shop took it under the session it was sent with, so its answer
// still counts once: the order is kept, its lines leave the basket, the acknowledgement says so.
TEST_F(CheckoutFlowTest, AnOrderAnsweredAfterALogoutIsKeptOnce) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    server.soapServices().misbehaveNext(demo::SoapReplyMode::Stall, "placeOrder");
    summary->sendButtonAction();
    ASSERT_TRUE(RunLoop::runUntil([&] { return server.soapServices().orders().size() == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(busy());
    host.logout();
    server.soapServices().releaseStalls();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);
    EXPECT_EQ(server.soapServices().orders().size(), 1u);
    EXPECT_EQ(host.storedOrders, std::vector<std::string>{server.soapServices().orders()[0].number});
    EXPECT_EQ(host.basketEmptied, 1);
    EXPECT_FALSE(host.pendingOrder());
}

// A logout on a step, or right after "Send" while the order is out: the checkout ends with a plain word of what
// became of the order, instead of leaving step screens of a checkout the model has forgotten (whose "Send" or
// "Ask again" could only say that the summary is missing). Nothing is ordered twice; an order that may have
// been placed stays noted. (An order the shop answers after the logout: AnOrderAnsweredAfterALogoutIsKeptOnce.)
TEST_F(CheckoutFlowTest, ALogoutDuringTheCheckoutEndsItSayingWhatBecameOfTheOrder) {
    enum class Send { No, ShopUnreachable, AnswerLost };
    struct Case {
        const char* name;
        Send send;
        const char* message;  // the alert's message key
        bool pending;         // the order stays noted as possibly placed
    } cases[] = {
        {"on the summary, before sending", Send::No, "checkout_ended_logout", false},
        {"after send, the shop cannot be reached", Send::ShopUnreachable, "order_logout_not_placed", false},
        {"after send, the answer is lost", Send::AnswerLost, "order_logout_may_be_placed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.loggedIn_ = true;
        auto summary = walkToTheSummary();
        ASSERT_NE(summary, nullptr);
        size_t before = server.soapServices().orders().size();
        if (c.send == Send::AnswerLost) server.soapServices().dropAnswer("placeOrder", 1);
        if (c.send == Send::ShopUnreachable) {
            ASSERT_GT(server.setUnreachable(), 0);
        }
        platform::UIAlertBase::clearHistory();
        if (c.send != Send::No) {
            summary->sendButtonAction();
            ASSERT_TRUE(busy());
        }
        host.logout();
        auto alert = waitForAlertTitled("info");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), ZDRLocalizedString(c.message));
        EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
        EXPECT_EQ(host.pendingOrder().has_value(), c.pending);
        EXPECT_EQ(host.basketEmptied, 0);
        if (c.send == Send::ShopUnreachable) {
            server.setReachable();
            EXPECT_EQ(server.soapServices().orders().size(), before);
        }
        alert->pressButton(alert->cancelButtonIndex());
        advance(1);
        host.setPendingOrder(std::nullopt);
    }
}

// A divisor that leaves no amount money can hold: the bill shows no total, and Send does not order what the
// user could not read.
TEST_F(CheckoutFlowTest, AnOrderWhoseBillCannotBeShownIsNotSent) {
    host.divisor = 1e-30f;
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    platform::UIAlertBase::clearHistory();
    summary->sendButtonAction();
    expectSendRefused("bill_not_shown");
}

TEST_F(CheckoutFlowTest, AVoucherTheShopDidNotAcceptIsTold) {
    platform::UIAlertBase::clearHistory();
    auto summary = walkToTheSummary("FOO123");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(processor->checkoutModel()->summary()->voucherReduction().value_or(-1), 0);
    ASSERT_FALSE(platform::UIAlertView::history().empty());
    EXPECT_NE(platform::UIAlertView::history().back().message.find("FOO123"), std::string::npos);
}

TEST_F(CheckoutFlowTest, BackFromTheSummaryKeepsItsBillAndNoOrderLeavesWithoutOne) {
    auto summary = walkToTheSummary();
    ASSERT_NE(summary, nullptr);
    auto bill = processor->checkoutModel()->summary();
    summary->backButtonAction();
    advance(1);
    EXPECT_EQ(processor->state(), P::kStateFullfillment);
    EXPECT_EQ(processor->checkoutModel()->summary(), bill);

    // Whatever leads to a send without a bill (a summary that never came): it is refused with a reason.
    processor->checkoutModel()->setSummary(nullptr);
    platform::UIAlertBase::clearHistory();
    processor->nextState(P::kStateSummary);
    processor->nextWithTransitionType(P::kForward);
    RunLoop::main()->runPending();
    EXPECT_TRUE(server.soapServices().orders().empty());
    ASSERT_FALSE(platform::UIAlertView::history().empty());
    EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString("order_summary_missing"));
}

TEST_F(CheckoutFlowTest, AFailedDeliveryInformationLeavesTheUserOnTheBasket) {
    server.soapServices().misbehaveNext(demo::SoapReplyMode::Fault11, "getDeliveryInformation", 2);
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    pressLoaderAlert();
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The account's address management left open in its tab: the basket's checkout still starts from the list,
// which holds nothing unsaved; the form, which may hold typed text, stays and the user reads where it waits.
TEST_F(CheckoutFlowTest, AnAddressManagementLeftOpenGivesWayToACheckoutButNotItsTypedForm) {
    auto account = std::make_shared<platform::UINavigationController>();
    account->pushViewController(std::make_shared<platform::UIViewController>(), false);
    processor->startWithTransitionType(P::kStartAddresses, account);
    auto list = waitFor<CheckoutAddressListViewController>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(account->viewControllers().size(), 2u);

    processor->startWithTransitionType(P::kStartCheckout, navigation);
    EXPECT_EQ(account->viewControllers().size(), 1u);  // the list left the account, as its done button does
    auto method = waitFor<CheckoutDeliveryMethodViewController>();
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(processor->withCheckout());
    processor->abort();
    advance(1);

    processor->startWithTransitionType(P::kStartAddresses, account);
    list = waitFor<CheckoutAddressListViewController>();
    ASSERT_NE(list, nullptr);
    list->editButtonAction();
    list->insertActionFromRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0));
    auto form = waitFor<CustomCheckoutAddressDetailViewController>();
    ASSERT_NE(form, nullptr);
    auto name = form->cellConfigurationForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0));
    CheckoutKeyPath::write(name.target, name.keyPath, "Site office");
    const auto alertsBefore = platform::UIAlertView::history().size();
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    advance(1);
    EXPECT_EQ(processor->state(), P::kStateAddressForm);
    EXPECT_FALSE(processor->withCheckout());
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    ASSERT_EQ(platform::UIAlertView::history().size(), alertsBefore + 1);
    EXPECT_EQ(platform::UIAlertView::history().back().message, ZDRLocalizedString("checkout_waits_for_address_form"));
    EXPECT_EQ(CheckoutKeyPath::read(name.target, name.keyPath).toString(), "Site office");
}

TEST_F(CheckoutFlowTest, AnAddressAddedInTheFormIsSentWithTheOrderAndKeptByTheShop) {
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    auto method = waitFor<CheckoutDeliveryMethodViewController>();
    ASSERT_NE(method, nullptr);
    method->nextButtonAction();
    auto list = waitFor<CheckoutAddressListViewController>();
    ASSERT_NE(list, nullptr);

    // Edit, the add row, the form filled and saved: back on the list, which has the new address.
    list->editButtonAction();
    list->insertActionFromRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0));
    auto form = waitFor<CustomCheckoutAddressDetailViewController>();
    ASSERT_NE(form, nullptr);
    for (auto [row, text] : {std::pair{0L, "Site office"}, {2L, "Seestrasse"}, {3L, "3"}, {4L, "8640"}, {5L, "Rapperswil"}}) {
        auto record = form->cellConfigurationForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0));
        CheckoutKeyPath::write(record.target, record.keyPath, text);
    }
    form->saveButtonAction();
    list = waitFor<CheckoutAddressListViewController>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->addresses().size(), 3u);
    list->doneButtonAction();
    list->selectActionFromRowAtIndexPath(platform::NSIndexPath::indexPathForRow(2, 0));
    list->nextButtonAction();
    auto added = *host.selectedId(CheckoutModelHost::Selection::DeliveryAddress);
    EXPECT_TRUE(processor->checkoutModel()->isLocalAddress(added));
    EXPECT_EQ(host.storedAddresses.size(), 3u);  // the added address is stored beside the shop's two

    auto date = waitFor<CheckoutDateViewController>();
    ASSERT_NE(date, nullptr);
    date->nextButtonAction();
    waitFor<CheckoutPartDeliveryViewController>()->nextButtonAction();
    waitFor<CustomCheckoutReductionViewController>()->nextButtonAction();
    waitFor<CheckoutRemarkViewController>()->nextButtonAction();
    auto plan = waitFor<CheckoutFullfillmentViewController>();
    ASSERT_NE(plan, nullptr);
    plan->nextButtonAction();
    auto summary = waitFor<CheckoutSummaryViewController>();
    ASSERT_NE(summary, nullptr);
    auto accept = summary->cellConfigurationForRowAtIndexPath(*summary->acceptTermsCellIndexPath());
    CheckoutKeyPath::write(accept.target, accept.keyPath, true);
    summary->sendButtonAction();
    ASSERT_NE(waitFor<CustomCheckoutOrderAcknowledgeViewController>(), nullptr);

    // The shop's order names the address; the acknowledgement says so; the address is the shop's now.
    ASSERT_EQ(server.soapServices().orders().size(), 1u);
    const auto order = server.soapServices().orders()[0];
    ASSERT_TRUE(order.deliveryAddress);
    EXPECT_EQ(order.deliveryAddress->text(), "Site office, Seestrasse 3, 8640 Rapperswil");
    EXPECT_EQ(order.deliveryAddress->id, std::string(added.begin(), added.end()));
    EXPECT_NE(processor->checkoutModel()->acceptanceMessage()->find("Site office, Seestrasse 3, 8640 Rapperswil"),
              std::string::npos);
    EXPECT_FALSE(processor->checkoutModel()->isLocalAddress(added));
    auto book = server.soapServices().addressBook("demo");
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[2].town, "Rapperswil");
}

TEST_F(CheckoutFlowTest, TheShopRefusesAnAddressWithoutZipAndTownAndTheRemarkStays) {
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    auto method = waitFor<CheckoutDeliveryMethodViewController>();
    ASSERT_NE(method, nullptr);
    auto incomplete = std::make_shared<RAddress>();
    incomplete->person()->name = "Nobody";
    processor->checkoutModel()->storeAddress(incomplete);
    host.setSelectedId(CheckoutModelHost::Selection::DeliveryAddress, usercoding::bytesOf(incomplete->id_()));
    method->nextButtonAction();
    auto list = waitFor<CheckoutAddressListViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->indexPath(), platform::NSIndexPath::indexPathForRow(2, 0));
    list->nextButtonAction();
    waitFor<CheckoutDateViewController>()->nextButtonAction();
    waitFor<CheckoutPartDeliveryViewController>()->nextButtonAction();
    waitFor<CustomCheckoutReductionViewController>()->nextButtonAction();
    auto remark = waitFor<CheckoutRemarkViewController>();
    ASSERT_NE(remark, nullptr);
    remark->nextButtonAction();
    pressLoaderAlert();
    EXPECT_EQ(processor->state(), P::kStateRemark);
    EXPECT_FALSE(processor->checkoutModel()->checkoutId());
    EXPECT_EQ(server.soapServices().addressBook("demo").size(), 2u);
}

// The shop withdrew the delivery method chosen while the user went through the later steps: its refusal of the
// summary is told, the delivery information is asked again, and the method step, gone back to, offers only the
// methods the shop offers now with a tick on one of them, so the checkout can go on with a method the shop bills.
TEST_F(CheckoutFlowTest, AMethodTheShopWithdrewIsNoLongerOfferedOnceTheShopRefusedIt) {
    processor->startWithTransitionType(P::kStartCheckout, navigation);
    auto method = waitFor<CheckoutDeliveryMethodViewController>();
    ASSERT_NE(method, nullptr);
    ASSERT_EQ(method->numberOfRows(0), 3);
    method->selectActionFromRowAtIndexPath(platform::NSIndexPath::indexPathForRow(2, 0));  // pick-up at the store
    method->nextButtonAction();
    waitFor<CheckoutAddressListViewController>()->nextButtonAction();
    waitFor<CheckoutDateViewController>()->nextButtonAction();
    waitFor<CheckoutPartDeliveryViewController>()->nextButtonAction();
    waitFor<CustomCheckoutReductionViewController>()->nextButtonAction();
    auto remark = waitFor<CheckoutRemarkViewController>();
    ASSERT_NE(remark, nullptr);

    server.soapServices().setDeliveryMethodOffered(3, false);
    remark->nextButtonAction();
    pressLoaderAlert();
    EXPECT_EQ(processor->state(), P::kStateRemark);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !busy() && processor->checkoutModel()->deliveryMethods().size() == 2; },
                                  std::chrono::seconds(20)));
    EXPECT_TRUE(env.alerts->shown.empty());  // the renewal itself tells nothing

    for (int steps = 0; steps < 6 && processor->state() != P::kStateDeliveryMethod; ++steps) {
        processor->backWithTransitionType(P::kForward);
        advance(1);
    }
    ASSERT_EQ(waitFor<CheckoutDeliveryMethodViewController>(), method);
    ASSERT_EQ(method->numberOfRows(0), 2);
    for (long row = 0; row < 2; ++row)
        EXPECT_NE(method->cellConfigurationForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)).label,
                  "Pick-up at the store");
    EXPECT_EQ(method->tickedRow(), 0);
    auto summary = walkOnToTheSummary();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(host.selectedId(CheckoutModelHost::Selection::DeliveryMethod), webservice::SoapData{1});
    EXPECT_EQ(processor->checkoutModel()->summary()->deliveryCosts(), 590);
}
