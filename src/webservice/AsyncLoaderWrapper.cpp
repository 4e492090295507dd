/*
 * Runs up to three loaders as a small state machine and reports one outcome for the chain. The
 * phase says whose report is awaited: onPreExecute starts the main loader, and onRequestCompleted
 * and onRequestFailed either move to the next phase and execute its loader, or go back to kMain
 * and end the run through the base class. Reports that arrive while the wrapper is not executing
 * are ignored, so a late one cannot disturb a finished run.
 */
#include "webservice/AsyncLoaderWrapper.h"

namespace webservice {

namespace {
bool markedWith(const platform::Error& error, const char* key) {
    const platform::Value& marked = error.userInfo()[key];
    // The type is checked first, so a value of another type under this key does not count as a
    // mark.
    return marked.type() == platform::Value::Type::Bool && marked.toBool();
}

// The error with the mark `key` added to its user information; everything else as it came.
platform::ErrorPtr markedWith(const platform::ErrorPtr& error, const char* key) {
    if (!error) return error;
    // Starts empty, so an error whose user information is no dictionary gets one that holds just
    // the mark.
    platform::Value::Dictionary info;
    if (error->userInfo().isDictionary()) info = error->userInfo().dictionary();
    info[key] = platform::Value(true);
    return platform::makeError(error->domain(), error->code(), error->hasMessage() ? error->message() : std::string(),
                               platform::Value(std::move(info)), error->underlying());
}
}  // namespace

bool failedInReLogin(const platform::Error& error) { return markedWith(error, kReLoginFailedKey); }

bool failedAfterReLogin(const platform::Error& error) { return markedWith(error, kFailedAfterReLoginKey); }

std::shared_ptr<AsyncLoaderWrapper> AsyncLoaderWrapper::make(std::shared_ptr<AsyncLoader> mainLoader,
                                                             std::shared_ptr<AsyncLoader> errorLoader,
                                                             std::shared_ptr<AsyncLoader> successLoader) {
    auto wrapper = std::make_shared<AsyncLoaderWrapper>(std::move(mainLoader), std::move(errorLoader),
                                                        std::move(successLoader));
    // Weak, because the wrapper owns the loaders and a strong reference back would form a cycle.
    // It can only be taken here, once a shared owner exists.
    std::weak_ptr<ResponseHandler> self = std::static_pointer_cast<ResponseHandler>(wrapper);
    for (const auto& loader : {wrapper->mainLoader_, wrapper->errorLoader_, wrapper->successLoader_})
        if (loader) loader->setResponseHandler(self);
    return wrapper;
}

// The base is initialised before mainLoader_ takes the pointer, so the parameter is still set when
// its handler is read. That must happen before make() puts the wrapper in as the main loader's
// handler, or the original receiver would be lost.
AsyncLoaderWrapper::AsyncLoaderWrapper(std::shared_ptr<AsyncLoader> mainLoader, std::shared_ptr<AsyncLoader> errorLoader,
                                       std::shared_ptr<AsyncLoader> successLoader)
    : AsyncLoader(mainLoader ? std::weak_ptr<ResponseHandler>(mainLoader->responseHandler()) : std::weak_ptr<ResponseHandler>()),
      mainLoader_(std::move(mainLoader)),
      errorLoader_(std::move(errorLoader)),
      successLoader_(std::move(successLoader)) {
    setSuppressCancelButton(true);
}

void AsyncLoaderWrapper::setSuppressAlertDialog(bool suppress) {
    AsyncLoader::setSuppressAlertDialog(suppress);
    if (errorLoader_) errorLoader_->setSuppressAlertDialog(suppress);
    if (successLoader_) successLoader_->setSuppressAlertDialog(suppress);
}

void AsyncLoaderWrapper::setSuppressGlassPane(bool suppress) {
    AsyncLoader::setSuppressGlassPane(suppress);
    if (errorLoader_) errorLoader_->setSuppressGlassPane(suppress);
    if (successLoader_) successLoader_->setSuppressGlassPane(suppress);
}

void AsyncLoaderWrapper::setLogXMLInOut(bool on) {
    AsyncLoader::setLogXMLInOut(on);
    for (const auto& loader : {mainLoader_, errorLoader_, successLoader_})
        if (loader) loader->setLogXMLInOut(on);
}

void AsyncLoaderWrapper::fatal() {
    // Both phases go back to kMain, so the message comes from the main loader and a later run
    // passes the check in onPreExecute.
    phase_ = failedPhase_ = kMain;
    onError(loaderError(kLoaderErrorFatal));
}

std::shared_ptr<AsyncLoader> AsyncLoaderWrapper::currentLoader() const {
    switch (phase_) {
        case kMain:
        case kMainAgain: return mainLoader_;
        case kError: return errorLoader_;
        case kSuccess: return successLoader_;
        default: return nullptr;
    }
}

void AsyncLoaderWrapper::onPreExecute() {
    if (!isExecuting()) return;
    cancelledPhase_ = -1;
    if (phase_ != kMain || !mainLoader_) {
        fatal();
        return;
    }
    mainLoader_->execute();
}

void AsyncLoaderWrapper::onRequestCompleted(const std::shared_ptr<platform::Object>& result) {
    if (!isExecuting()) return;
    switch (phase_) {
        case kMain:
        case kMainAgain:
            if (successLoader_) {
                phase_ = kSuccess;
                // Kept because the success loader's own result is ignored; the kSuccess case hands
                // this one on.
                response_ = result;
                successLoader_->execute();
            } else {
                phase_ = kMain;
                onPostExecute(result);
            }
            return;
        case kError:
            phase_ = kMainAgain;
            mainLoader_->execute();
            return;
        case kSuccess: {
            phase_ = kMain;
            auto response = std::move(response_);
            response_.reset();
            onPostExecute(response);
            return;
        }
        default: fatal();
    }
}

void AsyncLoaderWrapper::onRequestFailed(const platform::ErrorPtr& error) {
    if (!isExecuting()) return;
    switch (phase_) {
        case kMain:
            // Tested in kMain only, so there is at most one repeat: main fails (0), the error
            // loader completes (1), main runs again (2), and a second failure ends the run with
            // the kFailedAfterReLoginKey mark.
            if (errorLoader_ && mainLoader_->mayRepeatAfterFailure(error)) {
                phase_ = kError;
                errorLoader_->execute();
                return;
            }
            [[fallthrough]];
        case kError:
        case kMainAgain:
        case kSuccess:
            // Saved before the reset below, since both the choice of mark and messageFromError
            // depend on the phase that failed.
            failedPhase_ = phase_;
            phase_ = kMain;
            response_.reset();
            onError(failedPhase_ == kError       ? markedWith(error, kReLoginFailedKey)
                    : failedPhase_ == kMainAgain ? markedWith(error, kFailedAfterReLoginKey)
                                                 : error);
            return;
        default: fatal();
    }
}

void AsyncLoaderWrapper::endCancelled() {
    // Must precede the reset, or cancelledInReLogin would see kMain after every cancel.
    cancelledPhase_ = phase_;
    phase_ = kMain;
    response_.reset();
    // Calls the base directly; this class's own override would look for a running loader to cancel
    // again.
    AsyncLoader::onCancelled();
}

void AsyncLoaderWrapper::onRequestCancelled() {
    if (!isExecuting()) return;
    endCancelled();
}

void AsyncLoaderWrapper::onCancelled() {
    if (!isExecuting()) return;
    if (state() == State::Alerting) {
        AsyncLoader::onCancelled();
        return;
    }
    auto loader = currentLoader();
    // Without a running loader no cancellation report would come back, and the wrapper would stay
    // executing.
    if (state() == State::Preparing || !loader || !loader->isExecuting()) {
        // Nothing of the chain runs (the wrapper is still fading in): end here rather than lose the cancel.
        endCancelled();
        return;
    }
    // The wrapper finishes when that loader reports its cancellation back.
    loader->cancel(true);
}

std::shared_ptr<BlockResponseHandler> BlockResponseHandler::handlerWithCompletion(CompletionBlock completion,
                                                                                  FailureBlock failure,
                                                                                  CancelBlock cancel) {
    return std::make_shared<BlockResponseHandler>(std::move(completion), std::move(failure), std::move(cancel));
}

std::string AsyncLoaderWrapper::titleFromError(const platform::ErrorPtr& error) const {
    return mainLoader_ ? mainLoader_->titleFromError(error) : AsyncLoader::titleFromError(error);
}

std::string AsyncLoaderWrapper::messageFromError(const platform::ErrorPtr& error) const {
    // Both kMain and kMainAgain fall to the main loader, as it is the one that ran in either
    // phase.
    std::shared_ptr<AsyncLoader> failed = failedPhase_ == kError     ? errorLoader_
                                          : failedPhase_ == kSuccess ? successLoader_
                                                                     : mainLoader_;
    return failed ? failed->messageFromError(error) : AsyncLoader::messageFromError(error);
}

}  // namespace webservice
