#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "webservice/AsyncLoader.h"
#include "webservice/AsyncLoaderWrapper.h"
#include "webservice/CheckoutBinding.h"
#include "webservice/CheckoutLoaderModel.h"

namespace webservice {

// One completion of a checkout-service call, carried to the main thread.
class CheckoutResponse : public platform::Object {
public:
    CheckoutResponse(std::shared_ptr<CheckoutBindingOperation> operation, std::shared_ptr<CheckoutBindingResponse> response)
        : operation_(std::move(operation)), response_(std::move(response)) {}
    const std::shared_ptr<CheckoutBindingOperation>& operation() const { return operation_; }
    const std::shared_ptr<CheckoutBindingResponse>& response() const { return response_; }

private:
    std::shared_ptr<CheckoutBindingOperation> operation_;
    std::shared_ptr<CheckoutBindingResponse> response_;
};

// The base of the checkout loaders: builds its request from the checkout model when it runs, sends it
// through a fresh checkout binding to the checkout URL (read once, when the loader is made), stores what the
// reply carries in the model and hands the reply message to the handler. The model is held weakly. The shop is
// the one selected when the loader is made, like the URL: a call repeated after a re-login goes on in the context
// of that shop.
//
// A call is sent only while its shop is the one selected. The session the remote user holds is the one of the
// shop selected now (a switch logs the user out, the next login is to the new shop), so a call made for a shop
// the user has left since would carry the new shop's session with the old shop's context and basket: it fails
// with "SHOPLEFT" instead, nothing sent. A call that was out when the user left, and failed in a way that calls
// for a re-login, fails so too: the re-login would be to the shop left, and its session would replace the new
// shop's. An answer that comes after the user left is taken as it comes (an order the shop placed is recorded).
//
// A reply wrapper without its result is a failure ("RESULT") that leaves the model as it was (a placed order
// without result must not empty the basket); a summary without a checkout id clears the previous one. Without a
// checkout URL (the HTTP client's BadUrl, as for an address it cannot use), or without a model when the request
// is built, the run fails at once, nothing sent. A cancelled call, or one
// running when the loader is destroyed, has its connection cancelled; its late completion changes nothing.
class CheckoutRequestLoader : public AsyncLoader, public CheckoutBindingResponseDelegate {
public:
    CheckoutRequestLoader(std::weak_ptr<ResponseHandler> handler, std::weak_ptr<CheckoutLoaderModel> model,
                          std::shared_ptr<LoaderHost> host = nullptr);
    ~CheckoutRequestLoader() override;

    void onPreExecute() override;
    void onCancelled() override;
    void onError(const platform::ErrorPtr& error) override;
    // Never after "SHOPLEFT", nor once the user has left the loader's shop; else as failureCallsForReLogin says.
    bool mayRepeatAfterFailure(const platform::ErrorPtr& error) const final;
    void operationCompletedWithResponse(const std::shared_ptr<CheckoutBindingOperation>& operation,
                                        const std::shared_ptr<CheckoutBindingResponse>& response) override;
    void checkoutResponse(const std::shared_ptr<CheckoutResponse>& response);

    std::shared_ptr<CheckoutLoaderModel> model() const { return model_.lock(); }
    const std::shared_ptr<CheckoutBindingOperation>& bindingOperation() const { return bindingOperation_; }
    void setBindingOperation(std::shared_ptr<CheckoutBindingOperation> op) { bindingOperation_ = std::move(op); }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
    // The shop whose request context the requests carry.
    uint32_t shopId() const { return shopId_; }
    // Whether the user has chosen another shop since the loader was made.
    bool shopWasLeft() const;

