#pragma once
#include <vector>
#include "platform/ui/MKGeometry.h"
#include "platform/ui/UIColor.h"

namespace platform {

// What the map lays over its grid: an area of the map (its bounding map rectangle) with a coordinate. The map
// asks its delegate for the view that draws it (MKOverlayView); screens subclass it for their own overlays
// (a heat map covering the world, say).
class MKOverlay {
public:
    virtual ~MKOverlay() = default;
    virtual MKMapRect boundingMapRect() const = 0;
    virtual CLLocationCoordinate2D coordinate() const = 0;
};

// A line through coordinates, or a closed area when closed, drawn in its colours by the map's own path view
// when the delegate gives no view for it.
class MKShapeOverlay : public MKOverlay {
public:
    MKShapeOverlay(std::vector<CLLocationCoordinate2D> points, bool closed, UIColorPtr strokeColor = nullptr,
                   UIColorPtr fillColor = nullptr, double lineWidth = 2)
        : points(std::move(points)), closed(closed), strokeColor(std::move(strokeColor)),
          fillColor(std::move(fillColor)), lineWidth(lineWidth) {}
    MKMapRect boundingMapRect() const override;
    CLLocationCoordinate2D coordinate() const override;

    std::vector<CLLocationCoordinate2D> points;
    bool closed = false;
    UIColorPtr strokeColor, fillColor;
    double lineWidth = 2;
};

}  // namespace platform
