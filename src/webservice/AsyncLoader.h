#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include "platform/Error.h"
#include "platform/Object.h"
#include "webservice/TypesSchema.h"

namespace webservice {

class LoaderHost;

// The loaders' own errors: one of these domains, code -1, no user information.
inline constexpr const char* kLoaderErrorBindingOperation = "BINDINGOPERATION";  // a report of another call
inline constexpr const char* kLoaderErrorBindingResponse = "BINDINGRESPONSE";    // a binding result of no use
inline constexpr const char* kLoaderErrorBodyParts = "BODYPARTS";                // no or several reply parts
inline constexpr const char* kLoaderErrorParameters = "PARAMETERS";              // no request message
inline constexpr const char* kLoaderErrorResult = "RESULT";                      // not the expected reply
inline constexpr const char* kLoaderErrorFatal = "FATAL";                        // a wrapper event out of phase
inline constexpr const char* kLoaderErrorLoggedOut = "LOGGEDOUT";  // the login a re-login renews was ended meanwhile
inline constexpr const char* kLoaderErrorShopChanged = "SHOPCHANGED";  // a login answered after a switch to another shop
inline constexpr const char* kLoaderErrorShopLeft = "SHOPLEFT";  // a checkout call for a shop the user has left since
inline constexpr long kLoaderErrorCode = -1;

platform::ErrorPtr loaderError(const char* domain);

// What went wrong in a loader's call, as the user is told it and the log names it. Every error a loader
// reports falls into one kind by its domain and code ("<Service>" is "Login" or "Checkout"); the errors
// themselves travel unchanged, so a caller that must decide more finely (whether an order may have been
// placed) reads the domain and code, as listed here with what each says about the request:
// - NoConnection: "HttpClient" (platform::kHttpErrorDomain) 4 CannotConnect, 5 HostNotFound, 7 BadUrl,
//   9 SecureConnectionFailed: the request never reached the shop. "HttpClient"
//   6 ConnectionLost, 1 Unknown, 11 NoDelivery: the connection broke; the request may have reached it.
// - TimedOut: "HttpClient" 3 TimedOut (the binding's time-out bounds the whole call): the request may have
//   reached the shop and been carried out.
// - ShopFault: "SOAP" (kSoapFaultErrorDomain) -1, user info "faultstring", "detail", ...: the shop read the
//   request and refused it.
// - UnreadableReply: the shop's server answered, but with nothing the application can read; the request
//   reached it and its outcome is unknown. "<Service>BindingResponseXML" 1 (not well-formed, empty, a DOCTYPE
//   as in an entity attack, too deep); "<Service>BindingResponseHTTP" 1 (not XML, such as an HTML page, with
//   a status below 400); "HttpClient" 8 ResponseTooLarge (beyond the reply limit, refused while arriving);
//   "SoapMapping" (kSoapMappingErrorDomain), any code (the reply element does not fit its class);
//   "BODYPARTS", "BINDINGRESPONSE", "RESULT" -1 (no, several or the wrong reply object).
// - ServerError: "<Service>BindingResponseHTTP" with the HTTP status (400 or more, other than 401 and 403) as
//   code, a reply that is not XML: the server (or a proxy before it) failed; the outcome is unknown.
// - Redirected: "<Service>BindingResponseHTTP" with a 3xx status as code: the service sent the call to another
//   address, where nothing of it was sent (a SOAP call follows no redirect). Of a request that follows redirects
//   (the sync): "HttpClient" 10 TooManyRedirects, sent on and on until the client gave up; "HttpClient"
//   12 RedirectRefused, sent to an address of another scheme (or from https to http), where nothing went.
// - Authentication: "Connection Authentication" 0 (a second HTTP authentication challenge),
//   "<Service>BindingResponseHTTP" 401 or 403: refused before the service read the request. "LOGGEDOUT" -1: the
//   user logged out (or in as someone else) while a re-login renewed the earlier login; nothing of it is kept.
//   "SHOPCHANGED" -1: the user chose another shop while a login for the shop left was out; nothing of it is kept.
//   "SHOPLEFT" -1: a checkout call made for a shop the user has left since: not sent (or, left while it was out
//   and refused for its session, not sent again after a re-login); an order so ended was not placed.
// - Cancelled: "HttpClient" 2 Cancelled: the call was stopped by the application.
// - Other: anything else: the sync engine's errors ("ZDRSynchronizer", "SYNCNOTSTARTED"), and the loaders' own
//   failures "PARAMETERS", "FATAL", "BINDINGOPERATION" (isLoaderOwnFailure), which blame neither network nor shop.
enum class LoaderFailure {
    NoConnection,
    TimedOut,
    ShopFault,
    UnreadableReply,
    ServerError,
    Redirected,
    Authentication,
    Cancelled,
    Other
};
LoaderFailure loaderFailureOf(const platform::Error& error);
// "no connection", "time-out", "shop fault", "unreadable reply", "server error", "redirect", "authentication",
// "cancelled", "other": the kind as the log names it.
const char* loaderFailureName(LoaderFailure failure);
// The key of the user's text in the default string table for the kinds the loader layer words itself
// ("no_network_connection" or, for a connection that broke off (ConnectionLost), "connection_broke_off", for
// an address the client cannot use (BadUrl), "service_address_not_valid" and, for a server name that does not
// resolve (HostNotFound), "server_not_found",
// "request_timed_out", "unreadable_reply", "shop_server_error" or, for 503,
// "service_temporarily_unavailable_error", "service_redirected" ("service_redirect_loop" for TooManyRedirects),
// "authentication_failed" ("logged_out_during_request" for "LOGGEDOUT", "shop_changed_during_login" for
// "SHOPCHANGED", "shop_left_call_not_carried_out" for "SHOPLEFT", "session_not_accepted" for a 401 or 403
// of a service other than the login, which checks no user name or password), "shop_refused_request" for a fault
// without a text of its own, "request_not_carried_out" for a loader's own failure); empty for the kinds whose
// text the project hooks give (Cancelled, and Other but for a loader's own failure).
std::string loaderFailureTextKey(const platform::Error& error);
// A failure of the loader itself ("PARAMETERS", "FATAL", "BINDINGOPERATION"): a request it could not build, a
// wrapper event out of phase, the report of a call it no longer waited for.
bool isLoaderOwnFailure(const platform::Error& error);
// One log line's worth: the kind, then the error's domain, code and description (with its causes), e.g.
// "time-out (HttpClient 3: The request took longer than its deadline.)"; within "no connection", a BadUrl reads
// "bad address", a HostNotFound "host not found" and a ConnectionLost "connection broke off"; a TooManyRedirects
// reads "redirect loop". Of kind Other, the sync engine's errors are named by the synchroniser's code ("server
// error (ZDRSynchronizer 6: ...)", a failed connection by its cause, an answer that ended early "connection broke
// off") and a sync that did not start as "sync not started". Fault texts and descriptions come from the server or the HTTP client and hold no credentials.
std::string describeLoaderFailure(const platform::Error& error);
// A server's text (a fault's reason) within `maxBytes`: whole when it fits, else its start and its end with an
// ellipsis between, cut between words where one ends nearby and never inside a UTF-8 character. A shop may put a
// whole log into a fault's reason; shown or logged whole, megabytes of it would be laid out in an alert on the
// main loop, or fill the log.
std::string serverTextWithin(std::string_view text, size_t maxBytes);

// The project hooks' text for an error a loader reports, asked of the installed LoaderHost, for callers that
// hold no loader (a loader asks its own host(): LoaderHost::messageFromAsyncLoaderError and its neighbours).
std::string asyncLoaderErrorMessage(const platform::Error& error);

// The client of a loader: hears exactly one outcome per run. A handler may offer blocks instead (the block
// getters answer a set function); a loader then calls the block rather than the method.
class ResponseHandler {
public:
    using CompletionBlock = std::function<void(const std::shared_ptr<platform::Object>& result)>;
    using FailureBlock = std::function<void(const platform::ErrorPtr& error)>;
    using CancelBlock = std::function<void()>;