    // A new binding pointed at the loader's URL, logging as the loader says.
    std::shared_ptr<CheckoutBinding> binding() const;

protected:
    // Whether a failure of this call calls for a re-login and a repeat, whatever shop is selected: every failure
    // unless a loader narrows it.
    virtual bool failureCallsForReLogin(const platform::ErrorPtr& error) const { (void)error; return true; }
    // Sends the request again, built anew from the model as it is now; false (nothing sent) without a model.
    // The caller checks that the shop was not left.
    bool sendAgain();
    // Builds the request from the model and starts it on the binding.
    virtual std::shared_ptr<CheckoutBindingOperation> startCall(const std::shared_ptr<CheckoutBinding>& binding,
                                                                const CheckoutLoaderModel& model) = 0;
    std::weak_ptr<CheckoutBindingResponseDelegate> selfAsDelegate();
    // The fields that getSummary and placeOrder share.
    template <class M>
    void fillOrderRequest(M& message, const CheckoutLoaderModel& model) const;

    template <class Loader>
    static std::shared_ptr<AsyncLoaderWrapper> wrap(std::weak_ptr<ResponseHandler> handler,
                                                    std::weak_ptr<CheckoutLoaderModel> model,
                                                    std::shared_ptr<LoaderHost> host);

private:
    std::weak_ptr<CheckoutLoaderModel> model_;
    std::optional<std::string> url_;
    uint32_t shopId_;
    std::shared_ptr<CheckoutBindingOperation> bindingOperation_;
    bool starting_ = false;
};

// The customer's delivery addresses and the delivery methods on offer.
class GetDeliveryInformationLoader : public CheckoutRequestLoader {
public:
    using CheckoutRequestLoader::CheckoutRequestLoader;
    // This loader wrapped for one re-login with the remembered credentials, both loaders over `host` (none:
    // the installed one).
    static std::shared_ptr<AsyncLoaderWrapper> wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                                std::weak_ptr<CheckoutLoaderModel> model,
                                                                                std::shared_ptr<LoaderHost> host = nullptr);
    // The request as it is sent now, from the model's current values.
    std::shared_ptr<CheckoutService_getDeliveryInformation> requestMessage(const CheckoutLoaderModel& model) const;
    void onPostExecute(const std::shared_ptr<platform::Object>& result) override;

protected:
    std::shared_ptr<CheckoutBindingOperation> startCall(const std::shared_ptr<CheckoutBinding>& binding,
                                                        const CheckoutLoaderModel& model) override;
};

// The priced summary of the order with the customer's choices, and the checkout id. A reply that comes when
// the model's order is no longer the one the request carried (the basket changed while the shop priced it) is
// not taken, neither its bill nor its checkout id: the summary is asked again of the order as it is now, a few
// times at most (then the run fails with "RESULT"), and the handler hears only of the last answer. A reply whose
// summary is missing, lacks its subtotal or total, or has an amount (of its sums, of a line or of its VAT) the reading
// saturated at the 32-bit limits (the shop's figure did not fit) is a failure (RESULT) that leaves the model as
// it was: its bill would show a wrong sum, 0.00 or the limit, and could be sent.
class GetSummaryLoader : public CheckoutRequestLoader {
public:
    using CheckoutRequestLoader::CheckoutRequestLoader;
    static std::shared_ptr<AsyncLoaderWrapper> wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                                std::weak_ptr<CheckoutLoaderModel> model,
                                                                                std::shared_ptr<LoaderHost> host = nullptr);
    // The request as it is sent now, from the model's current values.
    std::shared_ptr<CheckoutService_getSummary> requestMessage(const CheckoutLoaderModel& model) const;
    void onPreExecute() override;
    void onPostExecute(const std::shared_ptr<platform::Object>& result) override;
    // A run that gave up on a basket changed each time its bill was out says that the order changed: every
    // answer was read, none priced the basket as it is.
    std::string messageFromError(const platform::ErrorPtr& error) const override;

    // The description of the "RESULT" failure of a run that gave up on a basket that kept changing.
    static constexpr const char* kOrderKeptChanging = "The basket changed each time its summary was priced";

