#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include "engine/storage/ZDRKeyOrderedMap.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"

// The objects of one domain that were changed on the device, gathered before an exchange and uploaded in
// the request's two-way block: per resource, the stored bytes by key (insertion order; a later add for the
// same key replaces the bytes and keeps the place) and the deleted keys (in order).
class ZDRSyncedData {
public:
    using UpdatedData = ZDRKeyOrderedMap<ZDRData>;
    using DeletedKeys = std::vector<ZDRIdentPtr>;

    void addUpdatedData(ZDRData data, ZDRIdentPtr key, uint32_t resourceId);
    void addDeletedKey(ZDRIdentPtr key, uint32_t resourceId);

    // None when nothing was added for the resource (unless create is set, which makes an empty one).
    UpdatedData* updatedDataForResource(uint32_t resourceId, bool create = false);
    DeletedKeys* deletedKeysForResource(uint32_t resourceId, bool create = false);
    const UpdatedData* updatedDataForResource(uint32_t resourceId) const;
    const DeletedKeys* deletedKeysForResource(uint32_t resourceId) const;

    // Every resource with updated data or deleted keys, each once, ascending.
    std::vector<uint32_t> resourceIds() const;
    bool empty() const { return updated_.empty() && deleted_.empty(); }

private:
    std::map<uint32_t, UpdatedData> updated_;
    std::map<uint32_t, DeletedKeys> deleted_;
};
