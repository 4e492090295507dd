// The checkout flow's tables, its instance, amount texts, alerts and the card-payment provider's events, and the
// checkout model's life across checkouts and users.
#include <functional>
#include <gtest/gtest.h>
#include "CheckoutTestSupport.h"
#include "model/RPaymentMethod.h"
#include "model/UserListServices.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/CheckoutInvoiceTableViewCell.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "screens/checkout/CustomCheckoutProcessor.h"
#include "webservice/CheckoutRequestLoader.h"

using Move = CheckoutProcessor::Move;
using Request = CheckoutProcessor::Request;
using P = CheckoutProcessor;

namespace {

Move push(uint32_t state) { return {Move::Push, state, Request::None}; }
Move send(Request request) { return {Move::Send, 0, request}; }
const Move kNothing{}, kAbort{Move::Abort}, kBack{Move::Back};

std::string describe(const Move& move) {
    static const char* kinds[] = {"nothing", "push", "present", "send", "abort", "back", "store address, back", "delete address"};
    std::string text = kinds[move.kind];
    if (move.kind == Move::Push || move.kind == Move::Present) text += " " + std::to_string(move.state);
    if (move.kind == Move::Send) text += " request " + std::to_string(int(move.request));
    return text;
}

}  // namespace

// Every state of the flow against next (with its transition types), a request's end and back.
TEST(CheckoutProcessorTable, StatesAndEventsLeadWhereTheFlowSays) {
    struct Case {
        uint32_t state;
        Move next, done, failed, back;
    };
    const Case cases[] = {
        {P::kStateWaiting, kNothing, {Move::Present, P::kStateDeliveryMethod}, kAbort, kBack},
        {P::kStateLogin, send(Request::DeliveryInformation), push(P::kStateDeliveryMethod), kAbort, kBack},
        {P::kStateDeliveryMethod, push(P::kStateAddressList), kNothing, kNothing, kAbort},
        {P::kStateAddressList, push(P::kStateDate), kNothing, kNothing, kBack},
        {P::kStateAddressForm, {Move::StoreAddressAndBack}, kNothing, kNothing, kBack},
        {P::kStateDate, push(P::kStatePartDelivery), kNothing, kNothing, kBack},
        {P::kStatePartDelivery, push(P::kStateReduction), kNothing, kNothing, kBack},
        {P::kStateReduction, push(P::kStateRemark), kNothing, kNothing, kBack},
        {P::kStateRemark, send(Request::Summary), push(P::kStateFullfillment), kNothing, kBack},
        {P::kStateFullfillment, push(P::kStateSummary), kNothing, kNothing, kBack},
        {P::kStateSummary, send(Request::PlaceOrder), push(P::kStateAcknowledge), kNothing, kBack},
        {P::kStateAcknowledge, kAbort, kNothing, kNothing, kBack},
        {7, kNothing, kNothing, kNothing, kBack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        EXPECT_EQ(describe(P::moveOnNext(c.state, P::kForward)), describe(c.next));
        EXPECT_EQ(describe(P::moveOnCompleted(c.state)), describe(c.done));
        EXPECT_EQ(describe(P::moveOnFailed(c.state)), describe(c.failed));
        EXPECT_EQ(describe(P::moveOnBack(c.state)), describe(c.back));
    }
    // The other transition types.
    EXPECT_EQ(P::moveOnNext(P::kStateLogin, P::kLeaveLogin), kAbort);
    EXPECT_EQ(P::moveOnNext(P::kStateAddressList, P::kOpenAddressForm), push(P::kStateAddressForm));
    EXPECT_EQ(P::moveOnNext(P::kStateAddressList, P::kDeleteAddress), Move{Move::DeleteAddress});
    EXPECT_EQ(P::moveOnNext(P::kStateAddressList, 7), kNothing);
    EXPECT_EQ(P::moveOnNext(P::kStateDate, 7), push(P::kStatePartDelivery));
}

class CheckoutProcessorTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        CommonProcessor::resetInstances();
    }
    void TearDown() override {
        CommonProcessor::resetInstances();
        platform::ClassRegistry::shared().add<CustomCheckoutProcessor, CheckoutProcessor>();
        ScreensTest::TearDown();
    }
    std::shared_ptr<checkouttest::FakeModelHost> fakeHost = std::make_shared<checkouttest::FakeModelHost>();
    checkouttest::FakeModelHost& host = *fakeHost;
};

