/*
 * Fits a tiled view into a scroll view and keeps its zoom limits, centring and tiles in step with
 * the bounds. The nested delegate names the view to zoom and marks it for drawing on each zoom or
 * scroll, while ZoomingScrollGeometry does the centring and rotation arithmetic. The limits depend
 * on both the bounds and the image, so they are worked out again whenever setTiledView or
 * adjustToRotatedBounds changes either.
 */
#include "screens/catalog/ZDRTiledScrollView.h"
#include <algorithm>
#include "platform/ui/UIScreen.h"
#include "toolkit/ZoomingScrollGeometry.h"
#include "platform/ThreadChecker.h"

using platform::CGPoint;
using platform::CGRect;
using platform::CGSize;

class ZDRTiledScrollView::Zooming : public platform::UIScrollViewDelegate {
public:
    explicit Zooming(ZDRTiledScrollView& owner) : owner_(owner) {}
    std::shared_ptr<platform::UIView> viewForZoomingInScrollView(platform::UIScrollView&) override {
        return owner_.tiledView_;
    }
    // Another zoom or another part in view needs other tiles.
    void scrollViewDidZoom(platform::UIScrollView&) override { redraw(); }
    void scrollViewDidScroll(platform::UIScrollView&) override { redraw(); }

private:
    void redraw() {
        if (owner_.tiledView_) owner_.tiledView_->setNeedsDisplay();
    }
    ZDRTiledScrollView& owner_;
};

ZDRTiledScrollView::ZDRTiledScrollView(const CGRect& frame) : UIScrollView(frame) {
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setBouncesZoom(true);
    setScrollsToTop(false);
    setDecelerationRate(0.9925);
    zooming_ = std::make_shared<Zooming>(*this);
    setDelegate(zooming_);
}

void ZDRTiledScrollView::setTiledView(std::shared_ptr<ZDRTiledView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (tiledView_) tiledView_->removeFromSuperview();
    // tiledView_ still names the old view here, so the delegate answers with that one while the
    // zoom is reset, not with the new view.
    setZoomScale(1);
    tiledView_ = std::move(view);
    if (!tiledView_) return;
    addSubview(tiledView_);
    setContentSize(tiledView_->bounds().size);
    // The limits must be set before the next line reads the minimum as the starting zoom.
    setMaxMinZoomScalesForCurrentBounds();
    setZoomScale(minimumZoomScale());
}

void ZDRTiledScrollView::setMaxMinZoomScalesForCurrentBounds() {
    SC_ASSERT_MAIN_THREAD();
    double screenScale = platform::UIScreen::mainScreen()->scale();
    // A screen of scale 2 gives 0.9 and one of scale 3 gives 0.6, which is 1.8 screen pixels per
    // image pixel in both cases.
    double maxScale = screenScale == 1 ? 1.2 : 1.8 / screenScale;
    CGSize b = bounds().size;
    CGSize image = tiledView_ ? tiledView_->bounds().size : CGSize{};
    double xScale = image.width > 0 ? b.width / image.width : 1;
    double yScale = image.height > 0 ? b.height / image.height : 1;
    setMaximumZoomScale(maxScale);
    // The smaller ratio fits the whole image: 4000 x 3000 in 320 x 480 gives 0.08 and 0.16, so
    // 0.08. Including maxScale keeps the minimum from passing the maximum when the image is
    // smaller than the bounds.
    setMinimumZoomScale(std::min({xScale, yScale, maxScale}));
}

void ZDRTiledScrollView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (!tiledView_) return;
    ZoomingScrollGeometry::centreZoomedView(*this, *tiledView_);
    tiledView_->setContentScaleFactor(1);
}

void ZDRTiledScrollView::adjustToRotatedBounds(const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    // Centre and scale are read before setFrame, since both depend on the old bounds and limits;
    // the new limits must then stand before the restore.
    CGPoint centre = pointToCenterAfterRotation();
    double scale = scaleToRestoreAfterRotation();
    setFrame(frame);
    setMaxMinZoomScalesForCurrentBounds();
    restoreCenterPoint(centre, scale);
}

CGPoint ZDRTiledScrollView::pointToCenterAfterRotation() const {
    SC_ASSERT_MAIN_THREAD();
    return ZoomingScrollGeometry::centreInZoomedView(*this, tiledView_.get());
}

double ZDRTiledScrollView::scaleToRestoreAfterRotation() const { return ZoomingScrollGeometry::scaleToRestore(*this); }

CGPoint ZDRTiledScrollView::maximumContentOffset() const { return ZoomingScrollGeometry::maximumRestingOffset(*this); }

void ZDRTiledScrollView::restoreCenterPoint(CGPoint point, double scale) {
    SC_ASSERT_MAIN_THREAD();
    ZoomingScrollGeometry::restoreCentre(*this, tiledView_.get(), point, scale);
}
