#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>
#include "ToolkitTestSupport.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRLocalization.h"
#include "model/RImage.h"
#include "model/ResourceIds.h"
#include "model/ModelTestSupport.h"
#include "platform/ui/PictureDecodeWait.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ZDRImageViewController.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::CGSize;

namespace {

// PNG bytes of a plain picture of that size.
std::vector<uint8_t> viewerPngBytes(int width, int height, uint32_t argb = 0xff2980b9u) {
    auto image = platform::UIImage::imageWithBitmap(platform::Bitmap{width, height, std::vector<uint32_t>(size_t(width * height), argb)});
    return platform::UIImagePNGRepresentation(image);
}

class ImageViewerTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::UIApplication::shared().reset();
        platform::UIView::clearAnimationLog();
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        window.reset();
        platform::UIApplication::shared().reset();
        ToolkitTest::TearDown();
    }
    // A viewer whose loader records its requests; the test delivers the images.
    std::shared_ptr<ZDRImageViewController> viewer(std::vector<uint32_t> ids) {
        auto controller = std::make_shared<ZDRImageViewController>();
        platform::NavigatorQuery query;
        platform::Value::Array list;
        for (uint32_t id : ids) list.push_back(platform::Value(int64_t(id)));
        query["imageIds"] = platform::Value(list);
        controller->initWithNavigatorURL("shop://image/detail", query);
        controller->setImageLoader(AsyncImageLoader::make(
            std::weak_ptr<AsyncImageLoaderDelegate>(controller), kResourceImage, ids, controller->imageSizeArguments(),
            [this](uint32_t, const ZDRIdentPtr& key, const std::shared_ptr<AsyncImageLoader>& receiver) {
                requests.push_back(key);
                receivers.push_back(receiver);
            }));
        return controller;
    }
    // Delivers an image for the id from an engine thread, then lets the main loop take it.
    void deliver(uint32_t id, int width, int height) { deliverBytes(id, viewerPngBytes(width, height)); }
    void deliverBytes(uint32_t id, const std::vector<uint8_t>& bytes) {
        auto receiver = receivers.front();
        std::thread([receiver, id, bytes] {
            receiver->setImage(std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes))), id, false);
        }).join();
        turn();
        ASSERT_TRUE(uitest::awaitPictureDecodes());
    }
    static void advance(double seconds) { platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(seconds)); }
    void show(const std::shared_ptr<platform::UIViewController>& controller) {
        window->setRootViewController(controller);
        window->layoutIfNeeded();
        turn();
    }
    static std::vector<uint32_t> visibleIndices(const ZDRImageViewController& c) {
        std::vector<uint32_t> out;
        for (const auto& page : c.visiblePages()) out.push_back(page->index());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<platform::UIWindow> window;
    std::vector<ZDRIdentPtr> requests;
    std::vector<std::shared_ptr<AsyncImageLoader>> receivers;
};

TEST_F(ImageViewerTest, ImagesAreAskedForAtTheViewsSizeInPixelsOnce) {
    auto controller = std::make_shared<ZDRImageViewController>();
    controller->setImageIds({3});
    CGSize points = controller->view()->frame().size;
    ASSERT_DOUBLE_EQ(platform::UIScreen::mainScreen()->scale(), 2);
    auto args = controller->imageSizeArguments();
    EXPECT_EQ(args.at("x"), std::to_string(int(points.width * 2)));
    EXPECT_EQ(args.at("y"), std::to_string(int(points.height * 2)));
    // The loader made by the viewer asks with these arguments.
    auto shown = viewer({3, 4});
    show(shown);
    ASSERT_EQ(requests.size(), 2u);
    const auto& key = static_cast<const ZDRIdent32WithArgs&>(*requests[0]);
    EXPECT_EQ(key.id32(), 3u);
    EXPECT_EQ(key.args(), args);
}

