#include "screens/checkout/CheckoutProcessor.h"
#include <algorithm>
#include <cstdio>
#include <random>
#include "platform/Mutex.h"
#include <utility>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "model/AggregateUtil.h"
#include "model/RPaymentMethod.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "screens/checkout/CheckoutEarlierOrderQuery.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutFullfillmentViewController.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "screens/checkout/CheckoutStepViewController.h"
#include "screens/checkout/CheckoutSummaryViewController.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "shell/ZDRNavigationController.h"
#include "webservice/AsyncLoaderGlassPane.h"
#include "webservice/AsyncLoaderWrapper.h"
#include "webservice/CheckoutRequestLoader.h"

using Move = CheckoutProcessor::Move;
using Request = CheckoutProcessor::Request;

namespace {
// The notice that the shop did not take the voucher code typed.
std::string voucherNotAcceptedText(const std::string& code) {
    std::string text = ZDRLocalizedString("voucher_not_accepted");
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, code);
    return text;
}
}  // namespace

// ---- The tables

CheckoutProcessor::Move CheckoutProcessor::moveOnNext(uint32_t state, uint32_t type) {
    auto push = [](uint32_t to) { return Move{Move::Push, to, Request::None}; };
    auto send = [](Request request) { return Move{Move::Send, 0, request}; };
    switch (state) {
        case kStateLogin: return type == kForward ? send(Request::DeliveryInformation) : Move{Move::Abort};
        case kStateDeliveryMethod: return push(kStateAddressList);
        case kStateAddressList:
            if (type == kForward) return push(kStateDate);
            if (type == kOpenAddressForm) return push(kStateAddressForm);
            if (type == kDeleteAddress) return Move{Move::DeleteAddress};
            return {};
        case kStateAddressForm: return Move{Move::StoreAddressAndBack};
        case kStateDate: return push(kStatePartDelivery);
        case kStatePartDelivery: return push(kStateReduction);
        case kStateReduction: return push(kStateRemark);
        case kStateRemark: return send(Request::Summary);
        case kStateFullfillment: return push(kStateSummary);
        case kStateSummary: return send(Request::PlaceOrder);
        case kStateAcknowledge: return Move{Move::Abort};
        default: return {};
    }
}

CheckoutProcessor::Move CheckoutProcessor::moveOnCompleted(uint32_t requestState) {
    switch (requestState) {
        case kStateWaiting: return Move{Move::Present, kStateDeliveryMethod};
        case kStateLogin: return Move{Move::Push, kStateDeliveryMethod};
        case kStateRemark: return Move{Move::Push, kStateFullfillment};
        case kStateSummary: return Move{Move::Push, kStateAcknowledge};
        default: return {};
    }
}

CheckoutProcessor::Move CheckoutProcessor::moveOnFailed(uint32_t requestState) {
    // Before the first step screen there is nothing to stay on; later the step stays for another try.
    if (requestState == kStateWaiting || requestState == kStateLogin) return Move{Move::Abort};
    return {};
}

CheckoutProcessor::Move CheckoutProcessor::moveOnBack(uint32_t state) {
    // The delivery method is the first screen of the checkout's own navigation: back leaves the checkout.
    return state == kStateDeliveryMethod ? Move{Move::Abort} : Move{Move::Back};
}

// ---- Instance

CheckoutProcessor::CheckoutProcessor() : model_(std::make_shared<CustomCheckoutModel>()) {}
CheckoutProcessor::~CheckoutProcessor() = default;

std::shared_ptr<CheckoutProcessor> CheckoutProcessor::instance() {
    static platform::Mutex mutex;
    platform::MutexLock lock(mutex);
    auto processor = std::dynamic_pointer_cast<CheckoutProcessor>(CommonProcessor::instanceNamed("CheckoutProcessor"));
    if (processor) CheckoutInvoiceDelegate::setCurrent(processor);
    return processor;
}

void CheckoutProcessor::setServices(ScreenServices services) {
    SC_ASSERT_MAIN_THREAD();
    services_ = std::move(services);
    model_->setHost(CheckoutModelHost::forServices(services_));
}

std::shared_ptr<webservice::ResponseHandler> CheckoutProcessor::selfAsHandler() {
    return std::dynamic_pointer_cast<webservice::ResponseHandler>(shared_from_this());
}

// ---- Moves

