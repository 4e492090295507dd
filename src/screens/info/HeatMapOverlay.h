#pragma once
#include "platform/ui/MKOverlay.h"

// The overlay the store locator lays over the whole world while too many stores are in view for pins; its view
// (HeatMapOverlayView) draws the stores. Holds nothing else. Immutable; any thread.
class HeatMapOverlay : public platform::MKOverlay {
public:
    platform::MKMapRect boundingMapRect() const override { return platform::MKMapRectWorld; }
    platform::CLLocationCoordinate2D coordinate() const override { return {0, 0}; }
};

// An empty overlay of the same shape, added once so the map has an overlay layer from the start; its view draws
// nothing.
class DummyOverlay : public platform::MKOverlay {
public:
    platform::MKMapRect boundingMapRect() const override { return platform::MKMapRectWorld; }
    platform::CLLocationCoordinate2D coordinate() const override { return {0, 0}; }
};
