#include "engine/ZDRResourceManager.h"

#include "engine/http/ZDRHTTP.h"
#include "engine/search/ZDRSearch.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/sync/ZDRFacadeSyncStorage.h"
#include "platform/Log.h"

ZDRResourceManager::ZDRResourceManager(uint32_t tenant, uint32_t version, std::string syncURL,
                                       std::shared_ptr<ZDRSyncDelegate> syncDelegate, Parts parts) {
    config_ = std::make_shared<ZDRCoreConfig>(tenant, version, std::move(syncURL),
                                              ZDRWeakSyncDelegate::wrap(syncDelegate), parts.pathConfig);
    if (parts.storage) {
        storage_ = parts.storage(config_);
    } else {
        facade_ = ZDRStorage::make(config_, parts.clock);
        storage_ = std::make_shared<ZDRFacadeSyncStorage>(facade_);
    }
    search_ = parts.search ? parts.search(config_) : ZDRSearch::make(config_);
    sync_ = std::make_shared<ZDRSync>(config_, storage_, search_, parts.syncSettings);
    if (facade_) http_ = std::make_shared<ZDRHTTP>(facade_);
}

ZDRResourceManager::~ZDRResourceManager() { shutdown(false); }

void ZDRResourceManager::registerResource(std::shared_ptr<ZDRResource> resource) {
    if (config_) config_->registerResource(std::move(resource));
}

std::shared_ptr<ZDRResource> ZDRResourceManager::resourceForId(uint32_t id) const {
    return config_ ? config_->resourceForId(id) : nullptr;
}

void ZDRResourceManager::registerDomain(ZDRDomainPtr domain) {
    if (!config_) return;
    uint32_t domainId = domain->id();
    config_->registerDomain(std::move(domain));
    if (sync_->beginExclusive(domainId)) {
        sync_->repairInterruptedCommit(domainId);
        sync_->endExclusive(domainId);
    }
}

void ZDRResourceManager::unregisterDomain(uint32_t domainId) {
    if (!config_) return;
    search_->unloadDomainIndexes(domainId);
    config_->unregisterDomain(domainId);
}

void ZDRResourceManager::unregisterDomains() {
    if (!config_) return;
    for (uint32_t id : config_->domainIds()) unregisterDomain(id);
}

bool ZDRResourceManager::deleteResourceSynchronously(uint32_t resourceId, uint32_t domainId, platform::ErrorPtr* error) {
    return deleteResourcesSynchronously(std::vector<uint32_t>{resourceId}, domainId, error);
}

bool ZDRResourceManager::deleteResourcesSynchronously(const std::optional<std::vector<uint32_t>>& resourceIds,
                                                      uint32_t domainId, platform::ErrorPtr* error) {
    if (!storage_) return false;  // shut down: nothing was deleted
    // A sync running for the domain would go on storing and indexing into what is being deleted and then
    // mark the domain as synced with objects missing: it is cancelled and waited for first, and no other
    // starts until the deletion is done.
    if (!sync_->beginExclusive(domainId)) return refuseWhileSyncing(domainId, error);
    bool deleted = deleteWhileExclusive(resourceIds, domainId, error);
    sync_->endExclusive(domainId);
    return deleted;
}

bool ZDRResourceManager::refuseWhileSyncing(uint32_t domainId, platform::ErrorPtr* error) {
    auto refused = platform::makeError(kZDRSearchErrorDomain, 3, "Cannot delete resource indexes while being updated.");
    SC_LOG_ERR("Deleting resources of domain " + std::to_string(int32_t(domainId)) + " refused: " + refused->description());
    if (error) *error = refused;
    return false;
}

bool ZDRResourceManager::deleteWhileExclusive(const std::optional<std::vector<uint32_t>>& resourceIds, uint32_t domainId,
                                              platform::ErrorPtr* error) {
    platform::ErrorPtr failure;
    bool deleted = storage_->deleteResourcesSynchronously(resourceIds, domainId, &failure);
    if (!deleted)
        SC_LOG_ERR("Deleting resources of domain " + std::to_string(int32_t(domainId)) + " failed: " +
                   (failure ? failure->description() : std::string("no error given")));
    search_->deleteResourceIndexes(resourceIds, domainId);
    if (error) *error = deleted ? nullptr : failure;
    return deleted;
}

bool ZDRResourceManager::deleteDomainSynchronously(uint32_t domainId, platform::ErrorPtr* error) {
    if (!sync_) return false;
    if (!sync_->beginExclusive(domainId)) return refuseWhileSyncing(domainId, error);
    bool deleted = deleteWhileExclusive(std::nullopt, domainId, error);
    sync_->resetSyncInfoForDomain(domainId);
    sync_->endExclusive(domainId);
    return deleted;
}

void ZDRResourceManager::shutdown(bool quitNow) {
    if (!config_) return;
    http_.reset();
    if (sync_) sync_->cancelAll();
    sync_.reset();
    // An index load still under way would read, move aside and mark files after the engine's end.
    if (search_) search_->endLoads();
    search_.reset();
    // An exchange that is still winding down holds the storage until its reader has finished; the facade's
    // last release then runs on a thread of its own, which stops the store tree.
    std::shared_ptr<ZDRDestructionSignal> facadeGone;
    if (facade_) {
        facadeGone = facade_->destructionSignal();
        if (quitNow) facade_->quit();
        facade_.reset();
    }
    storage_.reset();
    // Whoever still holds the facade (a command in flight, an exchange winding down) lets go in its own time;
    // its destruction signal says when the stores are gone.
    if (facadeGone) facadeGone->wait();
    config_.reset();
}
