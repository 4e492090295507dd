/*
 * Holds the registered resources and domains in maps that are replaced, not changed, once readers
 * can see them. A registration copies the current map, edits the copy and swaps it in, while
 * lookups take a reference to the current map and search it without a lock. Writers hold
 * writeMutex_ from the first check to the swap and take snapshotMutex_ inside it, so that order
 * must stay.
 */
#include "engine/core/ZDRCoreConfig.h"
#include "platform/Exception.h"
#include "platform/Mutex.h"

// Both maps start empty but not null, so lookups can use them unchecked before anything is
// registered.
ZDRCoreConfig::ZDRCoreConfig(uint32_t tenantId, uint32_t version, std::string syncURL,
                             std::shared_ptr<ZDRSyncDelegate> syncDelegate, std::shared_ptr<ZDRCorePathConfig> pathConfig)
    : tenantId_(tenantId),
      version_(version),
      syncURL_(std::move(syncURL)),
      syncDelegate_(std::move(syncDelegate)),
      pathConfig_(pathConfig ? std::move(pathConfig) : std::make_shared<ZDRCorePathConfig>()),
      resources_(std::make_shared<const ResourceMap>()),
      domains_(std::make_shared<const DomainMap>()) {}

void ZDRCoreConfig::registerResource(std::shared_ptr<ZDRResource> resource) {
    if (!resource) throw platform::Exception(platform::kInvalidArgumentException, "registerResource: no resource");
    // Held to the end: otherwise two threads could both pass the checks, and the later swap would
    // drop the earlier entry.
    platform::MutexLock lock(writeMutex_);
    auto current = resourcesById();
    if (current->count(resource->id()))
        throw platform::Exception("Double resource", "Double resource id: " + std::to_string(int32_t(resource->id())));
    // Records carry no resource id: two resources in one store could not be told apart.
    if (const auto& mine = resource->storageDescriptor())
        for (const auto& [id, other] : *current)
            if (const auto& theirs = other->storageDescriptor();
                theirs && theirs->storageType() == mine->storageType() && theirs->storeId() == mine->storeId())
                throw platform::Exception("Double store", "Resources " + std::to_string(int32_t(id)) + " and " +
                                                              std::to_string(int32_t(resource->id())) + " share store " +
                                                              std::to_string(int32_t(mine->storeId())));
    // Done after the checks, so a refused resource keeps its URLs, and before the swap, so lookups
    // find them fixed.
    resource->fixURLsWithTenantId(tenantId_);
    // The move below is only a cast until the assignment runs, so id() is still read from a valid
    // pointer.
    auto fresh = std::make_shared<ResourceMap>(*current);
    (*fresh)[resource->id()] = std::move(resource);
    std::shared_ptr<const ResourceMap> next = std::move(fresh);
    platform::MutexLock swap(snapshotMutex_);
    resources_.swap(next);  // the old map goes after the lock
}

// The answer shares ownership, so it outlives later map swaps; an unknown id gives null.
std::shared_ptr<ZDRResource> ZDRCoreConfig::resourceForId(uint32_t id) const {
    auto map = resourcesById();
    auto it = map->find(id);
    return it == map->end() ? nullptr : it->second;
}

void ZDRCoreConfig::registerDomain(ZDRDomainPtr domain) {
    if (!domain) throw platform::Exception(platform::kInvalidArgumentException, "registerDomain: no domain");
    platform::MutexLock lock(writeMutex_);
    auto current = domainsById();
    // Checked before the path settings, so a duplicate cannot redirect the directory of the domain
    // already registered.
    if (current->count(domain->id()))
        throw platform::Exception("Double domain", "Double domain id: " + std::to_string(int32_t(domain->id())));
    // The directory first: a domain is visible only once its paths are right.
    if (domain->dataDirectory() != 0)
        pathConfig_->setDirectory(domain->dataDirectory(), domain->id());
    else if (!domain->dataDirectoryPath().empty())
        pathConfig_->setDirectoryPath(domain->dataDirectoryPath(), domain->id());
    auto fresh = std::make_shared<DomainMap>(*current);
    (*fresh)[domain->id()] = std::move(domain);
    std::shared_ptr<const DomainMap> next = std::move(fresh);
    platform::MutexLock swap(snapshotMutex_);
    domains_.swap(next);  // the old map goes after the lock
}

ZDRDomainPtr ZDRCoreConfig::domainForId(uint32_t id) const {
    auto map = domainsById();
    auto it = map->find(id);
    return it == map->end() ? nullptr : it->second;
}

// Removes the map entry only: pathConfig_ is not touched, and callers already holding the domain
// keep it alive.
void ZDRCoreConfig::unregisterDomain(uint32_t id) {
    platform::MutexLock lock(writeMutex_);
    auto current = domainsById();
    // An unknown id returns before the copy and leaves the current map in place.
    if (!current->count(id)) return;
    auto fresh = std::make_shared<DomainMap>(*current);
    fresh->erase(id);
    std::shared_ptr<const DomainMap> next = std::move(fresh);
    platform::MutexLock swap(snapshotMutex_);
    domains_.swap(next);  // the old map goes after the lock
}

// The ids are those of one moment; a domain may be gone by the time domainForId is asked for it.
std::vector<uint32_t> ZDRCoreConfig::domainIds() const {
    std::vector<uint32_t> ids;
    auto map = domainsById();  // held for the loop: a temporary in the range expression would die first
    for (const auto& [id, domain] : *map) ids.push_back(id);
    return ids;
}

std::shared_ptr<const ZDRCoreConfig::ResourceMap> ZDRCoreConfig::resourcesById() const {
    // Guards just the pointer copy against a concurrent swap.
    platform::MutexLock lock(snapshotMutex_);
    return resources_;
}

std::shared_ptr<const ZDRCoreConfig::DomainMap> ZDRCoreConfig::domainsById() const {
    platform::MutexLock lock(snapshotMutex_);
    return domains_;
}