void CheckoutProcessor::startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigation) {
    SC_ASSERT_MAIN_THREAD();
    if (state() != kNoState && !endAddressesLeftOpenFor(type)) return;  // a checkout or an address management runs
    if (type != kStartCheckout && type != kStartAddresses) return;
    processorStack().resetWithTopViewController(nullptr);
    earlierOrderAsked_ = false;
    loggedOutWhileOrdering_ = false;
    model_->setLogoutHandler([weak = std::weak_ptr<CheckoutProcessor>(
                                  std::static_pointer_cast<CheckoutProcessor>(shared_from_this()))] {
        auto self = weak.lock();
        return self && self->userLoggedOut();
    });
    if (model_->loggedIn()) {
        if (type == kStartAddresses) {
            withCheckout_ = false;
            setNavigationController(std::move(navigation));
            startWithState(kStateAddressList, false);
            return;
        }
        withCheckout_ = true;
        model_->clear();
        model_->initializeOrder();
        // No screen until the delivery information is there; the caller's navigation presents the first step.
        processorStack().pushState(kStateWaiting, navigation, nullptr);
        send(Request::DeliveryInformation, kStateWaiting);
        return;
    }
    if (type != kStartCheckout) return;
    withCheckout_ = true;
    model_->clear();
    model_->initializeOrder();
    startWithState(kStateLogin, true);
}

// The address management started from the account stays open while the user goes to another tab (or closes the
// account's popover); a checkout asked then would be refused without a word, and no checkout could start until
// the user found the list again. The list holds nothing unsaved, so it gives way; the form may hold typed text,
// which is not thrown away: the user is told where it waits.
bool CheckoutProcessor::endAddressesLeftOpenFor(uint32_t type) {
    if (type != kStartCheckout || withCheckout_) return false;
    if (state() != kStateAddressList) {
        showAlert("info", "checkout_waits_for_address_form");
        return false;
    }
    abort();
    return true;
}

void CheckoutProcessor::nextWithTransitionType(uint32_t type) {
    SC_ASSERT_MAIN_THREAD();
    if (state() == kNoState) return;
    // The flow acts on its own state: a step left by the navigation alone (its back) while the flow still
    // stands at a later one must not make that later step's move, such as placing the order.
    const auto& entries = processorStack().entries();
    if (!entries.empty()) {
        const auto& current = entries.back();
        if (current->viewController() && current->navigationController() &&
            current->navigationController()->topViewController() != current->viewController()) {
            SC_LOG_WNG("checkout: next in state " + std::to_string(state()) + " ignored: its screen is not shown");
            return;
        }
    }
    perform(moveOnNext(state(), type));
}

void CheckoutProcessor::nextFromScreen(const platform::UIViewController& screen, uint32_t type) {
    SC_ASSERT_MAIN_THREAD();
    if (state() == kNoState) return;
    // The current state's screen, when it has one, is the only one that moves it on.
    const auto& entries = processorStack().entries();
    const auto& current = entries.empty() ? nullptr : entries.back()->viewController();
    if (current && current.get() != &screen) {
        SC_LOG_WNG("checkout: next from " + screen.className() + " ignored: the flow stands at state " +
                   std::to_string(state()));
        return;
    }
    nextWithTransitionType(type);
}

bool CheckoutProcessor::termsAndConditionsAccepted() {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& entry : processorStack().entries())
        if (entry->state() == kStateSummary)
            if (auto summary = std::dynamic_pointer_cast<CheckoutSummaryViewController>(entry->viewController()))
                return summary->termsAndConditionsAreAccepted();
    return false;
}

void CheckoutProcessor::backWithTransitionType(uint32_t) {
    SC_ASSERT_MAIN_THREAD();
    if (state() == kNoState) return;
    perform(moveOnBack(state()));
}

void CheckoutProcessor::abort() {
    SC_ASSERT_MAIN_THREAD();
    if (platform::DeviceProfile::current().isTablet()) webservice::AsyncLoaderGlassPane::reset();
    if (currentLoader_ && currentLoader_->isExecuting()) currentLoader_->cancel();
    currentLoader_.reset();
    earlierOrderQuery_.reset();
    requestState_ = kNoState;
    earlierOrderState_ = kNoState;
    loggedOutWhileOrdering_ = false;
    CommonProcessor::abort();
    model_->clear();
}

