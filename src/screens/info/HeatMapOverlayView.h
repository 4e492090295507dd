#pragma once
#include <memory>
#include "platform/Mutex.h"
#include <vector>
#include "platform/ui/MKAnnotation.h"
#include "platform/ui/MKOverlayView.h"
#include "platform/ui/UIImage.h"

// Draws the heat map of a set of points: one splat image per point, centred on it and the same size on screen at
// every zoom, overlapping splats keeping the darker colour of each channel, and the finished tile then faded
// to the view's alpha (places without a splat stay transparent).
//
// The map may draw tiles on other threads while the main thread sets the points or the image: both are read and
// written under the view's own lock, and a tile draws from the copies it took there. Owned by the map.
class HeatMapOverlayView : public platform::MKOverlayView {
public:
    using Annotations = std::vector<std::shared_ptr<platform::MKAnnotation>>;
    explicit HeatMapOverlayView(std::shared_ptr<platform::MKOverlay> overlay);

    Annotations annotations() const;
    void setAnnotations(Annotations annotations);
    platform::UIImagePtr splatImage() const;
    // Setting the same image again changes nothing.
    void setSplatImage(platform::UIImagePtr image);
    // The alpha the finished heat map is faded to (the view itself stays opaque to the map).
    double heatAlpha() const;
    void setHeatAlpha(double alpha);

    // The rectangles (view points) the splats of the tile take, in the points' order: those that meet the tile.
    std::vector<platform::CGRect> splatRectsForMapRect(const platform::MKMapRect& mapRect, double zoomScale) const;
    void drawMapRect(const platform::MKMapRect& mapRect, double zoomScale, platform::CGContext& context) override;

private:
    std::vector<platform::CGRect> splatRects(const Annotations& points, platform::CGSize splat,
                                             const platform::MKMapRect& mapRect, double zoomScale) const;

    mutable platform::Mutex mutex_;
    Annotations annotations_ SC_GUARDED_BY(mutex_);
    platform::UIImagePtr splat_ SC_GUARDED_BY(mutex_);
    double heatAlpha_ SC_GUARDED_BY(mutex_) = 1;
};
