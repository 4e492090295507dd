#include "webservice/CheckoutRequestLoader.h"

#include <algorithm>
#include <limits>

#include <libxml/tree.h>
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "webservice/LoaderHost.h"
#include "webservice/LoginRequestLoader.h"
#include "webservice/SOAPFault.h"
#include "webservice/SoapBinding.h"
#include "webservice/SoapResponse.h"

namespace webservice {

// ---- CheckoutRequestLoader

CheckoutRequestLoader::CheckoutRequestLoader(std::weak_ptr<ResponseHandler> handler, std::weak_ptr<CheckoutLoaderModel> model,
                                             std::shared_ptr<LoaderHost> host)
    : AsyncLoader(std::move(handler), std::move(host)),
      model_(std::move(model)),
      url_(this->host()->checkoutURL()),
      shopId_(this->host()->shopId()) {}

CheckoutRequestLoader::~CheckoutRequestLoader() {
    if (bindingOperation_ && platform::RunLoop::isMainThread()) bindingOperation_->cancel();
}

std::shared_ptr<CheckoutBinding> CheckoutRequestLoader::binding() const {
    auto binding = CheckoutService::CheckoutBinding();
    binding->setAddress(url_);
    binding->setLogXMLInOut(logXMLInOut());
    return binding;
}

std::weak_ptr<CheckoutBindingResponseDelegate> CheckoutRequestLoader::selfAsDelegate() {
    return std::dynamic_pointer_cast<CheckoutBindingResponseDelegate>(sharedLoader());
}

template <class Loader>
std::shared_ptr<AsyncLoaderWrapper> CheckoutRequestLoader::wrap(std::weak_ptr<ResponseHandler> handler,
                                                                std::weak_ptr<CheckoutLoaderModel> model,
                                                                std::shared_ptr<LoaderHost> host) {
    auto main = std::make_shared<Loader>(std::move(handler), std::move(model), host);
    auto asked = main->host();
    auto login = std::make_shared<LoginRequestLoader>(std::weak_ptr<ResponseHandler>(), asked->username(),
                                                      asked->password(), main->shopId(), std::move(host));
    login->setRenewsRememberedLogin(true);
    return AsyncLoaderWrapper::make(main, login);
}

template <class M>
void CheckoutRequestLoader::fillOrderRequest(M& message, const CheckoutLoaderModel& model) const {
    message.setOrder(model.order());
    message.setDeliveryMethodId(model.selectedDeliveryMethodId());
    message.setDeliveryAddressId(model.deliveryAddressId());
    message.setDeliveryAddress(model.deliveryAddress());
    message.setDeliveryDate(model.deliveryDate());
    auto comments = model.orderComments();
    if (!comments.empty() && comments.front()) message.setReference(comments.front()->text());
    message.setPartDelivery(platform::SoapBoolean(model.partDeliverySelected()));
    message.setVoucher(model.voucher());
    message.setDevice(model.device());
    message.setSessionId(model.sessionId());
    message.setRequestContext(requestContextForShopId(shopId_));
}

bool CheckoutRequestLoader::shopWasLeft() const { return host()->shopId() != shopId_; }

void CheckoutRequestLoader::onPreExecute() {
    if (!isExecuting()) return;
    // Whatever session is held now is the shop's the user chose since: this shop's request must not carry it.
    if (shopWasLeft()) {
        onError(loaderError(kLoaderErrorShopLeft));
        return;
    }
    if (!url_ || url_->empty()) {
        // No service to post to: end the run instead of waiting for a call that cannot be made. It fails as an
        // address the HTTP client cannot use would (with the address it had): the user reads that the service's
        // address is missing, not that the network is, and an order so ended is known never to have been sent.
        onError(platform::makeError(platform::kHttpErrorDomain, long(platform::HttpErrorCode::BadUrl),
                                    "No checkout service address is configured",
                                    platform::Value(platform::Value::Dictionary{{"url", platform::Value(url_.value_or(""))}})));
        return;
    }
    auto model = model_.lock();
    if (!model) {
        onError(loaderError(kLoaderErrorParameters));
        return;
    }
    starting_ = true;
    bindingOperation_ = startCall(binding(), *model);
    starting_ = false;
    AsyncLoader::onPreExecute();
}

bool CheckoutRequestLoader::sendAgain() {
    auto model = model_.lock();
    if (!model) return false;
    starting_ = true;
    bindingOperation_ = startCall(binding(), *model);
    starting_ = false;
    return true;
}

void CheckoutRequestLoader::onError(const platform::ErrorPtr& error) {
    // Out when the user left the shop, and failed so that it would be sent again after a re-login: that login
    // would be to the shop left, its session replacing the one of the shop chosen.
    if (isExecuting() && error && error->domain() != kLoaderErrorShopLeft && shopWasLeft() && failureCallsForReLogin(error)) {
        platform::log::write(platform::LogLevel::Info, className() + ": the user chose another shop while the call was out (" +
                                                           describeLoaderFailure(*error) + "); not sent again");
        AsyncLoader::onError(loaderError(kLoaderErrorShopLeft));
        return;
    }
    AsyncLoader::onError(error);
}

bool CheckoutRequestLoader::mayRepeatAfterFailure(const platform::ErrorPtr& error) const {
    if (error && error->domain() == kLoaderErrorShopLeft) return false;
    return !shopWasLeft() && failureCallsForReLogin(error);
}

void CheckoutRequestLoader::onCancelled() {
    if (bindingOperation_) {
        bindingOperation_->cancel();
        bindingOperation_.reset();
    }
    AsyncLoader::onCancelled();
}

void CheckoutRequestLoader::operationCompletedWithResponse(const std::shared_ptr<CheckoutBindingOperation>& operation,
                                                           const std::shared_ptr<CheckoutBindingResponse>& response) {
    auto completion = std::make_shared<CheckoutResponse>(operation, response);
    if (platform::RunLoop::isMainThread() && !starting_) {
        checkoutResponse(completion);
        return;
    }
    // From another thread, or while the call is still being started: evaluate once it is the current one.
    auto self = std::static_pointer_cast<CheckoutRequestLoader>(sharedLoader());
    platform::MainLoop::post([self, completion] { self->checkoutResponse(completion); });
}

void CheckoutRequestLoader::checkoutResponse(const std::shared_ptr<CheckoutResponse>& response) {
    const bool awaited = response && bindingOperation_ && response->operation() == bindingOperation_;
    const bool pending = bindingOperation_ != nullptr;
    bindingOperation_.reset();
    finishBindingCall(awaited, pending, awaited ? response->response() : nullptr);
}

// ---- GetDeliveryInformationLoader

std::shared_ptr<AsyncLoaderWrapper> GetDeliveryInformationLoader::wrappedLoaderWithResponseHandler(
    std::weak_ptr<ResponseHandler> handler, std::weak_ptr<CheckoutLoaderModel> model, std::shared_ptr<LoaderHost> host) {
    return wrap<GetDeliveryInformationLoader>(std::move(handler), std::move(model), std::move(host));
}

std::shared_ptr<CheckoutBindingOperation> GetDeliveryInformationLoader::startCall(
    const std::shared_ptr<CheckoutBinding>& binding, const CheckoutLoaderModel& model) {
    return binding->getDeliveryInformationAsyncUsingParametersZDR(requestMessage(model), selfAsDelegate());
}

std::shared_ptr<CheckoutService_getDeliveryInformation> GetDeliveryInformationLoader::requestMessage(
    const CheckoutLoaderModel& model) const {
    auto message = std::make_shared<CheckoutService_getDeliveryInformation>();
    message->setSessionId(model.sessionId());
    message->setRequestContext(requestContextForShopId(shopId()));
    return message;
}

void GetDeliveryInformationLoader::onPostExecute(const std::shared_ptr<platform::Object>& result) {
    if (!isExecuting()) return;
    if (auto reply = std::dynamic_pointer_cast<CheckoutService_getDeliveryInformationResponse>(result)) {
        if (!reply->result()) {
            // Empty lists would replace the stored addresses: keep what is there.
            onError(loaderError(kLoaderErrorResult));
            return;
        }
        if (auto model = this->model()) {
            model->updateAddresses(reply->result()->deliveryAddress());
            model->setDeliveryMethods(reply->result()->deliveryMethod());
        }
    }
    AsyncLoader::onPostExecute(result);
}

// ---- GetSummaryLoader

std::shared_ptr<AsyncLoaderWrapper> GetSummaryLoader::wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                                      std::weak_ptr<CheckoutLoaderModel> model,
                                                                                      std::shared_ptr<LoaderHost> host) {
    return wrap<GetSummaryLoader>(std::move(handler), std::move(model), std::move(host));
}

