/*
 * Titles the two panels of a stretch screen and starts what belongs to a panel once it has been
 * expanded. The base class makes the cells; this class adds their titles and, when told of an
 * expansion, takes panel 0 to the photo gallery and panel 1 to the bundled film. The gallery is
 * pushed on the navigation controller and fed with an address built from the shop's configuration,
 * while the film's player is presented over the screen.
 */
#include "screens/info/MediaGalleryViewController.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/StretchViewCell.h"
#include "screens/info/InfoLook.h"
#include "screens/info/InfoSections.h"
#include "screens/info/JsonPhotoViewController.h"
#include "screens/info/VideoSelectionViewController.h"

using namespace platform;

MediaGalleryViewController::MediaGalleryViewController() {
    setTitle(localized("media"));
    setTabBarItem(std::make_shared<UITabBarItem>(title(), infosections::tabIconNamed(infosections::tabIconName("mediaTabIcon", "tabbar_media.pdf")), 0));
}

// The address is worked out anew at each call, so a changed configuration counts from the next
// opening of the gallery. An empty configured string is treated like a missing one.
std::string MediaGalleryViewController::galleryListURL() const {
    SC_ASSERT_MAIN_THREAD();
    auto configured = infolook::text(config::kScopeShop, "galleryServiceURL");
    std::string base = configured && !configured->empty() ? *configured : infolook::ownServiceOrigin(services());
    if (base.find("://") == std::string::npos) base = "https://" + base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/_iphone/gallery/";
}

std::shared_ptr<UIView> MediaGalleryViewController::resizableViewForCellAtIndex(ZDRStretchView& view, long index) {
    auto cell = StretchViewController::resizableViewForCellAtIndex(view, index);
    // A cell of another type is returned as the base made it, without a title.
    if (auto panel = std::dynamic_pointer_cast<StretchViewCell>(cell)) panel->setTitle(localized(index == 0 ? "gallery" : "video"));
    return cell;
}

// An index other than 0 and 1 does nothing.
void MediaGalleryViewController::didExpandCellAtIndex(ZDRStretchView&, long index) {
    SC_ASSERT_MAIN_THREAD();
    if (index == 0) openGallery();
    else if (index == 1) playFilm();
}

std::shared_ptr<StretchViewCell> MediaGalleryViewController::galleryTile() const {
    SC_ASSERT_MAIN_THREAD();
    // Null until the stretch view exists, and also when the cell is not a StretchViewCell, so
    // callers must check.
    return stretchView() ? std::dynamic_pointer_cast<StretchViewCell>(stretchView()->cellAtIndex(0)) : nullptr;
}

std::shared_ptr<StretchViewCell> MediaGalleryViewController::videoTile() const {
    SC_ASSERT_MAIN_THREAD();
    return stretchView() ? std::dynamic_pointer_cast<StretchViewCell>(stretchView()->cellAtIndex(1)) : nullptr;
}

void MediaGalleryViewController::viewWillAppear(bool animated) {
    StretchViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->navigationBar()->setBarStyle(UIBarStyle::Black);
}

void MediaGalleryViewController::openGallery() {
    SC_ASSERT_MAIN_THREAD();
    auto gallery = std::make_shared<JsonPhotoViewController>();
    gallery->setServices(services());
    gallery->setTitle(localized("gallery"));
    // Without a navigation controller nothing is pushed, though the gallery is still made and
    // given its address.
    if (auto navigation = navigationController()) navigation->pushViewController(gallery, true);
    gallery->setUrl(galleryListURL());
}

void MediaGalleryViewController::playFilm() {
    SC_ASSERT_MAIN_THREAD();
    auto path = Bundle::main()->pathForResource("pavu_5", "m4v");
    // Missing, the player says that the film cannot be played; a bare name would be looked for in whatever
    // folder the application runs in.
    if (!path) SC_LOG_WNG("The media menu's film pavu_5.m4v is not in the application bundle");
    // A missing film gives the player an empty path, and the player is still presented.
    auto player = std::make_shared<CustomMoviePlayerViewController>(path.value_or(""));
    presentViewController(player, true);
    player->readyPlayer();
}
