// The media screens: the gallery's list read into a photo set (and refused when it is not a list of pictures),
// the photo set's indexes, the video list that plays a single film by itself once, and the media menu's two
// panels, each acting once it has stretched over the screen.
#include "DemoCatalogue.h"
#include "DemoServer.h"
#include <cmath>
#include <fstream>
#include "platform/Bundle.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "screens/ReadablePicture.h"
#include "screens/common/StretchViewCell.h"
#include "screens/info/MediaGalleryViewController.h"
#include "screens/info/GalleryPictureLoad.h"
#include "screens/info/InfoTestSupport.h"
#include "screens/info/JsonPhotoViewController.h"
#include "screens/info/PhotoBrowserViewController.h"
#include "screens/info/WebViewController.h"
#include "screens/info/PhotoSet.h"
#include "screens/info/VideoSelectionViewController.h"
#include "toolkit/ImageScrollView.h"
#include "toolkit/ScreenLook.h"

using namespace platform;

namespace {

std::string same(const std::string& url) { return url; }

TEST(GalleryList, PicturesOfTheListWithTheirSizesAndIndexes) {
    auto parsed = PhotoSet::parseGallery(R"([
        {"lrgSize":[640,480],"lrgURL":"http://g/1.jpg","medURL":"http://g/1m.jpg","smlURL":"http://g/1s.jpg"},
        {"lrgSize":["800","600"],"lrgURL":"http://g/2.jpg","medURL":"http://g/2m.jpg","smlURL":"http://g/2s.jpg"},
        {"lrgURL":"http://g/3.jpg"}])", same);
    ASSERT_FALSE(parsed.error);
    PhotoSet set("Pictures", parsed.photos);
    EXPECT_EQ(set.numberOfPhotos(), 3u);
    EXPECT_EQ(set.maxPhotoIndex(), 2);
    EXPECT_EQ(set.photoAtIndex(0)->size(), CGSizeMake(640, 480));
    EXPECT_EQ(set.photoAtIndex(1)->size(), CGSizeMake(800, 600));
    EXPECT_EQ(set.photoAtIndex(2)->size(), CGSizeMake(0, 0));
    EXPECT_EQ(set.photoAtIndex(1)->index(), 1);
    EXPECT_EQ(set.photoAtIndex(1)->photoSource(), &set);
    EXPECT_FALSE(set.photoAtIndex(3));
    EXPECT_FALSE(set.photoAtIndex(-1));
    const auto& photo = *set.photoAtIndex(0);
    EXPECT_EQ(photo.urlForVersion(Photo::Version::Large), "http://g/1.jpg");
    EXPECT_EQ(photo.urlForVersion(Photo::Version::Medium), "http://g/1.jpg");
    EXPECT_EQ(photo.urlForVersion(Photo::Version::Small), "http://g/1m.jpg");
    EXPECT_EQ(photo.urlForVersion(Photo::Version::Thumbnail), "http://g/1s.jpg");
    EXPECT_EQ(photo.caption(), "");
}

TEST(GalleryList, ABodyThatIsNotAListOfPicturesIsAClearError) {
    for (const char* body : {"<html>Server error</html>", "{\"photos\":[]}", "[1,2]", "[{\"lrgURL\":\"a\"},\"b\"]", ""}) {
        auto parsed = PhotoSet::parseGallery(body, same);
        ASSERT_TRUE(parsed.error) << body;
        EXPECT_EQ(parsed.error->domain(), PhotoSet::kErrorDomain) << body;
        EXPECT_TRUE(parsed.photos.empty()) << body;
    }
    EXPECT_FALSE(PhotoSet::parseGallery("[]", same).error);
}

