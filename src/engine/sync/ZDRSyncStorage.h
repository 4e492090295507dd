#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/storage/ZDRStorageCommand.h"
#include "platform/Error.h"

class ZDRCommand;
namespace platform {
class Object;
}

// What the sync needs of the storage: the storage facade's operations that the coordinator and the
// forwarder use, with the facade's signatures. The facade answers them as a whole; tests and tools may put
// any store behind them. A resource id list of none means every resource of the domain.
class ZDRSyncStorage {
public:
    using ResourceIds = std::optional<std::vector<uint32_t>>;
    virtual ~ZDRSyncStorage() = default;

    // Hands the command to the storage; the sender gets it back, acknowledged, through its ZDRActorProtocol
    // send on the storage's thread.
    virtual void asynchronousSend(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender) = 0;
    // Returns when the command has been acknowledged.
    virtual void synchronousSend(const std::shared_ptr<ZDRCommand>& command) = 0;

    virtual void transactionBeginSynchronously(const ResourceIds& resourceIds, uint32_t domainId) = 0;
    virtual bool transactionCommitSynchronously(const ResourceIds& resourceIds, uint32_t domainId,
                                                platform::ErrorPtr* error = nullptr) = 0;
    virtual void transactionRollbackSynchronously(const ResourceIds& resourceIds, uint32_t domainId) = 0;
    virtual bool deleteResourcesSynchronously(const ResourceIds& resourceIds, uint32_t domainId,
                                              platform::ErrorPtr* error = nullptr) = 0;
    // The domain's local changes (its updates and deletes by resource), or none when they cannot be loaded.
    virtual std::shared_ptr<ZDRStorageCommandLoadModified> loadModifiedSynchronously(uint32_t domainId) = 0;
    virtual bool commitModifiedSynchronously(uint32_t domainId, platform::ErrorPtr* error = nullptr) = 0;
    // Stored bytes, not decrypted (no crypt key).
    virtual std::optional<ZDRData> loadDataSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                         platform::ErrorPtr* error = nullptr) = 0;
    virtual std::optional<ZDRDataByKey> loadAllDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                 platform::ErrorPtr* error = nullptr) = 0;
    virtual void pruneDomain(uint32_t domainId) = 0;
};
