#pragma once
#include <cstdint>
#include <memory>
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "webservice/AsyncLoader.h"

namespace webservice {

// The catalogue sync of one shop as a request loader: it starts the sync through its LoaderHost (the
// resource access) and ends on the sync notifications. Only the notifications of its own sync count (those
// whose synced domains include the shop's own domain, the shop id), and only while it runs: a loader that is
// not running tells neither its handler nor the application anything. Its cancel button is suppressed; a
// cancel while the sync runs asks the resource access to stop and finishes when the engine confirms
// ("syncFailed" with code 2); a cancel before the sync started finishes at once and starts no sync. A sync
// that the resource access does not start ends the loader at once with a "SYNCNOTSTARTED" error.
// Failures show the sync texts (title "sync_error", message by the synchroniser's error code; a failure of the
// connection or of a service call, such as the re-login's, by what it is, as other loaders name it, also when the
// synchroniser's failed connection carries it as its cause; an answer that ended early as a broken connection;
// a status of 400 to 404 as the server's refusal, or for 404 as an address it does not know; a refused
// authentication (code 4) of a sync repeated after a successful re-login as the server's refusal too).
//
// Notifications arrive on the engine's threads and move to the main loop without waiting.
class SyncRequestLoader : public AsyncLoader {
public:
    static constexpr const char* kSyncFinishedNotification = "syncFinished";
    static constexpr const char* kSyncFailedNotification = "syncFailed";
    static constexpr long kSyncCancelledCode = 2;
    // The loader's error when the resource access starts no sync (no shop, no sync part), code -1.
    static constexpr const char* kSyncNotStartedDomain = "SYNCNOTSTARTED";
    // The synchroniser's message (with its code 9) for an answer that ended before it was whole.
    static constexpr const char* kSyncAnswerEndedEarly = "Connection closed.";
    // The synchroniser's message (with its code 9) for an answer whose first bytes are not the sync protocol's:
    // not the shop's update at all (a proxy's or a network's login page), which a restart does not mend.
    static constexpr const char* kSyncAnswerNotSync = "Invalid sync server response (magic).";

    SyncRequestLoader(std::weak_ptr<ResponseHandler> handler, uint32_t shopId, std::shared_ptr<LoaderHost> host = nullptr);
    ~SyncRequestLoader() override;

    // A sync loader for the shop, wrapped for one re-login when the user is logged in, both loaders over `host`
    // (none: the installed one).
    static std::shared_ptr<AsyncLoader> wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                         uint32_t shopId,
                                                                         std::shared_ptr<LoaderHost> host = nullptr);

    uint32_t shopId() const { return shopId_; }

    void onPreExecute() override;
    void onPostExecute(const std::shared_ptr<platform::Object>& result) override;
    void onError(const platform::ErrorPtr& error) override;
    void onCancelled() override;
    void onPostCancelled();

    std::string titleFromError(const platform::ErrorPtr& error) const override;
    std::string messageFromError(const platform::ErrorPtr& error) const override;
    // The sync texts in `host`'s string table (none: the installed host's), for a screen that shows a sync's
    // failure itself.
    static std::string titleFromSyncError(const platform::ErrorPtr& error, const std::shared_ptr<LoaderHost>& host = nullptr);
    static std::string messageFromSyncError(const platform::ErrorPtr& error, const std::shared_ptr<LoaderHost>& host = nullptr);

private:
    static std::string syncText(const char* key, const std::shared_ptr<LoaderHost>& host);
    void observe();
    void stopObserving();
    // Whether a notification belongs to this loader's sync.
    bool isOwnSync(const platform::Notification& notification) const;
    void syncFinished(uint64_t syncRun);
    void syncFailed(uint64_t syncRun, const platform::ErrorPtr& error);

    uint32_t shopId_;
    bool syncStarted_ = false;
    uint64_t syncRun_ = 0;  // the run whose sync is observed
    platform::Subscription finishedObserver_, failedObserver_;
};

}  // namespace webservice
