/*
 * Shows one image in a zooming scroll view, with a spinner and a message label as further
 * subviews. A new image resets the zoom, sizes the image view, then passes through
 * updateContentSize, which works out the zoom limits, applies the minimum and fades the picture
 * in. Centring happens later, in the layout pass. The rotation methods leave their arithmetic to
 * ZoomingScrollGeometry.
 */
#include "toolkit/ImageScrollView.h"
#include "toolkit/ZoomingScrollGeometry.h"
#include "platform/ThreadChecker.h"
#include <algorithm>

using platform::CGPoint;
using platform::CGRect;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIScrollView;
using platform::UIView;

// Refers to the page without owning it: the page holds this delegate by shared pointer, so a
// shared pointer back would keep both alive for ever.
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
    messageLabel_ = std::make_shared<platform::UILabel>(frame);
    messageLabel_->setBackgroundColor(platform::UIColor::clearColor());
    messageLabel_->setFont(platform::UIFont::systemFontOfSize(16));
    messageLabel_->setTextAlignment(platform::NSTextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setHidden(true);
    addSubview(messageLabel_);
}

void ImageScrollView::setImage(const platform::UIImagePtr& image) {
    SC_ASSERT_MAIN_THREAD();
    // Comes before the early return, so a page showing a message loses it even when its image
    // stays the same, null included.
    messageLabel_->setHidden(true);
    if (imageView_->image() == image) return;
    imageView_->setImage(image);
    // Back to scale 1 before the image view takes the image's size, so its frame is that size.
    setZoomScale(1);
    CGSize size = image ? image->size() : CGSize{};
    imageView_->setFrame(CGRectMake(0, 0, size.width, size.height));
    setNeedsLayout();
    updateContentSize();
}

void ImageScrollView::showMessage(const std::string& text, platform::UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    // Has to precede the label's changes: setImage hides the label, so calling it last would leave
    // the message invisible.
    setImage(nullptr);
    messageLabel_->setText(text);
    messageLabel_->setTextColor(std::move(color));
    messageLabel_->setHidden(false);
    setNeedsLayout();
}

void ImageScrollView::updateContentSize() {
    SC_ASSERT_MAIN_THREAD();
    // The limits below are measured against the unzoomed image, so any earlier zoom is undone
    // before the content size is set.
    setZoomScale(1);
    imageView_->setAlpha(0);
    const auto& image = imageView_->image();
    setContentSize(image ? image->size() : CGSize{});
    setMaxMinZoomScalesForCurrentBounds();
    // Follows the new limits, since the minimum of the previous image or page size would give the
    // wrong fit.
    setZoomScale(minimumZoomScale());
    activityView_->stopAnimating();
    UIView::beginAnimations("showImage");
    imageView_->setAlpha(1);
    UIView::commitAnimations();
}

void ImageScrollView::setMaxMinZoomScalesForCurrentBounds() {
    SC_ASSERT_MAIN_THREAD();
    setMaximumZoomScale(2);
    CGSize b = bounds().size;
    CGSize image = imageView_->bounds().size;
    // An empty image view fits at any scale: it takes scale 1.
    double xScale = image.width > 0 ? b.width / image.width : 1;
    double yScale = image.height > 0 ? b.height / image.height : 1;
    // The 1.0 keeps small images from being enlarged. On a 320 x 480 page a 640 x 480 image gives
    // 0.5 and 1, so the minimum is 0.5; a 100 x 100 image gives 3.2 and 4.8, so it is 1.
    setMinimumZoomScale(std::min({xScale, yScale, 1.0}));
}

void ImageScrollView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    CGSize b = bounds().size;
    ZoomingScrollGeometry::centreZoomedView(*this, *imageView_);
    activityView_->setCenter({b.width * 0.5, b.height * 0.5});
    // Over the visible part of the page, kept off its edges.
    const double margin = std::min(20.0, b.width / 4);
    // A scroll view's bounds origin is its content offset, so insetting the bounds keeps the label
    // in view while scrolling. The margin is 20 from a width of 80 up; at width 40 it is 10, which
    // leaves 20 for the text.
    messageLabel_->setFrame(platform::CGRectInset(bounds(), margin, margin));
}

CGPoint ImageScrollView::pointToCenterAfterRotation() const {
    SC_ASSERT_MAIN_THREAD();
    return ZoomingScrollGeometry::centreInZoomedView(*this, imageView_.get());
}

double ImageScrollView::scaleToRestoreAfterRotation() const { return ZoomingScrollGeometry::scaleToRestore(*this); }

CGPoint ImageScrollView::pageMaximumContentOffset() const { return ZoomingScrollGeometry::maximumRestingOffset(*this); }

void ImageScrollView::restoreCenterPoint(CGPoint point, double scale) {
    SC_ASSERT_MAIN_THREAD();
    // Takes the pair that pointToCenterAfterRotation and scaleToRestoreAfterRotation return; a
    // scale of 0 stands for the minimum zoom, whatever that is after the turn.
    ZoomingScrollGeometry::restoreCentre(*this, imageView_.get(), point, scale);
}