class MediaTest : public infotest::InfoTest {
protected:
    // A gallery in the window's navigation, given a list of that many pictures (none of them loadable).
    std::shared_ptr<JsonPhotoViewController> galleryOf(int pictures) {
        makeWindow();
        auto gallery = std::make_shared<JsonPhotoViewController>();
        auto navigation = std::make_shared<UINavigationController>();
        navigation->pushViewController(gallery, false);
        window->setRootViewController(navigation);
        advance(1);
        std::string list = "[";
        for (int i = 0; i < pictures; ++i)
            list += std::string(i ? "," : "") + R"({"lrgSize":[640,480],"lrgURL":"l)" + std::to_string(i) + R"(","medURL":"","smlURL":"s"})";
        gallery->parseData(list + "]");
        return gallery;
    }
};

TEST_F(MediaTest, PicturesAreReadThroughTheLocalServerWithTheAddressAsOneKey) {
    useDemoConfig();
    // No local server runs here: the picture's own address, never a guessed port another program may hold.
    const std::string address = "http://g/a b.jpg?x=1&y=/../z";
    EXPECT_EQ(std::make_shared<JsonPhotoViewController>()->internalResourceForURL(address), address);
    // With the server, the address is one key of the stored-page resource on the server's port.
    EXPECT_EQ(WebViewController::internalResourceForURL(address, 3, 40123),
              "http://127.0.0.1:40123/resources/3/19/http%3A%2F%2Fg%2Fa%20b.jpg%3Fx%3D1%26y%3D%2F..%2Fz");

    auto gallery = std::make_shared<JsonPhotoViewController>();
    gallery->view();
    gallery->parseData("not a list");
    EXPECT_EQ(gallery->title(), "The pictures cannot be shown just now.");
    EXPECT_FALSE(gallery->photoSource());
    gallery->parseData(R"([{"lrgSize":[1,1],"lrgURL":"http://g/1.jpg","medURL":"","smlURL":""}])");
    ASSERT_TRUE(gallery->photoSource());
    EXPECT_EQ(gallery->title(), "Pictures");
}

// A gallery with nothing to show says so on its page instead of a black page under its title: opened by its route
// (no list address), given an empty list, or after a failed list; while its list is coming, and once pictures are
// in, the page shows no note.
TEST_F(MediaTest, AGalleryWithoutPicturesSaysSoOnItsPage) {
    useDemoConfig();
    auto routed = std::make_shared<JsonPhotoViewController>();
    routed->initWithNavigatorURL("shopclient://gallery", {});
    routed->view();
    ASSERT_TRUE(routed->noteLabel());
    EXPECT_FALSE(routed->noteLabel()->isHidden()) << "opened by its route";
    EXPECT_EQ(routed->noteLabel()->text(), ScreenLook::localized("no_pictures"));
    EXPECT_EQ(routed->title(), ScreenLook::localized("gallery"));

    auto gallery = galleryOf(0);
    ASSERT_TRUE(gallery->photoSource());
    EXPECT_FALSE(gallery->noteLabel()->isHidden()) << "an empty list";
    EXPECT_EQ(gallery->noteLabel()->text(), ScreenLook::localized("no_pictures"));
    gallery->parseData("not a list");
    EXPECT_FALSE(gallery->noteLabel()->isHidden()) << "a list that is not one";
    EXPECT_EQ(gallery->noteLabel()->text(), ScreenLook::localized("gallery_unavailable"));
    gallery->setUrl("http://127.0.0.1:9/_iphone/gallery/");
    EXPECT_TRUE(gallery->noteLabel()->isHidden()) << "the list coming";
    ASSERT_TRUE(RunLoop::runUntil([&] { return !gallery->connection(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(gallery->noteLabel()->isHidden()) << "a failed fetch";
    EXPECT_EQ(gallery->noteLabel()->text(), ScreenLook::localized("gallery_unavailable"));
    gallery->parseData(R"([{"lrgSize":[1,1],"lrgURL":"http://g/1.jpg","medURL":"","smlURL":""}])");
    EXPECT_TRUE(gallery->noteLabel()->isHidden()) << "one picture";
}

TEST_F(MediaTest, OnlyRowsInViewHaveThumbnailsAndATappedOneOpensThePhotoBrowser) {
    // Mended faults: a tapped thumbnail did nothing, and every picture of the list had a view and a load of its
    // own (161,000 of them for a list of 20 MB).
    useDemoConfig();
    screenstest::useFontMetrics();
    auto gallery = galleryOf(1000);
    auto navigation = gallery->navigationController();
    ASSERT_EQ(gallery->photoSource()->numberOfPhotos(), 1000u);
    // Four columns of 79 points on the phone; the rows in view and two below.
    const size_t rowsInView = size_t(gallery->grid()->bounds().size.height / 79) + 1;
    EXPECT_GT(gallery->thumbnailViewCount(), 0u);
    EXPECT_LE(gallery->thumbnailViewCount(), (rowsInView + JsonPhotoViewController::kSpareRows) * 4);
    gallery->grid()->setContentOffset({0, 100 * 79});
    auto shown = gallery->shownIndices();
    EXPECT_LE(shown.size(), (rowsInView + 2 * JsonPhotoViewController::kSpareRows) * 4);
    EXPECT_LE(shown.front(), 400u);
    EXPECT_GE(shown.back(), 403u);

    // The thumbnail of picture 402 (row 100, column 1) tapped where it shows.
    const CGPoint inGrid{4 + 79 + 37, 4 + 100 * 79 + 37};
    window->tap(gallery->grid()->convertPointToView(inGrid, nullptr));
    advance(1);
    auto browser = std::dynamic_pointer_cast<PhotoBrowserViewController>(navigation->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->index(), 401u);
    EXPECT_EQ(browser->title(), "402 of 1000");
    browser->showNext();
    EXPECT_EQ(browser->title(), "403 of 1000");
    browser->showPrevious();
    browser->showPrevious();
    EXPECT_EQ(browser->index(), 400u);
    // Its address is no web address and the listed one neither: a message in place of the picture.
    RunLoop::runUntil([&] { return !browser->isLoading(); }, std::chrono::seconds(10));
    EXPECT_FALSE(browser->messageLabel()->isHidden());
    EXPECT_EQ(browser->messageLabel()->text(), "This picture cannot be shown just now.");
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/media-photo-unavailable.png"));
    screenstest::expectReadable(*window, "media-photo-unavailable.png");
    browser->showPhotoAtIndex(1000);
    EXPECT_EQ(browser->index(), 400u) << "nothing outside the set";
    window->setRootViewController(nullptr);
}

// Turned, the grid kept the thumbnails it had in its portrait columns and placed the ones it made next in the
// landscape columns: pictures over each other, and a grid half the screen wide. Every thumbnail now takes the
// columns of the width it is shown in, turned and scrolled, and back.
TEST_F(MediaTest, TheGridTakesTheColumnsOfItsWidthWhenTurned) {
    useDemoConfig();
    auto gallery = galleryOf(400);
    auto expectOneGrid = [&](const char* when) {
        const double width = gallery->grid()->bounds().size.width;
        const size_t columns = size_t((width - 4) / 79);
        std::vector<CGRect> frames;
        for (const auto& view : gallery->grid()->subviews())
            if (std::dynamic_pointer_cast<UIImageView>(view) && !view->isHidden()) frames.push_back(view->frame());
        ASSERT_FALSE(frames.empty()) << when;
        for (size_t a = 0; a < frames.size(); ++a) {
            EXPECT_LE(CGRectGetMaxX(frames[a]), width) << when;
            for (size_t b = a + 1; b < frames.size(); ++b)
                EXPECT_FALSE(CGRectIntersectsRect(frames[a], frames[b])) << when << ": two thumbnails over each other";
        }
        const double rows = std::ceil(400.0 / double(columns));
        EXPECT_NEAR(gallery->grid()->contentSize().height, 4 + rows * 79, 1e-6) << when;
    };
    expectOneGrid("upright");
    UIApplication::shared().rotateInterface(UIInterfaceOrientation::LandscapeLeft, 0);
    advance(1);
    expectOneGrid("turned");
    gallery->grid()->setContentOffset({0, 20 * 79});
    expectOneGrid("turned and scrolled");
    UIApplication::shared().rotateInterface(UIInterfaceOrientation::Portrait, 0);
    advance(1);
    gallery->grid()->setContentOffset({0, 40 * 79});
    expectOneGrid("upright again and scrolled");
    window->setRootViewController(nullptr);
}

TEST_F(MediaTest, ThePhotoBrowserShowsAPictureOfTheDemoGalleryAndZoomsWithinItsBound) {
    useDemoConfig();
    screenstest::useFontMetrics();
    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    ASSERT_GT(server.start(0), 0);
    makeWindow();
    auto gallery = std::make_shared<JsonPhotoViewController>();
    auto navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(gallery, false);
    window->setRootViewController(navigation);
    gallery->setUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/_iphone/gallery/");
    ASSERT_TRUE(RunLoop::runUntil([&] { return gallery->photoSource() != nullptr; }, std::chrono::seconds(20)));
    // The thumbnails count as under way until each shows its picture: what a journey waits for before it takes a
    // picture of the grid (else it shows grey squares).
    ASSERT_TRUE(RunLoop::runUntil([] { return GalleryPictureLoad::underWay() == 0; }, std::chrono::seconds(20)));
    size_t thumbnails = 0;
    for (const auto& view : gallery->grid()->subviews())
        if (auto thumbnail = std::dynamic_pointer_cast<UIImageView>(view); thumbnail && !thumbnail->accessibilityLabel().empty()) {
            EXPECT_TRUE(thumbnail->image()) << thumbnail->accessibilityLabel();
            ++thumbnails;
        }
    EXPECT_EQ(thumbnails, gallery->thumbnailViewCount());
    EXPECT_GT(thumbnails, 0u);
    advance(1);
    window->tap(gallery->grid()->convertPointToView({4 + 37, 4 + 37}, nullptr));
    advance(1);
    auto browser = std::dynamic_pointer_cast<PhotoBrowserViewController>(navigation->topViewController());
    ASSERT_TRUE(browser);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !browser->isLoading(); }, std::chrono::seconds(20)));
    advance(1);
    ASSERT_TRUE(browser->imageView()->image());
    EXPECT_TRUE(browser->messageLabel()->isHidden());
    EXPECT_EQ(browser->title(), "1 of " + std::to_string(gallery->photoSource()->numberOfPhotos()));
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/media-photo-loaded.png"));
    screenstest::expectReadable(*window, "media-photo-loaded.png");

    // A double tap zooms in to the bound, and the tapped point stays in the middle; another zooms back out.
    auto scroll = browser->scrollView();
    const double fitted = scroll->zoomScale();
    const CGRect frame = scroll->convertRectToView(scroll->bounds(), nullptr);
    const CGPoint middle{CGRectGetMidX(frame), CGRectGetMidY(frame)};
    window->tap(middle);
    window->tap(middle);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), fitted * PhotoBrowserViewController::kMaxZoom);
    EXPECT_TRUE(browser->isZoomed());
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/media-photo-zoomed.png"));
    screenstest::expectReadable(*window, "media-photo-zoomed.png");
    // While zoomed, a finger moves the picture: the browser stays on it.
    auto drag = [&](CGPoint from, CGPoint to) {
        auto touch = window->touchDown(from);
        for (int i = 1; i <= 4; ++i) window->touchMove(touch, {from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
        window->touchUp(touch);
        advance(1);
    };
    drag({260, 300}, {60, 300});
    EXPECT_EQ(browser->index(), 0u);
    window->tap(middle);
    window->tap(middle);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), fitted);

    // Two fingers spread far apart zoom no further than the bound.
    auto left = window->touchDown({middle.x - 40, middle.y}), right = window->touchDown({middle.x + 40, middle.y});
    for (int i = 1; i <= 8; ++i) {
        window->touchMove(left, {middle.x - 40 - 20.0 * i, middle.y});
        window->touchMove(right, {middle.x + 40 + 20.0 * i, middle.y});
    }
    window->touchUp(left);
    window->touchUp(right);
    advance(1);
    EXPECT_GT(scroll->zoomScale(), fitted * 1.5);
    EXPECT_LE(scroll->zoomScale(), fitted * PhotoBrowserViewController::kMaxZoom + 1e-9);

    // Fitted again, a swipe turns to the next picture.
    scroll->setZoomScale(scroll->minimumZoomScale());
    drag({260, 300}, {60, 300});
    EXPECT_EQ(browser->index(), 1u);
    window->setRootViewController(nullptr);
    server.stop();
}

TEST_F(MediaTest, ASingleFilmPlaysByItselfOnceAndTwoWaitForAChoice) {
    useDemoConfig();
    screenstest::useFontMetrics();
    makeWindow();
    auto list = std::make_shared<VideoSelectionViewController>();
    list->setConfigFile("videos");
    ASSERT_EQ(list->videos().size(), 2u);
    auto navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(list, false);
    window->setRootViewController(navigation);
    advance(1);
    EXPECT_FALSE(list->presentedViewController()) << "two films: nothing plays until one is chosen";
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/media-video-list.png"));
    screenstest::expectReadable(*window, "media-video-list.png");
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 1});
    advance(1);
    auto player = std::dynamic_pointer_cast<CustomMoviePlayerViewController>(list->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isReady());
    EXPECT_NE(player->path().find("rasenpflege"), std::string::npos) << player->path();
    player->playbackDidFinish();
    advance(1);
    EXPECT_FALSE(list->presentedViewController());

    auto single = std::make_shared<VideoSelectionViewController>();
    single->setConfigFile("video-single");
    ASSERT_EQ(single->videos().size(), 1u);
    navigation->pushViewController(single, false);
    advance(1);
    auto first = std::dynamic_pointer_cast<CustomMoviePlayerViewController>(single->presentedViewController());
    ASSERT_TRUE(first) << "one film plays by itself";
    first->playbackDidFinish();
    advance(1);
    EXPECT_FALSE(single->presentedViewController()) << "shown again after the film: not again";
    window->setRootViewController(nullptr);
}

