#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/sync/ZDRSync.h"
#include "engine/sync/ZDRSyncDelegate.h"
#include "engine/sync/ZDRSyncSearch.h"
#include "engine/sync/ZDRSyncStorage.h"
#include "platform/Clock.h"

class ZDRHTTP;
class ZDRStorage;

// The entry object of the resource engine. Creating it builds the engine in order: the core configuration,
// the storage (with its store threads), the search, the sync coordinator and the local HTTP server's
// controller (not started). The application registers its resources and domains through it, reaches the
// parts, deletes resources or whole domains, and shuts the engine down in reverse order, waiting until the
// storage is gone.
//
// The sync delegate is held weakly: the application's object that owns the manager is not kept alive by the
// engine, and reports after it has gone go nowhere.
class ZDRResourceManager {
public:
    // How the parts are made. The defaults: the storage facade (which starts the store threads), the search
    // service, and the local HTTP server's controller over the facade (another storage has none).
    struct Parts {
        std::function<std::shared_ptr<ZDRSyncStorage>(const std::shared_ptr<ZDRCoreConfig>&)> storage;
        std::function<std::shared_ptr<ZDRSyncSearch>(const std::shared_ptr<ZDRCoreConfig>&)> search;
        std::shared_ptr<ZDRCorePathConfig> pathConfig;  // none: the platform's caches directory
        std::shared_ptr<platform::Clock> clock;          // the stores' clock; none: the default clock
        ZDRSyncSettings syncSettings;
    };

    ZDRResourceManager(uint32_t tenant, uint32_t version, std::string syncURL,
                       std::shared_ptr<ZDRSyncDelegate> syncDelegate, Parts parts = {});
    // shutdown(false).
    ~ZDRResourceManager();
    ZDRResourceManager(const ZDRResourceManager&) = delete;
    ZDRResourceManager& operator=(const ZDRResourceManager&) = delete;

    // Duplicate ids raise from the core configuration.
    void registerResource(std::shared_ptr<ZDRResource> resource);
    std::shared_ptr<ZDRResource> resourceForId(uint32_t id) const;
    // A domain whose last commit was cut off is repaired here, before anything reads it
    // (ZDRSync::repairInterruptedCommit).
    void registerDomain(ZDRDomainPtr domain);
    // Unloads the domain's indexes, then forgets the domain.
    void unregisterDomain(uint32_t domainId);
    void unregisterDomains();

    // Deletes the stores of the resources (none: every store of the domain), then their indexes. False when
    // the stores could not be deleted, with the storage's error (logged), and after a shutdown, without one.
    // The indexes go all the same, so that nothing stays searchable over data that may be partly gone.
    bool deleteResourceSynchronously(uint32_t resourceId, uint32_t domainId, platform::ErrorPtr* error = nullptr);
    bool deleteResourcesSynchronously(const std::optional<std::vector<uint32_t>>& resourceIds, uint32_t domainId,
                                      platform::ErrorPtr* error = nullptr);
    // A sync running for the domain is cancelled and waited for first, and none starts meanwhile; when it does
    // not end within the sync's domain-end time-out nothing is deleted and the answer is false with the
    // error "Cannot delete resource indexes while being updated." (domain "ZDRSearch", code 3).
    //
    // Every store and index of the domain, and its sync state back to "no sync yet" (also when deleting the
    // stores failed: the next sync then starts over and replaces whatever is left). False as above.
    bool deleteDomainSynchronously(uint32_t domainId, platform::ErrorPtr* error = nullptr);

    // The parts; none after a shutdown.
    const std::shared_ptr<ZDRCoreConfig>& config() const { return config_; }
    const std::shared_ptr<ZDRSyncStorage>& storage() const { return storage_; }
    // The storage facade when the default storage is in use.
    const std::shared_ptr<ZDRStorage>& storageFacade() const { return facade_; }
    const std::shared_ptr<ZDRSyncSearch>& search() const { return search_; }
    const std::shared_ptr<ZDRSync>& sync() const { return sync_; }
    // The local HTTP server's controller; the server is not started.
    const std::shared_ptr<ZDRHTTP>& http() const { return http_; }

    // Releases the parts in reverse order; running syncs are cancelled first, and the search's index loads under
    // way end before it goes. Blocks until the storage has been destroyed (as long as anything else still holds
    // it). quitNow: the storage drops queued work.
    // A second call returns at once.
    void shutdown(bool quitNow = false);
    void shutdownNow() { shutdown(true); }

private:
    static bool refuseWhileSyncing(uint32_t domainId, platform::ErrorPtr* error);
    bool deleteWhileExclusive(const std::optional<std::vector<uint32_t>>& resourceIds, uint32_t domainId,
                              platform::ErrorPtr* error);

    std::shared_ptr<ZDRCoreConfig> config_;
    std::shared_ptr<ZDRSyncStorage> storage_;
    std::shared_ptr<ZDRStorage> facade_;
    std::shared_ptr<ZDRSyncSearch> search_;
    std::shared_ptr<ZDRSync> sync_;
    std::shared_ptr<ZDRHTTP> http_;
};
