#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include "engine/core/ZDRDomain.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "model/ShopDomainModel.h"

// The data domains of the shop: local (documents directory), configuration, each shop's private catalogue
// domain (its id is the shop id), a shared and a user sync domain (caches, documents), built from the id
// lists of the resource configuration; their registration with the engine at start-up, when a shop becomes
// current, and around the sync of another shop, where the current shop's domain stays registered until the
// new one has synced successfully.
//
// While a sync of another shop runs, the new shop's domain is the one registered, so private resources are
// answered with that domain (not with the previous shop's, which is no longer registered and would fail
// every load); a failed sync returns to the previous shop's domain, a successful one makes the new shop
// current.
//
// Before a shop is registered (and after a failed first sync) the private domain, and a shared or user domain
// the shop configurations have not named, is -1: "no shop yet", the answer callers test for. The engine's own
// internal domain has the same number: a caller does not hand it to the engine for a shop resource (the
// engine refuses one there all the same, as not found).
//
// The domain numbers are atomics: the lookups run on any thread while the main thread and the sync reader
// thread change them. The resource-to-kind map is built once, in the constructor.
class DefaultShopDomainModel : public ShopDomainModel {
public:
    explicit DefaultShopDomainModel(std::shared_ptr<ResourceAccessConfigDelegate> config);

    uint32_t currentShopId() const override { return currentShopId_.load(); }
    void setCurrentShopId(uint32_t shopId) { currentShopId_ = shopId; }
    // The shop configurations record names these (-1: none).
    void setSharedSyncDomainId(uint32_t id) { sharedSyncDomainId_ = id; }
    void setUserSyncDomainId(uint32_t id) { userSyncDomainId_ = id; }

    uint32_t domainIdForResourceId(uint32_t resourceId) const override;
    uint32_t searchDomainIdForResourceIds(const std::vector<uint32_t>&) const override;
    uint32_t privateSyncDomainIdForShopId(uint32_t shopId) const override { return shopId; }
    std::vector<uint32_t> syncDomainIdsForShopId(uint32_t shopId) const override;
    uint32_t userSyncDomainId() const override { return userSyncDomainId_.load(); }
    uint32_t sharedSyncDomainId() const { return sharedSyncDomainId_.load(); }
    uint32_t privateSyncDomainId() const { return privateSyncDomainId_.load(); }
    uint32_t configurationDomainId() const override { return configurationDomainId_; }
    uint32_t localDomainId() const { return localDomainId_; }

    // New domains as the table of kinds says, or none when the id is -1 or the kind has no resources.
    ZDRDomainPtr localDomain() const;
    ZDRDomainPtr configurationDomain() const;
    ZDRDomainPtr privateSyncDomainWithDomainId(uint32_t id) const;
    ZDRDomainPtr sharedSyncDomain() const;
    ZDRDomainPtr userSyncDomain() const;

    void initResourceManger(ZDRResourceManager& manager) override;
    void resourceMangerUpdateWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;
    void resourceMangerPrepareSyncWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;
    void resourceMangerSyncFinishedSuccessfullyWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;
    void resourceMangerSyncFailedWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;

private:
    enum Kind { kPrivate = 0, kShared = 1, kUser = 2, kLocal = 3 };
    static void registerWithIndexes(ZDRResourceManager& manager, const ZDRDomainPtr& domain);
    static void unregisterWithIndexes(ZDRResourceManager& manager, uint32_t domainId);

    const std::shared_ptr<ResourceAccessConfigDelegate> config_;
    const uint32_t configurationDomainId_;
    const uint32_t localDomainId_;
    std::map<uint32_t, Kind> kindByResourceId_;
    std::atomic<uint32_t> currentShopId_{UINT32_MAX};
    std::atomic<uint32_t> privateSyncDomainId_{UINT32_MAX};
    // The private domain registered with the engine right now (the new shop's during its first sync).
    std::atomic<uint32_t> registeredPrivateDomainId_{UINT32_MAX};
    std::atomic<uint32_t> sharedSyncDomainId_{UINT32_MAX};
    std::atomic<uint32_t> userSyncDomainId_{UINT32_MAX};
};
