#pragma once
#include <memory>
#include "model/RPhysicalStore.h"
#include "platform/ui/MKGeometry.h"

// One row of the store list: a store and its distance from a reference point, in kilometres (positive infinity
// for a store without a usable location, so such rows sort last). Plain value; main thread.
class StoreListRow {
public:
    explicit StoreListRow(std::shared_ptr<const RPhysicalStore> store = nullptr) : store_(std::move(store)) {}
    const std::shared_ptr<const RPhysicalStore>& store() const { return store_; }
    void setStore(std::shared_ptr<const RPhysicalStore> store) { store_ = std::move(store); }
    double distance() const { return distance_; }
    void setDistance(double distance) { distance_ = distance; }

    void calculateDistanceToLocation(platform::CLLocationCoordinate2D location);
    // -1 when this row is nearer, 1 when farther, 0 otherwise.
    int compareDistance(const StoreListRow& other) const;

private:
    std::shared_ptr<const RPhysicalStore> store_;
    double distance_ = 0;
};
