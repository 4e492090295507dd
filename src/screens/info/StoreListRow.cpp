#include "screens/info/StoreListRow.h"
#include <limits>
#include "screens/info/ZDRCoordinateBounds.h"
#include "platform/ThreadChecker.h"

void StoreListRow::calculateDistanceToLocation(platform::CLLocationCoordinate2D location) {
    SC_ASSERT_MAIN_THREAD();
    // A place no map can hold has no distance: it sorts last instead of breaking the order with NaN.
    if (store_ && store_->hasLocation() && ZDRIsUsableCoordinate({store_->location().latitude, store_->location().longitude}) &&
        ZDRIsUsableCoordinate(location))
        distance_ = ZDRDistanceInKilometers(store_->location().latitude, store_->location().longitude, location.latitude,
                                            location.longitude);
    else
        distance_ = std::numeric_limits<double>::infinity();
}

int StoreListRow::compareDistance(const StoreListRow& other) const {
    SC_ASSERT_MAIN_THREAD();
    if (distance_ < other.distance_) return -1;
    if (distance_ > other.distance_) return 1;
    return 0;
}
