#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include "engine/core/ZDRResource.h"
#include "foundation/ZDRIdent.h"
#include "platform/Error.h"

class ZDRSerializable;

// What the local HTTP server needs of the storage; the storage facade implements it.
class ZDRHTTPStorage {
public:
    // The decoded stored object, or the error of the load (code 100000: nothing stored).
    using LoadCallback = std::function<void(std::shared_ptr<ZDRSerializable> object, platform::ErrorPtr error)>;

    virtual ~ZDRHTTPStorage() = default;
    // The registered resource, or none.
    virtual ZDRResourcePtr resourceForId(uint32_t resourceId) const = 0;
    // Loads what the stores hold for the key, decoded with the resource's value class; the callback may come
    // on any thread, and more than once (the server takes the first answer). It must answer from the stores
    // alone: never fetch over the network, never follow a resource URL. The local server is reachable by
    // other processes on the device, and an external resource's key is a URL that a client chooses, so a
    // fetch would let any client make the device load arbitrary addresses.
    virtual void loadStoredInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, LoadCallback done) = 0;
    // Whether the domain is registered and the resource is one of its own: only then is anything loaded. Any
    // program names the domain and the resource, and a load opens the store it names, which makes its folder
    // and file when they are not there and keeps them open for the run.
    virtual bool holdsResourceInDomain(uint32_t resourceId, uint32_t domainId) const = 0;
};