bool CheckoutProcessor::userLoggedOut() {
    SC_ASSERT_MAIN_THREAD();
    if (state() == kNoState) return false;
    if (request_ == Request::PlaceOrder && currentLoader_ && currentLoader_->isExecuting()) {
        loggedOutWhileOrdering_ = true;
        return true;
    }
    // The addresses' flow hears of the change through the model's addresses listener.
    if (!withCheckout_) return false;
    // Step screens of a checkout the model no longer holds would lead only to a send without a bill.
    bool mayHaveBeenPlaced = model_->orderMayHaveBeenPlaced();
    abort();
    showAlert("info", mayHaveBeenPlaced ? "order_logout_may_be_placed" : "checkout_ended_logout");
    return false;
}

void CheckoutProcessor::perform(const Move& move) {
    switch (move.kind) {
        case Move::Nothing: return;
        case Move::Push:
            // A step this build has no screen for is passed over as if its next had been pressed.
            if (!canShowState(move.state)) return perform(moveOnNext(move.state, kForward));
            return nextState(move.state);
        case Move::Present:
            if (!canShowState(move.state)) return perform(moveOnNext(move.state, kForward));
            return nextState(move.state, true);
        case Move::Send: return send(move.request, state());
        case Move::Abort: return abort();
        case Move::Back:
            // Back from the flow's first screen ends the checkout, and an ended checkout leaves nothing behind.
            if (processorStack().entries().size() <= 1) return abort();
            return back();
        case Move::StoreAddressAndBack:
            if (model_->address()) model_->storeAddress(model_->address());
            return back();
        case Move::DeleteAddress:
            // The list stays and hears of the change as the model's addresses listener.
            if (model_->address()) model_->deleteAddress(model_->address());
            return;
    }
}

bool CheckoutProcessor::canShowState(uint32_t state) const {
    SC_ASSERT_MAIN_THREAD();
    std::string name = screenClassForState(state);
    const auto* registry = services_.classes();
    return registry && !name.empty() && !registry->resolve(name).empty();
}

std::string CheckoutProcessor::screenClassForState(uint32_t state) const {
    SC_ASSERT_MAIN_THREAD();
    switch (state) {
        case kStateLogin: return "CustomLoginViewController";
        case kStateDeliveryMethod: return "CheckoutDeliveryMethodViewController";
        case kStatePartDelivery: return "CheckoutPartDeliveryViewController";
        case kStateAddressList: return "CheckoutAddressListViewController";
        case kStateAddressForm: return "CheckoutAddressDetailViewController";
        case kStateFullfillment: return "CheckoutFullfillmentViewController";
        case kStateReduction: return "CheckoutReductionViewController";
        case kStateDate: return "CheckoutDateViewController";
        case kStateSummary: return "CheckoutSummaryViewController";
        case kStateRemark: return "CheckoutRemarkViewController";
        case kStateAcknowledge: return "CheckoutOrderAcknowledgeViewController";
        default: return {};
    }
}

std::shared_ptr<platform::UIViewController> CheckoutProcessor::viewControllerForState(uint32_t state) {
    std::string name = screenClassForState(state);
    if (name.empty()) return nullptr;
    const auto* registry = services_.classes();
    if (!registry) return nullptr;
    auto made = registry->createOverridden(name);
    auto self = std::static_pointer_cast<CheckoutProcessor>(shared_from_this());
    // The form steps and the one list step take the model, the processor and the application's services alike
    // (the list's rows ask the services whether the user's prices may be shown).
    if (auto step = std::dynamic_pointer_cast<CheckoutStepViewController>(made)) {
        step->setServices(services_);
        step->initWithModel(model_, self);
        return step;
    }
    if (auto list = std::dynamic_pointer_cast<CheckoutFullfillmentViewController>(made)) {
        list->setServices(services_);
        list->initWithModel(model_, self);
        return list;
    }
    return nullptr;
}

std::shared_ptr<platform::UINavigationController> CheckoutProcessor::navigationControllerForState(uint32_t) {
    auto navigation = std::make_shared<ZDRNavigationController>();
    navigation->setNavigationBarHidden(false, false);
    // The checkout's own tint (the shop's unless the checkout scope sets one): the forms' titles are drawn for
    // it, on the tablet as on the phone.
    if (auto tint = CheckoutFormLook::color("navigationTint")) {
        navigation->navigationBar()->setTintColor(tint);
        navigation->toolbar()->setTintColor(tint);
    }
    return navigation;
}

// ---- Requests

void CheckoutProcessor::sendGetDeliveryInformationRequest() { send(Request::DeliveryInformation, state()); }
void CheckoutProcessor::sendGetSummaryRequest() { send(Request::Summary, state()); }
void CheckoutProcessor::sendPlaceOrderRequest() { send(Request::PlaceOrder, state()); }

