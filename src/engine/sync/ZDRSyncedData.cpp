/*
 * Collects the changes to upload in two maps by resource id, one of stored bytes and one of
 * deleted keys; the add methods create a resource's entry on first use and the lookups find it
 * again.
 */
#include "engine/sync/ZDRSyncedData.h"

#include <algorithm>

void ZDRSyncedData::addUpdatedData(ZDRData data, ZDRIdentPtr key, uint32_t resourceId) {
    updatedDataForResource(resourceId, true)->set(std::move(key), std::move(data));
}

void ZDRSyncedData::addDeletedKey(ZDRIdentPtr key, uint32_t resourceId) {
    deletedKeysForResource(resourceId, true)->push_back(std::move(key));
}

ZDRSyncedData::UpdatedData* ZDRSyncedData::updatedDataForResource(uint32_t resourceId, bool create) {
    auto it = updated_.find(resourceId);
    if (it != updated_.end()) return &it->second;
    // The new entry is empty, yet empty() is false from then on. Map nodes do not move, so the
    // pointer stays valid while other resources are added.
    return create ? &updated_[resourceId] : nullptr;
}

ZDRSyncedData::DeletedKeys* ZDRSyncedData::deletedKeysForResource(uint32_t resourceId, bool create) {
    auto it = deleted_.find(resourceId);
    if (it != deleted_.end()) return &it->second;
    return create ? &deleted_[resourceId] : nullptr;
}

const ZDRSyncedData::UpdatedData* ZDRSyncedData::updatedDataForResource(uint32_t resourceId) const {
    auto it = updated_.find(resourceId);
    return it == updated_.end() ? nullptr : &it->second;
}

const ZDRSyncedData::DeletedKeys* ZDRSyncedData::deletedKeysForResource(uint32_t resourceId) const {
    auto it = deleted_.find(resourceId);
    return it == deleted_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> ZDRSyncedData::resourceIds() const {
    std::vector<uint32_t> ids;
    for (auto& [id, _] : updated_) ids.push_back(id);
    // With updates for 3 and 7 and deletes for 5 and 7, only 5 is appended here, and sorting gives
    // 3, 5, 7.
    for (auto& [id, _] : deleted_)
        if (!updated_.count(id)) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}
