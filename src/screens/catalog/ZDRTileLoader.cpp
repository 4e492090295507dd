#include "screens/catalog/ZDRTileLoader.h"
#include "platform/NotificationCenter.h"

bool ZDRTileLoader::tilesAvailable() const {
    std::lock_guard lock(mutex_);
    return lastAvailable_;
}

void ZDRTileLoader::setTilesAvailable(bool available) {
    {
        std::lock_guard lock(mutex_);
        if (doneInitialNotification_ && lastAvailable_ == available) return;
        lastAvailable_ = available;
        doneInitialNotification_ = true;
    }
    // Outside the lock: an observer may ask tilesAvailable at once.
    platform::NotificationCenter::defaultCenter().post(kAvailabilityChange, this);
}
