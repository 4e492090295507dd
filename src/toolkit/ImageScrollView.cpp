#include "toolkit/ImageScrollView.h"
#include <algorithm>
#include <limits>

using platform::CGPoint;
using platform::CGRect;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIScrollView;
using platform::UIView;

class ImageScrollView::Zooming : public platform::UIScrollViewDelegate {
public:
    explicit Zooming(ImageScrollView& owner) : owner_(owner) {}
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return owner_.imageView_; }

private:
    ImageScrollView& owner_;
};

ImageScrollView::ImageScrollView(const CGRect& frame) : UIScrollView(frame) {
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setBouncesZoom(true);
    setDecelerationRate(kDecelerationRateFast);
    zooming_ = std::make_shared<Zooming>(*this);
    setDelegate(zooming_);
    imageView_ = std::make_shared<platform::UIImageView>(frame);
    addSubview(imageView_);
    activityView_ = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::Gray);
    activityView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin |
                                       platform::UIViewAutoresizingFlexibleRightMargin |
                                       platform::UIViewAutoresizingFlexibleTopMargin |
                                       platform::UIViewAutoresizingFlexibleBottomMargin);
    activityView_->setHidesWhenStopped(true);
    addSubview(activityView_);
}

void ImageScrollView::setImage(const platform::UIImagePtr& image) {
    if (imageView_->image() == image) return;
    imageView_->setImage(image);
    // Back to scale 1 before the image view takes the image's size, so its frame is that size.
    setZoomScale(1);
    CGSize size = image ? image->size() : CGSize{};
    imageView_->setFrame(CGRectMake(0, 0, size.width, size.height));
    setNeedsLayout();
    updateContentSize();
}

void ImageScrollView::updateContentSize() {
    setZoomScale(1);
    imageView_->setAlpha(0);
    const auto& image = imageView_->image();
    setContentSize(image ? image->size() : CGSize{});
    setMaxMinZoomScalesForCurrentBounds();
    setZoomScale(minimumZoomScale());
    activityView_->stopAnimating();
    UIView::beginAnimations("showImage");
    imageView_->setAlpha(1);
    UIView::commitAnimations();
}

void ImageScrollView::setMaxMinZoomScalesForCurrentBounds() {
    setMaximumZoomScale(2);
    CGSize b = bounds().size;
    CGSize image = imageView_->bounds().size;
    // An empty image view fits at any scale: it takes scale 1.
    double xScale = image.width > 0 ? b.width / image.width : 1;
    double yScale = image.height > 0 ? b.height / image.height : 1;
    setMinimumZoomScale(std::min({xScale, yScale, 1.0}));
}

void ImageScrollView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    CGSize b = bounds().size;
    // Moved by its centre: the frame of a zoomed view is its scaled box, and setting it would resize the view.
    CGSize size = imageView_->frame().size;
    double x = size.width < b.width ? (b.width - size.width) * 0.5 : 0;
    double y = size.height < b.height ? (b.height - size.height) * 0.5 : 0;
    imageView_->setCenter({x + size.width * 0.5, y + size.height * 0.5});
    activityView_->setCenter({b.width * 0.5, b.height * 0.5});
}

CGPoint ImageScrollView::pointToCenterAfterRotation() const {
    CGRect b = bounds();
    return convertPointToView({platform::CGRectGetMidX(b), platform::CGRectGetMidY(b)}, imageView_.get());
}

double ImageScrollView::scaleToRestoreAfterRotation() const {
    double scale = zoomScale();
    if (scale <= minimumZoomScale() + double(std::numeric_limits<float>::epsilon())) scale = 0;
    return scale;
}

CGPoint ImageScrollView::pageMaximumContentOffset() const {
    CGSize content = contentSize(), b = bounds().size;
    return {content.width - b.width, content.height - b.height};
}

void ImageScrollView::restoreCenterPoint(CGPoint point, double scale) {
    setZoomScale(std::min(maximumZoomScale(), std::max(minimumZoomScale(), scale)));
    CGPoint inSelf = convertPointFromView(point, imageView_.get());
    CGSize b = bounds().size;
    CGPoint offset{inSelf.x - b.width / 2, inSelf.y - b.height / 2};
    CGPoint max = pageMaximumContentOffset(), min = pageMinimumContentOffset();
    offset.x = std::max(min.x, std::min(max.x, offset.x));
    offset.y = std::max(min.y, std::min(max.y, offset.y));
    setContentOffset(offset);
}