protected:
    std::shared_ptr<CheckoutBindingOperation> startCall(const std::shared_ptr<CheckoutBinding>& binding,
                                                        const CheckoutLoaderModel& model) override;

private:
    std::string sentOrder_;  // the order the last request carried, as written in it
    int askedAgain_ = 0;     // the requests sent again in this run for a basket changed meanwhile
};

// Places the order under the checkout id of the last summary. It is repeated after a re-login only when the
// server refused the session ("authenticationException", or the checkout service's HTTP 401 or 403), so no
// order was placed; any other failure (a
// reply lost after the server accepted the order) goes to the handler, and a repeat by the user carries the
// same checkout id, which the server answers with the order it already placed. That is why a repeat after an
// unknown outcome does not ask for a new summary first: the new summary's checkout id would let the server
// place the order a second time.
class PlaceOrderLoader : public CheckoutRequestLoader {
public:
    using CheckoutRequestLoader::CheckoutRequestLoader;
    static std::shared_ptr<AsyncLoaderWrapper> wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                                std::weak_ptr<CheckoutLoaderModel> model,
                                                                                std::shared_ptr<LoaderHost> host = nullptr);
    // The request as it is sent now, from the model's current values.
    std::shared_ptr<CheckoutService_placeOrder> requestMessage(const CheckoutLoaderModel& model) const;
    void onPostExecute(const std::shared_ptr<platform::Object>& result) override;
    // Whether a placeOrder that failed with `error` (none: cancelled while running) may have been placed: true
    // unless the shop refused it with a fault or the request never reached the shop (no connection, no such
    // host, a refusal of the HTTP request; not one sent with a body in a SOAP type, see kBadReplyXmlCode). A fault of the shop's own side (code "Server" or "Receiver") is no
    // refusal: it may come after the order was placed. The checkout then keeps its checkout id for the repeat.
    // A failure of the wrapper's re-login (`failedInReLogin`) is known: the shop had refused the session.
    static bool outcomeIsUnknown(const platform::ErrorPtr& error);
    // Whether `error` is the shop's own answer about the order it was asked to place: a fault that refuses it
    // (not a refused session, which says nothing of the order, nor a fault of the shop's own side, nor a fault
    // that refused the wrapper's re-login). Only such an answer proves that an order sent
    // earlier under the same checkout id, whose answer was lost, is not held by the shop.
    // `host` reads the fault (none: the installed host).
    static bool isRefusalByTheShop(const platform::ErrorPtr& error, const std::shared_ptr<LoaderHost>& host = nullptr);
    // For a placeOrder whose outcome is unknown (`outcomeIsUnknown`), the string-table key of what came back
    // instead of the placed order: an error of the shop's side ("order_answer_server_error"), an answer that
    // cannot be read ("order_answer_unreadable") or holds no order ("order_answer_without_order"), a redirect
    // ("order_answer_redirected"); none when no answer came (lost, timed out, given up by the user).
    static const char* outcomeUnknownAnswerKey(const platform::ErrorPtr& error);
    // Whether the checkout service itself answered this placeOrder with an error (a status, a fault, a repeated
    // authentication challenge), as opposed to the call never reaching it, never being sent, or the wrapper's
    // re-login failing before it was sent again. Asked of a repeat whose outcome is known not to have placed
    // an order: an order sent earlier under the same checkout id stays pending either way, but the user is
    // told whether the question reached the shop.
    static bool shopAnsweredWithError(const platform::ErrorPtr& error);
    // A reply without the placed order tells the user that the order was not confirmed ("order_not_confirmed"):
    // the basket stays, and sending again asks the shop about the same checkout.
    std::string messageFromError(const platform::ErrorPtr& error) const override;

protected:
    bool failureCallsForReLogin(const platform::ErrorPtr& error) const override;
    std::shared_ptr<CheckoutBindingOperation> startCall(const std::shared_ptr<CheckoutBinding>& binding,
                                                        const CheckoutLoaderModel& model) override;
};

}  // namespace webservice
