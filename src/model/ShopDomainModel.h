#pragma once
#include <cstdint>
#include <vector>

class ZDRResourceManager;

// The owner of the data domains, as the resource access uses it: which domain holds a resource, which
// domains a sync covers, and the registration of domains with the engine around start-up and syncs. The
// application shell's shop configuration model implements it (with the selectable shops on top);
// DefaultShopDomainModel is the domain part on its own.
//
// The resource access asks domainIdForResourceId and the other lookups on whatever thread its caller runs,
// engine threads included; implementations answer them without blocking. The registration calls come from
// the main thread, the end-of-sync calls from the engine's sync reader thread.
class ShopDomainModel {
public:
    virtual ~ShopDomainModel() = default;

    // The shop the local user selected (-1: none); the resource access reads the last sync info for it.
    virtual uint32_t currentShopId() const = 0;
    // The domain registered for the resource at the time of the call.
    virtual uint32_t domainIdForResourceId(uint32_t resourceId) const = 0;
    virtual uint32_t searchDomainIdForResourceIds(const std::vector<uint32_t>& resourceIds) const = 0;
    virtual uint32_t privateSyncDomainIdForShopId(uint32_t shopId) const = 0;
    virtual std::vector<uint32_t> syncDomainIdsForShopId(uint32_t shopId) const = 0;
    virtual uint32_t userSyncDomainId() const = 0;
    virtual uint32_t configurationDomainId() const = 0;

    virtual void initResourceManger(ZDRResourceManager& manager) = 0;
    virtual void resourceMangerUpdateWithShopId(ZDRResourceManager& manager, uint32_t shopId) = 0;
    virtual void resourceMangerPrepareSyncWithShopId(ZDRResourceManager& manager, uint32_t shopId) = 0;
    virtual void resourceMangerSyncFinishedSuccessfullyWithShopId(ZDRResourceManager& manager, uint32_t shopId) = 0;
    virtual void resourceMangerSyncFailedWithShopId(ZDRResourceManager& manager, uint32_t shopId) = 0;
};
