/*
 * Keeps a lock-guarded availability flag and announces its changes to observers.
 */
#include "screens/catalog/ZDRTileLoader.h"
#include "platform/NotificationCenter.h"
#include "platform/Mutex.h"

bool ZDRTileLoader::tilesAvailable() const {
    platform::MutexLock lock(mutex_);
    return lastAvailable_;
}

void ZDRTileLoader::setTilesAvailable(bool available) {
    {
        platform::MutexLock lock(mutex_);
        // The first call passes even with false, which equals the initial value, so observers hear
        // the starting state too.
        if (doneInitialNotification_ && lastAvailable_ == available) return;
        lastAvailable_ = available;
        doneInitialNotification_ = true;
    }
    // Outside the lock: an observer may ask tilesAvailable at once.
    platform::NotificationCenter::defaultCenter().post(kAvailabilityChange, this);
}
