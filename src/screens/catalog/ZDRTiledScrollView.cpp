#include "screens/catalog/ZDRTiledScrollView.h"
#include <algorithm>
#include <limits>
#include "platform/ui/UIScreen.h"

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
    if (tiledView_) tiledView_->removeFromSuperview();
    setZoomScale(1);
    tiledView_ = std::move(view);
    if (!tiledView_) return;
    addSubview(tiledView_);
    setContentSize(tiledView_->bounds().size);
    setMaxMinZoomScalesForCurrentBounds();
    setZoomScale(minimumZoomScale());
}

void ZDRTiledScrollView::setMaxMinZoomScalesForCurrentBounds() {
    double screenScale = platform::UIScreen::mainScreen()->scale();
    double maxScale = screenScale == 1 ? 1.2 : 1.8 / screenScale;
    CGSize b = bounds().size;
    CGSize image = tiledView_ ? tiledView_->bounds().size : CGSize{};
    double xScale = image.width > 0 ? b.width / image.width : 1;
    double yScale = image.height > 0 ? b.height / image.height : 1;
    setMaximumZoomScale(maxScale);
    setMinimumZoomScale(std::min({xScale, yScale, maxScale}));
}

void ZDRTiledScrollView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (!tiledView_) return;
    CGSize b = bounds().size;
    // Moved by its centre: the frame of a zoomed view is its scaled box, and setting it would resize the view.
    CGSize size = tiledView_->frame().size;
    double x = size.width < b.width ? (b.width - size.width) * 0.5 : 0;
    double y = size.height < b.height ? (b.height - size.height) * 0.5 : 0;
    tiledView_->setCenter({x + size.width * 0.5, y + size.height * 0.5});
    tiledView_->setContentScaleFactor(1);
}

void ZDRTiledScrollView::adjustToRotatedBounds(const CGRect& frame) {
    CGPoint centre = pointToCenterAfterRotation();
    double scale = scaleToRestoreAfterRotation();
    setFrame(frame);
    setMaxMinZoomScalesForCurrentBounds();
    restoreCenterPoint(centre, scale);
}

CGPoint ZDRTiledScrollView::pointToCenterAfterRotation() const {
    CGRect b = bounds();
    return convertPointToView({platform::CGRectGetMidX(b), platform::CGRectGetMidY(b)}, tiledView_.get());
}

double ZDRTiledScrollView::scaleToRestoreAfterRotation() const {
    double scale = zoomScale();
    if (scale <= minimumZoomScale() + double(std::numeric_limits<float>::epsilon())) scale = 0;
    return scale;
}

CGPoint ZDRTiledScrollView::maximumContentOffset() const {
    CGSize content = contentSize(), b = bounds().size;
    return {content.width - b.width, content.height - b.height};
}

void ZDRTiledScrollView::restoreCenterPoint(CGPoint point, double scale) {
    setZoomScale(std::min(maximumZoomScale(), std::max(minimumZoomScale(), scale)));
    CGPoint inSelf = convertPointFromView(point, tiledView_.get());
    CGSize b = bounds().size;
    CGPoint offset{inSelf.x - b.width / 2, inSelf.y - b.height / 2};
    CGPoint max = maximumContentOffset(), min = minimumContentOffset();
    offset.x = std::max(min.x, std::min(max.x, offset.x));
    offset.y = std::max(min.y, std::min(max.y, offset.y));
    setContentOffset(offset);
}
