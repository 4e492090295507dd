#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "engine/core/ZDRResource.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "platform/Error.h"

class ZDRSearchIndexer;

// What the sync needs of the search service: the string indexes of a domain are kept up to date while the
// domain's records arrive, written to temporary files and moved into place only when the domain commits.
//
// beginDomainSync takes the exchange's reference on the domain's indexes. With `fresh` (a full sync) the
// exchange starts from empty indexes in memory and leaves the files alone, so that a sync that fails keeps
// the indexes of the previous one. The null implementation keeps no indexes.
class ZDRSyncSearch {
public:
    virtual ~ZDRSyncSearch() = default;
    // Before a domain's sync request is made: an index file gone from a synced domain (and not held in memory)
    // marks the domain for a full sync then, so that this very sync brings the index back whole.
    virtual void lookForMissingIndexFiles(uint32_t domainId) { (void)domainId; }
    virtual void beginDomainSync(uint32_t domainId, const std::vector<uint32_t>& resourceIds, bool fresh) {
        (void)domainId, (void)resourceIds, (void)fresh;
    }
    // Feed one record into its index. An error (the index is not loaded, or belongs to another domain) fails
    // the sync: an index that silently misses records would stay incomplete.
    virtual platform::ErrorPtr searchableUpdated(const ZDRIdentPtr& key, const ZDRData& data,
                                                 const ZDRSearchIndexer& indexer, const ZDRResource& resource,
                                                 uint32_t domainId) {
        (void)key, (void)data, (void)indexer, (void)resource, (void)domainId;
        return nullptr;
    }
    virtual platform::ErrorPtr searchableDeleted(const ZDRIdentPtr& key, const ZDRResource& resource, uint32_t domainId) {
        (void)key, (void)resource, (void)domainId;
        return nullptr;
    }
    // Empties the in-memory indexes of cleared resources (written with the rest at the commit).
    virtual void clearResourceIndexes(const std::vector<uint32_t>& resourceIds, uint32_t domainId) {
        (void)resourceIds, (void)domainId;
    }
    virtual void compactDomainIndexes(uint32_t domainId) { (void)domainId; }
    // False when an index file could not be written; `failure`, when given, then holds the system's error (0 when
    // unknown), so that a full disk is named as the cause.
    virtual bool writeTempDomainIndexes(uint32_t domainId, int* failure = nullptr) {
        (void)domainId;
        if (failure) *failure = 0;
        return true;
    }
    // False when an index could not be put in place or its folder not flushed to the disk; `failure` as above.
    virtual bool moveTempDomainIndexes(uint32_t domainId, int* failure = nullptr) {
        (void)domainId;
        if (failure) *failure = 0;
        return true;
    }
    // Drops the exchange's reference taken by beginDomainSync.
    virtual void endDomainSync(uint32_t domainId) { (void)domainId; }
    // Forgets unwritten changes of the domains (after a failed exchange).
    virtual void resetIndexes(const std::vector<uint32_t>& domainIds) { (void)domainIds; }
    // Deletes index files and in-memory indexes (the resource manager's deletes).
    virtual void deleteResourceIndexes(const std::optional<std::vector<uint32_t>>& resourceIds, uint32_t domainId) {
        (void)resourceIds, (void)domainId;
    }
    virtual void unloadDomainIndexes(uint32_t domainId) { (void)domainId; }
    // The engine's end: returns once no work the search runs on threads of its own is left under way, so that
    // nothing reads, moves or marks an index file after the engine has shut down.
    virtual void endLoads() {}
};