void CheckoutProcessor::send(Request request, uint32_t fromState) {
    SC_ASSERT_MAIN_THREAD();
    // One request at a time: a second tap while one runs is not a second order.
    if (currentLoader_ && currentLoader_->isExecuting()) return;
    if (request == Request::PlaceOrder && (!model_->summary() || !model_->checkoutId())) {
        orderSummaryMissingError();
        return;
    }
    // The shop refused an order for the bill shown: no order leaves on it again. Send asks for a new bill, which
    // the user reads before sending.
    if (request == Request::PlaceOrder && model_->billIsOutOfDate()) request = Request::BillRenewal;
    // Nothing is billed that the user did not see: a total the bill cannot show (the divisor leaves none of it)
    // keeps the order back.
    if (request == Request::PlaceOrder && model_->summary()->total() &&
        textFromAmount(platform::Value(int64_t(*model_->summary()->total()))).empty()) {
        billNotShownError();
        return;
    }
    // Whatever sent "next": the order leaves only with the terms accepted on the summary.
    if (request == Request::PlaceOrder && !termsAndConditionsAccepted()) {
        termsAndConditionsNotAcceptedError();
        return;
    }
    // An order of another basket may be held by the shop: it is asked about first, once per checkout.
    std::optional<webservice::SoapData> earlier;
    if (request == Request::DeliveryInformation && !earlierOrderAsked_) earlier = model_->earlierUnconfirmedCheckoutId();
    if (earlier) {
        request = Request::EarlierOrder;
        earlierOrderAsked_ = true;
        earlierOrderQuery_ = std::make_shared<CheckoutEarlierOrderQuery>(model_, *earlier);
    }
    std::weak_ptr<webservice::ResponseHandler> handler = selfAsHandler();
    std::weak_ptr<webservice::CheckoutLoaderModel> model = model_;
    switch (request) {
        case Request::DeliveryInformation:
            currentLoader_ = webservice::GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler(handler, model);
            break;
        case Request::DeliveryMethods:
            currentLoader_ = webservice::GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler(handler, model);
            // The user has just read the shop's refusal; a renewal that fails keeps the lists as they were.
            currentLoader_->setSuppressAlertDialog(true);
            break;
        case Request::Summary:
            currentLoader_ = webservice::GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model);
            break;
        case Request::BillRenewal:
            currentLoader_ = webservice::GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model);
            // Its failure is told by the flow, which says that no order was sent.
            currentLoader_->setSuppressAlertDialog(true);
            break;
        case Request::PlaceOrder:
            currentLoader_ = webservice::PlaceOrderLoader::wrappedLoaderWithResponseHandler(handler, model);
            break;
        case Request::EarlierOrder:
            currentLoader_ = webservice::PlaceOrderLoader::wrappedLoaderWithResponseHandler(
                handler, std::weak_ptr<webservice::CheckoutLoaderModel>(earlierOrderQuery_));
            // Its failures are told by the flow, which knows what they mean for the earlier order.
            currentLoader_->setSuppressAlertDialog(true);
            break;
        case Request::None: return;
    }
    if (request == Request::PlaceOrder) {
        // Written before the request leaves: a lost answer, a crash or a restart must not make a second order.
        // Unwritten, the order does not leave (the user stays at the summary and may try again).
        const auto& summary = model_->summary();
        auto total = summary && summary->total() ? std::optional<int64_t>(*summary->total()) : std::nullopt;
        if (!model_->orderIsBeingSent(total)) {
            currentLoader_.reset();
            orderNotRecordedError();
            return;
        }
        // Its failures are told by the flow, which knows whether the order may have been placed.
        currentLoader_->setSuppressAlertDialog(true);
    }
    requestState_ = fromState;
    request_ = request;
    currentLoader_->execute();
}

