/*
 * Puts the interface the sync works through over one shared storage object, so that ZDRSync and
 * its forwarder need not know which stores lie behind it. The object's state is that one pointer,
 * fixed at construction. For each domain the sync loads the recorded changes, begins the
 * transaction, sends its bulk commands, and then either commits (first the transaction, then the
 * recorded changes) or rolls back.
 */
#pragma once
#include <memory>
#include "engine/sync/ZDRSyncStorage.h"

class ZDRStorage;

// The sync's storage as the application has it: the storage facade, with its main store routing every
// command to the key-value, file and meta stores.
class ZDRFacadeSyncStorage final : public ZDRSyncStorage {
public:
    explicit ZDRFacadeSyncStorage(std::shared_ptr<ZDRStorage> storage) : storage_(std::move(storage)) {}
    // Returns a reference to the member, so it is valid only while this object lives; copy the
    // pointer to keep the storage longer.
    const std::shared_ptr<ZDRStorage>& facade() const { return storage_; }

    // ZDRStorageForwarder passes itself as the sender and counts the command as in flight until it
    // comes back acknowledged.
    void asynchronousSend(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender) override;
    void synchronousSend(const std::shared_ptr<ZDRCommand>& command) override;
    void transactionBeginSynchronously(const ResourceIds& resourceIds, uint32_t domainId) override;
    bool transactionCommitSynchronously(const ResourceIds& resourceIds, uint32_t domainId,
                                        platform::ErrorPtr* error = nullptr) override;
    void transactionRollbackSynchronously(const ResourceIds& resourceIds, uint32_t domainId) override;
    bool deleteResourcesSynchronously(const ResourceIds& resourceIds, uint32_t domainId,
                                      platform::ErrorPtr* error = nullptr) override;
    std::shared_ptr<ZDRStorageCommandLoadModified> loadModifiedSynchronously(uint32_t domainId) override;
    bool commitModifiedSynchronously(uint32_t domainId, platform::ErrorPtr* error = nullptr) override;
    std::optional<ZDRData> loadDataSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                 platform::ErrorPtr* error = nullptr) override;
    std::optional<ZDRDataByKey> loadAllDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                         platform::ErrorPtr* error = nullptr) override;
    void pruneDomain(uint32_t domainId) override;

private:
    const std::shared_ptr<ZDRStorage> storage_;
};