TEST_F(ImageViewerTest, SwipingPagesRecyclesThePagesOutOfSight) {
    auto controller = viewer({11, 12, 13});
    show(controller);
    auto pager = controller->pager();
    CGRect view = controller->view()->bounds();
    EXPECT_EQ(pager->frame(), CGRectMake(0, 0, view.size.width, view.size.height - 36));
    EXPECT_FALSE(controller->pageControl()->isHidden());
    EXPECT_EQ(controller->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(visibleIndices(*controller), (std::vector<uint32_t>{0}));
    double w = pager->bounds().size.width;
    auto firstPage = *controller->visiblePages().begin();
    EXPECT_EQ(firstPage->frame(), CGRectMake(5, 5, w - 10, pager->bounds().size.height - 10));
    CGRect screen = platform::UIScreen::mainScreen()->bounds();
    EXPECT_EQ(ZDRImageViewController::frameForPagingScrollView(),
              CGRectMake(-5, -5, screen.size.width + 10, screen.size.height + 10));

    // A finger swipes left across the middle: the pager snaps to page 1.
    auto touch = window->touchDown({250, 200});
    for (double x : {230.0, 180.0, 120.0, 60.0}) {
        clock->advance(platform::Clock::fromSeconds(0.05));
        window->touchMove(touch, {x, 200});
    }
    // Mid-swipe both pages are in the pager.
    EXPECT_EQ(visibleIndices(*controller), (std::vector<uint32_t>{0, 1}));
    window->touchUp(touch);
    turn();
    EXPECT_DOUBLE_EQ(pager->contentOffset().x, w);
    EXPECT_EQ(visibleIndices(*controller), (std::vector<uint32_t>{1}));
    EXPECT_EQ(controller->recycledPages().count(firstPage), 1u);
    EXPECT_EQ(controller->pageControl()->currentPage(), 1);

    // On to page 2: a recycled page comes back for it; no new page is made.
    pager->setContentOffset({2 * w, 0});
    EXPECT_EQ(visibleIndices(*controller), (std::vector<uint32_t>{2}));
    auto reused = controller->pageForIndex(2);
    EXPECT_EQ(controller->visiblePages().size() + controller->recycledPages().size(), 2u);
    // Images of indices 0 and 1 arriving now find no page of theirs; the reused page keeps its own.
    deliver(11, 240, 180);
    deliver(12, 240, 180);
    EXPECT_FALSE(reused->imageView()->image());
    deliver(13, 240, 180);
    EXPECT_TRUE(reused->imageView()->image());

    // The page control moves the pager.
    controller->pageControl()->setCurrentPage(0);
    controller->changePage();
    EXPECT_DOUBLE_EQ(pager->contentOffset().x, 0);
    EXPECT_EQ(visibleIndices(*controller), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(controller->pageForIndex(0)->imageView()->image());  // loaded meanwhile, given when configured
}

TEST_F(ImageViewerTest, PagesFitLargeImagesZoomToTwoAndCentreSmallOnes) {
    auto controller = viewer({21});
    show(controller);
    // One image: no page control, the pager has the full height and one page.
    EXPECT_TRUE(controller->pageControl()->isHidden());
    EXPECT_EQ(controller->pager()->frame(), controller->view()->bounds());
    EXPECT_EQ(controller->pager()->contentSize().width, controller->pager()->bounds().size.width);
    auto page = controller->pageForIndex(0);
    ASSERT_TRUE(page);
    CGSize b = page->bounds().size;

    // Smaller than the page: own size (100 × 80 pixels are 50 × 40 points at scale 2), centred.
    deliver(21, 100, 80);
    page->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(page->minimumZoomScale(), 1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
    EXPECT_EQ(page->imageView()->frame(), CGRectMake((b.width - 50) / 2, (b.height - 40) / 2, 50, 40));
    EXPECT_EQ(platform::UIView::animationLog().back().name, "showImage");

    // Larger: fits whole at the minimum zoom, zooms up to 2 and no further.
    controller->imageLoader()->setStatus(AsyncImageLoader::kWaiting, 0);
    auto big = platform::UIImage::imageWithData(viewerPngBytes(1000, 800));
    page->setImage(big);
    page->layoutIfNeeded();
    double fit = std::min(b.width / 1000, b.height / 800);
    EXPECT_DOUBLE_EQ(page->minimumZoomScale(), fit);
    EXPECT_DOUBLE_EQ(page->zoomScale(), fit);
    EXPECT_DOUBLE_EQ(page->contentSize().width, 1000 * fit);
    page->setZoomScale(5);
    page->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
    EXPECT_EQ(page->contentSize(), (CGSize{2000, 1600}));
    EXPECT_EQ(page->imageView()->frame(), CGRectMake(0, 0, 2000, 1600));
    EXPECT_DOUBLE_EQ(page->scaleToRestoreAfterRotation(), 2);
    page->setZoomScale(fit);
    EXPECT_DOUBLE_EQ(page->scaleToRestoreAfterRotation(), 0);  // at the minimum: takes the new minimum after rotation

    // Two fingers spread on the page zoom it, no further than 2; the pager stays on its page.
    platform::CGPoint c = page->convertPointToView({page->bounds().origin.x + b.width / 2, page->bounds().origin.y + b.height / 2}, nullptr);
    auto f1 = window->touchDown({c.x - 10, c.y});
    auto f2 = window->touchDown({c.x + 10, c.y});
    window->touchMove(f1, {c.x - 30, c.y});
    EXPECT_DOUBLE_EQ(page->zoomScale(), fit * 2);
    window->touchMove(f2, {c.x + 100, c.y});
    EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
    window->touchUp(f1);
    window->touchUp(f2);
    EXPECT_DOUBLE_EQ(controller->pager()->contentOffset().x, 0);
}

// A picture that cannot be shown is named on its page, in the shop's language, instead of a blank screen: a failed
// load, a damaged file, an id of 0; a page reused for a picture that arrives shows the picture, not the words.
TEST_F(ImageViewerTest, APictureThatCannotBeShownIsNamedOnItsPage) {
    ZDRLocalization::sharedLocalization().setBundle(platform::Bundle::bundleWithPath(toolkittest::demoBundleDir()));
    // The pictures are looked at: measured as they are drawn, not by the fixed metric of the layout tests.
    struct Restore {
        std::shared_ptr<platform::TextMeasurer> measurer = platform::TextMeasurer::current();
        ~Restore() {
            ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
            platform::TextMeasurer::setCurrent(measurer);
        }
    } restore;
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
    auto controller = viewer({51, 52, 0, 54});
    show(controller);
    auto first = controller->pageForIndex(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->messageLabel()->isHidden());  // still loading
    auto receiver = receivers.front();
    std::thread([receiver] { receiver->loadImageError(platform::makeError("test", 404, "Not Found"), 51); }).join();
    turn();
    EXPECT_FALSE(first->messageLabel()->isHidden());
    EXPECT_EQ(first->messageLabel()->text(), "This picture cannot be shown just now.");
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/image-viewer-unavailable.png"));

    // A damaged file, and an id of 0, on the pages swiped to; the first page, recycled, comes back named.
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    deliverBytes(52, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3});
    turn();
    ASSERT_EQ(controller->imageLoader()->statusAtIndex(1), AsyncImageLoader::kFailed);
    double w = controller->pager()->bounds().size.width;
    for (uint32_t index : {1u, 2u, 0u}) {
        SCOPED_TRACE(index);
        controller->pager()->setContentOffset({w * index, 0});
        auto page = controller->pageForIndex(index);
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->imageView()->image());
        EXPECT_FALSE(page->messageLabel()->isHidden());
        EXPECT_EQ(page->messageLabel()->text(), "Dieses Bild kann gerade nicht gezeigt werden.");
    }
    // A page reused from a named one for a picture still loading says nothing, and shows the picture alone.
    controller->pager()->setContentOffset({w * 3, 0});
    auto last = controller->pageForIndex(3);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->messageLabel()->isHidden());
    deliver(54, 240, 180);
    EXPECT_TRUE(last->imageView()->image());
    EXPECT_TRUE(last->messageLabel()->isHidden());

    controller->pager()->setContentOffset({w, 0});
    controller->view()->layoutIfNeeded();
    picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/image-viewer-unavailable-de.png"));
}

