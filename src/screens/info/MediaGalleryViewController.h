#pragma once
#include <memory>
#include <string>
#include "screens/common/StretchViewController.h"

class StretchViewCell;

// The media tab ("media"): the stretch screen's two panels, the gallery (once stretched, pushes the photo
// gallery on the brand's gallery list) and the video (once stretched, plays the brand's film). Black bars.
// Main thread only.
class MediaGalleryViewController : public StretchViewController {
public:
    MediaGalleryViewController();
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override {}
    // The gallery list's address: "<gallery service>/_iphone/gallery/", the service being the shop string
    // "galleryServiceURL" (a bare host means https), else the shop's own server.
    std::string galleryListURL() const;

    // Panel 0 is titled "gallery", panel 1 "video".
    std::shared_ptr<platform::UIView> resizableViewForCellAtIndex(ZDRStretchView& view, long index) override;
    void didExpandCellAtIndex(ZDRStretchView& view, long index) override;
    void viewWillAppear(bool animated) override;
    void openGallery();
    void playFilm();

    // The panels, once the view is loaded.
    std::shared_ptr<StretchViewCell> galleryTile() const;
    std::shared_ptr<StretchViewCell> videoTile() const;
    std::string className() const override { return "MediaGalleryViewController"; }
};
