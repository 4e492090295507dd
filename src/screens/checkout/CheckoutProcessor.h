#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Error.h"
#include "platform/Value.h"
#include "platform/ui/UIAlertView.h"
#include "screens/checkout/CheckoutInvoiceDelegate.h"
#include "screens/common/CheckoutStart.h"
#include "shell/CommonProcessor.h"
#include "toolkit/services/ScreenServices.h"
#include "webservice/AsyncLoader.h"

class CustomCheckoutModel;
class CheckoutEarlierOrderQuery;
class CheckoutStepViewController;
class RCreditCard;
class RPaymentMethod;

// The checkout flow: the one processor of the process that walks a user from the basket through the step
// screens to the placed order, or through the delivery addresses from the account. It owns the checkout model
// (made with the processor, kept for the process) and sends the three checkout requests, whose loaders read
// the model and write their replies into it before the processor hears of them.
//
// What it does on each event is a table (moveOnNext, moveOnCompleted, moveOnFailed, moveOnBack) that tests read
// directly:
//
//   state (screen)           next (type 1)            request done      request failed    back
//   0  waiting for delivery  -                        present 5         abort             back
//   1  login                 send delivery info       push 5            abort             back
//                            (type 2: abort)
//   5  delivery method       push 9                   -                 stay              abort
//   9  address list          push 20 (15: push 10,    -                 stay              back
//                            16: delete the address)
//   10 address form          store the address, back  -                 stay              back
//   20 delivery date         push 6                   -                 stay              back
//   6  part delivery         push 13                  -                 stay              back
//   13 voucher               push 22                  -                 stay              back
//   22 remark                send summary             push 12           stay              back
//   12 fulfilment            push 21                  -                 stay              back
//   21 summary               send placeOrder          push 24           stay              back
//   24 acknowledgement       abort                    -                 stay              back
//
// A request's outcome is judged by the state that sent it. A placeOrder whose outcome is unknown (the answer
// was lost or unreadable, not a refusal by the shop, or its wait cancelled by the user) keeps its checkout id
// with the basket, across runs: the user is told that the order may have been placed and may ask again; any later summary and placeOrder of
// the same basket carry that id, so the shop never places it twice; only the shop's own answer about that order
// clears its record (asking again while the shop cannot be reached leaves it). A checkout of another basket while
// such an order is pending first asks the shop about it (a placeOrder under its id, see CheckoutEarlierOrderQuery):
// a held order is stored among the user's orders and the user chooses between checking the basket and going on
// with it; a refusal clears the record and the checkout goes on; no answer ends the checkout, since going on
// could order its articles twice. A step whose screen class is not registered is
// passed over as if its next had been pressed. Starting is refused while a flow runs. "Next" acts only when the
// current state's screen is the one its navigation shows (and, from a step, only when that step is the current
// one), and an order is placed only when the summary's terms are accepted. Aborting removes every
// screen of the flow and clears the model, so a finished or abandoned checkout leaves nothing for the next.
//
// "CheckoutProcessor" is registered as the generic flow with the generic step screens (made through the class
// registry's override lookup); the customer's "CustomCheckoutProcessor" takes its place when registered.
// The bill row's amounts are asked of the process-wide instance (CheckoutInvoiceDelegate). Main thread only.
class CheckoutProcessor : public CommonProcessor,
                          public CheckoutInvoiceDelegate,
                          public webservice::ResponseHandler,
                          public platform::UIAlertViewDelegate {
public:
    enum State : uint32_t {
        kStateWaiting = 0,
        kStateLogin = 1,
        kStateDeliveryMethod = 5,
        kStatePartDelivery = 6,
        kStateAddressList = 9,
        kStateAddressForm = 10,
        kStateFullfillment = 12,
        kStateReduction = 13,
        kStateDate = 20,
        kStateSummary = 21,
        kStateRemark = 22,
        kStateAcknowledge = 24,
        kStateCardRegistered = 26,  // no screen in this flow
    };
    enum Transition : uint32_t {
        kForward = 1,
        kLeaveLogin = 2,
        kStartAddresses = CheckoutStart::Addresses,
        kStartCheckout = CheckoutStart::Checkout,
        kOpenAddressForm = 15,
        kDeleteAddress = 16,
    };
    // EarlierOrder: the question about a pending order of another basket, sent in place of the delivery
    // information, which follows once the shop has answered. DeliveryMethods: the delivery information asked
    // again, quietly, after the shop refused a summary or an order (a delivery method or address it no longer
    // offers is named by such a refusal): it renews the model's lists, so the steps offer what the shop offers
    // now when the user goes back to them, and moves nothing. BillRenewal: the summary asked again at Send, in
    // place of the order, when the shop refused an order for the bill shown (the bill is out of date): the new
    // bill is shown and the order leaves only when the user sends it; a renewal that fails sends nothing.
    enum class Request { None, DeliveryInformation, Summary, PlaceOrder, EarlierOrder, DeliveryMethods, BillRenewal };

    // What the flow does on an event.
    struct Move {
        enum Kind { Nothing, Push, Present, Send, Abort, Back, StoreAddressAndBack, DeleteAddress } kind = Nothing;
        uint32_t state = 0;            // Push, Present
        Request request = Request::None;  // Send
        bool operator==(const Move&) const = default;
    };
    static Move moveOnNext(uint32_t state, uint32_t type);
    static Move moveOnCompleted(uint32_t requestState);
    static Move moveOnFailed(uint32_t requestState);
    static Move moveOnBack(uint32_t state);

    CheckoutProcessor();
    ~CheckoutProcessor() override;

    // The one processor of the process: the registry's override of "CheckoutProcessor" (the customer's class
    // when registered, else the generic one), made once under a lock and installed as the bill's delegate.
    static std::shared_ptr<CheckoutProcessor> instance();

    // The application's services, handed at each launch: the model's host is made over them, and every form
    // step the flow makes gets them before its initialiser runs. Until then the model's host has none
    // (nobody logged in, an empty basket).
    void setServices(ScreenServices services);
    const ScreenServices& services() const { return services_; }

    // ---- Moves
    using CommonProcessor::startWithTransitionType;
    // 11: a checkout from the basket over its navigation controller (the login first when nobody is logged in);
    // 10: the address list, pushed, for a logged-in user. Nothing while a flow runs.
    void startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigation) override;
    // Nothing when the current state's screen is not the one on top of its navigation (screens left without
    // the flow, as a navigation's own back does, do not move it).
    void nextWithTransitionType(uint32_t type) override;
    // "Next" from a step screen: acts only when `screen` is the current state's screen.
    void nextFromScreen(const platform::UIViewController& screen, uint32_t type);
    void backWithTransitionType(uint32_t type) override;
    // Ends the flow: the waiting overlay goes (tablet), every screen of the flow goes, the model forgets the
    // checkout. (Hides the screen-flow base's abort, which knows no model.)
    void abort();
    void abortWithTransitionType(uint32_t) override { abort(); }

    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t state) override;
    // A new navigation controller with the bar and the toolbar in the checkout's "navigationTint".
    std::shared_ptr<platform::UINavigationController> navigationControllerForState(uint32_t state) override;
    // The registered class shown in a state, or empty for a state without a screen.
    virtual std::string screenClassForState(uint32_t state) const;
    // True when the state's screen can be made.
    bool canShowState(uint32_t state) const;

    // ---- Requests (the handler is the processor)
    void sendGetDeliveryInformationRequest();
    void sendGetSummaryRequest();
    // Refused (with the alert "order_summary_missing") without a summary and its checkout id: an order is
    // never sent from an empty bill. A bill the shop refused an order for is renewed instead (BillRenewal).
    void sendPlaceOrderRequest();
    const std::shared_ptr<webservice::AsyncLoader>& currentLoader() const { return currentLoader_; }
    // Whether the flow's summary screen has its terms accepted (false without a summary screen).
    bool termsAndConditionsAccepted();

    // ---- ResponseHandler
    void onRequestCompleted(const std::shared_ptr<platform::Object>& result) override;
    void onRequestFailed(const platform::ErrorPtr& error) override;
    void onRequestCancelled() override;

    // ---- The model and the flags
    const std::shared_ptr<CustomCheckoutModel>& checkoutModel() const { return model_; }
    bool withCheckout() const { return withCheckout_; }
    // What a start sets: a checkout (true) or the address management (false); for screens made outside a flow.
    void setWithCheckout(bool withCheckout) { withCheckout_ = withCheckout; }
    int32_t paymentType() const { return 0; }
    uint32_t paymentTypeIndex() const { return 0; }

    // ---- Alerts: a localised title, message and "ok", the processor as delegate.
    void termsAndConditionsNotAcceptedError();
    void passwordAgainError();
    void invoiceAddressMissingError();
    void deliveryAddressMissingError();
    void emptyBasketError();
    void paymentMethodMissingError();
    void positionRemovedFromBasketIndication();
    void orderSummaryMissingError();
    // The record of the order being sent could not be written, so it was not sent.
    void orderNotRecordedError();
    // The bill's total cannot be shown in the shop's prices (the divisor leaves no amount), so the order is
    // not sent.
    void billNotShownError();
    // A new summary's total differs from the one an order of this checkout, which may have been placed, was
    // sent with: that order, if the shop has it, keeps its terms.
    void orderPendingWithOtherTotalAlert(int64_t sentTotal);
    // The answer to an order was lost: the order may have been placed. "check_order_again" sends it again
    // under the same checkout id, which the shop answers with the order it holds instead of placing another.
    // `message`: the text; by default "order_outcome_unknown".
    void orderOutcomeUnknownAlert(const std::string& message = {});
    // The shop holds the earlier order (named): it is in the orders list. "edit_basket" ends the checkout,
    // "continue_checkout" goes on with the basket as it is, which may order its articles again.
    void earlierOrderFoundAlert(const std::string& orderName);
    // The summary came without the reduction of the voucher typed: the shop did not accept the code.
    void voucherNotAcceptedAlert(const std::string& code);
    // The user logged out during a checkout. With no order out, the checkout ends at once ("checkout_ended_logout",
    // or "order_logout_may_be_placed" when an order of it may have been placed). An order whose request is out
    // keeps its checkout: its message is built from it and the shop's answer counts (the acknowledgement); an
    // answer that does not confirm it ends the checkout and says whether the order may have been placed, since
    // asking again needs the session the user left. True when the model is to keep the checkout.
    bool userLoggedOut();
    // ---- UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(platform::UIAlertView& alert, long index) override;

    // ---- The bill
    // The amount divided by the checkout scope's "priceDivisor" (0 counts as 1), as money is shown on every
    // screen: the shop's main currency by its display text (its name, "Euro"), the amount in the shop's number
    // format ("Euro 230,98" in the French shop, "Euro 1'214.33" in the German one).
    std::string textFromAmount(const platform::Value& amount) override;
    // Whether the summary shown takes a voucher or rebate points off: the bill then shows the line, so that its
    // lines add up to its total.
    bool hasVoucherReduction() override;
    bool hasRebatePointReduction() override;

    // ---- Card payment hooks (no card-payment provider is part of this system, so nothing calls them)
    virtual std::vector<std::shared_ptr<platform::Object>> creditCardPaymentMethods() { return {}; }
    virtual std::shared_ptr<platform::Object> paymentStyle() { return nullptr; }
    virtual void addCreditCard() {}
    virtual bool paymentRequest(const std::shared_ptr<platform::Object>& request) { (void)request; return true; }
    // What a flow does after a card payment; the generic flow has no card step and logs the event.
    virtual void paymentProviderCompletedWithCreditCard(const std::shared_ptr<RCreditCard>& card);
    virtual void paymentProviderFailed(const platform::ErrorPtr& error);
    // The provider's controller reports: it is dismissed (animated), then the hooks above hear the outcome.
    void paymentSucceeded(const std::shared_ptr<platform::UIViewController>& controller);
    void paymentFailed(const std::shared_ptr<platform::UIViewController>& controller, const platform::ErrorPtr& error);
    void paymentCancelled(const std::shared_ptr<platform::UIViewController>& controller);
    // What the provider reports of a card it registered.
    struct CardRegistration {
        std::string paymentMethodName;
        std::optional<std::string> alias;
        int32_t expYear = 0, expMonth = 0;
        std::optional<std::string> cardHolder, maskedNumber;
    };
    // A card was registered: its record (with an id no stored method has), the card step (state 26, which has
    // no screen in this flow), the provider's controller kept, then paymentProviderCompletedWithCreditCard.
    void cardRegistrationSucceeded(const std::shared_ptr<platform::UIViewController>& controller,
                                   const CardRegistration& registration);
    const std::shared_ptr<platform::UIViewController>& paymentProviderController() const { return paymentProviderController_; }
    // The card record of a registration, its id 4 bytes (a little-endian 32-bit number) that no method of
    // `stored` has: a card id is the key the stored card is kept under, so a new card never replaces another.
    static std::shared_ptr<RCreditCard> creditCardFromRegistration(const CardRegistration& registration,
                                                                   const std::vector<std::shared_ptr<RPaymentMethod>>& stored);
    // The same with the source of the random numbers given.
    static std::shared_ptr<RCreditCard> creditCardFromRegistration(const CardRegistration& registration,
                                                                   const std::vector<std::shared_ptr<RPaymentMethod>>& stored,
                                                                   const std::function<uint32_t()>& random);

