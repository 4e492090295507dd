/*
 * Maps resources to domain numbers and swaps the shops' private domains in the engine. Two numbers
 * carry the state: privateSyncDomainId_ is the shop to return to, registeredPrivateDomainId_ the
 * one lookups answer with. They part when a sync of another shop is prepared and meet again when
 * it succeeds or fails. Prepare must therefore come before either outcome. The current shop id is
 * separate, changed only through its setter.
 */
#include "model/DefaultShopDomainModel.h"
#include "engine/ZDRResourceManager.h"
#include "engine/search/ZDRSearch.h"
#include "model/ResourceIds.h"

namespace {
constexpr uint32_t kDocumentsDirectory = 9;
constexpr uint32_t kCachesDirectory = 13;

// Returns null for kNoDomainId and for a missing or empty resource list; registerWithIndexes
// ignores null, so callers can pass the result straight on.
ZDRDomainPtr makeDomain(uint32_t id, const std::optional<std::vector<uint32_t>>& resourceIds, uint32_t directory) {
    if (id == kNoDomainId || !resourceIds || resourceIds->empty()) return nullptr;
    auto domain = std::make_shared<ZDRDomain>(id, *resourceIds);
    domain->setDataDirectory(directory);
    return domain;
}
}  // namespace

// config_ is declared before the two ids, so their initialisers can read it. The ids and the kinds
// are taken once here, while the domain builders ask config_ for its lists at each call.
DefaultShopDomainModel::DefaultShopDomainModel(std::shared_ptr<ResourceAccessConfigDelegate> config)
    : config_(std::move(config)),
      configurationDomainId_(config_ ? config_->configurationDomainId() : kNoDomainId),
      localDomainId_(config_ ? config_->localDomainId() : kNoDomainId) {
    if (!config_) return;
    // In this order, so that an id on several lists takes the kind of the later one.
    auto enter = [this](const std::optional<std::vector<uint32_t>>& ids, Kind kind) {
        if (ids)
            for (uint32_t id : *ids) kindByResourceId_[id] = kind;
    };
    enter(config_->localResourceIds(), kLocal);
    enter(config_->privateSyncResourceIds(), kPrivate);
    enter(config_->sharedSyncResourceIds(), kShared);
    enter(config_->userSyncResourceIds(), kUser);
}

uint32_t DefaultShopDomainModel::domainIdForResourceId(uint32_t resourceId) const {
    auto it = kindByResourceId_.find(resourceId);
    // A resource on none of the four lists counts as private and so follows the registered shop.
    Kind kind = it == kindByResourceId_.end() ? kPrivate : it->second;
    switch (kind) {
        case kPrivate: return registeredPrivateDomainId_.load();
        case kShared: return sharedSyncDomainId_.load();
        case kUser: return userSyncDomainId_.load();
        case kLocal: return localDomainId_;
    }
    return kNoDomainId;
}

uint32_t DefaultShopDomainModel::searchDomainIdForResourceIds(const std::vector<uint32_t>&) const {
    return registeredPrivateDomainId_.load();
}

// The order is user, shared, shop, leaving out unknown ones: user 3, no shared domain and shop 7
// give {3, 7}.
std::vector<uint32_t> DefaultShopDomainModel::syncDomainIdsForShopId(uint32_t shopId) const {
    if (shopId == kNoDomainId) return {};
    std::vector<uint32_t> ids;
    if (uint32_t user = userSyncDomainId_.load(); user != kNoDomainId) ids.push_back(user);
    if (uint32_t shared = sharedSyncDomainId_.load(); shared != kNoDomainId) ids.push_back(shared);
    ids.push_back(shopId);
    return ids;
}

ZDRDomainPtr DefaultShopDomainModel::localDomain() const {
    return config_ ? makeDomain(localDomainId_, config_->localResourceIds(), kDocumentsDirectory) : nullptr;
}

// Needs no check of config_: without one the id is kNoDomainId and makeDomain returns null.
ZDRDomainPtr DefaultShopDomainModel::configurationDomain() const {
    return makeDomain(configurationDomainId_, std::vector<uint32_t>{kResourceShopConfigurations}, kCachesDirectory);
}

ZDRDomainPtr DefaultShopDomainModel::privateSyncDomainWithDomainId(uint32_t id) const {
    return config_ ? makeDomain(id, config_->privateSyncResourceIds(), kCachesDirectory) : nullptr;
}

ZDRDomainPtr DefaultShopDomainModel::sharedSyncDomain() const {
    return config_ ? makeDomain(sharedSyncDomainId_.load(), config_->sharedSyncResourceIds(), kCachesDirectory) : nullptr;
}

