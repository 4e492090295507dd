#pragma once
#include "platform/ui/Geometry.h"

namespace platform {

// Coordinates and regions of the map, and the flat map-point plane the map draws on.
//
// The map here is a plain grid by latitude and longitude (no tiles from outside), so map points are linear in
// both: x = (longitude + 180) / 360 × MKMapSizeWorld.width, y = (90 − latitude) / 180 × MKMapSizeWorld.height,
// with the world 2^28 map points wide and 2^27 high (a map point covers as many degrees in both directions).
// Distances in metres use a sphere of the equator's radius: a degree of latitude is 111 319.49 metres, a degree
// of longitude that times the cosine of the latitude.

struct CLLocationCoordinate2D {
    double latitude = 0, longitude = 0;
    bool operator==(const CLLocationCoordinate2D&) const = default;
};
inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude) {
    return {latitude, longitude};
}
using CLLocationDistance = double;  // metres

struct MKCoordinateSpan {
    double latitudeDelta = 0, longitudeDelta = 0;
    bool operator==(const MKCoordinateSpan&) const = default;
};
struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
    bool operator==(const MKCoordinateRegion&) const = default;
};
inline MKCoordinateRegion MKCoordinateRegionMake(CLLocationCoordinate2D center, MKCoordinateSpan span) {
    return {center, span};
}
// The region around the centre that spans the distances north to south and east to west.
MKCoordinateRegion MKCoordinateRegionMakeWithDistance(CLLocationCoordinate2D center, CLLocationDistance latitudinalMeters,
                                                      CLLocationDistance longitudinalMeters);
// The great-circle distance between two coordinates, in metres.
CLLocationDistance MKMetersBetweenCoordinates(CLLocationCoordinate2D a, CLLocationCoordinate2D b);
inline constexpr double kMetersPerDegreeOfLatitude = 111319.49079327357;

struct MKMapPoint {
    double x = 0, y = 0;
    bool operator==(const MKMapPoint&) const = default;
};
struct MKMapSize {
    double width = 0, height = 0;
    bool operator==(const MKMapSize&) const = default;
};
struct MKMapRect {
    MKMapPoint origin;
    MKMapSize size;
    bool operator==(const MKMapRect&) const = default;
};
inline constexpr MKMapSize MKMapSizeWorld{268435456.0, 134217728.0};
inline constexpr MKMapRect MKMapRectWorld{{0, 0}, MKMapSizeWorld};
inline MKMapRect MKMapRectMake(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
MKMapPoint MKMapPointForCoordinate(CLLocationCoordinate2D coordinate);
CLLocationCoordinate2D MKCoordinateForMapPoint(MKMapPoint point);
// The map rectangle a region covers, and back.
MKMapRect MKMapRectForCoordinateRegion(const MKCoordinateRegion& region);
MKCoordinateRegion MKCoordinateRegionForMapRect(const MKMapRect& rect);
bool MKMapRectIntersectsRect(const MKMapRect& a, const MKMapRect& b);
bool MKMapRectContainsPoint(const MKMapRect& rect, MKMapPoint point);

}  // namespace platform
