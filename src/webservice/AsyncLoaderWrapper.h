#pragma once
#include <memory>
#include "webservice/AsyncLoader.h"

namespace webservice {

// Chains loaders: runs the main loader; when its first run fails and there is an error loader (a re-login),
// runs that and then the main loader once more, built anew; after the main loader's success it may run a
// success loader. The wrapper is the handler of the loaders it chains (they show no alerts) and reports one
// final outcome to its own handler, the main loader's at construction; the result is always the main
// loader's. Its cancel button is suppressed: the main loader, nested under it, arms the overlay's timer, and
// the button cancels the wrapper, which cancels the loader of the current phase.
//
// A main loader may declare that a failure must not be repeated blindly (retryAfterFailure): then only the
// failures it accepts lead to the re-login (a placed order whose reply was lost must not be placed twice).
// A cancel that arrives before the main loader has started ends the wrapper as cancelled at once.
// A failure of the re-login reaches the handler as the re-login reported it (domain, code, message and user
// information, so its alert names what the re-login met), its user information marked with kReLoginFailedKey:
// the main loader's own request then ended with the failure that called for the re-login and was not sent
// again, which a caller judging what that request did needs to tell from the request's own failure
// (`failedInReLogin`). A failure of the main loader repeated after the re-login succeeded is marked with
// kFailedAfterReLoginKey (`failedAfterReLogin`).
// A cancel reaches the handler without an error, so the wrapper keeps the phase it came in until its next run
// (`cancelledInReLogin`): a cancel while only the re-login ran stopped no request of the main loader's.
// Main thread only.
class AsyncLoaderWrapper : public AsyncLoader, public ResponseHandler {
public:
    enum Phase : int32_t { kMain = 0, kError = 1, kMainAgain = 2, kSuccess = 3 };

    static std::shared_ptr<AsyncLoaderWrapper> make(std::shared_ptr<AsyncLoader> mainLoader,
                                                    std::shared_ptr<AsyncLoader> errorLoader = nullptr,
                                                    std::shared_ptr<AsyncLoader> successLoader = nullptr);
    // Use make(): the chained loaders' handler must be the wrapper, which needs a shared owner.
    AsyncLoaderWrapper(std::shared_ptr<AsyncLoader> mainLoader, std::shared_ptr<AsyncLoader> errorLoader,
                       std::shared_ptr<AsyncLoader> successLoader);

    bool isWrapper() const override { return true; }
    void setSuppressAlertDialog(bool suppress) override;
    void setSuppressGlassPane(bool suppress) override;
    // The traffic log of every call of the chain: the main loader's and the re-login's (the wrapper makes none).
    void setLogXMLInOut(bool on) override;

    void onPreExecute() override;
    void onCancelled() override;
    void onRequestCompleted(const std::shared_ptr<platform::Object>& result) override;
    void onRequestFailed(const platform::ErrorPtr& error) override;
    void onRequestCancelled() override;

    // The alert of a failure is titled by the main loader (what the user asked for) and says what the loader
    // that failed would say of it: each knows what its own failures mean (a re-login that finds no network
    // is not a refused password, whatever its error's code means to the main loader).
    std::string titleFromError(const platform::ErrorPtr& error) const override;
    std::string messageFromError(const platform::ErrorPtr& error) const override;

    int32_t phase() const { return phase_; }
    // Whether the last run ended by a cancel while the re-login ran: the main loader's request had then ended
    // with the failure that called for the re-login and was not sent again.
    bool cancelledInReLogin() const { return cancelledPhase_ == kError; }
    const std::shared_ptr<AsyncLoader>& mainLoader() const { return mainLoader_; }
    void setMainLoader(std::shared_ptr<AsyncLoader> loader) { mainLoader_ = std::move(loader); }
    const std::shared_ptr<AsyncLoader>& errorLoader() const { return errorLoader_; }
    void setErrorLoader(std::shared_ptr<AsyncLoader> loader) { errorLoader_ = std::move(loader); }
    const std::shared_ptr<AsyncLoader>& successLoader() const { return successLoader_; }
    void setSuccessLoader(std::shared_ptr<AsyncLoader> loader) { successLoader_ = std::move(loader); }
    const std::shared_ptr<platform::Object>& response() const { return response_; }
    void setResponse(std::shared_ptr<platform::Object> response) { response_ = std::move(response); }

private:
    void fatal();
    void endCancelled();
    std::shared_ptr<AsyncLoader> currentLoader() const;

    int32_t phase_ = kMain;
    int32_t failedPhase_ = kMain;  // the phase whose failure ended the last run
    int32_t cancelledPhase_ = -1;  // the phase a cancel ended the last run in; none when it was not cancelled
    std::shared_ptr<AsyncLoader> mainLoader_;
    std::shared_ptr<AsyncLoader> errorLoader_;
    std::shared_ptr<AsyncLoader> successLoader_;
    std::shared_ptr<platform::Object> response_;
};

// The key of a re-login's failure in its user information (true), and whether an error carries it.
inline constexpr const char* kReLoginFailedKey = "reLoginFailed";
bool failedInReLogin(const platform::Error& error);
// The key (true) of the main loader's failure when it was repeated after a re-login that succeeded, and
// whether an error carries it: the shop had just accepted the remembered user name and password, so a refusal
// of the repeated request is no refused login.
inline constexpr const char* kFailedAfterReLoginKey = "failedAfterReLogin";
bool failedAfterReLogin(const platform::Error& error);

// A response handler made of blocks; an outcome whose block is not set is dropped.
class BlockResponseHandler : public ResponseHandler {
public:
    static std::shared_ptr<BlockResponseHandler> handlerWithCompletion(CompletionBlock completion,
                                                                       FailureBlock failure = nullptr,
                                                                       CancelBlock cancel = nullptr);
    BlockResponseHandler(CompletionBlock completion, FailureBlock failure, CancelBlock cancel)
        : completion_(std::move(completion)), failure_(std::move(failure)), cancel_(std::move(cancel)) {}

    void onRequestCompleted(const std::shared_ptr<platform::Object>&) override {}
    void onRequestFailed(const platform::ErrorPtr&) override {}
    void onRequestCancelled() override {}
    CompletionBlock completionBlock() const override { return completion_; }
    FailureBlock failureBlock() const override { return failure_; }
    CancelBlock cancelBlock() const override { return cancel_; }
    void setCompletionBlock(CompletionBlock b) { completion_ = std::move(b); }
    void setFailureBlock(FailureBlock b) { failure_ = std::move(b); }
    void setCancelBlock(CancelBlock b) { cancel_ = std::move(b); }

private:
    CompletionBlock completion_;
    FailureBlock failure_;
    CancelBlock cancel_;
};

}  // namespace webservice