ZDRDomainPtr DefaultShopDomainModel::userSyncDomain() const {
    return config_ ? makeDomain(userSyncDomainId_.load(), config_->userSyncResourceIds(), kDocumentsDirectory) : nullptr;
}

void DefaultShopDomainModel::registerWithIndexes(ZDRResourceManager& manager, const ZDRDomainPtr& domain) {
    if (!domain) return;
    // Several methods offer the same shared and user domains, so a known id is left as it is,
    // without loading its indexes again.
    if (manager.config() && manager.config()->domainForId(domain->id())) return;  // registered already
    manager.registerDomain(domain);
    if (auto search = std::dynamic_pointer_cast<ZDRSearch>(manager.search())) search->loadDomainIndexes(domain->id());
}

void DefaultShopDomainModel::unregisterWithIndexes(ZDRResourceManager& manager, uint32_t domainId) {
    // The engine's internal domain has this same number, so it must not be passed on.
    if (domainId == kNoDomainId) return;
    manager.unregisterDomain(domainId);  // unloads the indexes first
}

void DefaultShopDomainModel::initResourceManger(ZDRResourceManager& manager) {
    registerWithIndexes(manager, localDomain());
    registerWithIndexes(manager, configurationDomain());
}

void DefaultShopDomainModel::resourceMangerUpdateWithShopId(ZDRResourceManager& manager, uint32_t shopId) {
    // Read before the stores below overwrite it. During another shop's sync this is the syncing
    // shop's domain, which is the one to take out.
    uint32_t previous = registeredPrivateDomainId_.load();
    privateSyncDomainId_ = shopId;
    registeredPrivateDomainId_ = shopId;
    if (configurationDomainId_ != kNoDomainId) unregisterWithIndexes(manager, configurationDomainId_);
    // For an unchanged shop the domain stays registered, and the registration below then returns
    // early.
    if (previous != shopId) unregisterWithIndexes(manager, previous);
    registerWithIndexes(manager, privateSyncDomainWithDomainId(shopId));
    registerWithIndexes(manager, sharedSyncDomain());
    registerWithIndexes(manager, userSyncDomain());
}

// With shop 5 current and 7 to sync, 5 is unregistered, 7 registered and lookups answer 7, while
// privateSyncDomainId_ stays 5 for a failure to return to.
void DefaultShopDomainModel::resourceMangerPrepareSyncWithShopId(ZDRResourceManager& manager, uint32_t shopId) {
    // The shared and user domains may have become known since the shop was made current.
    registerWithIndexes(manager, sharedSyncDomain());
    registerWithIndexes(manager, userSyncDomain());
    uint32_t current = privateSyncDomainId_.load();
    if (shopId == current) return;
    unregisterWithIndexes(manager, current);
    auto domain = privateSyncDomainWithDomainId(shopId);
    registerWithIndexes(manager, domain);
    // Without a domain for the new shop nothing private is registered, and lookups must say so.
    registeredPrivateDomainId_ = domain ? shopId : kNoDomainId;
}

void DefaultShopDomainModel::resourceMangerSyncFinishedSuccessfullyWithShopId(ZDRResourceManager& manager,
                                                                             uint32_t shopId) {
    privateSyncDomainId_ = shopId;
    registeredPrivateDomainId_ = shopId;
    if (auto search = std::dynamic_pointer_cast<ZDRSearch>(manager.search())) {
        // These domains are normally registered by now, so registerWithIndexes would return early;
        // the indexes are loaded directly to take in the synced data. Ids the engine does not know
        // are skipped.
        for (uint32_t id : {shopId, sharedSyncDomainId_.load(), userSyncDomainId_.load()})
            if (id != kNoDomainId && manager.config() && manager.config()->domainForId(id)) search->loadDomainIndexes(id);
    }
}

void DefaultShopDomainModel::resourceMangerSyncFailedWithShopId(ZDRResourceManager& manager, uint32_t shopId) {
    uint32_t current = privateSyncDomainId_.load();
    // Preparing a sync of the current shop swapped nothing, so there is nothing to undo.
    if (shopId == current) return;
    unregisterWithIndexes(manager, shopId);
    // After a failed first sync current is kNoDomainId, so this is null and lookups return to "no
    // shop yet".
    auto domain = privateSyncDomainWithDomainId(current);
    registerWithIndexes(manager, domain);
    registeredPrivateDomainId_ = domain ? current : kNoDomainId;
}
