/*
 * Answers the map from the record each annotation holds: position, callout lines and region are
 * read from it on each call, and nothing is cached here. Both region methods leave the conversion
 * from corner coordinates to ZDRCoordinateRegionFromBounds.
 */
#include "screens/info/StoreMapAnnotations.h"
#include "screens/info/ZDRCoordinateBounds.h"

using namespace platform;

CLLocationCoordinate2D PhysicalStoreMapAnnotation::coordinate() const {
    if (!store_) return {};
    return {store_->location().latitude, store_->location().longitude};
}

std::string PhysicalStoreMapAnnotation::title() const {
    if (!store_ || store_->name().empty()) return " ";
    return store_->name();
}

std::string PhysicalStoreMapAnnotation::subtitle() const { return store_ ? store_->address() : std::string(); }

MKCoordinateRegion PhysicalStoreMapAnnotation::region() const {
    if (!store_) return {};
    const auto& port = store_->locationViewPort();
    // The bounds take the south-west corner first and the north-east second, latitude before
    // longitude in both; swapping either would describe another area.
    return ZDRCoordinateRegionFromBounds({{port.southWest.latitude, port.southWest.longitude},
                                          {port.northEast.latitude, port.northEast.longitude}});
}

CLLocationCoordinate2D GeocodingResultMapAnnotation::coordinate() const {
    return result_ ? result_->geometry().location() : CLLocationCoordinate2D{};
}

std::string GeocodingResultMapAnnotation::title() const { return result_ ? result_->formattedAddress() : std::string(); }

MKCoordinateRegion GeocodingResultMapAnnotation::region() const {
    return result_ ? ZDRCoordinateRegionFromBounds(result_->geometry().viewport()) : MKCoordinateRegion{};
}
