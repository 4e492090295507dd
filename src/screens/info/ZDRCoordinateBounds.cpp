/*
 * Turns map coordinates in degrees into a distance, a map region or a validity answer, each from
 * its arguments alone.
 */
#include "screens/info/ZDRCoordinateBounds.h"
#include <cmath>

double ZDRDistanceInKilometers(double latitude1, double longitude1, double latitude2, double longitude2) {
    constexpr double kRadians = 0.017453292519943295;
    constexpr double kEarthRadiusKm = 6371;
    const double phi1 = latitude1 * kRadians, phi2 = latitude2 * kRadians;
    const double halfDeltaPhi = (phi1 - phi2) / 2, halfDeltaLambda = (longitude1 - longitude2) * kRadians / 2;
    const double a = std::sin(halfDeltaPhi) * std::sin(halfDeltaPhi) +
                     std::cos(phi1) * std::cos(phi2) * std::sin(halfDeltaLambda) * std::sin(halfDeltaLambda);
    // Equal points give a = 0 and so 0 km; points one degree of latitude apart give about 111.19
    // km.
    return 2 * kEarthRadiusKm * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

platform::MKCoordinateRegion ZDRCoordinateRegionFromBounds(const ZDRCoordinateBounds& bounds) {
    double west = bounds.southWest.longitude, east = bounds.northEast.longitude;
    // With west 170 and east -160 the pieces are 10 and 20 wide. -160 is not below -170, so west
    // becomes -180, and the region has centre -170 and span 20.
    if (east - west < 0) {
        // Across the antimeridian: the piece from west to 180° is 180 - west wide, the one from -180° to east
        // is east + 180 wide; the first is wider exactly when east < -west.
        if (east < -west)
            east = 180;
        else
            west = -180;
    }
    platform::MKCoordinateRegion region;
    region.center.latitude = (bounds.southWest.latitude + bounds.northEast.latitude) / 2;
    region.center.longitude = (west + east) / 2;
    region.span.latitudeDelta = bounds.northEast.latitude - bounds.southWest.latitude;
    region.span.longitudeDelta = east - west;
    return region;
}

// The limits themselves pass, so a pole (90) and the antimeridian (180 or -180) are usable; NaN
// and infinities are not.
bool ZDRIsUsableCoordinate(platform::CLLocationCoordinate2D c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
           c.longitude >= -180 && c.longitude <= 180;
}
