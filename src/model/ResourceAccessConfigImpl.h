#pragma once
#include <vector>
#include "model/ResourceAccessConfigDelegate.h"
#include "model/ResourceTableEntry.h"
#include "platform/Object.h"

// The shop's resource table and the constants the engine and the domain model ask for at start-up. Created
// by name ("ResourceAccessConfigImpl", registered by registerModelClasses); holds no state.
//
// Besides the 23 resources of the standard table it registers seven that the resource access asks for, each of
// which would otherwise fail on every request: department details 8 (synced; a department's page), physical
// stores 14 (synced; the store locator and the remote user's stores), tiles 15 and tiled image properties 16
// (fetched by their address; zoomable images), longtail 17 (fetched singly and in bulk; long article lists),
// remote search 25 (fetched, never stored) and favourite articles 35 (local; without a store they would be lost
// at exit). The configurator's profiles 31 and article groups 32 are not registered: no screen reads them, so a
// load of one fails (unregisteredKinds). Payment methods are stored encrypted with the user record's key (see
// ResourceAccessImpl), never in the clear.
class ResourceAccessConfigImpl : public platform::Object, public ResourceAccessConfigDelegate {
public:
    std::string className() const override { return "ResourceAccessConfigImpl"; }

    uint32_t syncProtocolVersion() const override { return 20; }
    bool isBidiSynchronized() const override { return false; }
    uint32_t tenantId() const override { return 0; }
    uint32_t configurationDomainId() const override { return 0; }
    uint32_t localDomainId() const override { return 4711; }
    std::optional<std::vector<uint32_t>> userSyncResourceIds() const override { return std::nullopt; }
    std::optional<std::vector<uint32_t>> sharedSyncResourceIds() const override;
    std::optional<std::vector<uint32_t>> privateSyncResourceIds() const override;
    std::optional<std::vector<uint32_t>> localResourceIds() const override;

    void configureResourceManager(ZDRResourceManager& manager, const std::string& resourceURL,
                                  const std::string& bulkResourceURL) const override;
    // The installation access string for 20 (user) and 24 (payment methods); none for every other id.
    std::optional<std::string> accessStringForResourceId(int32_t resourceId) const override;
    // The profile file's key for 20 (records of earlier versions); none for every other id, 24 included
    // (earlier versions stored payment methods without a key).
    std::optional<std::string> migrationAccessStringForResourceId(int32_t resourceId) const override;
    std::string userCryptKey() const override;

    // The installation access string: HMAC-SHA-256 of the SHA-1 digest of the seed, keyed with the
    // installation's user id; each of the 32 bytes one ISO 8859-1 character.
    std::string accessString() const;
    // The rows, in registration order.
    static const std::vector<ResourceTableEntry>& table();
    // Kinds with receivers whose resource the table does not register (their loads fail): only their deliverers
    // are used.
    static const std::vector<ResourceTableEntry>& unregisteredKinds();
    // One row. Its deliverer has no default: a record kind's row says where its asynchronous results go
    // (ResourceDeliverer::none() when it is read synchronously only).
    static ResourceTableEntry row(uint32_t id, const char* name, const ZDRIdentClass& key, int32_t storeType,
                                  const char* recordClass, ResourceDeliverer deliverer,
                                  ResourceTableEntry::Strategy init = ResourceTableEntry::Strategy::EngineDefault,
                                  ResourceTableEntry::Strategy update = ResourceTableEntry::Strategy::EngineDefault);
    // The deliverer of a resource's row (the second numbering of articles, prices and stock included); none
    // for an id without a row. Any thread.
    static const ResourceDeliverer* delivererFor(uint32_t resourceId);
};