namespace {
// An order as a request writes it: two orders that write alike are priced alike.
std::string writtenOrder(const types_Order* order) {
    if (!order) return {};
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr node = order->xmlNodeForDoc(doc, "order");
    xmlDocSetRootElement(doc, node);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    xmlFreeDoc(doc);
    return text;
}

// How often one run asks again for a basket that changed while it was priced; a basket changed faster than the
// shop answers is not chased for ever.
constexpr int kSummaryAskedAgainAtMost = 3;
}  // namespace

std::shared_ptr<CheckoutBindingOperation> GetSummaryLoader::startCall(const std::shared_ptr<CheckoutBinding>& binding,
                                                                      const CheckoutLoaderModel& model) {
    auto message = requestMessage(model);
    sentOrder_ = writtenOrder(message->order().get());
    return binding->getSummaryAsyncUsingParametersZDR(message, selfAsDelegate());
}

std::shared_ptr<CheckoutService_getSummary> GetSummaryLoader::requestMessage(const CheckoutLoaderModel& model) const {
    auto message = std::make_shared<CheckoutService_getSummary>();
    fillOrderRequest(*message, model);
    message->setCheckoutId(model.summaryCheckoutId());
    return message;
}

void GetSummaryLoader::onPreExecute() {
    askedAgain_ = 0;
    CheckoutRequestLoader::onPreExecute();
}

