#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "platform/Error.h"
#include "platform/Object.h"
#include "webservice/TypesSchema.h"

namespace webservice {

// The loaders' own errors: one of these domains, code -1, no user information.
inline constexpr const char* kLoaderErrorBindingOperation = "BINDINGOPERATION";  // a report of another call
inline constexpr const char* kLoaderErrorBindingResponse = "BINDINGRESPONSE";    // a binding result of no use
inline constexpr const char* kLoaderErrorBodyParts = "BODYPARTS";                // no or several reply parts
inline constexpr const char* kLoaderErrorParameters = "PARAMETERS";              // no request message
inline constexpr const char* kLoaderErrorResult = "RESULT";                      // not the expected reply
inline constexpr const char* kLoaderErrorFatal = "FATAL";                        // a wrapper event out of phase
inline constexpr long kLoaderErrorCode = -1;

platform::ErrorPtr loaderError(const char* domain);

// The project hooks' reading of an error a loader reports (the alert's title and text, its type, whether it
// is the fault of the named server exception), asked of the LoaderHost.
std::string asyncLoaderErrorTitle(const platform::Error& error);
std::string asyncLoaderErrorMessage(const platform::Error& error);
int asyncLoaderErrorType(const platform::Error& error);
bool asyncLoaderErrorIsException(const platform::Error& error, const std::string& exceptionName);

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
// execute() and cancel() may be called from any thread: they move to the main loop without waiting. Every
// other member is main thread only.
class AsyncLoader : public platform::Object {
public:
    explicit AsyncLoader(std::weak_ptr<ResponseHandler> handler = {});
    ~AsyncLoader() override;

    enum class State { Idle, Preparing, Running, Alerting };

    void execute();
    bool cancel(bool mayInterrupt = true);

    std::shared_ptr<ResponseHandler> responseHandler() const { return handler_.lock(); }
    void setResponseHandler(std::weak_ptr<ResponseHandler> handler) { handler_ = std::move(handler); }
    bool logXMLInOut() const { return logXMLInOut_; }
    void setLogXMLInOut(bool on) { logXMLInOut_ = on; }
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
