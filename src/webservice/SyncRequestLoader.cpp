#include "webservice/SyncRequestLoader.h"

#include "config/ProjectManager.h"
#include "engine/core/ZDRStorageError.h"
#include "platform/HttpClient.h"
#include "platform/RunLoop.h"
#include "webservice/AsyncLoaderWrapper.h"
#include "webservice/LoaderHost.h"
#include "webservice/LoginRequestLoader.h"

namespace webservice {

SyncRequestLoader::SyncRequestLoader(std::weak_ptr<ResponseHandler> handler, uint32_t shopId, std::shared_ptr<LoaderHost> host)
    : AsyncLoader(std::move(handler), std::move(host)), shopId_(shopId) {
    setSuppressCancelButton(true);
}

SyncRequestLoader::~SyncRequestLoader() { stopObserving(); }

std::shared_ptr<AsyncLoader> SyncRequestLoader::wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                                 uint32_t shopId,
                                                                                 std::shared_ptr<LoaderHost> host) {
    auto sync = std::make_shared<SyncRequestLoader>(std::move(handler), shopId, host);
    auto asked = sync->host();
    if (!asked->loggedIn()) return sync;
    auto login = std::make_shared<LoginRequestLoader>(std::weak_ptr<ResponseHandler>(), asked->username(),
                                                      asked->password(), shopId, std::move(host));
    login->setRenewsRememberedLogin(true);
    return AsyncLoaderWrapper::make(sync, login);
}

bool SyncRequestLoader::isOwnSync(const platform::Notification& notification) const {
    const platform::Value& ids = notification.userInfo["domainIds"];
    if (!ids.isArray()) return false;
    for (const auto& id : ids.array())
        if (id.isNumber() && id.toInt(-1) == int64_t(shopId_)) return true;
    return false;
}

void SyncRequestLoader::observe() {
    stopObserving();
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<SyncRequestLoader> weak = std::static_pointer_cast<SyncRequestLoader>(sharedLoader());
    uint64_t run = syncRun_;
    // The sync's notifications come from the engine's threads: they are taken to the main loop, where the
    // loader lives and whose sync it is is decided, and the loader is locked there only.
    auto main = platform::RunLoop::main();
    finishedObserver_ = center.addObserver(kSyncFinishedNotification, nullptr, main, [weak, run](const platform::Notification& n) {
        auto self = weak.lock();
        if (self && self->isOwnSync(n)) self->syncFinished(run);
    });
    failedObserver_ = center.addObserver(kSyncFailedNotification, nullptr, main, [weak, run](const platform::Notification& n) {
        auto self = weak.lock();
        if (self && self->isOwnSync(n)) self->syncFailed(run, n.userInfo["error"].error());
    });
}

void SyncRequestLoader::stopObserving() {
    finishedObserver_.reset();
    failedObserver_.reset();
}

void SyncRequestLoader::onPreExecute() {
    if (!isExecuting()) return;
    auto host = this->host();
    host->ensureRemoteUserStored();
    syncRun_ = runCount();
    syncStarted_ = true;
    observe();
    if (!host->syncWithShopId(shopId_)) {
        // Nothing will be posted for a sync that never started: end now rather than wait for ever. The engine
        // refuses a start that finds no shop or sync set up, and one while a sync of the same domains runs.
        onError(platform::makeError(kSyncNotStartedDomain, kLoaderErrorCode,
                                    "The sync of shop " + std::to_string(shopId_) +
                                        " could not start: no shop or no sync is set up, or a sync of the shop is "
                                        "still running."));
        return;
    }
    AsyncLoader::onPreExecute();
}

void SyncRequestLoader::syncFinished(uint64_t syncRun) {
    if (!syncStarted_ || syncRun != syncRun_ || state() != State::Running) return;
    onPostExecute(nullptr);
}

void SyncRequestLoader::syncFailed(uint64_t syncRun, const platform::ErrorPtr& error) {
    if (!syncStarted_ || syncRun != syncRun_ || state() != State::Running) return;
    if (error && error->code() == kSyncCancelledCode)
        onPostCancelled();
    else
        onError(error);
}

void SyncRequestLoader::onPostExecute(const std::shared_ptr<platform::Object>& result) {
    if (state() != State::Running) return;
    syncStarted_ = false;
    stopObserving();
    host()->syncDidFinishSuccessfullyWithShopId(shopId_);
    AsyncLoader::onPostExecute(result);
}

void SyncRequestLoader::onError(const platform::ErrorPtr& error) {
    if (state() != State::Running && state() != State::Preparing) return;
    syncStarted_ = false;
    stopObserving();
    host()->syncDidFinishWithoutSuccess();
    AsyncLoader::onError(error);
}