void GetSummaryLoader::onPostExecute(const std::shared_ptr<platform::Object>& result) {
    if (!isExecuting()) return;
    if (auto reply = std::dynamic_pointer_cast<CheckoutService_getSummaryResponse>(result)) {
        // The bill of a basket that changed since it was sent: shown, it would not be the basket's, and its
        // checkout id would place the earlier basket's order.
        if (auto model = this->model(); model && writtenOrder(model->order().get()) != sentOrder_) {
            // No order any more (the checkout was ended): nothing to ask a bill of.
            if (!model->order()) {
                onError(loaderError(kLoaderErrorResult));
                return;
            }
            if (askedAgain_ >= kSummaryAskedAgainAtMost) {
                onError(platform::makeError(kLoaderErrorResult, kLoaderErrorCode, kOrderKeptChanging));
                return;
            }
            if (shopWasLeft()) {
                onError(loaderError(kLoaderErrorShopLeft));
                return;
            }
            ++askedAgain_;
            platform::log::write(platform::LogLevel::Info,
                                 className() + ": the basket changed while its summary was priced; asked again");
            if (sendAgain()) return;
        }
        // A bill without its amounts would show 0.00 where the shop's total belongs, and the order could be
        // sent from it: no summary is taken rather than one without its subtotal and total.
        // An amount at the 32-bit limits is one the reading saturated (the shop's figure did not fit): the bill
        // would show that limit as the sum.
        const auto& summary = reply->result() ? reply->result()->summary() : nullptr;
        auto saturated = [](const std::optional<int32_t>& amount) {
            return amount && (*amount == std::numeric_limits<int32_t>::max() || *amount == std::numeric_limits<int32_t>::min());
        };
        // So is one on a line of the bill or of its VAT: that line would show the limit.
        auto lineSaturated = [&](const auto& line) { return line && saturated(line->amount()); };
        if (!summary || !summary->subTotal() || !summary->total() ||
            std::ranges::any_of(std::initializer_list<std::optional<int32_t>>{summary->subTotal(), summary->total(),
                                                                              summary->deliveryCosts(),
                                                                              summary->voucherReduction(),
                                                                              summary->rebatePointReduction()},
                                saturated) ||
            std::ranges::any_of(summary->summaryPosition(), lineSaturated) ||
            std::ranges::any_of(summary->vatValue(), lineSaturated)) {
            onError(loaderError(kLoaderErrorResult));
            return;
        }
        if (auto model = this->model()) {
            model->setSummary(reply->result()->summary());
            model->updateWithSoapFullfillments(reply->result()->fullfillment());
            // A summary without a checkout id clears the previous one: an order placed under an earlier
            // checkout's id would be answered with that earlier order instead of being placed. (The model keeps
            // the id of an order of this basket whose outcome is unknown, whatever the reply says.)
            model->setCheckoutId(reply->result()->checkoutId());
        }
    }
    AsyncLoader::onPostExecute(result);
}

