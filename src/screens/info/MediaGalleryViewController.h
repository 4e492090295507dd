#pragma once
#include <memory>
#include <string>
#include "toolkit/ScreenViewController.h"

namespace platform {
class UIButton;
}

// The media tab ("media"): two large tiles, the gallery (pushes the photo gallery on the brand's gallery list)
// and the video (plays the brand's film). Black bars. Main thread only.
class MediaGalleryViewController : public ScreenViewController {
public:
    MediaGalleryViewController();
    void initWithNavigatorURL(const std::string&, const platform::NavigatorQuery&) override {}
    // The gallery list's address: "<gallery service>/_iphone/gallery/", the service being the shop string
    // "galleryServiceURL" (a bare host means https), else the shop's own server.
    static std::string galleryListURL();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void openGallery();
    void playFilm();

    const std::shared_ptr<platform::UIButton>& galleryTile() const { return gallery_; }
    const std::shared_ptr<platform::UIButton>& videoTile() const { return video_; }
    std::string className() const override { return "MediaGalleryViewController"; }

private:
    std::shared_ptr<platform::UIButton> gallery_, video_;
};
