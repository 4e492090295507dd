/*
 * Serialises domains, their stamps and their local changes into a ZDRWriter. writeSyncRequest()
 * checks the lists, writes the preamble and header, then one block per domain, in which
 * writeResourceRequest() describes what is asked for and writeResourceData() carries what changed
 * locally. Lists are preceded by their counts, so the order of the writes is the format itself. An
 * exception raised after the opening check leaves a partly written request in the writer.
 */
#include "engine/sync/ZDRSyncRequestWriter.h"

#include <ctime>

#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRUserIdUtil.h"
#include "platform/Exception.h"

ZDRSyncRequestWriter::ZDRSyncRequestWriter(uint32_t tenant, uint32_t version, std::shared_ptr<const Resources> resources)
    : version_(version), tenantId_(tenant), resourcesById_(std::move(resources)), now_(&platform::Date::now) {}

const ZDRResource& ZDRSyncRequestWriter::resourceForId(uint32_t id) const {
    if (resourcesById_) {
        auto it = resourcesById_->find(id);
        // An id registered with a null resource counts as unknown, so callers can rely on the
        // reference.
        if (it != resourcesById_->end() && it->second) return *it->second;
    }
    throw platform::Exception("ZDRSyncRequestWriter", "Unknown resource id: " + std::to_string(id));
}

std::string ZDRSyncRequestWriter::clientDescription() const {
    time_t seconds = time_t(now_().seconds);
    struct tm local {};
    // The reentrant call fills a struct of our own, so no static buffer is shared with other
    // threads.
    localtime_r(&seconds, &local);
    char when[64];
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S%z", &local);
    return "Quorvane SyncClient " + std::to_string(version_) + ".0: " + when + ".";
}

void ZDRSyncRequestWriter::writePreamble(ZDRWriter& writer) const {
    writer.writeUInt(kMagic);
    writer.writeUInt(0);
}

void ZDRSyncRequestWriter::writeRequestHeader(ZDRWriter& writer) const {
    // The block is collected in memory first because its length has to be written ahead of it.
    ZDRNSMutableDataWriter content;
    content.writeInt(int32_t(version_));
    content.writeInt(0);
    content.writeInt(int32_t(tenantId_));
    ZDRData id = installationId_ ? *installationId_ : ZDRUserIdUtil::getOrCreateRawUserIdForAppId(std::nullopt);
    // Exactly 16 bytes go out whatever the id's size: a shorter id is padded with zeros, a longer
    // one is cut.
    uint8_t raw[16] = {};
    std::copy_n(id.begin(), std::min<uint32_t>(16, id.size()), raw);
    content.writeBytes(raw, 16);
    content.write1BString(clientDescription());
    // The announced length is the content's size plus 4, so 60 bytes of content are announced as
    // 64.
    writer.writeUInt(uint32_t(content.data().size() + 4));
    writer.writeBytes(content.data().data(), uint32_t(content.data().size()));
}

void ZDRSyncRequestWriter::writeResourceRequest(ZDRWriter& writer, const ZDRResource& resource,
                                                const std::vector<std::string>* domainVariants) const {
    writer.write1BString(resource.name());
    resource.initSyncStrategy()->writeToWriter(writer);
    resource.updateSyncStrategy()->writeToWriter(writer);
    if (domainVariants) {
        // The count takes one byte, which can express at most 255 variants. An empty list is
        // written as 0 and does not fall back to the default variant, which is used only when
        // there is no list.
        writer.writeByte(uint8_t(domainVariants->size()));
        for (auto& variant : *domainVariants) writer.write1BString(variant);
    } else {
        writer.writeByte(1);
        writer.write1BString(resource.defaultVariant());
    }
}

void ZDRSyncRequestWriter::writeResourceData(ZDRWriter& writer, const ZDRResource& resource,
                                             const ZDRSyncedData::UpdatedData* updatedData,
                                             const ZDRSyncedData::DeletedKeys* deletedKeys) const {
    if (resource.hasVariants())
        throw platform::Exception("ZDRSyncRequestWriter", "Bidi sync with variants not supported.");
    writer.write1BString(resource.name());
    writer.writeBOOL(false);
    writer.writeByte(1);
    writer.write1BString(resource.defaultVariant());
    // No list and an empty list look the same in the request: both give a count of 0.
    writer.writeInt(updatedData ? int32_t(updatedData->size()) : 0);
    if (updatedData) {
        for (auto& [key, data] : *updatedData) {
            key->writeToWriter(writer);
            writer.writeBlob(data.data(), data.size());
        }
    }
    // Deleted objects are sent as keys alone, while each updated one above has its key followed by
    // its data.
    writer.writeInt(deletedKeys ? int32_t(deletedKeys->size()) : 0);
    if (deletedKeys)
        for (auto& key : *deletedKeys) key->writeToWriter(writer);
}

void ZDRSyncRequestWriter::writeDomainRequest(ZDRWriter& writer, const ZDRDomain& domain, uint64_t syncStamp,
                                              const ZDRSyncedData* bidiSyncedData) const {
    writer.writeInt(16);
    writer.writeInt(int32_t(domain.syncDomainId()));
    writer.writeULongLong(syncStamp);
    writer.writeInt(int32_t(domain.resourceIds().size()));
    for (uint32_t id : domain.resourceIds()) writeResourceRequest(writer, resourceForId(id), domain.syncedVariants(id));
    if (!bidiSyncedData) {
        // The count is written even without local changes, so that every domain block has the same
        // layout.
        writer.writeInt(0);
        return;
    }
    auto ids = bidiSyncedData->resourceIds();
    writer.writeInt(int32_t(ids.size()));
    for (uint32_t id : ids)
        writeResourceData(writer, resourceForId(id), bidiSyncedData->updatedDataForResource(id),
                          bidiSyncedData->deletedKeysForResource(id));
}

void ZDRSyncRequestWriter::writeSyncRequest(ZDRWriter& writer, const std::vector<ZDRDomainPtr>& domains,
                                            const std::vector<uint64_t>& syncStamps,
                                            const std::vector<std::shared_ptr<const ZDRSyncedData>>& bidiSyncedData) const {
    // Checked before anything is written, so a mismatch leaves the writer untouched. Three domains
    // need three stamps and either three synced data entries or an empty list, which means no
    // local changes for any domain.
    if (syncStamps.size() != domains.size() || (bidiSyncedData.size() != domains.size() && !bidiSyncedData.empty()))
        throw platform::Exception("ZDRSyncRequestWriter", "Domains, stamps and synced data differ in number.");
    writePreamble(writer);
    writeRequestHeader(writer);
    writer.writeInt(int32_t(domains.size()));
    for (size_t i = 0; i < domains.size(); ++i)
        writeDomainRequest(writer, *domains[i], syncStamps[i], bidiSyncedData.empty() ? nullptr : bidiSyncedData[i].get());
}
