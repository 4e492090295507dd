/*
 * Keeps, per resource id, the list of variant names to synchronise, limiting its length on the way
 * in.
 */
#include "engine/core/ZDRDomain.h"
#include "platform/Exception.h"

void ZDRDomain::setSyncedVariants(std::vector<std::string> variants, uint32_t resourceId) {
    // Checked before the map is touched: 255 names pass, 256 throw and the earlier list stays.
    if (variants.size() > kMaxSyncedVariants)
        throw platform::Exception("ZDRDomain", "Too many variants synced: " + std::to_string(variants.size()));
    syncedVariantsByResourceId_[resourceId] = std::move(variants);
}

const std::vector<std::string>* ZDRDomain::syncedVariants(uint32_t resourceId) const {
    // Null means nothing was set, which differs from a list set empty. The pointer refers into the
    // domain, so it must not outlive it.
    auto it = syncedVariantsByResourceId_.find(resourceId);
    return it == syncedVariantsByResourceId_.end() ? nullptr : &it->second;
}
