#pragma once
#include <string>
#include "engine/core/ZDRStorageError.h"
#include "foundation/ZDRIdent.h"
#include "model/Receivers.h"
#include "model/RecordTypes.h"
#include "model/ResourceDeliverer.h"
#include "platform/Log.h"

// The makers of a resource table row's deliverer (ResourceDeliverer.h): each takes the receiver interface, the
// record class and the receiver's methods as template arguments, so a row whose methods do not fit its receiver
// or record does not compile. For the resource table's source and the router's; runs on the engine's threads.
namespace delivery {

// The 32-bit id of a key (without variant arguments); 0 for keys that have none.
inline uint32_t id32Of(const ZDRIdent& key) {
    if (auto* k = dynamic_cast<const ZDRIdent32*>(&key)) return k->id32();
    if (auto* k = dynamic_cast<const ZDRIdent32WithArgs*>(&key)) return k->id32();
    return 0;
}

template <class T>
RecordPtr<T> recordAs(const ResourceDeliverer::Object& object) {
    return std::dynamic_pointer_cast<const T>(std::const_pointer_cast<const ZDRSerializable>(object));
}

inline platform::ErrorPtr wrongClass(uint32_t resourceId) {
    return storageFailure("Unexpected record class for resource " + std::to_string(resourceId));
}

inline void wrongReceiver(uint32_t resourceId) {
    SC_LOG_WNG("Receiver of another kind for resource " + std::to_string(resourceId) + "; result dropped");
}

template <class T>
RecordsById<T> byId(const ResourceDeliverer::Objects& objects) {
    RecordsById<T> out;
    for (const auto& [key, object] : objects)
        if (auto record = recordAs<T>(object)) out[id32Of(*key)] = record;
    return out;
}

inline ErrorsById errorsById(const ResourceDeliverer::Failures& errors) {
    ErrorsById out;
    for (const auto& [key, error] : errors) out[id32Of(*key)] = error;
    return out;
}

inline FollowUpIds idsOf(const std::vector<ResourceDeliverer::Key>& keys) {
    if (keys.empty()) return std::nullopt;
    std::vector<uint32_t> ids;
    ids.reserve(keys.size());
    for (const auto& key : keys) ids.push_back(id32Of(*key));
    return ids;
}

// Records by 32-bit id: (receiver.*set)(record, id, hasFollowUp), or (receiver.*fail)(error, id).
template <class R, class T, auto set, auto fail>
ResourceDeliverer toRecordsById() {
    ResourceDeliverer d;
    d.loaded = [](Receiver& base, uint32_t resourceId, const ResourceDeliverer::Key& key,
                  const ResourceDeliverer::Object& object, bool hasFollowUp) {
        auto* receiver = dynamic_cast<R*>(&base);
        if (!receiver) return wrongReceiver(resourceId);
        if (auto record = recordAs<T>(object)) (receiver->*set)(record, id32Of(*key), hasFollowUp);
        else (receiver->*fail)(wrongClass(resourceId), id32Of(*key));
    };
    d.failed = [](Receiver& base, uint32_t resourceId, const ResourceDeliverer::Key& key,
                  const ResourceDeliverer::Failure& error) {
        auto* receiver = dynamic_cast<R*>(&base);
        if (!receiver) return wrongReceiver(resourceId);
        (receiver->*fail)(error, id32Of(*key));
    };
    return d;
}

// Adds a bulk answer: (receiver.*set)(records by id, errors by id, the ids whose fresher copy follows). A
// receiver of another kind is not told (bulk loads ask with their own receivers).
template <class R, class T, auto set>
ResourceDeliverer withBulk(ResourceDeliverer d) {
    d.bulk = [](Receiver& base, uint32_t, const ResourceDeliverer::Objects& objects,
                const std::vector<ResourceDeliverer::Key>& followUps, const ResourceDeliverer::Failures& errors) {
        if (auto* receiver = dynamic_cast<R*>(&base)) (receiver->*set)(byId<T>(objects), errorsById(errors), idsOf(followUps));
    };
    return d;
}

// Adds the answer to a load of every record: (receiver.*set)(records by id), or (receiver.*fail)(error).
template <class R, class T, auto set, auto fail>
ResourceDeliverer withAll(ResourceDeliverer d) {
    d.all = [](Receiver& base, uint32_t, const ResourceDeliverer::Objects& objects) {
        if (auto* receiver = dynamic_cast<R*>(&base)) (receiver->*set)(byId<T>(objects));
    };
    d.allFailed = [](Receiver& base, uint32_t, const ResourceDeliverer::Failure& error) {
        if (auto* receiver = dynamic_cast<R*>(&base)) (receiver->*fail)(error);
    };
    return d;
}

}  // namespace delivery