void CheckoutProcessor::onRequestCompleted(const std::shared_ptr<platform::Object>&) {
    SC_ASSERT_MAIN_THREAD();
    uint32_t from = requestState_;
    Request request = std::exchange(request_, Request::None);
    requestState_ = kNoState;
    if (request == Request::EarlierOrder) {
        auto query = std::exchange(earlierOrderQuery_, nullptr);
        if (from == kNoState || state() == kNoState) return;
        // The shop holds it (stored among the orders by now): the user chooses before the checkout goes on.
        const auto& held = query ? query->heldOrder() : nullptr;
        earlierOrderState_ = from;
        earlierOrderFoundAlert(held && held->name() ? *held->name() : std::string());
        return;
    }
    if (from == kNoState || state() == kNoState) return;  // the flow ended meanwhile
    if (request == Request::DeliveryMethods) return;      // the lists are renewed; the user stays where they are
    if (request == Request::BillRenewal) return billRenewed();
    perform(moveOnCompleted(from));
    if (request == Request::Summary) {
        // A code the shop did not accept is told, not passed over: the summary is priced without it.
        const auto& summary = model_->summary();
        auto code = model_->voucher();
        if (summary && code && summary->voucherReduction().value_or(0) == 0) voucherNotAcceptedAlert(*code);
        // Under a checkout whose order may already have been placed, a bill with another total shows terms
        // that do not apply to an order the shop has: the user is told before sending.
        auto sent = model_->unconfirmedOrderTotal();
        if (summary && sent && summary->total() && *summary->total() != *sent) orderPendingWithOtherTotalAlert(*sent);
    }
}

void CheckoutProcessor::onRequestFailed(const platform::ErrorPtr& error) {
    SC_ASSERT_MAIN_THREAD();
    uint32_t from = requestState_;
    Request request = std::exchange(request_, Request::None);
    requestState_ = kNoState;
    if (request == Request::EarlierOrder) {
        auto query = std::exchange(earlierOrderQuery_, nullptr);
        bool refused = webservice::PlaceOrderLoader::isRefusalByTheShop(error);
        // Judged even when the flow has ended: the shop's refusal means the earlier order is not held.
        if (refused && query) query->shopRefusedIt();
        if (from == kNoState || state() == kNoState) return;
        if (refused) {
            showAlert("info", "earlier_order_not_placed");
            // On a later turn: the question's loader is still finishing while it reports.
            std::weak_ptr<CheckoutProcessor> self = std::static_pointer_cast<CheckoutProcessor>(shared_from_this());
            platform::MainLoop::post(self, [from](CheckoutProcessor& processor) {
                if (processor.state() == from) processor.send(Request::DeliveryInformation, from);
            });
            return;
        }
        // Not known whether the shop holds it: going on could order its articles twice. (A wait the user
        // cancelled just ends the checkout.)
        if (error) showAlert("error", "earlier_order_unknown");
        perform(moveOnFailed(from));
        return;
    }
    if (request == Request::DeliveryMethods) {
        SC_LOG_WNG("checkout: the delivery information was not renewed: " +
                   (error ? error->description() : std::string("cancelled")));
        return;
    }
    if (request == Request::Summary || request == Request::BillRenewal) renewDeliveryInformationAfterRefusal(error);
    if (request == Request::BillRenewal) {
        // A cancel (none) comes from the flow's end; the bill's notice stays on a summary still shown.
        if (error && from != kNoState && state() != kNoState) billNotRenewed(error);
        return;
    }
    if (request == Request::PlaceOrder) {
        // Judged even when the flow has ended. Only the shop's refusal answers for an order sent earlier under
        // this checkout id; a send that did not reach the shop says nothing about it.
        bool refused = webservice::PlaceOrderLoader::isRefusalByTheShop(error);
        bool unknown = !refused && webservice::PlaceOrderLoader::outcomeIsUnknown(error);
        std::string said = currentLoader_ ? currentLoader_->messageFromError(error) : std::string();
        if (refused) {
            model_->orderWasRefused();
            // What the shop refused is the order on this bill: the bill is out of date, and Send renews it.
            model_->billWasRefused(said);
            renewDeliveryInformationAfterRefusal(error);
        } else if (!unknown)
            model_->orderDidNotReachTheShop();
        // Asking again about an order whose answer was lost, and no answer about it came (the question did not
        // arrive, or the shop answered it with an error): still pending.
        bool stillPending = !refused && !unknown && model_->orderMayHaveBeenPlaced();
        if (loggedOutWhileOrdering_ && from != kNoState && state() != kNoState) {
            endAfterLogoutWhileOrdering(unknown || stillPending);
            return;
        }
        if (from != kNoState && state() != kNoState) {
            if (unknown) {
                // The shop may have answered, only not with the order: the alert says what came instead.
                const char* answered = webservice::PlaceOrderLoader::outcomeUnknownAnswerKey(error);
                orderOutcomeUnknownAlert(answered ? ZDRLocalizedString(answered) + " " +
                                                        ZDRLocalizedString("order_may_be_placed_ask_again")
                                                  : std::string());
            } else if (stillPending) {
                std::string message = currentLoader_ ? currentLoader_->messageFromError(error) : std::string();
                const char* pending = webservice::PlaceOrderLoader::shopAnsweredWithError(error)
                                          ? "order_question_answered_with_error"
                                          : "order_still_pending";
                orderOutcomeUnknownAlert((message.empty() ? "" : message + " ") + ZDRLocalizedString(pending));
            } else if (currentLoader_) {
                if (refused) {
                    said += (said.empty() ? "" : " ") + ZDRLocalizedString("bill_refused_send_renews");
                    showBillAgain();
                }
                auto alert = std::make_shared<platform::UIAlertView>(currentLoader_->titleFromError(error), said,
                                                                     nullptr, ZDRLocalizedString("ok"));
                alert->show();
            }
        }
    }
    if (from == kNoState || state() == kNoState) return;
    perform(moveOnFailed(from));
}