TEST_F(ImageViewerTest, RotationKeepsThePageAndTheFractionScrolledIntoIt) {
    auto controller = viewer({31, 32, 33});
    show(controller);
    auto pager = controller->pager();
    double w = pager->bounds().size.width;
    pager->setContentOffset({2 * w + w / 4, 0});
    ASSERT_TRUE(platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::LandscapeLeft));
    double newW = pager->bounds().size.width;
    ASSERT_GT(newW, w);
    EXPECT_DOUBLE_EQ(pager->contentOffset().x, 2 * newW + newW / 4);
    EXPECT_EQ(pager->contentSize().width, 3 * newW);
    auto page = controller->pageForIndex(2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame(), CGRectMake(2 * newW + 5, 5, newW - 10, pager->bounds().size.height - 10));
}

TEST_F(ImageViewerTest, TheCloseButtonAndTheHiddenBar) {
    // Without a configured icon: the platform's dark info button at (5, 5).
    auto plain = viewer({1});
    plain->view();
    EXPECT_EQ(plain->closeButtonView()->buttonType(), platform::UIButtonType::InfoDark);
    EXPECT_EQ(plain->closeButtonView()->frame().origin, (platform::CGPoint{5, 5}));

    loadBody(R"(<string name="minifierIconName" value="shop"/>)");
    auto root = std::make_shared<platform::UIViewController>();
    auto nav = platform::UINavigationController::withRoot(root);
    show(nav);
    auto controller = viewer({1, 2});
    platform::NavigatorQuery query;
    query["hideBar"] = platform::Value(true);
    controller->initWithNavigatorURL("", query);
    EXPECT_TRUE(controller->hideNavBar());
    nav->pushViewController(controller, false);
    turn();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    auto close = controller->closeButtonView();
    EXPECT_EQ(close->buttonType(), platform::UIButtonType::Custom);
    EXPECT_EQ(close->frame(), CGRectMake(5, 5, 40, 40));
    nav->popViewControllerAnimated(false);
    turn();
    EXPECT_FALSE(nav->isNavigationBarHidden());

    // Presented, the close button dismisses the viewer.
    root->presentViewController(plain, false);
    advance(1);
    ASSERT_EQ(root->presentedViewController(), plain);
    plain->closeButtonView()->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    advance(1);
    EXPECT_FALSE(root->presentedViewController());
}