    virtual ~ResponseHandler() = default;
    virtual void onRequestCompleted(const std::shared_ptr<platform::Object>& result) = 0;
    virtual void onRequestFailed(const platform::ErrorPtr& error) = 0;
    virtual void onRequestCancelled() = 0;

    virtual CompletionBlock completionBlock() const { return nullptr; }
    virtual FailureBlock failureBlock() const { return nullptr; }
    virtual CancelBlock cancelBlock() const { return nullptr; }
};

// A request loader: runs one server call with a visible wait, on the main thread.
//
// Life: a run goes idle -> preparing (the waiting overlay fades in) -> running (onPreExecute has started the
// request) -> idle, through alerting when a failure shows its alert. Each run delivers exactly one outcome
// (completed, failed, cancelled) to the handler and finishes once; outcomes that arrive while idle (a late
// reply of a cancelled call) are dropped. A finished loader may be executed again and rebuilds its request.
// While it runs the loader holds a reference to itself, dropped on a later turn of the main loop after it has
// finished, so its owner may let go of it at any time. The handler is held weakly: a handler that is gone
// when the outcome arrives is not called.
//
// Failures first show an alert (title and text from the project hooks, one "ok" button) through the
// LoaderAlertPresenter, after the overlay has been lowered; the handler hears of the failure when the button
// is pressed. No alert when the handler is itself a loader (the wrapper decides) or suppressAlertDialog says so.
//
// Subclasses build and start their request in onPreExecute (then call the base), and turn the reply into
// onPostExecute or onError; they override onCancelled to stop the request (then call the base).
//
// The application around a loader is its LoaderHost, handed in when the loader is made (a maker such as
// wrappedLoaderWithResponseHandler hands the same host to the loaders it chains). A loader made without one,
// as a screen that makes a loader by name does, asks the installed host (LoaderHost::shared) each time.
//
// execute() and cancel() may be called from any thread: they move to the main loop without waiting. Every
// other member is main thread only.
class AsyncLoader : public platform::Object {
public:
    explicit AsyncLoader(std::weak_ptr<ResponseHandler> handler = {}, std::shared_ptr<LoaderHost> host = nullptr);
    ~AsyncLoader() override;

