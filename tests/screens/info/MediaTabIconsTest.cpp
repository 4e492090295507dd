// The media tabs (films, the media panels, the picture gallery) under the demo bundle, which names none of their
// icons: each finds its default icon in the bundle, so that no tab draws an empty square.
#include "platform/ui/UIBarItems.h"
#include "screens/info/InfoTestSupport.h"
#include "screens/info/JsonPhotoViewController.h"
#include "screens/info/MediaGalleryViewController.h"
#include "screens/info/VideoSelectionViewController.h"

using namespace platform;

namespace {

class MediaTabIconsTest : public infotest::InfoTest {};

TEST_F(MediaTabIconsTest, EachMediaTabHasAnIconOfTheBundle) {
    useDemoConfig();
    auto video = std::make_shared<VideoSelectionViewController>();
    video->initWithNavigatorURL("", {});
    auto gallery = std::make_shared<JsonPhotoViewController>();
    gallery->initWithNavigatorURL("", {});
    auto media = std::make_shared<MediaGalleryViewController>();
    const std::pair<const char*, std::shared_ptr<UIViewController>> tabs[] = {
        {"video", video}, {"gallery", gallery}, {"media", media}};
    for (const auto& [name, screen] : tabs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(screen->tabBarItem());
        ASSERT_TRUE(screen->tabBarItem()->image());
        EXPECT_GT(screen->tabBarItem()->image()->size().width, 0);
    }
}

}  // namespace