void SyncRequestLoader::onCancelled() {
    if (state() == State::Running && syncStarted_) {
        // The loader finishes when the engine confirms the cancellation.
        host()->cancelSync();
        return;
    }
    // Before the sync started (or while the alert is up): end here; no sync is started afterwards.
    syncStarted_ = false;
    stopObserving();
    AsyncLoader::onCancelled();
}

void SyncRequestLoader::onPostCancelled() {
    if (state() != State::Running) return;
    syncStarted_ = false;
    stopObserving();
    host()->syncDidFinishWithoutSuccess();
    AsyncLoader::onCancelled();
}

std::string SyncRequestLoader::titleFromError(const platform::ErrorPtr& error) const {
    return titleFromSyncError(error, host());
}

std::string SyncRequestLoader::messageFromError(const platform::ErrorPtr& error) const {
    return messageFromSyncError(error, host());
}

std::string SyncRequestLoader::syncText(const char* key, const std::shared_ptr<LoaderHost>& host) {
    // A screen may ask without a loader at hand: the installed host's string table then.
    return (host ? host : LoaderHost::shared())->localizedString(key);
}

std::string SyncRequestLoader::titleFromSyncError(const platform::ErrorPtr&, const std::shared_ptr<LoaderHost>& host) {
    return syncText("sync_error", host);
}

std::string SyncRequestLoader::messageFromSyncError(const platform::ErrorPtr& error, const std::shared_ptr<LoaderHost>& host) {
    // The codes below are the synchroniser's. A failure of the connection or of a service call on the way (the
    // re-login of a logged-in user's sync) is named as any loader names it: code 4 of the HTTP client is a
    // server out of reach, not a refused password.
    // Whatever failed for want of space (a store's write, a large object's file), the user can act on that
    // alone; the log keeps which file and the system's text.
    if (isDiskFull(error)) return syncText("sync_disk_full", host);
    if (error) {
        LoaderFailure failure = loaderFailureOf(*error);
        if (failure != LoaderFailure::Other && failure != LoaderFailure::Cancelled)
            return (host ? host : LoaderHost::shared())->messageFromAsyncLoaderError(*error);
    }
    // The code table is the synchroniser's: the engine's other failures (an index it could not write, a store
    // that did not answer) carry codes of their own domains, and a 1 there is no missing network.
    const char* key = "sync_failed";
    if (error && error->domain() == config::kSynchronizerErrorDomain) {
        long code = error->code();
        // A failed connection carries the HTTP client's reason: a connection that broke off partway, a time-out
        // or an unusable address is named as such, not as a missing network.
        const auto& cause = error->underlying();
        if (code == 1 && cause && cause->domain() == platform::kHttpErrorDomain)
            return (host ? host : LoaderHost::shared())->messageFromAsyncLoaderError(*cause);
        // An answer that ended before it was whole (the engine's end of input) is a cut connection, not an
        // answer the application cannot read.
        if (code == 9 && error->message() == kSyncAnswerEndedEarly) return syncText("connection_broke_off", host);
        // An answer that does not begin as a sync answer came from something else on the way (a web page of a
        // proxy or of a network that wants a login first): the update was never read, and nothing changed.
        if (code == 9 && error->message() == kSyncAnswerNotSync) return syncText("sync_answer_not_catalogue", host);
        // The synchroniser's code of a status it did not expect is the status: a redirect it did not follow sent
        // the sync elsewhere, where nothing of it went.
        if (code >= 300 && code < 400) return syncText("service_redirected", host);
        // A status of 400 to 404 came from a server that was reached: it refused the sync, or (404) does not
        // know its address. Neither is a missing network, which the user would look for in vain.
        if (code == 404)
            key = "sync_address_unknown";
        else if (code >= 400 && code < 404)
            key = "sync_request_refused";
        else if (code == 1)
            key = "no_network_connection";
        else if (code == 3)
            key = "update_application_due_to_sync_error";
        else if (code == 4)
            // Refused for its authentication right after the shop accepted the remembered login (the wrapper's
            // re-login): the user name and password are not what it refused, the sync is.
            key = failedAfterReLogin(*error) ? "sync_request_refused" : "authentication_failed";
        else if (code == 6)
            // The synchroniser gives 500, 502 and 503 this one code: the text is true of each, a server that
            // failed as much as one that is briefly away.
            key = "sync_server_error";
        else if (code == 9)
            key = "close_application_due_to_sync_error";
    }
    return syncText(key, host);
}

}  // namespace webservice
