#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/sync/ZDRSyncedData.h"
#include "foundation/ZDRData.h"
#include "platform/Date.h"

class ZDRWriter;

// Writes the binary sync request: preamble, the client's header block (protocol version, tenant,
// installation id, description), then per domain its sync stamp, every resource with its strategies and
// variants, and the objects changed on the device. Made by the synchroniser, used on the thread that
// starts the exchange.
class ZDRSyncRequestWriter {
public:
    static constexpr uint32_t kMagic = 0x75ECFF1E;
    using Resources = ZDRCoreConfig::ResourceMap;

    ZDRSyncRequestWriter(uint32_t tenant, uint32_t version, std::shared_ptr<const Resources> resources);

    // The whole request. The three lists have one entry per domain, in the same order; a missing synced
    // data entry (null) means no local changes. A domain naming a resource that is not registered raises
    // an Exception named "ZDRSyncRequestWriter".
    void writeSyncRequest(ZDRWriter& writer, const std::vector<ZDRDomainPtr>& domains,
                          const std::vector<uint64_t>& syncStamps,
                          const std::vector<std::shared_ptr<const ZDRSyncedData>>& bidiSyncedData) const;

    void writePreamble(ZDRWriter& writer) const;
    void writeRequestHeader(ZDRWriter& writer) const;
    void writeDomainRequest(ZDRWriter& writer, const ZDRDomain& domain, uint64_t syncStamp,
                            const ZDRSyncedData* bidiSyncedData) const;
    // variants: the domain's list for the resource, or none for the default variant alone.
    void writeResourceRequest(ZDRWriter& writer, const ZDRResource& resource,
                              const std::vector<std::string>* domainVariants) const;
    // A resource with variants cannot be uploaded: Exception "ZDRSyncRequestWriter" ("Bidi sync with
    // variants not supported."), raised before anything of it is written.
    void writeResourceData(ZDRWriter& writer, const ZDRResource& resource,
                           const ZDRSyncedData::UpdatedData* updatedData,
                           const ZDRSyncedData::DeletedKeys* deletedKeys) const;

    // The client description "Quorvane SyncClient <major>.0: <time>." with the time as
    // yyyy-MM-dd'T'HH:mm:ss and the local offset from UTC (+0100).
    std::string clientDescription() const;

    // Tests fix the installation id (16 bytes; default: the installation's own) and the clock.
    void setInstallationId(ZDRData id) { installationId_ = std::move(id); }
    void setClock(std::function<platform::Date()> now) { now_ = std::move(now); }

private:
    const ZDRResource& resourceForId(uint32_t id) const;

    const uint32_t version_;
    const uint32_t tenantId_;
    const std::shared_ptr<const Resources> resourcesById_;
    std::optional<ZDRData> installationId_;
    std::function<platform::Date()> now_;
};