protected:
    // The display text of the shop's main currency (its name, else its ISO code): the bill's currency.
    virtual std::string currencyText();
    void perform(const Move& move);

private:
    void send(Request request, uint32_t fromState);
    // After the shop refused a summary or an order: the delivery information is asked again on a later turn
    // (the failed loader is still finishing), unless the flow has moved or ended by then.
    void renewDeliveryInformationAfterRefusal(const platform::ErrorPtr& error);
    // The placeOrder sent before a logout did not confirm the order: the flow ends, saying what is known.
    void endAfterLogoutWhileOrdering(bool mayHaveBeenPlaced);
    // The flow's summary screen shows the bill as the model holds it now (a refusal's notice, a renewed bill).
    void showBillAgain();
    // The renewal's bill is shown: the user reads it (and whether the shop took the voucher) before sending.
    void billRenewed();
    // The renewal failed: nothing was sent, the refused bill stays out of date.
    void billNotRenewed(const platform::ErrorPtr& error);
    void showAlert(const char* titleKey, const char* messageKey);
    // A checkout asked while the account's address management runs: true when that management was ended so the
    // checkout can start, false (having told the user why, where it waits) when it cannot.
    bool endAddressesLeftOpenFor(uint32_t type);
    std::shared_ptr<webservice::ResponseHandler> selfAsHandler();

    ScreenServices services_;
    std::shared_ptr<CustomCheckoutModel> model_;
    std::shared_ptr<platform::UIViewController> paymentProviderController_;
    std::shared_ptr<webservice::AsyncLoader> currentLoader_;
    uint32_t requestState_ = kNoState;
    Request request_ = Request::None;                   // the request in flight
    std::weak_ptr<platform::UIAlertView> outcomeAlert_;  // the alert offering to ask about a lost order again
    std::weak_ptr<platform::UIAlertView> earlierOrderAlert_;  // the choice after the shop named an earlier order
    uint32_t earlierOrderState_ = kNoState;   // the state the checkout goes on from after that choice
    std::shared_ptr<CheckoutEarlierOrderQuery> earlierOrderQuery_;  // the model of the question while it runs
    bool earlierOrderAsked_ = false;          // once per checkout
    bool withCheckout_ = false;
    bool loggedOutWhileOrdering_ = false;     // the user logged out while the placeOrder was out
};
