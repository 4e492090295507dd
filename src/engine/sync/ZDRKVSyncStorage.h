#pragma once
#include <memory>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/sync/ZDRSyncStorage.h"

class ZDRTCKVStore;
class ZDRThread;

// The sync's storage straight over the key-value store, without the storage facade and main store: every
// command runs on one thread of its own ("sync_store"), in the order sent. It serves resources kept in the
// key-value store (storage type 1); commands for others are answered "not found". It tracks no local
// changes. The demo job and the benchmarks use it; the application uses the storage facade.
class ZDRKVSyncStorage final : public ZDRSyncStorage {
public:
    explicit ZDRKVSyncStorage(std::shared_ptr<ZDRCoreConfig> config);
    ~ZDRKVSyncStorage() override;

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
    void pruneDomain(uint32_t domainId) override { (void)domainId; }

private:
    void process(ZDRCommand& command);
    std::vector<std::shared_ptr<ZDRResource>> resourcesOf(const ResourceIds& ids, uint32_t domainId) const;
    bool sendEach(uint32_t type, const ResourceIds& ids, uint32_t domainId, platform::ErrorPtr* error);

    std::shared_ptr<ZDRCoreConfig> config_;
    std::unique_ptr<ZDRTCKVStore> store_;
    std::shared_ptr<ZDRThread> thread_;
};
