#pragma once
#include "platform/ui/MKGeometry.h"

// A box on the map given by its south-west and north-east corners, as geocoding answers and store records
// carry it, and the two plain functions the store screens compute with. Plain values; any thread.
struct ZDRCoordinateBounds {
    platform::CLLocationCoordinate2D southWest;
    platform::CLLocationCoordinate2D northEast;
    bool operator==(const ZDRCoordinateBounds&) const = default;
};

// The great-circle distance between two coordinates (degrees), in kilometres: the haversine formula on a
// sphere of radius 6371 km.
double ZDRDistanceInKilometers(double latitude1, double longitude1, double latitude2, double longitude2);

// The map region of a box. A box that crosses the 180° meridian (east below west) keeps only its wider piece,
// the western one when both are equally wide, since a region cannot wrap.
platform::MKCoordinateRegion ZDRCoordinateRegionFromBounds(const ZDRCoordinateBounds& bounds);

// True for a coordinate a map can place: finite, latitude within ±90° and longitude within ±180°. Stores and
// answers that carry any other are left out of maps, heat maps and counts (their callers log them).
bool ZDRIsUsableCoordinate(platform::CLLocationCoordinate2D coordinate);