    // The host handed in when the loader was made, or else the installed one.
    std::shared_ptr<LoaderHost> host() const;
    // The host as handed in (none: the loader asks the installed one); makers hand it on to the loaders they chain.
    const std::shared_ptr<LoaderHost>& givenHost() const { return host_; }

    enum class State { Idle, Preparing, Running, Alerting };

    void execute();
    bool cancel(bool mayInterrupt = true);

    std::shared_ptr<ResponseHandler> responseHandler() const { return handler_.lock(); }
    void setResponseHandler(std::weak_ptr<ResponseHandler> handler) { handler_ = std::move(handler); }
    bool logXMLInOut() const { return logXMLInOut_; }
    // A wrapper hands the switch on to the loaders it chains: they make the calls.
    virtual void setLogXMLInOut(bool on) { logXMLInOut_ = on; }
    bool isExecuting() const { return state_ != State::Idle; }
    State state() const { return state_; }
    const platform::ErrorPtr& finishingError() const { return finishingError_; }
    void setFinishingError(platform::ErrorPtr error) { finishingError_ = std::move(error); }
    bool suppressAlertDialog() const { return suppressAlertDialog_; }
    virtual void setSuppressAlertDialog(bool suppress) { suppressAlertDialog_ = suppress; }
    bool suppressGlassPane() const { return suppressGlassPane_; }
    virtual void setSuppressGlassPane(bool suppress) { suppressGlassPane_ = suppress; }
    bool suppressCancelButton() const { return suppressCancelButton_; }
    void setSuppressCancelButton(bool suppress) { suppressCancelButton_ = suppress; }

    // Whether a wrapper may log in again and repeat this loader after its first run failed with `error`.
    // Every failure by default; a request that must not be sent twice narrows it.
    virtual bool mayRepeatAfterFailure(const platform::ErrorPtr& error) const { (void)error; return true; }

    // Wrappers are told apart by the overlay and by the loaders they run.
    virtual bool isWrapper() const { return false; }

    // ---- The life cycle (main thread).
    void onPrepare();
    // Called by the overlay when it is ready. A fade-in that did not finish ends the run as cancelled, so
    // that a loader never hangs between preparing and running.
    void onPreExecuteWithPrepareFinished(bool finished);
    virtual void onPreExecute();
    virtual void onPostExecute(const std::shared_ptr<platform::Object>& result);
    virtual void onError(const platform::ErrorPtr& error);
    void onErrorFinish(const platform::ErrorPtr& error);
    // Ends the run with the reply of a binding call. `awaited`: the reply belongs to the call the loader
    // waits for; it finishes the run with its one body part or its error. Otherwise a call still `pending`
    // ends as a mismatch, and a loader that waits for no call ignores the reply.
    void finishBindingCall(bool awaited, bool pending, const std::shared_ptr<platform::Object>& reply);
    virtual void onCancelled();
    void finish();
    void showAlertDialog(const platform::ErrorPtr& error);
    virtual bool suppressAlertDialogForError(const platform::ErrorPtr& error) const;
    virtual std::string titleFromError(const platform::ErrorPtr& error) const;
    virtual std::string messageFromError(const platform::ErrorPtr& error) const;
    void alertViewClickedButtonAtIndex(int index);

    std::shared_ptr<types_RequestContext> requestContext() const;
    std::shared_ptr<types_RequestContext> requestContextForShopId(uint32_t shopId) const;

    std::shared_ptr<AsyncLoader> sharedLoader() { return std::static_pointer_cast<AsyncLoader>(shared_from_this()); }

    // How many runs have started and finished (tests and diagnostics).
    uint64_t runCount() const { return runs_; }

private:
    std::weak_ptr<ResponseHandler> handler_;
    const std::shared_ptr<LoaderHost> host_;
    bool logXMLInOut_ = false;
    State state_ = State::Idle;
    platform::ErrorPtr finishingError_;
    bool suppressAlertDialog_ = false;
    bool suppressGlassPane_ = false;
    bool suppressCancelButton_ = false;
    std::shared_ptr<AsyncLoader> self_;  // held from onPrepare until finish
    uint64_t runs_ = 0;
    uint64_t alertRun_ = 0;              // the run whose alert is up
};

}  // namespace webservice