TEST_F(CheckoutProcessorTest, TheInstanceIsTheCustomersAndWithoutItTheGenericFlow) {
    auto first = CheckoutProcessor::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->className(), "CustomCheckoutProcessor");
    EXPECT_EQ(CheckoutProcessor::instance(), first);
    EXPECT_EQ(CheckoutInvoiceDelegate::current(), first);

    // A build without the customer's class still checks out, with the generic flow.
    CommonProcessor::resetInstances();
    platform::ClassRegistry::shared().unregisterClass("CustomCheckoutProcessor");
    auto generic = CheckoutProcessor::instance();
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->className(), "CheckoutProcessor");
    EXPECT_EQ(generic->screenClassForState(P::kStateAcknowledge), "CheckoutOrderAcknowledgeViewController");
}

// The steps a checkout can show and the screens it makes come from the classes handed in with its services:
// a class only the handed registry knows is found, one only the process's registry knows is not, and without a
// registry no step shows (and nothing is made).
TEST_F(CheckoutProcessorTest, StepsComeFromTheClassesHandedIn) {
    auto processor = CheckoutProcessor::instance();
    ASSERT_NE(processor, nullptr);
    platform::ClassRegistry handed;
    handed.registerClass("CheckoutRemarkViewController",
                         [] { return platform::ClassRegistry::shared().create("CheckoutRemarkViewController"); });
    processor->setServices(ScreenServices().withClasses(handed));
    EXPECT_TRUE(processor->canShowState(P::kStateRemark));
    EXPECT_FALSE(processor->canShowState(P::kStateSummary));  // registered in the process's registry only
    EXPECT_NE(processor->viewControllerForState(P::kStateRemark), nullptr);
    EXPECT_EQ(processor->viewControllerForState(P::kStateSummary), nullptr);

    processor->setServices(ScreenServices());
    EXPECT_FALSE(processor->canShowState(P::kStateRemark));
    EXPECT_EQ(processor->viewControllerForState(P::kStateRemark), nullptr);
}

TEST_F(CheckoutProcessorTest, AmountsAreShownAsEveryScreenShowsMoney) {
    // The shop's cents divided by the divisor, in the shop's number format, behind the currency's name (the
    // customer's processor too: no ISO code beside the names every other screen shows).
    struct Case {
        platform::Value amount;
        float divisor;
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {platform::Value(int64_t(12345)), 100, "en_US", "Swiss franc 123.45"},
        {platform::Value(int64_t(12345)), 0, "en_US", "Swiss franc 12,345.00"},
        {platform::Value(int64_t(1)), 3, "en_US", "Swiss franc 0.33"},
        {platform::Value(int64_t(2)), 3, "en_US", "Swiss franc 0.67"},  // halves and more round up
        {platform::Value(int64_t(0)), 100, "en_US", "Swiss franc 0.00"},
        {platform::Value(int64_t(23098)), 100, "fr_CH", "Swiss franc 230,98"},
        {platform::Value(int64_t(121433)), 100, "de_CH", "Swiss franc 1’214.33"},
        {platform::Value(209.98), 1, "de_CH", "Swiss franc 209.98"},
        {platform::Value(), 100, "en_US", "Swiss franc 0.00"},  // an absent amount counts as 0
        // A credit line's amount has the minus of the bill's reductions in every shop language.
        {platform::Value(int64_t(-2700)), 100, "de_DE", "Swiss franc \u2212" "27,00"},
        {platform::Value(int64_t(-121433)), 100, "de_CH", "Swiss franc \u2212" "1\u2019214.33"},
        {platform::Value(int64_t(-2310)), 100, "fr_FR", "Swiss franc \u2212" "23,10"},
        {platform::Value(int64_t(-2310)), 100, "en_US", "Swiss franc \u2212" "23.10"},
        {platform::Value(int64_t(-2310)), 100, "sv_SE", "Swiss franc \u2212" "23,10"},
        // A divisor too long to be carried as a ratio divides all the same, as it divides the basket's prices
        // (AggregateUtilTest: the same amount is 0.92 there; the bill once showed it undivided).
        {platform::Value(int64_t(9223372030412324865)), 1e19f, "en_US", "Swiss franc 0.92"},
        // A divisor far below a cent divides as written; one that leaves no amount money can hold shows
        // nothing, as a missing price does, never "NaN".
        {platform::Value(int64_t(1)), 1.2345678e-12f, "en_US", "Swiss franc 810,000,066,420.01"},
        {platform::Value(int64_t(1000)), 1e-30f, "en_US", ""},
    };
    auto generic = checkouttest::processorWith<CheckoutProcessor>(fakeHost);
    auto customer = checkouttest::processorWith<CustomCheckoutProcessor>(fakeHost);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        platform::Locale::setCurrent(platform::Locale(c.locale));
        host.divisor = c.divisor;
        EXPECT_EQ(generic->textFromAmount(c.amount), c.text);
        EXPECT_EQ(customer->textFromAmount(c.amount), c.text);
    }
    platform::Locale::resetCurrent();
    // The bill shows a reduction line when the summary takes something off, so that its lines add up.
    EXPECT_FALSE(customer->hasVoucherReduction());
    auto summary = std::make_shared<webservice::types_Summary>();
    summary->setVoucherReduction(2100);
    summary->setRebatePointReduction(0);
    customer->checkoutModel()->setSummary(summary);
    EXPECT_TRUE(customer->hasVoucherReduction());
    EXPECT_FALSE(customer->hasRebatePointReduction());
}

