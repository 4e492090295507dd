#include "screens/info/HeatMapOverlayView.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIColor.h"
#include "screens/info/ZDRCoordinateBounds.h"
#include "platform/Mutex.h"
#include "platform/ThreadChecker.h"

using namespace platform;

HeatMapOverlayView::HeatMapOverlayView(std::shared_ptr<MKOverlay> overlay) : MKOverlayView(std::move(overlay)) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
}

HeatMapOverlayView::Annotations HeatMapOverlayView::annotations() const {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(mutex_);
    return annotations_;
}

void HeatMapOverlayView::setAnnotations(Annotations annotations) {
    SC_ASSERT_MAIN_THREAD();
    {
        platform::MutexLock lock(mutex_);
        annotations_ = std::move(annotations);
    }
    setNeedsDisplay();
}

UIImagePtr HeatMapOverlayView::splatImage() const {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(mutex_);
    return splat_;
}

void HeatMapOverlayView::setSplatImage(UIImagePtr image) {
    SC_ASSERT_MAIN_THREAD();
    {
        platform::MutexLock lock(mutex_);
        if (image == splat_) return;
        splat_ = std::move(image);
    }
    setNeedsDisplay();
}

double HeatMapOverlayView::heatAlpha() const {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(mutex_);
    return heatAlpha_;
}

void HeatMapOverlayView::setHeatAlpha(double alpha) {
    SC_ASSERT_MAIN_THREAD();
    {
        platform::MutexLock lock(mutex_);
        heatAlpha_ = alpha;
    }
    setNeedsDisplay();
}

std::vector<CGRect> HeatMapOverlayView::splatRects(const Annotations& points, CGSize splat, const MKMapRect& mapRect,
                                                   double zoomScale) const {
    std::vector<CGRect> out;
    if (zoomScale <= 0) return out;
    // In the view's points: a splat keeps its size on screen whatever the zoom (and however the map stretches
    // its region to the view).
    const CGRect tile = rectForMapRect(mapRect);
    for (const auto& point : points) {
        // A point out of range would put NaN or infinity into the drawing and blank the whole overlay.
        if (!point || !ZDRIsUsableCoordinate(point->coordinate())) continue;
        CGPoint centre = pointForMapPoint(MKMapPointForCoordinate(point->coordinate()));
        CGRect s = CGRectMake(centre.x - splat.width / 2, centre.y - splat.height / 2, splat.width, splat.height);
        // Skipped before any drawing when it misses the tile.
        if (!CGRectIntersectsRect(s, tile)) continue;
        out.push_back(s);
    }
    return out;
}

std::vector<CGRect> HeatMapOverlayView::splatRectsForMapRect(const MKMapRect& mapRect, double zoomScale) const {
    SC_ASSERT_MAIN_THREAD();
    Annotations points;
    UIImagePtr splat;
    {
        platform::MutexLock lock(mutex_);
        points = annotations_;
        splat = splat_;
    }
    if (!splat) return {};
    return splatRects(points, splat->size(), mapRect, zoomScale);
}

void HeatMapOverlayView::drawMapRect(const MKMapRect& mapRect, double zoomScale, CGContext& context) {
    Annotations points;
    UIImagePtr splat;
    double alpha;
    {
        platform::MutexLock lock(mutex_);
        points = annotations_;
        splat = splat_;
        alpha = heatAlpha_;
    }
    if (!splat) return;
    const CGRect tile = rectForMapRect(mapRect);
    context.saveGState();
    // A layer of its own: the blend modes below work on the heat map alone, never on the map under it.
    context.beginTransparencyLayer(1);
    context.setAlpha(1);
    context.setBlendMode(CGBlendMode::Darken);
    for (const CGRect& s : splatRects(points, splat->size(), mapRect, zoomScale)) context.drawImage(s, splat);
    // Keep what was drawn, its opacity times the alpha; where nothing was drawn stays transparent.
    context.setBlendMode(CGBlendMode::DestinationIn);
    context.setAlpha(alpha);
    context.setFillColor(UIColor::whiteColor());
    context.fillRect(tile);
    context.endTransparencyLayer();
    context.restoreGState();
}