void CheckoutProcessor::onRequestCancelled() {
    SC_ASSERT_MAIN_THREAD();
    // A placeOrder cancelled while it ran may have reached the shop: its checkout id stays pending and the next
    // send of this basket asks under it. The user gave up waiting, not ordering: told nothing, they would take
    // the order for not sent, so they hear, as after a lost answer, that it may have been placed.
    // Cancelled while the re-login ran, it had been refused for its session and was not sent again: as after a
    // failed re-login, this send placed nothing, and only an order sent earlier under this checkout id whose
    // answer was lost stays pending (judged even when the flow has ended).
    if (request_ == Request::PlaceOrder) {
        request_ = Request::None;
        uint32_t from = std::exchange(requestState_, kNoState);
        auto wrapper = std::dynamic_pointer_cast<webservice::AsyncLoaderWrapper>(currentLoader_);
        bool notSent = wrapper && wrapper->cancelledInReLogin();
        if (notSent) model_->orderDidNotReachTheShop();
        bool mayHaveBeenPlaced = !notSent || model_->orderMayHaveBeenPlaced();
        if (from == kNoState || state() == kNoState) return;
        if (loggedOutWhileOrdering_) return endAfterLogoutWhileOrdering(mayHaveBeenPlaced);
        if (!notSent)
            orderOutcomeUnknownAlert();
        else if (mayHaveBeenPlaced)
            orderOutcomeUnknownAlert(ZDRLocalizedString("order_still_pending"));
        else
            showAlert("info", "order_cancelled_not_sent");
        perform(moveOnFailed(from));
        return;
    }
    onRequestFailed(nullptr);
}

void CheckoutProcessor::renewDeliveryInformationAfterRefusal(const platform::ErrorPtr& error) {
    SC_ASSERT_MAIN_THREAD();
    if (!withCheckout_ || !webservice::PlaceOrderLoader::isRefusalByTheShop(error)) return;
    uint32_t from = state();
    std::weak_ptr<CheckoutProcessor> self = std::static_pointer_cast<CheckoutProcessor>(shared_from_this());
    platform::MainLoop::post(self, [from](CheckoutProcessor& processor) {
        if (processor.state() == from && from != kNoState) processor.send(Request::DeliveryMethods, from);
    });
}

void CheckoutProcessor::endAfterLogoutWhileOrdering(bool mayHaveBeenPlaced) {
    SC_ASSERT_MAIN_THREAD();
    // Asking again needs the session the user left: the order stays pending (when it may have been placed) and
    // the next checkout asks the shop about it first.
    abort();
    showAlert("info", mayHaveBeenPlaced ? "order_logout_may_be_placed" : "order_logout_not_placed");
}

void CheckoutProcessor::showBillAgain() {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& entry : processorStack().entries())
        if (entry->state() == kStateSummary)
            if (auto summary = std::dynamic_pointer_cast<CheckoutSummaryViewController>(entry->viewController()))
                summary->billChanged();
}

void CheckoutProcessor::billRenewed() {
    SC_ASSERT_MAIN_THREAD();
    showBillAgain();
    // One alert: the new bill, and when the shop no longer takes the code typed, that it is priced without it.
    std::string message = ZDRLocalizedString("bill_renewed");
    const auto& summary = model_->summary();
    auto code = model_->voucher();
    if (summary && code && summary->voucherReduction().value_or(0) == 0) {
        message = voucherNotAcceptedText(*code) + " " + message;
    }
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("bill_renewed_title"), message, nullptr,
                                                         ZDRLocalizedString("ok"));
    alert->show();
}

