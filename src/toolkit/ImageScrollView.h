#pragma once
#include <cstdint>
#include <memory>
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

// One page of the paging image viewer: a zooming scroll view around one image view. A small image is shown at
// its own size and a large one fits whole (the minimum zoom is the smaller of the fitting scale and 1, the
// maximum 2); the image is centred along each axis where it is smaller than the page. Across a rotation it keeps
// the point under its centre and its zoom (a page at its minimum zoom takes the new minimum). A page keeps its
// image view when reused and only gets a new index, frame and image. A page whose picture cannot be shown says so
// in its middle instead of staying empty. Main thread only.
class ImageScrollView : public platform::UIScrollView {
public:
    explicit ImageScrollView(const platform::CGRect& frame = platform::CGRectZero);

    uint32_t index() const { return index_; }
    void setIndex(uint32_t index) { index_ = index; }
    const std::shared_ptr<platform::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityView() const { return activityView_; }

    // Shows the image at its own size, zoomed to fit; the same image again does nothing. Either way the message
    // goes: a page reused for another index starts without one.
    void setImage(const platform::UIImagePtr& image);
    // The page's picture cannot be shown: the text, wrapped and centred in the page, in the colour, with no image.
    void showMessage(const std::string& text, platform::UIColorPtr color);
    const std::shared_ptr<platform::UILabel>& messageLabel() const { return messageLabel_; }
    void updateContentSize();
    void setMaxMinZoomScalesForCurrentBounds();
    // The centre of the bounds in the image view's coordinates.
    platform::CGPoint pointToCenterAfterRotation() const;
    // The zoom scale, or 0 when the page is at its minimum zoom.
    double scaleToRestoreAfterRotation() const;
    platform::CGPoint pageMaximumContentOffset() const;
    platform::CGPoint pageMinimumContentOffset() const { return {0, 0}; }
    void restoreCenterPoint(platform::CGPoint point, double scale);

    void layoutSubviews() override;
    std::string className() const override { return "ImageScrollView"; }

private:
    class Zooming;
    std::shared_ptr<platform::UIImageView> imageView_;
    std::shared_ptr<platform::UIActivityIndicatorView> activityView_;
    std::shared_ptr<platform::UILabel> messageLabel_;
    uint32_t index_ = 0;
    // The scroll view's own delegate: it names the image view as the view to zoom.
    std::shared_ptr<Zooming> zooming_;
};
