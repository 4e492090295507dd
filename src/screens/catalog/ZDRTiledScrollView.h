#pragma once
#include <memory>
#include "platform/ui/UIScrollView.h"
#include "screens/catalog/ZDRTiledView.h"

// The scroll view that pans and zooms a tiled view: it starts at the zoom that fits the whole image, allows
// zooming in to a little beyond one image pixel per screen pixel (1.2 on a screen of scale 1, else 1.8 / the
// screen's scale), keeps the image centred where it is smaller than the bounds, and asks the tiled layer for
// the tiles of the new zoom or place after each zoom and scroll. Across a rotation it keeps the image point at
// the centre and the zoom (an image at its minimum zoom takes the new minimum). Main thread only.
class ZDRTiledScrollView : public platform::UIScrollView {
public:
    explicit ZDRTiledScrollView(const platform::CGRect& frame = platform::CGRectZero);

    const std::shared_ptr<ZDRTiledView>& tiledView() const { return tiledView_; }
    // Takes the place of an earlier tiled view and fits it.
    void setTiledView(std::shared_ptr<ZDRTiledView> view);

    void adjustToRotatedBounds(const platform::CGRect& frame);
    void setMaxMinZoomScalesForCurrentBounds();
    // The centre of the bounds in the tiled view's coordinates.
    platform::CGPoint pointToCenterAfterRotation() const;
    // The zoom scale, or 0 when it is at the minimum.
    double scaleToRestoreAfterRotation() const;
    void restoreCenterPoint(platform::CGPoint point, double scale);
    platform::CGPoint maximumContentOffset() const;
    platform::CGPoint minimumContentOffset() const { return {0, 0}; }

    void layoutSubviews() override;
    std::string className() const override { return "ZDRTiledScrollView"; }

private:
    class Zooming;
    std::shared_ptr<ZDRTiledView> tiledView_;
    // The scroll view's own delegate: names the tiled view for zooming and redraws its tiles on change.
    std::shared_ptr<Zooming> zooming_;
};
