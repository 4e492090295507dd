#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/core/ZDRDomain.h"
#include "engine/core/ZDRResource.h"
#include "platform/Mutex.h"

class ZDRSyncDelegate;

// The engine's configuration: tenant, data version, sync server, the receiver of sync progress, the path
// configuration, and every registered resource and domain by id.
//
// Resources and domains are registered (and domains unregistered, on a shop switch) on the main thread while
// every engine thread looks them up. The maps are immutable snapshots: a writer builds a new map and swaps
// it in; a lookup holds a lock only to copy the snapshot pointer, and a reader keeps what it looked up (or a
// whole snapshot) alive, so a domain in use is never freed under it.
class ZDRCoreConfig {
public:
    using ResourceMap = std::map<uint32_t, std::shared_ptr<ZDRResource>>;
    using DomainMap = std::map<uint32_t, ZDRDomainPtr>;

    // The sync delegate is owned (the resource manager hands in a weak proxy of the real one); the path
    // configuration defaults to one over the platform's caches directory.
    ZDRCoreConfig(uint32_t tenantId, uint32_t version, std::string syncURL, std::shared_ptr<ZDRSyncDelegate> syncDelegate,
                  std::shared_ptr<ZDRCorePathConfig> pathConfig = nullptr);

    // Fills in the resource's URL templates with the tenant id and keeps it. An id registered already is an
    // Exception named "Double resource" ("Double resource id: <id>"); a URL template without placeholders
    // one named "ZDRResource". Nothing is registered in either case.
    void registerResource(std::shared_ptr<ZDRResource> resource);
    std::shared_ptr<ZDRResource> resourceForId(uint32_t id) const;

    // Keeps the domain and gives its directory to the path configuration: the standard directory when set,
    // else the explicit path when there is one; a domain with neither lives under the default directory. An
    // id registered already is an Exception named "Double domain" ("Double domain id: <id>").
    void registerDomain(ZDRDomainPtr domain);
    ZDRDomainPtr domainForId(uint32_t id) const;
    // Forgets the domain (readers that hold it keep it); its directory stays known. Unknown ids do nothing.
    void unregisterDomain(uint32_t id);
    // The registered domains' ids in ascending order.
    std::vector<uint32_t> domainIds() const;

    uint32_t tenantId() const { return tenantId_; }
    uint32_t version() const { return version_; }
    const std::string& syncURL() const { return syncURL_; }
    const std::shared_ptr<ZDRSyncDelegate>& syncDelegate() const { return syncDelegate_; }
    const std::shared_ptr<ZDRCorePathConfig>& pathConfig() const { return pathConfig_; }
    // Snapshots: they do not change after being handed out. Keep one in a variable while iterating over it
    // (a temporary in a range-for expression is destroyed before the loop runs).
    std::shared_ptr<const ResourceMap> resourcesById() const;
    std::shared_ptr<const DomainMap> domainsById() const;

private:
    const uint32_t tenantId_;
    const uint32_t version_;
    const std::string syncURL_;
    const std::shared_ptr<ZDRSyncDelegate> syncDelegate_;
    const std::shared_ptr<ZDRCorePathConfig> pathConfig_;
    platform::Mutex writeMutex_;            // serialises writers
    mutable platform::Mutex snapshotMutex_;  // guards the two pointers only, never held while a map is read
    std::shared_ptr<const ResourceMap> resources_ SC_GUARDED_BY(snapshotMutex_);
    std::shared_ptr<const DomainMap> domains_ SC_GUARDED_BY(snapshotMutex_);
};