void CheckoutProcessor::billNotRenewed(const platform::ErrorPtr& error) {
    SC_ASSERT_MAIN_THREAD();
    // Nothing was placed, the basket and any pending order are as they were; the bill stays out of date, so a
    // later Send asks again rather than ordering on it.
    std::string said = currentLoader_ ? currentLoader_->messageFromError(error) : std::string();
    std::string message = (said.empty() ? "" : said + " ") + ZDRLocalizedString("bill_not_renewed");
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("error"), message, nullptr,
                                                         ZDRLocalizedString("ok"));
    alert->show();
}

// ---- Alerts

void CheckoutProcessor::showAlert(const char* titleKey, const char* messageKey) {
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString(titleKey), ZDRLocalizedString(messageKey),
                                                         std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()),
                                                         ZDRLocalizedString("ok"));
    alert->show();
}

void CheckoutProcessor::termsAndConditionsNotAcceptedError() { showAlert("error", "terms_and_conditions_not_accepted"); }
void CheckoutProcessor::passwordAgainError() { showAlert("error", "password_mismatch"); }
void CheckoutProcessor::invoiceAddressMissingError() { showAlert("error", "invoice_address_missing"); }
void CheckoutProcessor::deliveryAddressMissingError() { showAlert("error", "delivery_address_missing"); }
void CheckoutProcessor::emptyBasketError() { showAlert("error", "basket_is_empty"); }
void CheckoutProcessor::paymentMethodMissingError() { showAlert("error", "payment_method_missing"); }
void CheckoutProcessor::positionRemovedFromBasketIndication() { showAlert("info", "position_removed_from_basket_indication"); }
void CheckoutProcessor::orderSummaryMissingError() { showAlert("error", "order_summary_missing"); }
void CheckoutProcessor::orderNotRecordedError() { showAlert("error", "order_not_recorded"); }
void CheckoutProcessor::billNotShownError() { showAlert("error", "bill_not_shown"); }

void CheckoutProcessor::orderPendingWithOtherTotalAlert(int64_t sentTotal) {
    SC_ASSERT_MAIN_THREAD();
    std::string message = ZDRLocalizedString("order_pending_other_total");
    if (auto at = message.find("%@"); at != std::string::npos)
        message.replace(at, 2, textFromAmount(platform::Value(sentTotal)));
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("order_outcome_unknown_title"), message,
                                                         nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

void CheckoutProcessor::orderOutcomeUnknownAlert(const std::string& message) {
    SC_ASSERT_MAIN_THREAD();
    auto alert = std::make_shared<platform::UIAlertView>(
        ZDRLocalizedString("order_outcome_unknown_title"),
        message.empty() ? ZDRLocalizedString("order_outcome_unknown") : message,
        std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), ZDRLocalizedString("later"),
        std::vector<std::string>{ZDRLocalizedString("check_order_again")});
    outcomeAlert_ = alert;
    alert->show();
}

void CheckoutProcessor::earlierOrderFoundAlert(const std::string& orderName) {
    SC_ASSERT_MAIN_THREAD();
    std::string message = ZDRLocalizedString("earlier_order_found");
    if (auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, orderName);
    auto alert = std::make_shared<platform::UIAlertView>(
        ZDRLocalizedString("earlier_order_found_title"), message,
        std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), ZDRLocalizedString("edit_basket"),
        std::vector<std::string>{ZDRLocalizedString("continue_checkout")});
    earlierOrderAlert_ = alert;
    alert->show();
}

void CheckoutProcessor::voucherNotAcceptedAlert(const std::string& code) {
    SC_ASSERT_MAIN_THREAD();
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("info"), voucherNotAcceptedText(code),
                                                         std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()),
                                                         ZDRLocalizedString("ok"));
    alert->show();
}

void CheckoutProcessor::alertViewClickedButtonAtIndex(platform::UIAlertView& alert, long index) {
    SC_ASSERT_MAIN_THREAD();
    if (earlierOrderAlert_.lock().get() == &alert) {
        uint32_t from = std::exchange(earlierOrderState_, kNoState);
        if (from == kNoState || state() != from) return;  // the flow has moved or ended meanwhile
        // "Check the basket" ends the checkout; going on is the user's word that the basket is to be ordered.
        if (index == alert.cancelButtonIndex()) return abort();
        send(Request::DeliveryInformation, from);
        return;
    }
    if (outcomeAlert_.lock().get() != &alert || index == alert.cancelButtonIndex()) return;
    // Asking again is sending again under the same checkout id, from the summary that is still shown.
    if (state() == kStateSummary) send(Request::PlaceOrder, kStateSummary);
}