std::string GetSummaryLoader::messageFromError(const platform::ErrorPtr& error) const {
    if (error && error->domain() == kLoaderErrorResult && error->message() == kOrderKeptChanging)
        return host()->localizedString("The order has changed. Please check the summary again.");
    return CheckoutRequestLoader::messageFromError(error);
}

// ---- PlaceOrderLoader

std::shared_ptr<AsyncLoaderWrapper> PlaceOrderLoader::wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                                      std::weak_ptr<CheckoutLoaderModel> model,
                                                                                      std::shared_ptr<LoaderHost> host) {
    return wrap<PlaceOrderLoader>(std::move(handler), std::move(model), std::move(host));
}

std::shared_ptr<CheckoutBindingOperation> PlaceOrderLoader::startCall(const std::shared_ptr<CheckoutBinding>& binding,
                                                                      const CheckoutLoaderModel& model) {
    return binding->placeOrderAsyncUsingParametersZDR(requestMessage(model), selfAsDelegate());
}

std::shared_ptr<CheckoutService_placeOrder> PlaceOrderLoader::requestMessage(const CheckoutLoaderModel& model) const {
    auto message = std::make_shared<CheckoutService_placeOrder>();
    fillOrderRequest(*message, model);
    message->setCheckoutId(model.checkoutId());
    return message;
}

namespace {
// An order element with nothing in it that tells which order the shop holds or what it holds: no id, no name
// (or a blank one), no position. Taking it would empty the basket and keep a record of nothing in its place.
bool orderNamesNothing(const types_Order& order) {
    const bool id = order.id_() && !order.id_()->empty();
    const bool name = order.name() && order.name()->find_first_not_of(" \t\r\n") != std::string::npos;
    const bool lines = std::ranges::any_of(order.position(), [](const auto& position) { return position != nullptr; });
    return !id && !name && !lines;
}
}  // namespace

void PlaceOrderLoader::onPostExecute(const std::shared_ptr<platform::Object>& result) {
    if (!isExecuting()) return;
    if (auto reply = std::dynamic_pointer_cast<CheckoutService_placeOrderResponse>(result)) {
        // Without the placed order there is nothing to store: the basket stays as it is, and the order's outcome
        // is unknown (the next send asks the shop about the same checkout). An empty order element is no more.
        if (!reply->result() || !reply->result()->order() || orderNamesNothing(*reply->result()->order())) {
            onError(loaderError(kLoaderErrorResult));
            return;
        }
        if (auto model = this->model()) {
            model->setAcceptanceMessage(reply->result()->acceptanceMessage());
            model->finalizeWithSoapOrder(reply->result()->order());
        }
    }
    AsyncLoader::onPostExecute(result);
}

std::string PlaceOrderLoader::messageFromError(const platform::ErrorPtr& error) const {
    if (error && error->domain() == kLoaderErrorResult) return host()->localizedString("order_not_confirmed");
    return CheckoutRequestLoader::messageFromError(error);
}

namespace {
// Whether a SOAP fault is the shop's own failure ("Server" in SOAP 1.1, "Receiver" in 1.2, with or without a
// namespace prefix and a dotted sub-code such as "Server.Timeout"): it may come after the shop acted on the
// order, so it refuses nothing. A fault that names the refused session or a changed order is a refusal
// whatever its code; a fault without a code stays one too.
bool placeOrderFaultIsTheShopsOwn(const platform::Error& error) {
    const platform::Value& info = error.userInfo();
    const std::string detail = info["detail"].isNone() ? std::string() : info["detail"].toString();
    if (detail == "authenticationException" || detail == "modelChangedException") return false;
    const platform::Value& codeValue = info["faultcode"];
    if (codeValue.isNone()) return false;
    std::string code = codeValue.toString();
    if (auto colon = code.rfind(':'); colon != std::string::npos) code.erase(0, colon + 1);
    for (const char* own : {"Server", "Receiver"}) {
        const std::string name(own);
        if (code == name || code.rfind(name + ".", 0) == 0) return true;
    }
    return false;
}

// A status the checkout service sent with a body in a SOAP type that held neither the reply nor a fault: the
// answer was meant to be read, so the status does not show that the order went unread.
bool statusCameWithAnUnreadAnswer(const platform::Error& error) {
    return error.domain() == kCheckoutServiceDescription.httpErrorDomain && error.underlying() &&
           error.underlying()->domain() == kCheckoutServiceDescription.xmlErrorDomain;
}
}  // namespace

