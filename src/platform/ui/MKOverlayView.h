#pragma once
#include <memory>
#include "platform/ui/MKOverlay.h"
#include "platform/ui/UIView.h"

namespace platform {

class CGContext;

// The view that draws an overlay over the map. The map lays it over its whole bounds and tells it which map
// rectangle the bounds show (setVisibleMapRect); drawing goes tile by tile: the visible part is cut into tiles of
// kTileSize points, and drawMapRect is called for each tile the overlay's bounding rectangle touches, with the
// tile's map rectangle, the zoom scale (points per map point) and the context clipped to the tile. Subclasses
// draw in drawMapRect through pointForMapPoint and rectForMapRect. Main thread only.
class MKOverlayView : public UIView {
public:
    explicit MKOverlayView(std::shared_ptr<MKOverlay> overlay);
    const std::shared_ptr<MKOverlay>& overlay() const { return overlay_; }

    // The map rectangle the bounds show (set by the map).
    void setVisibleMapRect(const MKMapRect& rect);
    const MKMapRect& visibleMapRect() const { return visible_; }
    // Points per map point.
    double zoomScale() const;
    CGPoint pointForMapPoint(MKMapPoint point) const;
    MKMapPoint mapPointForPoint(CGPoint point) const;
    CGRect rectForMapRect(const MKMapRect& rect) const;
    MKMapRect mapRectForRect(const CGRect& rect) const;

    virtual bool canDrawMapRect(const MKMapRect&, double /*zoomScale*/) { return true; }
    // Draws the part of the overlay in the map rectangle; the default draws nothing.
    virtual void drawMapRect(const MKMapRect& mapRect, double zoomScale, CGContext& context);
    // The tiles drawn by the last draw, as map rectangles (tests).
    const std::vector<MKMapRect>& lastTiles() const { return tiles_; }

    void drawRect(const CGRect& rect) override;
    static constexpr double kTileSize = 128;

private:
    std::shared_ptr<MKOverlay> overlay_;
    MKMapRect visible_ = MKMapRectWorld;
    std::vector<MKMapRect> tiles_;
};

// Draws a shape overlay: its line, or its area filled and outlined.
class MKOverlayPathView : public MKOverlayView {
public:
    explicit MKOverlayPathView(std::shared_ptr<MKShapeOverlay> shape);
    void drawMapRect(const MKMapRect& mapRect, double zoomScale, CGContext& context) override;

private:
    std::shared_ptr<MKShapeOverlay> shape_;
};

}  // namespace platform