// The viewer over a resource access of the demo server: the images come from its image resources through the
// engine, on its threads.
TEST_F(ImageViewerTest, ImagesOfTheDemoServerArrive) {
    modeltest::ModelEnvironment environment;
    modeltest::DemoShop shop;
    auto access = shop.open(nullptr, demo::kDemoShopId);
    loadBody(R"(<color name="imageDetailBackgroundColor" red="30" green="30" blue="30"/>
                <color name="textColor" red="20" green="20" blue="20"/>)");
    auto controller = std::make_shared<ZDRImageViewController>();
    controller->setImageIds({4, 1});
    controller->setResourceAccess(access.ra);
    show(controller);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return controller->imageLoader()->successCount() == 2; }))
        << "failed: " << controller->imageLoader()->failCount();
    auto page = controller->pageForIndex(0);
    ASSERT_TRUE(page && page->imageView()->image());
    // Image 4 is 180 × 240 pixels.
    CGSize size = page->imageView()->image()->size();
    EXPECT_DOUBLE_EQ(size.width / size.height, 180.0 / 240.0);
    page->layoutIfNeeded();
    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    // The pager in its configured colour around the image.
    auto pixel = picture->bitmap().rgbaAt(20, 200);
    EXPECT_EQ(pixel.r, 30);
    EXPECT_EQ(pixel.g, 30);
    EXPECT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/image-viewer.png"));
    controller->imageLoader()->setDelegate({});
    access.ra->shutDown();
}

}  // namespace