// A film list the shop names that the bundle lacks or holds damaged shows no films, and the log names the file;
// the page says that no film can be shown instead of staying black. A list with films hides the message.
TEST_F(MediaTest, AFilmListMissingOrDamagedIsNamedInTheLog) {
    testsupport::TempDir bundle;
    std::ofstream(bundle / "films.plist") << "<plist version=\"1.0\"><dict><key>Videos</key><array><dict>";
    std::ofstream(bundle / "one.plist") << R"(<plist version="1.0"><dict><key>Videos</key><array>
        <dict><key>name</key><string>One</string><key>resource</key><string>one</string><key>type</key><string>m4v</string></dict>
        </array></dict></plist>)";
    Bundle::setMainBundlePath(bundle.path());
    testsupport::LogCapture log;
    for (const char* name : {"films", "gone"}) {
        auto list = std::make_shared<VideoSelectionViewController>();
        list->setConfigFile(name);
        EXPECT_TRUE(list->videos().empty()) << name;
        list->view();
        ASSERT_TRUE(list->noFilmsLabel()) << name;
        EXPECT_FALSE(list->noFilmsLabel()->isHidden()) << name;
        EXPECT_EQ(list->noFilmsLabel()->text(), ScreenLook::localized("no_films")) << name;
    }
    auto films = std::make_shared<VideoSelectionViewController>();
    films->view();
    EXPECT_FALSE(films->noFilmsLabel()->isHidden()) << "no list named yet";
    films->setConfigFile("one");
    EXPECT_TRUE(films->noFilmsLabel()->isHidden()) << "one film";
    Bundle::setMainBundlePath("");
    EXPECT_TRUE(log.contains(bundle / "films.plist")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("gone.plist"));
}

