#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "model/RPhysicalStore.h"
#include "platform/ui/MKAnnotation.h"
#include "screens/info/ZDRGeocodingResult.h"

// The store locator's marks on the map: a store (red pin with a button to its page) and a place found by the
// search (green pin). Each keeps its record; a missing record gives (0, 0) and a zero region. Immutable; main
// thread (the map holds them).

class PhysicalStoreMapAnnotation : public platform::MKAnnotation {
public:
    explicit PhysicalStoreMapAnnotation(std::shared_ptr<const RPhysicalStore> store, uint32_t storeId = 0)
        : store_(std::move(store)), storeId_(storeId) {}
    const std::shared_ptr<const RPhysicalStore>& store() const { return store_; }
    // The store's id in the shop's set (its pin's tag, so the driver finds it).
    uint32_t storeId() const { return storeId_; }
    platform::CLLocationCoordinate2D coordinate() const override;
    // The store's name; a single space for an empty name, so the callout still has a line to show.
    std::string title() const override;
    std::string subtitle() const override;
    platform::MKCoordinateRegion region() const;

private:
    std::shared_ptr<const RPhysicalStore> store_;
    uint32_t storeId_ = 0;
};

class GeocodingResultMapAnnotation : public platform::MKAnnotation {
public:
    explicit GeocodingResultMapAnnotation(ZDRGeocodingResultPtr result) : result_(std::move(result)) {}
    const ZDRGeocodingResultPtr& result() const { return result_; }
    platform::CLLocationCoordinate2D coordinate() const override;
    std::string title() const override;
    platform::MKCoordinateRegion region() const;

private:
    ZDRGeocodingResultPtr result_;
};