// A reduction is written as the shop's formatter writes the amount taken off, whichever sign the shop sent it
// with: the minus where that formatter puts it, no "−0.00" for a reduction the cents round away, no lone minus
// for an amount the divisor leaves none of.
TEST_F(CheckoutProcessorTest, AReductionIsTheNegativeAmountAsTheFormatterWritesIt) {
    struct Case {
        int64_t amount;
        float divisor;
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {2100, 100, "de_DE", "Swiss franc \u2212" "21,00"},
        {-2100, 100, "de_DE", "Swiss franc \u2212" "21,00"},
        {121433, 100, "de_CH", "Swiss franc \u2212" "1\u2019214.33"},
        {-2310, 100, "fr_FR", "Swiss franc \u2212" "23,10"},
        {2310, 100, "en_US", "Swiss franc \u2212" "23.10"},
        {2310, 100, "sv_SE", "Swiss franc \u2212" "23,10"},
        {4, 1000, "de_DE", "Swiss franc 0,00"},
        {-4, 1000, "fr_FR", "Swiss franc 0,00"},
        {5, 1000, "en_US", "Swiss franc \u2212" "0.01"},
        {1000, 1e-30f, "en_US", ""},
    };
    auto processor = checkouttest::processorWith<CheckoutProcessor>(fakeHost);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.amount));
        platform::Locale::setCurrent(platform::Locale(c.locale));
        host.divisor = c.divisor;
        EXPECT_EQ(CheckoutInvoiceTableViewCell::reductionText(*processor, platform::Value(c.amount)), c.text);
    }
    platform::Locale::resetCurrent();
}

TEST_F(CheckoutProcessorTest, EachAlertShowsItsLocalisedTextsAndOneOkButton) {
    auto processor = std::make_shared<CustomCheckoutProcessor>();
    struct Case {
        void (CheckoutProcessor::*show)();
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {&CheckoutProcessor::termsAndConditionsNotAcceptedError, "error", "terms_and_conditions_not_accepted"},
        {&CheckoutProcessor::emptyBasketError, "error", "basket_is_empty"},
        {&CheckoutProcessor::positionRemovedFromBasketIndication, "info", "position_removed_from_basket_indication"},
        {&CheckoutProcessor::orderSummaryMissingError, "error", "order_summary_missing"},
        {&CheckoutProcessor::passwordAgainError, "error", "password_mismatch"},
        {&CheckoutProcessor::invoiceAddressMissingError, "error", "invoice_address_missing"},
        {&CheckoutProcessor::deliveryAddressMissingError, "error", "delivery_address_missing"},
        {&CheckoutProcessor::paymentMethodMissingError, "error", "payment_method_missing"},
    };
    for (const auto& c : cases) {
        platform::UIAlertBase::dismissAllSilently();
        ((*processor).*c.show)();
        auto alert = std::dynamic_pointer_cast<platform::UIAlertView>(platform::UIAlertBase::topAlert());
        ASSERT_NE(alert, nullptr) << c.message;
        EXPECT_EQ(alert->title(), ZDRLocalizedString(c.title));
        EXPECT_EQ(alert->message(), ZDRLocalizedString(c.message));
        EXPECT_NE(alert->message(), c.message) << "the demo strings name " << c.message;
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{ZDRLocalizedString("ok")});
    }
}

