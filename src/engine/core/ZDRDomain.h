#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A numbered set of resources stored together under one directory and synchronised together.
//
// A domain is set up completely before it is registered with the core configuration; from then on it is
// read by every engine thread and not changed.
class ZDRDomain {
public:
    // The engine's internal domain.
    static constexpr uint32_t kInternalDomainId = UINT32_MAX;
    // At most this many variants are synchronised per resource.
    static constexpr size_t kMaxSyncedVariants = 255;

    // The sync domain id starts equal to the id.
    ZDRDomain(uint32_t domainId, std::vector<uint32_t> resourceIds)
        : id_(domainId), syncDomainId_(domainId), resourceIds_(std::move(resourceIds)) {}

    uint32_t id() const { return id_; }
    // The id under which the sync server knows the domain.
    uint32_t syncDomainId() const { return syncDomainId_; }
    void setSyncDomainId(uint32_t id) { syncDomainId_ = id; }
    const std::vector<uint32_t>& resourceIds() const { return resourceIds_; }

    // The standard-directory number under which the domain's files live (9 documents, 13 caches; 0 not set).
    uint32_t dataDirectory() const { return dataDirectory_; }
    void setDataDirectory(uint32_t directory) { dataDirectory_ = directory; }
    // An explicit directory, used when no standard directory is set.
    const std::string& dataDirectoryPath() const { return dataDirectoryPath_; }
    void setDataDirectoryPath(std::string path) { dataDirectoryPath_ = std::move(path); }

    // The variant names synchronised for a resource, replacing earlier ones. 256 names or more raise an
    // Exception named "ZDRDomain" ("Too many variants synced: <count>") and store nothing.
    void setSyncedVariants(std::vector<std::string> variants, uint32_t resourceId);
    const std::map<uint32_t, std::vector<std::string>>& syncedVariantsByResourceId() const {
        return syncedVariantsByResourceId_;
    }
    // The variants of one resource; none when not set.
    const std::vector<std::string>* syncedVariants(uint32_t resourceId) const;

private:
    const uint32_t id_;
    uint32_t syncDomainId_;
    const std::vector<uint32_t> resourceIds_;
    uint32_t dataDirectory_ = 0;
    std::string dataDirectoryPath_;
    std::map<uint32_t, std::vector<std::string>> syncedVariantsByResourceId_;
};

using ZDRDomainPtr = std::shared_ptr<const ZDRDomain>;