bool PlaceOrderLoader::outcomeIsUnknown(const platform::ErrorPtr& error) {
    // Cancelled while running: the request may have gone out.
    if (!error) return true;
    // The re-login failed: placeOrder is repeated only after the shop refused its session, so this send
    // placed nothing, whatever the re-login met.
    if (failedInReLogin(*error)) return false;
    const std::string& domain = error->domain();
    // A fault of the shop's own side may come after it placed the order; any other fault refused it.
    if (domain == kSoapFaultErrorDomain) return placeOrderFaultIsTheShopsOwn(*error);
    if (domain == kConnectionAuthenticationErrorDomain) return false;
    // Not sent at all: no model, no service address, a shop the user had left (or, left while it was out, refused
    // for its session and not sent again).
    if (domain == kLoaderErrorParameters || domain == kLoaderErrorShopLeft) return false;
    if (domain == platform::kHttpErrorDomain) {
        // Failures before the request reached the shop; a time-out, a lost connection or a cut answer may
        // come after the shop took the order.
        switch (static_cast<platform::HttpErrorCode>(error->code())) {
            case platform::HttpErrorCode::CannotConnect:
            case platform::HttpErrorCode::HostNotFound:
            case platform::HttpErrorCode::BadUrl:
            case platform::HttpErrorCode::SecureConnectionFailed: return false;
            default: return true;
        }
    }
    // A status the service gave instead of a SOAP answer: a refusal of the request (4xx) says nothing was
    // done; a server error (5xx) or an answer of another kind may come after the order was taken.
    if (domain == kCheckoutServiceDescription.httpErrorDomain)
        return statusCameWithAnUnreadAnswer(*error) || !(error->code() >= 400 && error->code() < 500);
    // An unreadable answer, an answer without the order, or a report of no use: the shop may hold it.
    return true;
}

const char* PlaceOrderLoader::outcomeUnknownAnswerKey(const platform::ErrorPtr& error) {
    if (!error) return nullptr;
    if (statusCameWithAnUnreadAnswer(*error)) return "order_answer_server_error";
    switch (loaderFailureOf(*error)) {
        case LoaderFailure::ShopFault:
        case LoaderFailure::ServerError: return "order_answer_server_error";
        case LoaderFailure::UnreadableReply:
            return error->domain() == kLoaderErrorResult ? "order_answer_without_order" : "order_answer_unreadable";
        case LoaderFailure::Redirected: return "order_answer_redirected";
        case LoaderFailure::NoConnection:
        case LoaderFailure::TimedOut:
        case LoaderFailure::Authentication:
        case LoaderFailure::Cancelled:
        case LoaderFailure::Other: break;
    }
    return nullptr;
}

bool PlaceOrderLoader::shopAnsweredWithError(const platform::ErrorPtr& error) {
    if (!error || failedInReLogin(*error)) return false;
    const std::string& domain = error->domain();
    return domain == kSoapFaultErrorDomain || domain == kConnectionAuthenticationErrorDomain ||
           domain == kCheckoutServiceDescription.httpErrorDomain;
}

bool PlaceOrderLoader::isRefusalByTheShop(const platform::ErrorPtr& error, const std::shared_ptr<LoaderHost>& host) {
    if (!error || error->domain() != kSoapFaultErrorDomain) return false;
    // A fault of the re-login refused the login, not the order: an order sent earlier under this checkout id
    // may still be in the shop.
    if (failedInReLogin(*error)) return false;
    if (placeOrderFaultIsTheShopsOwn(*error)) return false;
    // Asked by the checkout about a loader's error after the loader has finished: the installed host when the
    // caller names none.
    auto reader = host ? host : LoaderHost::shared();
    return !reader->asyncLoaderErrorIsException(*error, "authenticationException");
}

bool PlaceOrderLoader::failureCallsForReLogin(const platform::ErrorPtr& error) const {
    // Only a refused session proves that no order was placed: the shop's fault that says so, or the checkout
    // service's 401 or 403, which refuses the call before the service reads it. Without the repeat a session
    // refused so would be refused at every send, as nothing else on the summary renews it.
    if (!error) return false;
    if (error->domain() == kCheckoutServiceDescription.httpErrorDomain)
        return !statusCameWithAnUnreadAnswer(*error) && (error->code() == 401 || error->code() == 403);
    return host()->asyncLoaderErrorIsException(*error, "authenticationException");
}

}  // namespace webservice
