/*
 * Gives shape overlays their bounding rectangle and centre, and draws overlays tile by tile into
 * views laid over the map. A view keeps the visible map rectangle, and its conversions scale
 * linearly between that rectangle and its bounds. Drawing walks the bounds in tiles, turns each
 * into map coordinates and passes those that meet the overlay to drawMapRect, which the path view
 * implements by stroking or filling its shape.
 */
#include "platform/ui/MKOverlayView.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ThreadChecker.h"

namespace platform {

MKMapRect MKShapeOverlay::boundingMapRect() const {
    if (points.empty()) return {};
    MKMapPoint first = MKMapPointForCoordinate(points.front());
    double minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (const auto& c : points) {
        MKMapPoint p = MKMapPointForCoordinate(c);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Lines are drawn with a width: a little room on every side.
    double pad = std::max(maxX - minX, maxY - minY) * 0.05 + 1;
    // The pad goes on both sides: points spanning 100 by 40 give a pad of 6 and a rectangle of 112
    // by 52. The constant 1 keeps a single point or a level line from yielding a rectangle without
    // area.
    return MKMapRectMake(minX - pad, minY - pad, maxX - minX + 2 * pad, maxY - minY + 2 * pad);
}

// The middle of the bounding box, not an average of the points; the equal padding on opposite
// sides doesn't shift it.
CLLocationCoordinate2D MKShapeOverlay::coordinate() const {
    MKMapRect r = boundingMapRect();
    return MKCoordinateForMapPoint({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
}

MKOverlayView::MKOverlayView(std::shared_ptr<MKOverlay> overlay) : UIView(CGRectZero), overlay_(std::move(overlay)) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
}

void MKOverlayView::setVisibleMapRect(const MKMapRect& rect) {
    SC_ASSERT_MAIN_THREAD();
    // An unchanged rectangle costs no redraw.
    if (rect == visible_) return;
    visible_ = rect;
    setNeedsDisplay();
}

double MKOverlayView::zoomScale() const {
    SC_ASSERT_MAIN_THREAD();
    return visible_.size.width > 0 ? bounds().size.width / visible_.size.width : 0;
}

CGPoint MKOverlayView::pointForMapPoint(MKMapPoint p) const {
    SC_ASSERT_MAIN_THREAD();
    CGRect b = bounds();
    // Both sides of the visible rectangle are divisors here, so they must not be zero. With bounds
    // 320 wide from 0 and a visible rectangle 640 wide from 1000, x 1160 lands at 80.
    return {b.origin.x + (p.x - visible_.origin.x) / visible_.size.width * b.size.width,
            b.origin.y + (p.y - visible_.origin.y) / visible_.size.height * b.size.height};
}

MKMapPoint MKOverlayView::mapPointForPoint(CGPoint p) const {
    SC_ASSERT_MAIN_THREAD();
    CGRect b = bounds();
    return {visible_.origin.x + (p.x - b.origin.x) / b.size.width * visible_.size.width,
            visible_.origin.y + (p.y - b.origin.y) / b.size.height * visible_.size.height};
}

CGRect MKOverlayView::rectForMapRect(const MKMapRect& r) const {
    SC_ASSERT_MAIN_THREAD();
    CGPoint a = pointForMapPoint(r.origin);
    CGPoint z = pointForMapPoint({r.origin.x + r.size.width, r.origin.y + r.size.height});
    return CGRectMake(a.x, a.y, z.x - a.x, z.y - a.y);
}

MKMapRect MKOverlayView::mapRectForRect(const CGRect& r) const {
    SC_ASSERT_MAIN_THREAD();
    MKMapPoint a = mapPointForPoint(r.origin);
    MKMapPoint z = mapPointForPoint({CGRectGetMaxX(r), CGRectGetMaxY(r)});
    return MKMapRectMake(a.x, a.y, z.x - a.x, z.y - a.y);
}

void MKOverlayView::drawMapRect(const MKMapRect&, double, CGContext&) {}

void MKOverlayView::drawRect(const CGRect&) {
    // Emptied before the early return, so a pass that draws nothing leaves no tiles from the last
    // one.
    tiles_.clear();
    CGContext* c = UIGraphicsGetCurrentContext();
    CGRect b = bounds();
    if (!c || !overlay_ || b.size.width <= 0 || b.size.height <= 0) return;
    double scale = zoomScale();
    MKMapRect bounding = overlay_->boundingMapRect();
    for (double y = 0; y < b.size.height; y += kTileSize)
        for (double x = 0; x < b.size.width; x += kTileSize) {
            // Tiles in the last column and row are cut to what is left of the bounds.
            CGRect tile = CGRectMake(b.origin.x + x, b.origin.y + y, std::min(kTileSize, b.size.width - x),
                                     std::min(kTileSize, b.size.height - y));
            MKMapRect mapTile = mapRectForRect(tile);
            if (!MKMapRectIntersectsRect(mapTile, bounding) || !canDrawMapRect(mapTile, scale)) continue;
            tiles_.push_back(mapTile);
            c->saveGState();
            // The clip confines drawing to this tile; the saved state undoes it, along with
            // colours and widths, before the next.
            c->clipToRect(tile);
            drawMapRect(mapTile, scale, *c);
            c->restoreGState();
        }
}

// The base takes a copy of the pointer first, then the member takes the original by move.
MKOverlayPathView::MKOverlayPathView(std::shared_ptr<MKShapeOverlay> shape) : MKOverlayView(shape), shape_(std::move(shape)) {}

// Ignores the tile and traces the whole path every time, leaving the clip set by drawRect to trim
// it.
void MKOverlayPathView::drawMapRect(const MKMapRect&, double, CGContext& c) {
    if (shape_->points.empty()) return;
    c.beginPath();
    CGPoint first = pointForMapPoint(MKMapPointForCoordinate(shape_->points.front()));
    c.moveToPoint(first.x, first.y);
    for (size_t i = 1; i < shape_->points.size(); ++i) {
        CGPoint p = pointForMapPoint(MKMapPointForCoordinate(shape_->points[i]));
        c.addLineToPoint(p.x, p.y);
    }
    if (shape_->closed) c.closePath();
    c.setLineWidth(shape_->lineWidth);
    c.setStrokeColor(shape_->strokeColor ? shape_->strokeColor : UIColor::blueColor());
    if (shape_->fillColor) c.setFillColor(shape_->fillColor);
    // An open shape is only stroked, even when it has a fill colour.
    c.drawPath(shape_->closed && shape_->fillColor ? CGPathDrawingMode::FillStroke : CGPathDrawingMode::Stroke);
}

}  // namespace platform