// ---- The bill

std::string CheckoutProcessor::currencyText() { return model_->host()->currencyText(false); }

std::string CheckoutProcessor::textFromAmount(const platform::Value& amount) {
    const auto& host = model_->host();
    // Whole amounts (the shop's cents) stay exact; the divisor is applied by the rule the basket's prices follow.
    DecimalFraction value = amount.type() == platform::Value::Type::Integer
                                ? DecimalFraction(amount.toInt())
                                : DecimalFraction::of(Decimal::fromDouble(amount.toDouble()));
    // The currency by the name every other screen shows, whatever code a customer's processor would give.
    // An amount the divisor leaves none of shows nothing, as a missing price does (sendable only once shown).
    auto divided = AggregateUtil::dividedPrice(value, host->priceDivisor());
    if (!divided) return {};
    // A negative amount (a credit line) signed as the bill's reductions are, whatever the shop's locale writes.
    return CheckoutInvoiceDelegate::withMinusSign(AggregateUtil::formattedMoney(host->currencyText(false), AggregateUtil::roundedAmount(*divided)));
}

bool CheckoutProcessor::hasVoucherReduction() {
    const auto& summary = model_->summary();
    return summary && summary->voucherReduction().value_or(0) != 0;
}

bool CheckoutProcessor::hasRebatePointReduction() {
    const auto& summary = model_->summary();
    return summary && summary->rebatePointReduction().value_or(0) != 0;
}

// ---- Card payment

void CheckoutProcessor::paymentProviderCompletedWithCreditCard(const std::shared_ptr<RCreditCard>&) {
    SC_ASSERT_MAIN_THREAD();
    platform::log::write(platform::LogLevel::Warning, "checkout: a card payment completed, but the flow has no card step");
}

void CheckoutProcessor::paymentProviderFailed(const platform::ErrorPtr&) {
    SC_ASSERT_MAIN_THREAD();
    platform::log::write(platform::LogLevel::Warning, "checkout: a card payment failed, but the flow has no card step");
}

void CheckoutProcessor::paymentSucceeded(const std::shared_ptr<platform::UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (controller) controller->dismissModalViewController(true);
    paymentProviderCompletedWithCreditCard(nullptr);
}

void CheckoutProcessor::paymentFailed(const std::shared_ptr<platform::UIViewController>& controller,
                                      const platform::ErrorPtr& error) {
    SC_ASSERT_MAIN_THREAD();
    if (controller) controller->dismissModalViewController(true);
    paymentProviderFailed(error);
}

void CheckoutProcessor::paymentCancelled(const std::shared_ptr<platform::UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (controller) controller->dismissModalViewController(true);
    paymentProviderFailed(nullptr);
}

std::shared_ptr<RCreditCard> CheckoutProcessor::creditCardFromRegistration(
    const CardRegistration& registration, const std::vector<std::shared_ptr<RPaymentMethod>>& stored) {
    static std::mt19937 generator{std::random_device{}()};
    return creditCardFromRegistration(registration, stored, [] { return uint32_t(generator()); });
}

std::shared_ptr<RCreditCard> CheckoutProcessor::creditCardFromRegistration(
    const CardRegistration& registration, const std::vector<std::shared_ptr<RPaymentMethod>>& stored,
    const std::function<uint32_t()>& random) {
    auto card = std::make_shared<RCreditCard>();
    ZDRData id;
    // A number another stored method already has is drawn again.
    do {
        uint32_t value = random();
        uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        id = ZDRData::copyOf(bytes, sizeof bytes);
    } while (std::any_of(stored.begin(), stored.end(), [&](const auto& method) { return method && method->id_() == id; }));
    card->setId_(std::move(id));
    card->setName(registration.paymentMethodName);
    card->alias = registration.alias;
    card->expYear = registration.expYear;
    card->expMonth = registration.expMonth;
    card->cardHolder = registration.cardHolder;
    card->maskedNumber = registration.maskedNumber;
    return card;
}

void CheckoutProcessor::cardRegistrationSucceeded(const std::shared_ptr<platform::UIViewController>& controller,
                                                  const CardRegistration& registration) {
    SC_ASSERT_MAIN_THREAD();
    auto card = creditCardFromRegistration(registration, model_->paymentMethods());
    nextState(kStateCardRegistered);
    paymentProviderController_ = controller;
    paymentProviderCompletedWithCreditCard(card);
}
