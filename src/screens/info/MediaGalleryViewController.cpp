#include "screens/info/MediaGalleryViewController.h"
#include "platform/Bundle.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "screens/info/InfoLook.h"
#include "screens/info/InfoSections.h"
#include "screens/info/JsonPhotoViewController.h"
#include "screens/info/VideoSelectionViewController.h"

using namespace platform;

MediaGalleryViewController::MediaGalleryViewController() {
    setTitle(localized("media"));
    setTabBarItem(std::make_shared<UITabBarItem>(title(), infosections::tabIconNamed(infosections::tabIconName("mediaTabIcon", "tabbar_media.pdf")), 0));
}

std::string MediaGalleryViewController::galleryListURL() {
    auto configured = infolook::text(config::kScopeShop, "galleryServiceURL");
    std::string base = configured && !configured->empty() ? *configured : infolook::ownServiceOrigin();
    if (base.find("://") == std::string::npos) base = "https://" + base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/_iphone/gallery/";
}

void MediaGalleryViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height - 44 - 49));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->setBackgroundColor(UIColor::blackColor());
    const double gap = 10, height = (root->bounds().size.height - 3 * gap) / 2;
    std::weak_ptr<MediaGalleryViewController> weak = std::static_pointer_cast<MediaGalleryViewController>(selfPtr());
    auto tile = [&](const std::string& title, double y, std::function<void(MediaGalleryViewController&)> action) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(gap, y, root->bounds().size.width - 2 * gap, height));
        button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        button->setBackgroundColor(UIColor::colorWithWhite(0.2));
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithRed(1, 85.0 / 255, 0), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(28));
        button->addTarget(this, [weak, action](UIControl&, const UIEvent*) {
            if (auto self = weak.lock()) action(*self);
        }, UIControlEventTouchUpInside);
        root->addSubview(button);
        return button;
    };
    gallery_ = tile(localized("gallery"), gap, [](MediaGalleryViewController& s) { s.openGallery(); });
    video_ = tile(localized("video"), 2 * gap + height, [](MediaGalleryViewController& s) { s.playFilm(); });
    setView(root);
}

void MediaGalleryViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->navigationBar()->setBarStyle(UIBarStyle::Black);
}

void MediaGalleryViewController::openGallery() {
    auto gallery = std::make_shared<JsonPhotoViewController>();
    gallery->setTitle(localized("gallery"));
    if (auto navigation = navigationController()) navigation->pushViewController(gallery, true);
    gallery->setUrl(galleryListURL());
}

void MediaGalleryViewController::playFilm() {
    auto path = Bundle::main()->pathForResource("pavu_5", "m4v");
    auto player = std::make_shared<CustomMoviePlayerViewController>(path.value_or("pavu_5.m4v"));
    presentViewController(player, true);
    player->readyPlayer();
}
