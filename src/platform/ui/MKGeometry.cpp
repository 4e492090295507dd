/*
 * Converts between coordinates in degrees, distances in metres and the flat map-point plane. The
 * conversions between degrees and map points are linear, so the region and rectangle functions
 * need only two opposite corners and the midpoint survives the round trip. Nothing wraps at the
 * 180th meridian: a region reaching past it yields x values outside the world's width. The metre
 * functions use the sphere instead.
 */
#include "platform/ui/MKGeometry.h"
#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr double kEarthRadius = 6378137;  // metres, at the equator
double radians(double degrees) { return degrees * std::numbers::pi / 180; }
}  // namespace

MKCoordinateRegion MKCoordinateRegionMakeWithDistance(CLLocationCoordinate2D center, CLLocationDistance latitudinalMeters,
                                                      CLLocationDistance longitudinalMeters) {
    // At latitude 60, where the cosine is 0.5, 111319.49 metres each way give a latitude delta of
    // 1 and a longitude delta of 2.
    double latitudeDelta = latitudinalMeters / kMetersPerDegreeOfLatitude;
    // Near the poles a metre covers ever more longitude; keep to the whole world there.
    double perDegree = kMetersPerDegreeOfLatitude * std::cos(radians(center.latitude));
    double longitudeDelta = perDegree > 1e-6 ? std::min(360.0, longitudinalMeters / perDegree) : 360.0;
    return {center, {std::min(180.0, latitudeDelta), longitudeDelta}};
}

CLLocationDistance MKMetersBetweenCoordinates(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    double dLat = radians(b.latitude - a.latitude), dLon = radians(b.longitude - a.longitude);
    // This is the haversine formula. The squared sines make longitudes 179.5 and -179.5 count as
    // one degree apart.
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for opposite points, where asin would return
    // NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

MKMapPoint MKMapPointForCoordinate(CLLocationCoordinate2D c) {
    // y grows southward from the north pole, so latitude 0, longitude 0 maps to (134217728,
    // 67108864), the middle of the world.
    return {(c.longitude + 180) / 360 * MKMapSizeWorld.width, (90 - c.latitude) / 180 * MKMapSizeWorld.height};
}

CLLocationCoordinate2D MKCoordinateForMapPoint(MKMapPoint p) {
    return {90 - p.y / MKMapSizeWorld.height * 180, p.x / MKMapSizeWorld.width * 360 - 180};
}

MKMapRect MKMapRectForCoordinateRegion(const MKCoordinateRegion& r) {
    // North has the smaller y, so the top left corner adds half the latitude span and subtracts
    // half the longitude span.
    MKMapPoint topLeft = MKMapPointForCoordinate(
        {r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude - r.span.longitudeDelta / 2});
    MKMapPoint bottomRight = MKMapPointForCoordinate(
        {r.center.latitude - r.span.latitudeDelta / 2, r.center.longitude + r.span.longitudeDelta / 2});
    return {topLeft, {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}};
}

MKCoordinateRegion MKCoordinateRegionForMapRect(const MKMapRect& rect) {
    CLLocationCoordinate2D topLeft = MKCoordinateForMapPoint(rect.origin);
    CLLocationCoordinate2D bottomRight =
        MKCoordinateForMapPoint({rect.origin.x + rect.size.width, rect.origin.y + rect.size.height});
    return {{(topLeft.latitude + bottomRight.latitude) / 2, (topLeft.longitude + bottomRight.longitude) / 2},
            {topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude}};
}

bool MKMapRectIntersectsRect(const MKMapRect& a, const MKMapRect& b) {
    // The comparisons are strict, so rectangles that merely share an edge do not intersect.
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

bool MKMapRectContainsPoint(const MKMapRect& rect, MKMapPoint p) {
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border of two neighbours falls in just one.
    return p.x >= rect.origin.x && p.x < rect.origin.x + rect.size.width && p.y >= rect.origin.y &&
           p.y < rect.origin.y + rect.size.height;
}

}  // namespace platform
