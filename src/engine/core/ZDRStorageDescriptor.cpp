/*
 * Builds pruning limits that each set one field; only the age is converted, from a double to whole
 * seconds in 32 bits.
 */
#include "engine/core/ZDRStorageDescriptor.h"
#include <cmath>

ZDRStorageSizeLimit ZDRStorageSizeLimit::withMaxAccessAge(double seconds) {
    ZDRStorageSizeLimit limit;
    // Clamped first, because casting a double beyond the uint32_t range is undefined; 90.7 gives
    // 90.
    if (seconds >= 4294967295.0)
        limit.maxAccessAge_ = UINT32_MAX;
    else if (seconds > 0)  // false for NaN
        limit.maxAccessAge_ = uint32_t(std::trunc(seconds));
    return limit;
}

ZDRStorageSizeLimit ZDRStorageSizeLimit::withMinAbsoluteAccessTime(double time) {
    ZDRStorageSizeLimit limit;
    limit.minAbsoluteAccessTime_ = time;
    return limit;
}

ZDRStorageSizeLimit ZDRStorageSizeLimit::withMaxElements(uint32_t count) {
    ZDRStorageSizeLimit limit;
    limit.maxElements_ = count;
    return limit;
}
