#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZDRResourceManager;

// What the resource access, the application delegate and the shop's domain model ask of the resource
// configuration. The system finds its implementation by the class name "ResourceAccessConfigImpl" through the
// ClassRegistry, so that a customer build supplies its own table. Implementations hold no state; every
// answer is built anew.
class ResourceAccessConfigDelegate {
public:
    virtual ~ResourceAccessConfigDelegate() = default;

    virtual uint32_t syncProtocolVersion() const = 0;
    virtual bool isBidiSynchronized() const = 0;
    virtual uint32_t tenantId() const = 0;
    virtual uint32_t configurationDomainId() const = 0;
    virtual uint32_t localDomainId() const = 0;
    // The resource ids of each kind of domain, in order; none where there is no such domain.
    virtual std::optional<std::vector<uint32_t>> userSyncResourceIds() const = 0;
    virtual std::optional<std::vector<uint32_t>> sharedSyncResourceIds() const = 0;
    virtual std::optional<std::vector<uint32_t>> privateSyncResourceIds() const = 0;
    virtual std::optional<std::vector<uint32_t>> localResourceIds() const = 0;

    // Registers the table with the engine; the templates are the resource access's.
    virtual void configureResourceManager(ZDRResourceManager& manager, const std::string& resourceURL,
                                          const std::string& bulkResourceURL) const = 0;
    // The key under which the engine encrypts a resource's records, and the key an earlier version used.
    virtual std::optional<std::string> accessStringForResourceId(int32_t resourceId) const = 0;
    virtual std::optional<std::string> migrationAccessStringForResourceId(int32_t resourceId) const = 0;
    // The key of the local profile file.
    virtual std::string userCryptKey() const = 0;
};

// A new instance of the class registered as "ResourceAccessConfigImpl", or none when there is none.
std::shared_ptr<ResourceAccessConfigDelegate> makeResourceAccessConfig();
