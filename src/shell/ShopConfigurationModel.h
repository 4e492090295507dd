#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "model/DefaultShopDomainModel.h"
#include "model/Shop.h"
#include "platform/Object.h"
#include "shell/RShopConfiguration.h"
#include "platform/Mutex.h"

namespace webservice {
class types_RequestContext;
}
class User;
class ZDRData;

// The shops the user may choose and the data domains of the engine. One installation serves several shops of
// one distributor; the shop configurations record (resource 34) lists them, and names the domain shared by all
// shops and the domain of the user's own data. The model keeps the selectable shops in memory (the local user
// keeps only their keys), chooses a shop from the device's language and country, and tells the engine which
// domains exist: the domain part (registration at start-up, the shop made current, the swap around the sync of
// another shop, the resource-to-domain map) is DefaultShopDomainModel's.
//
// A shop's configuration file name comes from the server: it is taken only when it is a plain base name (letters,
// digits, "_" and "-") whose file "<name>.xml" is in the application bundle; any other name is dropped (logged)
// and the shop runs on the fallback configuration.
//
// The list is read from the configuration domain (its number is known before any list is), where the first start
// fetches it from the resource address. A sync brings the list into the shared domain, where nothing reads it:
// after each successful sync the synced copy is moved into the configuration domain (keepSyncedShopList), so that
// the next start and the check after the sync read the server's newest list, and no second copy is left behind.
//
// Threads: the shop list is kept under a lock; the domain registrations (main thread, and the end of a sync on
// the engine's sync thread) are serialised by another, so a sync ending while a shop is made current cannot
// interleave; the lookups read atomic numbers and a map made at construction. The application delegate makes
// the one instance (through the class registry, so a customer class may take its place).
class ShopConfigurationModel : public platform::Object, public DefaultShopDomainModel {
public:
    // With the resource configuration of the class "ResourceAccessConfigImpl".
    ShopConfigurationModel();
    explicit ShopConfigurationModel(std::shared_ptr<ResourceAccessConfigDelegate> config);

    // The selectable shops.
    bool needUpdate() const;
    std::vector<Shop> selectableShops() const;
    std::optional<Shop> selectableShopForId(uint32_t shopId) const;
    // Builds the shop list from the record (none: an empty list) and takes the shared and user domain numbers
    // it names. True when the list differs from the given profile's shop keys, which are then replaced, and
    // while a list that names shops lacks the profile's chosen shop (the sync flow asks then). The held
    // list is replaced by any list that names a shop (a shop renamed keeps its keys: no question, but its new
    // name shown), and by an empty one only when the keys changed. The main thread passes the profile it holds
    // (an answer that arrives while the profile is read waits for it with AppDelegate::withLUser, never on the
    // read).
    bool updateIfRequiredWithShopConfigurations(const RShopConfigurationList* record, const std::shared_ptr<User>& user);
    // The same with the local user the services hold: for callers that hold the profile already.
    bool updateIfRequiredWithShopConfigurations(const RShopConfigurationList* record);
    // The same with the record stored in the engine: the copy the last sync's thread read (keepSyncedShopList),
    // taken once, so that the check after a sync never waits on the main thread; otherwise loaded synchronously.
    // A list that cannot be had (not stored, not fetched, not readable) changes nothing and answers false: a
    // failed read is no news that the shops are gone, and the held shops and the profile's keys stay.
    bool updateIfRequired();
    // Selects the shop on the local user; false when it is selected already.
    bool updateIfRequiredWithShopId(uint32_t shopId);
    // The shop chosen from the device's language and country, -1 when none fits (see the implementation).
    uint32_t shopIdFromSelectableShops() const;
    // Whether a configuration file name from the server may be used.
    static bool isAcceptableShopConfigName(const std::string& name);

    // SOAP request context of a shop: tenant, domain (the shop id) and, for a selectable shop, its country and
    // language.
    std::shared_ptr<webservice::types_RequestContext> requestContextForShopId(uint32_t shopId) const;
    std::shared_ptr<webservice::types_RequestContext> requestContext() const {
        return requestContextForShopId(privateSyncDomainId());
    }

    // ShopDomainModel: the shop the local user selected; the registrations serialised.
    uint32_t currentShopId() const override;
    void initResourceManger(ZDRResourceManager& manager) override;
    void resourceMangerUpdateWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;
    void resourceMangerPrepareSyncWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;
    void resourceMangerSyncFinishedSuccessfullyWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;
    void resourceMangerSyncFailedWithShopId(ZDRResourceManager& manager, uint32_t shopId) override;

    std::string description() const;

    // Why stored bytes of the shop configurations record are no usable list: cut off, or no shop in it. None for
    // a list with a shop. The engine's stores set such a copy aside and fetch the record anew
    // (registerStoredListCheck, once at class registration).
    static std::optional<std::string> storedListDamage(const ZDRData& record);
    static void registerStoredListCheck();
    // Moves the list a sync brought into the shared domain into the configuration domain (the copy every start
    // reads); nothing when the sync brought none. A copy that cannot be read is not moved (the engine's check
    // removes it). Called on the sync's thread after a successful sync, and by tests. Holds what the
    // configuration domain then stores for the check after the sync (updateIfRequired).
    void keepSyncedShopList(ZDRResourceManager& manager);

private:
    std::shared_ptr<ResourceAccessConfigDelegate> resourceConfig_;
    mutable platform::Mutex shopsMutex_;
    std::optional<std::vector<Shop>> selectableShops_ SC_GUARDED_BY(shopsMutex_);
    // Read on the sync's thread before the sync's end is announced; taken by the next updateIfRequired.
    std::shared_ptr<RShopConfigurations> listAfterSync_ SC_GUARDED_BY(shopsMutex_);
    platform::Mutex domainsMutex_;
};