namespace {

// A flow that records what its card-payment hooks hear.
class PaymentRecordingProcessor : public CustomCheckoutProcessor {
public:
    std::vector<std::string> heard;
    void paymentProviderCompletedWithCreditCard(const std::shared_ptr<RCreditCard>& card) override {
        heard.push_back(card ? "completed with a card" : "completed");
    }
    void paymentProviderFailed(const platform::ErrorPtr& error) override {
        heard.push_back(error ? "failed: " + error->message() : "failed");
    }
};

}  // namespace

TEST_F(CheckoutProcessorTest, ThePaymentProvidersEventsDismissItsControllerThenReachTheHooks) {
    auto processor = std::make_shared<PaymentRecordingProcessor>();
    auto screen = std::make_shared<platform::UIViewController>();
    makeWindow()->setRootViewController(screen);
    using Provider = std::shared_ptr<platform::UIViewController>;
    struct Case {
        const char* event;
        std::function<void(const Provider&)> send;
        const char* heard;
    };
    const Case cases[] = {
        {"succeeded", [&](const Provider& provider) { processor->paymentSucceeded(provider); }, "completed"},
        {"failed",
         [&](const Provider& provider) { processor->paymentFailed(provider, platform::makeError("Payment", 5, "declined")); },
         "failed: declined"},
        {"cancelled", [&](const Provider& provider) { processor->paymentCancelled(provider); }, "failed"},
    };
    for (const auto& c : cases) {
        auto provider = std::make_shared<platform::UIViewController>();
        screen->presentViewController(provider, false);
        advance(1);
        ASSERT_EQ(screen->presentedViewController(), provider) << c.event;
        c.send(provider);
        advance(1);
        EXPECT_EQ(screen->presentedViewController(), nullptr) << c.event;
        ASSERT_FALSE(processor->heard.empty()) << c.event;
        EXPECT_EQ(processor->heard.back(), c.heard) << c.event;
    }
    EXPECT_EQ(processor->heard.size(), 3u);
}

// ---- The model

TEST_F(CheckoutProcessorTest, TheModelForgetsACheckoutWhenItEndsAndWhenTheUserLogsOut) {
    auto fill = [](CustomCheckoutModel& model) {
        model.setVoucher("DEMO10");
        model.setPartDeliverySelected(true);
        model.setSummary(std::make_shared<webservice::types_Summary>());
        model.setOrderName("DEMO-100001");
        model.setAcceptanceMessage("Thank you");
        model.setCheckoutId(webservice::SoapData{1, 2, 3});
        model.setDeliveryDate(platform::Date(1.8e9));
        model.setOrderComments(model.orderCommentTemplates());
    };
    auto expectEmpty = [](const CustomCheckoutModel& model) {
        EXPECT_FALSE(model.voucher());
        EXPECT_FALSE(model.partDeliverySelected());
        EXPECT_FALSE(model.summary());
        EXPECT_FALSE(model.orderName());
        EXPECT_FALSE(model.acceptanceMessage());
        EXPECT_FALSE(model.checkoutId());
        EXPECT_FALSE(model.deliveryDate());
        EXPECT_TRUE(model.orderComments().empty());
    };
    auto processor = checkouttest::processorWith<CustomCheckoutProcessor>(fakeHost);
    auto& model = *processor->checkoutModel();
    host.setSelectedId(CheckoutModelHost::Selection::DeliveryMethod, webservice::SoapData{2});

    fill(model);
    host.logout();
    expectEmpty(model);

    fill(model);
    processor->abort();
    expectEmpty(model);
    // The remembered delivery method outlives both: it is the user's preference, kept with the local user.
    EXPECT_EQ(model.selectedDeliveryMethodId(), webservice::SoapData{2});

    // A new checkout takes the basket as it is now.
    model.initializeOrder();
    EXPECT_EQ(model.order(), host.basket);
}

namespace {

class CountingAddressNews : public AddressesListener {
public:
    int notices = 0;
    void addressesDidChange() override { ++notices; }
};

}  // namespace

