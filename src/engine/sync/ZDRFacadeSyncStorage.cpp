/*
 * Passes the sync's storage calls straight on to storage_, keeping no state of its own and adding
 * no checks, locking or error handling, so results and the order of transaction calls are just
 * what the caller and the storage make them; storage_ is dereferenced unchecked and must be set
 * before the first call.
 */
#include "engine/sync/ZDRFacadeSyncStorage.h"

#include "engine/storage/ZDRStorage.h"

void ZDRFacadeSyncStorage::asynchronousSend(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender) {
    // Both pointers are by-value parameters, so moving them hands the caller's copies on without
    // another reference count change; neither may be used after this line.
    storage_->asynchronousSend(std::move(command), std::move(sender));
}

void ZDRFacadeSyncStorage::synchronousSend(const std::shared_ptr<ZDRCommand>& command) {
    storage_->synchronousSend(command);
}

// With no return value and no error argument, a begin that fails cannot be told to the caller
// through this call; the same holds for the rollback below.
void ZDRFacadeSyncStorage::transactionBeginSynchronously(const ResourceIds& resourceIds, uint32_t domainId) {
    storage_->transactionBeginSynchronously(resourceIds, domainId);
}

bool ZDRFacadeSyncStorage::transactionCommitSynchronously(const ResourceIds& resourceIds, uint32_t domainId,
                                                          platform::ErrorPtr* error) {
    return storage_->transactionCommitSynchronously(resourceIds, domainId, error);
}

void ZDRFacadeSyncStorage::transactionRollbackSynchronously(const ResourceIds& resourceIds, uint32_t domainId) {
    storage_->transactionRollbackSynchronously(resourceIds, domainId);
}

bool ZDRFacadeSyncStorage::deleteResourcesSynchronously(const ResourceIds& resourceIds, uint32_t domainId,
                                                        platform::ErrorPtr* error) {
    return storage_->deleteResourcesSynchronously(resourceIds, domainId, error);
}

std::shared_ptr<ZDRStorageCommandLoadModified> ZDRFacadeSyncStorage::loadModifiedSynchronously(uint32_t domainId) {
    return storage_->loadModifiedSynchronously(domainId);
}

bool ZDRFacadeSyncStorage::commitModifiedSynchronously(uint32_t domainId, platform::ErrorPtr* error) {
    return storage_->commitModifiedSynchronously(domainId, error);
}

std::optional<ZDRData> ZDRFacadeSyncStorage::loadDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                   const ZDRIdentPtr& key, platform::ErrorPtr* error) {
    // The storage takes an optional argument between key and error that this signature does not
    // offer, so it is passed empty for each load made here.
    return storage_->loadDataSynchronously(resourceId, domainId, key, std::nullopt, error);
}

std::optional<ZDRDataByKey> ZDRFacadeSyncStorage::loadAllDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                           platform::ErrorPtr* error) {
    return storage_->loadAllDataSynchronously(resourceId, domainId, std::nullopt, error);
}

void ZDRFacadeSyncStorage::pruneDomain(uint32_t domainId) { storage_->pruneDomain(domainId); }
