#pragma once
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json_fwd.hpp>
#include "screens/info/ZDRCoordinateBounds.h"

// One place of a geocoding answer and its parts, read from the answer's JSON objects. Missing or mistyped keys
// read as 0, empty texts and empty lists, so a thin answer still gives a result. Immutable; any thread.

// One part of the formatted address (a street, a town, a country).
class ZDRGeocodingAddressComponent {
public:
    explicit ZDRGeocodingAddressComponent(const nlohmann::json& object);
    const std::vector<std::string>& types() const { return types_; }
    const std::string& longName() const { return longName_; }
    const std::string& shortName() const { return shortName_; }

private:
    std::vector<std::string> types_;
    std::string longName_, shortName_;
};

// Where the place is: its point, how exact that point is, and the box to show it in.
class ZDRGeocodingGeometry {
public:
    ZDRGeocodingGeometry() = default;
    explicit ZDRGeocodingGeometry(const nlohmann::json& object);
    const platform::CLLocationCoordinate2D& location() const { return location_; }
    const std::string& locationType() const { return locationType_; }
    const ZDRCoordinateBounds& viewport() const { return viewport_; }
    bool isLocationTypeRooftop() const { return locationType_ == "ROOFTOP"; }
    bool isLocationTypeRangeInterpolated() const { return locationType_ == "RANGE_INTERPOLATED"; }
    bool isLocationTypeGeometryCenter() const { return locationType_ == "GEOMETRY_CENTER"; }
    bool isLocationTypeApproximate() const { return locationType_ == "APPROXIMATE"; }

private:
    platform::CLLocationCoordinate2D location_;
    std::string locationType_;
    ZDRCoordinateBounds viewport_;
};

class ZDRGeocodingResult {
public:
    explicit ZDRGeocodingResult(const nlohmann::json& object);
    const std::vector<std::string>& types() const { return types_; }
    const std::string& formattedAddress() const { return formattedAddress_; }
    const std::vector<ZDRGeocodingAddressComponent>& addressComponents() const { return components_; }
    const ZDRGeocodingGeometry& geometry() const { return geometry_; }
    bool isPartialMatch() const { return partialMatch_; }

private:
    std::vector<std::string> types_;
    std::string formattedAddress_;
    std::vector<ZDRGeocodingAddressComponent> components_;
    ZDRGeocodingGeometry geometry_;
    bool partialMatch_ = false;
};
using ZDRGeocodingResultPtr = std::shared_ptr<const ZDRGeocodingResult>;
