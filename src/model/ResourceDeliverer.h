#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "engine/storage/ZDRKeyOrderedMap.h"

class Receiver;
class ZDRIdent;
class ZDRSerializable;
namespace platform {
class Error;
}

// How the results of one resource's asynchronous loads reach the receiver that asked: the part of a row of the
// resource table (ResourceTableEntry::deliverer) that ReceiverRouter calls on the engine's thread. The row
// builder takes it as an argument without default, so a new record kind does not compile until its row says
// where its results go; a kind that is only read synchronously (the device's own data) says so with none().
//
// The handlers are made by the templates of model/ResourceDelivery.h from the receiver interface, its methods
// and the record class, so the compiler checks that they fit. A receiver of another kind than the handler needs
// gets nothing (logged); a record of another class reaches the receiver's error method.
struct ResourceDeliverer {
    using Key = std::shared_ptr<const ZDRIdent>;
    using Object = std::shared_ptr<ZDRSerializable>;
    using Failure = std::shared_ptr<const platform::Error>;
    using Objects = ZDRKeyOrderedMap<Object>;
    using Failures = ZDRKeyOrderedMap<Failure>;

    void (*loaded)(Receiver&, uint32_t resourceId, const Key&, const Object&, bool hasFollowUp) = nullptr;
    void (*failed)(Receiver&, uint32_t resourceId, const Key&, const Failure&) = nullptr;
    // A bulk load's answer: the records, the keys whose fresher copy follows, the failures by key.
    void (*bulk)(Receiver&, uint32_t resourceId, const Objects&, const std::vector<Key>& followUps,
                 const Failures&) = nullptr;
    // A load of every record of the resource, and its failure.
    void (*all)(Receiver&, uint32_t resourceId, const Objects&) = nullptr;
    void (*allFailed)(Receiver&, uint32_t resourceId, const Failure&) = nullptr;
    // A long fetch's progress and its cancellation (documents).
    void (*progress)(Receiver&, const Key&, float progress, uint32_t loadedBytes, uint32_t totalBytes) = nullptr;
    void (*cancelled)(Receiver&, const Key&) = nullptr;

    // Read synchronously only: no asynchronous load of it has a receiver, its results would be dropped.
    static ResourceDeliverer none() { return {}; }
    bool deliversSomething() const { return loaded || bulk || all; }
};
