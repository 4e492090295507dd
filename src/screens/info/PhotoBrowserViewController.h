#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"
#include "toolkit/ScreenViewController.h"

class PhotoSet;
class GalleryPictureLoad;
class ImageScrollView;
namespace platform {
class UIActivityIndicatorView;
class UIImageView;
class UILabel;
}

// The gallery's photo browser: one picture of the set at a time, fitted on black and titled "n of m"
// ("photo_x_of_y"); a swipe to the left shows the next picture, one to the right the one before. Two fingers
// zoom the picture, up to kMaxZoom times its fitted size (a small picture is shown at its own size, never
// enlarged), and a double tap zooms in on the tapped point or back out to the fitted size; while zoomed, a finger
// moves the picture instead of turning to the next. The picture is read as the grid reads its thumbnails (the
// photo's large address, then the original address it was listed with), decoded at most the screen's size times
// kMaxZoom, and one picture is held at a time; a spinner turns while it is read, and one that cannot be read shows
// "photo_unavailable" in its place. Main thread only.
class PhotoBrowserViewController : public ScreenViewController {
public:
    // originals: the addresses the list gave for the large pictures, by index (the fallback when the local
    // server does not hold a picture).
    PhotoBrowserViewController(std::shared_ptr<PhotoSet> photos, std::vector<std::string> originals, size_t index);
    ~PhotoBrowserViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // Shows the picture at the index (nothing outside the set).
    void showPhotoAtIndex(size_t index);
    void showNext();
    void showPrevious();

    size_t index() const { return index_; }
    const std::shared_ptr<PhotoSet>& photoSource() const { return photos_; }
    const std::shared_ptr<platform::UIImageView>& imageView() const;
    // The zooming view around the picture.
    const std::shared_ptr<ImageScrollView>& scrollView() const { return scrollView_; }
    bool isZoomed() const;
    // What a double tap at the point (in the browser's view) does.
    void toggleZoomAtPoint(platform::CGPoint point);
    const std::shared_ptr<platform::UILabel>& messageLabel() const { return messageLabel_; }
    bool isLoading() const;
    std::string className() const override { return "PhotoBrowserViewController"; }

    // Each large picture's answer is at most this large and read within this time.
    static constexpr uint64_t kMaxPictureBytes = 8 << 20;
    // The largest zoom, as a multiple of the fitted size.
    static constexpr double kMaxZoom = 2;

private:
    std::shared_ptr<PhotoSet> photos_;
    std::vector<std::string> originals_;
    size_t index_;
    void showImage(const platform::UIImagePtr& image);

    std::shared_ptr<ImageScrollView> scrollView_;
    std::shared_ptr<platform::UILabel> messageLabel_;
    std::shared_ptr<platform::UIActivityIndicatorView> spinner_;  // turns while a picture is read
    std::shared_ptr<GalleryPictureLoad> load_;
};