// A host handed in later (a launch's) takes the first one's place: its answers and its news count, the first
// one's no more.
TEST_F(CheckoutProcessorTest, AHostHandedLaterTakesTheFirstOnesPlace) {
    auto first = std::make_shared<checkouttest::FakeModelHost>();
    first->shopId_ = 7;
    host.shopId_ = 3;
    CustomCheckoutModel model(first);
    auto listener = std::make_shared<CountingAddressNews>();
    auto listening = model.addAddressesListener(listener);
    EXPECT_EQ(model.shopId(), 7u);

    model.setHost(fakeHost);
    EXPECT_EQ(model.shopId(), 3u);
    first->addressesChanged();
    EXPECT_EQ(listener->notices, 0);
    host.addressesChanged();
    EXPECT_EQ(listener->notices, 1);
    model.setVoucher("DEMO10");
    host.logout();
    EXPECT_FALSE(model.voucher());
}

TEST_F(CheckoutProcessorTest, APlaceOrderReplyWithoutAnOrderLeavesTheBasketAndTheLastOrderName) {
    CustomCheckoutModel model(fakeHost);
    model.finalizeWithSoapOrder(nullptr);
    EXPECT_EQ(host.basketEmptied, 0);
    EXPECT_FALSE(model.orderName());

    auto order = std::make_shared<webservice::types_Order>();
    order->setName("DEMO-100001");
    model.finalizeWithSoapOrder(order);
    EXPECT_EQ(host.basketEmptied, 1);
    EXPECT_EQ(host.storedOrders, std::vector<std::string>{"DEMO-100001"});
    EXPECT_EQ(model.orderName(), "DEMO-100001");
}

TEST_F(CheckoutProcessorTest, TheModelsRequestValuesAndListeners) {
    CustomCheckoutModel model(fakeHost);
    struct Listener : CheckoutDeliveryMethodsListener {
        int heard = 0;
        void deliveryMethodsDidChange() override { ++heard; }
    };
    auto listener = std::make_shared<Listener>();
    auto handle = model.addDeliveryMethodsListener(listener);
    std::vector<std::shared_ptr<webservice::types_DeliveryMethod>> methods{std::make_shared<webservice::types_DeliveryMethod>()};
    model.setDeliveryMethods(methods);
    model.setDeliveryMethods(methods);  // the same list again: no news
    EXPECT_EQ(listener->heard, 1);
    handle.reset();  // the handle's end is the listener's
    model.setDeliveryMethods({});
    EXPECT_EQ(listener->heard, 1);

    // An empty voucher is no voucher; the reference field is one line of at most 64, without id or text.
    model.setVoucher("");
    EXPECT_FALSE(model.voucher());
    auto templates = model.orderCommentTemplates();
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0]->type(), 1);
    EXPECT_EQ(templates[0]->maxLength(), 64);
    EXPECT_EQ(templates[0]->name(), ZDRLocalizedString("reference"));
    EXPECT_FALSE(templates[0]->id_());
    EXPECT_FALSE(templates[0]->text());
    EXPECT_NE(model.orderCommentTemplates()[0], templates[0]);  // a new one on every call
    EXPECT_EQ(model.dateButtons(), 3);
    EXPECT_FALSE(model.partDeliverySelected());
}

TEST_F(CheckoutProcessorTest, AnOrderTheShopDidNotConfirmIsToldAsSuch) {
    // A placeOrder reply without the placed order fails with "RESULT" and leaves the basket (the model's test
    // above); its alert, raised by the re-login wrapper, says what happened.
    auto model = std::make_shared<CustomCheckoutModel>(fakeHost);
    auto placeOrder = webservice::PlaceOrderLoader::wrappedLoaderWithResponseHandler({}, model);
    EXPECT_EQ(placeOrder->messageFromError(webservice::loaderError(webservice::kLoaderErrorResult)),
              ZDRLocalizedString("order_not_confirmed"));
    EXPECT_NE(ZDRLocalizedString("order_not_confirmed"), "order_not_confirmed");
    // Other failures, and the other requests, keep the project's texts.
    auto otherFailure = webservice::loaderError(webservice::kLoaderErrorBodyParts);
    EXPECT_EQ(placeOrder->messageFromError(otherFailure), webservice::asyncLoaderErrorMessage(*otherFailure));
    auto summary = webservice::GetSummaryLoader::wrappedLoaderWithResponseHandler({}, model);
    EXPECT_NE(summary->messageFromError(webservice::loaderError(webservice::kLoaderErrorResult)),
              ZDRLocalizedString("order_not_confirmed"));
}
