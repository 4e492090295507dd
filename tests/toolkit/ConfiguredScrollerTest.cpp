/*
 * Follows a configured image scroller through its life. The scroller reads image ids by a key
 * path, asks a replaceable maker for the first id's image and shows that image when it arrives. A
 * touch then opens either a viewer laid over the table or an image screen by URL, depending on the
 * configuration loaded. The fixture installs a maker that records its requests, so a test decides
 * when an image arrives, and teardown puts the ordinary maker back. One test uses the ordinary
 * maker's class directly to check its tie to the model's image aggregate. The last draws a whole
 * list and its viewer into PNG files.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>
#include "ToolkitTestSupport.h"
#include "config/ZDRConfigurationContainer.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRConfiguredContainerView.h"
#include "config/ZDRConfiguredScroller.h"
#include "config/ZDRElementConfiguration.h"
#include "foundation/ZDRData.h"
#include "model/RImage.h"
#include "model/ResourceIds.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ScrollerAggregateImage.h"
#include "toolkit/ZDRImageViewController.h"

using config::ConfiguredImageListener;
using config::ConfiguredScrollerImage;
using config::ZDRConfiguredScroller;
using platform::CGRectMake;
using platform::UIImagePtr;
using platform::Value;

namespace {

// Every pixel gets the same alpha, red, green, blue value, so one pixel is enough to recognise the
// image: 0xffe67e22 is opaque with a red of 0xe6. A 40 × 30 image gets 1200 entries.
UIImagePtr plainImage(int width, int height, uint32_t argb) {
    return platform::UIImage::imageWithBitmap(
        platform::Bitmap{width, height, std::vector<uint32_t>(size_t(width * height), argb)});
}

// An article whose images are the ids at "imageIds".
class Article : public platform::Object {
public:
    Value::Array imageIds;
    // The scroller's key path ends here. Other keys go on to the base class, so their ordinary
    // lookup is unchanged.
    Value valueForKey(std::string_view key) const override {
        if (key == "imageIds") return Value(imageIds);
        return Object::valueForKey(key);
    }
};

// An image the test delivers by hand; the scroller's maker is replaced by one that logs what it is asked.
class HandImage : public ConfiguredScrollerImage {
public:
    UIImagePtr current;
    uint32_t id = 0;
    platform::CGSize size;
    // Weak, so a delivery after the listener has gone calls nobody, and the images kept by the
    // fixture do not keep a scroller alive.
    std::weak_ptr<ConfiguredImageListener> listener;
    UIImagePtr image() override { return current; }
    // Stores the image before telling the listener, so a listener that calls image() from
    // updatedImage already gets the new one. It also works on an image the scroller has dropped,
    // which is how a late delivery is played.
    void arrive(UIImagePtr image) {
        current = std::move(image);
        if (auto l = listener.lock()) l->updatedImage(current, *this);
    }
};

// Rows of one cell each, 120 high: a cell holding the configured elements.
class OneCell : public platform::UITableViewDataSource, public platform::UITableViewDelegate {
public:
    // Returned for whatever row is asked, so it must be set before the table is laid out.
    std::shared_ptr<platform::UITableViewCell> cell;
    long numberOfRowsInSection(platform::UITableView&, long) override { return 1; }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) override {
        return cell;
    }
    // The configured scroller starts at y = 8 and is 104 high, so it ends at 112 and leaves the
    // same 8 below it.
    std::optional<double> heightForRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) override { return 120; }
};

// Gives each test a window, an article with three image ids and a maker whose requests land in
// made. The maker is static state that refers to the fixture, so SetUp and TearDown must stay
// paired.
class ConfiguredScrollerTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // The maker is set for the class, not for one scroller, so it has to be in place before a
        // scroller's update() asks for an image.
        ZDRConfiguredScroller::setImageMaker([this](uint32_t id, platform::CGSize size,
                                                    std::weak_ptr<ConfiguredImageListener> listener) {
            auto image = std::make_shared<HandImage>();
            image->id = id;
            image->size = size;
            image->listener = std::move(listener);
            // Held here as well as returned, so a test can still deliver to an image after the
            // scroller has let it go.
            made.push_back(image);
            return image;
        });
        article->imageIds = {Value(7), Value(8), Value(9)};
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        // The navigator is shared and the tests count its opened URLs, so entries left from
        // earlier must go.
        platform::URLNavigator::shared().clearLog();
    }
    void TearDown() override {
        // The maker from SetUp captured this fixture. Replacing it here keeps later scrollers from
        // calling into a destroyed object.
        ScrollerAggregateImage::install();
        platform::URLNavigator::shared().clearLog();
        window.reset();
        ToolkitTest::TearDown();
    }
    // The scroller the view factory makes for a scroller element of the article.
    std::shared_ptr<ZDRConfiguredScroller> scrollerFor(bool rendered) {
        // Built through the configuration and the factory rather than constructed directly, so the
        // factory's choice of view class is tested too.
        auto configuration = std::make_shared<config::ZDRElementConfigurationScroller>();
        configuration->setRect(CGRectMake(8, 8, 104, 104));
        configuration->setKeyPath(std::string("imageIds"));
        configuration->setZDRrendered(rendered);
        auto element = std::make_shared<config::ZDRConfigurationElement>(configuration, article);
        // The cast gives null if the factory returns another class; the callers assert on the
        // result before using it.
        auto view = std::dynamic_pointer_cast<ZDRConfiguredScroller>(config::ZDRConfiguredViewFactory::viewForConfiguration(*element));
        if (view) view->setConfigurationElement(element);
        return view;
    }
    // A screen of one table whose cell holds the view; the table lies in a root view that the viewer covers.
    std::shared_ptr<platform::UITableView> tableHolding(const std::shared_ptr<platform::UIView>& content) {
        // Kept in the fixture because a test compares the viewer's superview with it: the viewer
        // belongs beside the table in root, not inside the cell.
        root = std::make_shared<platform::UIView>(window->bounds());
        root->setBackgroundColor(platform::UIColor::whiteColor());
        window->addSubview(root);
        auto table = std::make_shared<platform::UITableView>(root->bounds());
        rows->cell = std::make_shared<platform::UITableViewCell>(platform::UITableViewCellStyle::Default, "Cell");
        rows->cell->contentView()->addSubview(content);
        table->setDataSource(rows);
        table->setTableDelegate(rows);
        root->addSubview(table);
        // Lays the table out at once, so that the cell is in place when a test sends its first
        // touch.
        table->layoutIfNeeded();
        return table;
    }

    std::shared_ptr<Article> article = std::make_shared<Article>();
    // In the order of the requests: made[0] is the first one, and the size tells how often the
    // maker was asked.
    std::vector<std::shared_ptr<HandImage>> made;
    std::shared_ptr<platform::UIWindow> window;
    std::shared_ptr<platform::UIView> root;
    std::shared_ptr<OneCell> rows = std::make_shared<OneCell>();
};

// The first id's image is the scroller's image; a touch opens the viewer over the table with every id; reset
// lets the scroller take the images again.
TEST_F(ConfiguredScrollerTest, ShowsTheFirstImageOpensTheViewerWithAllImagesAndResets) {
    // With false a touch opens the viewer within the current screen; with true, as in the next
    // test, it opens a URL.
    loadBody(R"(<boolean name="fullScreenImageDetail" value="false"/>)");
    auto scroller = scrollerFor(false);
    ASSERT_TRUE(scroller);
    scroller->update();
    // One request for three ids: the image of the first is asked for, while the whole list is kept
    // for the viewer.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->id, 7u);
    EXPECT_EQ(made[0]->size, (platform::CGSize{104, 104}));
    EXPECT_EQ(scroller->imageIds(), (std::vector<uint32_t>{7, 8, 9}));
    // Valid although no image has come yet, so waiting for one does not count as needing a reload.
    EXPECT_TRUE(scroller->isValid());
    auto picture = plainImage(40, 30, 0xff2980b9u);
    made[0]->arrive(picture);
    EXPECT_EQ(scroller->imageForState(platform::UIControlStateNormal), picture);
    EXPECT_FALSE(scroller->isValid());  // marked for reload
    scroller->update();
    EXPECT_EQ(made.size(), 1u);  // the held image is kept: the key path is not read again

    auto table = tableHolding(scroller);
    scroller->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    auto viewer = std::dynamic_pointer_cast<ZDRImageViewController>(scroller->scroller());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->view()->superview(), root);
    EXPECT_EQ(viewer->view()->frame(), root->bounds());
    EXPECT_EQ(viewer->imageIds(), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_TRUE(platform::URLNavigator::shared().openedURLs().empty());
    // Nothing presented it, so its close button hides it, and the next touch shows it again.
    ASSERT_TRUE(viewer->closeButtonView());
    viewer->closeButtonView()->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    EXPECT_TRUE(viewer->view()->isHidden());
    // The local viewer still points at the object from the first touch, so finding it unhidden
    // shows that the same viewer is used again.
    scroller->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    EXPECT_FALSE(viewer->view()->isHidden());

    auto old = made[0];
    // Clears the id and lets the image object go, but the picture already on show stays, as the
    // check after the late delivery proves.
    scroller->reset();
    EXPECT_EQ(scroller->imageId(), 0u);
    EXPECT_FALSE(scroller->aggregateImage());
    old->arrive(plainImage(10, 10, 0xffff0000u));  // a late image of the dropped one changes nothing
    EXPECT_EQ(scroller->imageForState(platform::UIControlStateNormal), picture);
    scroller->setNeedsReload();
    // With no image held, the ids are taken from the article again and id 7 is requested a second
    // time, which brings made from 1 to 2.
    scroller->update();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->id, 7u);
}

// With full-screen image details a touch on the rendered scroller opens "image/detail" with the ids instead.
TEST_F(ConfiguredScrollerTest, FullScreenDetailsOpenTheImageScreenByURL) {
    loadBody(R"(<boolean name="fullScreenImageDetail" value="true"/>)");
    auto scroller = scrollerFor(true);
    ASSERT_TRUE(scroller);
    // This touch comes before update(), so there are no ids to show and it must pass without
    // opening anything.
    scroller->touchesBegan({}, nullptr);
    scroller->touchesEnded({}, nullptr);
    EXPECT_TRUE(platform::URLNavigator::shared().openedURLs().empty());  // no ids read yet
    scroller->update();
    scroller->touchesEnded({}, nullptr);
    auto& opened = platform::URLNavigator::shared().openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, host->applicationURL("image/detail"));
    EXPECT_TRUE(opened[0].animated);
    // The query carries the whole list in the article's order, not just the id whose image the
    // scroller shows.
    EXPECT_EQ(opened[0].query.at("imageIds"), Value(Value::Array{Value(7), Value(8), Value(9)}));
    EXPECT_TRUE(opened[0].query.at("hideBar").toBool());
}

// The installed maker listens to the model's image aggregate of the id in the scroller's size.
TEST_F(ConfiguredScrollerTest, TheModelsImageAggregateFeedsTheScroller) {
    struct Listener : ConfiguredImageListener {
        std::vector<UIImagePtr> images;
        void updatedImage(const UIImagePtr& image, ConfiguredScrollerImage&) override { images.push_back(image); }
    };
    // Held in a local for the whole test, because listeners are passed on as weak references and a
    // temporary would be gone before the image came.
    auto listener = std::make_shared<Listener>();
    auto image = ScrollerAggregateImage::make(7, {100, 80}, listener);
    EXPECT_EQ(image->aggregate()->ident()->identifier(), AggregateImage::make(7, 100, 80)->ident()->identifier());
    // RImage is built from encoded bytes, so the plain bitmap is turned into a PNG first.
    auto bytes = platform::UIImagePNGRepresentation(plainImage(20, 16, 0xff27ae60u));
    image->aggregate()->setImage(std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes))), 7, false);
    turn();
    ASSERT_EQ(listener->images.size(), 1u);
    ASSERT_TRUE(listener->images[0]);
    // Compares pointers: the image kept is the very object the listener was given, not a second
    // decoding.
    EXPECT_EQ(image->image(), listener->images[0]);
}

// A cell drawn with its scroller (image and magnifier) and a name, and then the viewer opened over the list.
TEST_F(ConfiguredScrollerTest, PictureOfAListWithAScrollerAndItsViewer) {
    // The magnifier icon: a ring with a handle, drawn into the fixture bundle.
    {
        platform::CairoContext icon({40, 40}, 1, false);
        icon.setStrokeColor(platform::UIColor::colorWithWhite(0.15));
        icon.setLineWidth(5);
        icon.beginPath();
        icon.addArc(16, 16, 11, 0, 2 * M_PI, false);
        icon.strokePath();
        icon.beginPath();
        icon.moveToPoint(24, 24);
        icon.addLineToPoint(37, 37);
        icon.strokePath();
        ASSERT_TRUE(icon.makeImage()->writePNG((fixtureDir() / "magnifier.png").string()));
    }
    loadBody(R"(<boolean name="fullScreenImageDetail" value="false"/><string name="magnifierIconName" value="magnifier.png"/>)"
             R"(<color name="imageDetailBackgroundColor" red="20" green="20" blue="24"/>)"
             R"(<color name="textColor" red="20" green="20" blue="24"/>)");
    platform::Bundle::setMainBundlePath(fixtureDir().string());

    auto scrollerConfiguration = std::make_shared<config::ZDRElementConfigurationScroller>();
    scrollerConfiguration->setRect(CGRectMake(8, 8, 104, 104));
    scrollerConfiguration->setKeyPath(std::string("imageIds"));
    scrollerConfiguration->setZDRrendered(true);
    auto name = std::make_shared<config::ZDRElementConfigurationLabel>();
    name->setRect(CGRectMake(124, 40, 180, 40));
    name->setFormat(std::string("Claw hammer, 3 images"));
    name->setZDRrendered(true);
    auto container = std::make_shared<config::ZDRConfigurationContainer>();
    container->setObject(article);
    container->setConfigurationElement(std::make_shared<config::ZDRConfigurationElement>(scrollerConfiguration, article), 1);
    container->setConfigurationElement(std::make_shared<config::ZDRConfigurationElement>(name, article), 2);
    auto cellView = std::make_shared<config::ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 120));
    cellView->setBackgroundColor(platform::UIColor::whiteColor());
    cellView->setConfiguration(container);
    // A raw pointer to a view inside cellView; it stays usable because cellView lives until the
    // end of the test.
    auto scroller = dynamic_cast<ZDRConfiguredScroller*>(cellView->viewForConfiguration(*scrollerConfiguration));
    ASSERT_TRUE(scroller);
    // The returned table can be dropped here, since it was added to root, which the fixture holds.
    tableHolding(cellView);
    platform::UIView::runUpdatePass();
    ASSERT_EQ(made.size(), 1u);
    made[0]->arrive(plainImage(160, 120, 0xffe67e22u));
    platform::UIView::runUpdatePass();
    auto list = window->snapshotImage(1);
    ASSERT_TRUE(list);
    // The image fills the scroller's place (aspect fit), the magnifier sits in its lower right quarter.
    EXPECT_EQ(list->bitmap().rgbaAt(30, 60).r, 0xe6);
    // The 160 × 120 image fits the 104 square at a scale of 0.65, so it is 104 × 78 and covers y
    // from 21 to 99. The point (103, 96) thus lies on the image and would have a red of 230
    // without the icon, whose grey of 0.15 is about 38.
    EXPECT_LT(list->bitmap().rgbaAt(103, 96).r, 100);
    EXPECT_TRUE(list->writePNG(toolkittest::pictureDir() + "/configured-scroller.png"));

    // Open the viewer with images the test delivers.
    auto viewer = std::dynamic_pointer_cast<ZDRImageViewController>(scroller->scroller());
    ASSERT_TRUE(viewer);
    std::vector<std::shared_ptr<AsyncImageLoader>> receivers;
    // Set before the touch, so that the viewer's image requests land in receivers. The callback
    // appends by reference, so receivers has to outlive its use by the loader.
    viewer->setImageLoader(AsyncImageLoader::make(
        std::weak_ptr<AsyncImageLoaderDelegate>(viewer), kResourceImage, viewer->imageIds(), viewer->imageSizeArguments(),
        [&](uint32_t, const ZDRIdentPtr&, const std::shared_ptr<AsyncImageLoader>& receiver) { receivers.push_back(receiver); }));
    scroller->touchesBegan({}, nullptr);
    scroller->touchesEnded({}, nullptr);
    ASSERT_FALSE(receivers.empty());
    auto bytes = platform::UIImagePNGRepresentation(plainImage(240, 180, 0xff2980b9u));
    receivers.front()->setImage(std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes))), 7, false);
    turn();
    window->layoutIfNeeded();
    platform::UIView::runUpdatePass();
    auto open = window->snapshotImage(1);
    ASSERT_TRUE(open);
    // No pixel of the viewer is checked: the test asks only that the picture can be taken and
    // written.
    EXPECT_TRUE(open->writePNG(toolkittest::pictureDir() + "/configured-scroller-viewer.png"));
}

}  // namespace