// A film whose file the bundle lacks said nothing of it (the player showed "▶ " as if it played), and no player
// had a way back: every player now ends at its "done" button, and the missing film says that it cannot be played
// and is named in the log; so is a film cut to nothing.
TEST_F(MediaTest, AFilmWithoutItsFileSaysSoAndEveryPlayerCanBeLeft) {
    testsupport::TempDir bundle;
    std::ofstream(bundle / "films.plist") << R"(<plist version="1.0"><dict><key>Videos</key><array>
        <dict><key>name</key><string>Here</string><key>resource</key><string>here</string><key>type</key><string>m4v</string></dict>
        <dict><key>name</key><string>Gone</string><key>resource</key><string>gone</string><key>type</key><string>m4v</string></dict>
        <dict><key>name</key><string>Empty</string><key>resource</key><string>empty</string><key>type</key><string>m4v</string></dict>
        </array></dict></plist>)";
    std::ofstream(bundle / "here.m4v") << "a film";
    std::ofstream(bundle / "empty.m4v");
    Bundle::setMainBundlePath(bundle.path());
    makeWindow();
    testsupport::LogCapture log;
    auto list = std::make_shared<VideoSelectionViewController>();
    list->setConfigFile("films");
    ASSERT_EQ(list->videos().size(), 3u);
    auto navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(list, false);
    window->setRootViewController(navigation);
    advance(1);
    const struct {
        long row;
        std::string shown;
    } films[] = {{0, "▶ here.m4v"}, {1, ScreenLook::localized("film_unavailable")}, {2, ScreenLook::localized("film_unavailable")}};
    for (const auto& film : films) {
        list->didSelectRowAtIndexPath(*list->tableView(), {0, film.row});
        advance(1);
        auto player = std::dynamic_pointer_cast<CustomMoviePlayerViewController>(list->presentedViewController());
        ASSERT_TRUE(player) << film.row;
        ASSERT_TRUE(player->messageLabel() && player->doneButton()) << film.row;
        EXPECT_EQ(player->messageLabel()->text(), film.shown);
        EXPECT_EQ(player->doneButton()->currentTitle(), ScreenLook::localized("done"));
        const CGRect done = player->doneButton()->bounds();
        window->tap(player->doneButton()->convertPointToView(CGPointMake(CGRectGetMidX(done), CGRectGetMidY(done)), nullptr));
        advance(1);
        EXPECT_FALSE(list->presentedViewController()) << "the player of row " << film.row << " stays";
    }
    EXPECT_TRUE(log.contains("gone.m4v")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("empty.m4v")) << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("here.m4v"));
    window->setRootViewController(nullptr);
    Bundle::setMainBundlePath("");
}

TEST_F(MediaTest, TheMenuPanelsOpenTheGalleryAndTheFilmOnceStretched) {
    useDemoConfig();
    makeWindow();
    auto menu = std::make_shared<MediaGalleryViewController>();
    auto navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(menu, false);
    window->setRootViewController(navigation);
    advance(1);
    ASSERT_TRUE(menu->galleryTile());
    ASSERT_TRUE(menu->videoTile());
    EXPECT_EQ(menu->galleryTile()->title(), ScreenLook::localized("gallery"));
    EXPECT_EQ(menu->videoTile()->title(), ScreenLook::localized("video"));

    menu->cellWasTouched(*menu->galleryTile());
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "nothing before the panel has stretched";
    advance(1);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<JsonPhotoViewController>(navigation->viewControllers().back()));
    navigation->popViewControllerAnimated(false);
    advance(1);

    menu->cellWasTouched(*menu->videoTile());
    advance(1);
    auto player = std::dynamic_pointer_cast<CustomMoviePlayerViewController>(menu->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isReady());
    window->setRootViewController(nullptr);
}

}  // namespace
