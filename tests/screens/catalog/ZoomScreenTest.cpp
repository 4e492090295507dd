// The zoom screen over the resource access and an image server: the drill's picture from the demo server fits
// the screen; only the last of two quick loads builds an image; a broken properties document ends the load with
// its error; leaving the screen while the properties load cancels the load; the picture of the screen.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <map>
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "foundation/ZDRLocalization.h"
#include "model/ResourceAccess.h"
#include "platform/AtomicFile.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIWindow.h"
#include "screens/ScreensClasses.h"
#include "screens/ReadablePicture.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/ShopTileLoader.h"
#include "screens/catalog/ZDRZoomifyURLUtil.h"
#include "screens/catalog/ZoomifyViewController.h"
#include "shell/AppStartProcessor.h"
#include "shell/ShellFixture.h"
#include "support/RawHttpServer.h"

using namespace platform;

namespace {

// Counts what the tiled view tells.
class Told : public ShopTiledViewDelegate {
public:
    void beginsLoadingProperties(ShopTiledView&, const std::string& identifier) override { begun.push_back(identifier); }
    void endedLoadingProperties(ShopTiledView&, const std::string& identifier) override { ended.push_back(identifier); }
    void endedLoadingPropertiesWithError(ShopTiledView&, const std::string& identifier, const ErrorPtr& e) override {
        failed.push_back(identifier);
        error = e;
    }
    std::vector<std::string> begun, ended, failed;
    ErrorPtr error;
};

class ZoomScreenTest : public shelltest::DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        registerScreensClasses(platform::ClassRegistry::shared());
        ASSERT_GT(server.start(0), 0);
        // The start-up flow never begins. On this first launch the shop list is not in yet, so the demo shop is not
        // chosen; the flow, at the first turn of the main loop, would load the list, register the domains of the
        // profile's shop (none: the engine's internal domain, where tiles are refused) over those registered
        // here, and cover the window with its own screens. The screens here need only the shop's domains.
        AppStartProcessor::setStartHold([](std::function<void()>) {});
        launchOnDemoServer(uint16_t(server.port()), demo::kDemoShopId);
        ASSERT_NE(delegate->ra(), nullptr);
        delegate->ra()->updateDomainsWithShopId(demo::kDemoShopId);
    }
    void TearDown() override {
        DelegateFixture::TearDown();
        AppStartProcessor::setStartHold(nullptr);
        server.stop();
    }
    std::string drill() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/local/zoom/drill/"; }
    std::shared_ptr<ShopTiledView> tiledView(std::shared_ptr<Told> told) {
        auto view = std::make_shared<ShopTiledView>(CGRectMake(0, 0, 320, 548));
        view->setDelegate(told);
        view->setResourceAccess(delegate->ra());
        host->addSubview(view);
        return view;
    }
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::runUntil(done, std::chrono::seconds(20)); }

    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    std::shared_ptr<UIView> host = std::make_shared<UIView>(CGRectMake(0, 0, 320, 548));
};

TEST_F(ZoomScreenTest, TheDrillsPictureFitsTheScreen) {
    auto screen = makeScreen<ZoomifyViewController>();
    screen->initWithCacheName("1_0", {{"zoomifyBaseURLString", Value(drill())}});
    auto window = delegate->window();
    window->rootViewController()->presentViewController(screen, false);
    // The properties are asked for as the view loads, and their answer may be posted before the next turn runs:
    // the indicator is looked at before any turn.
    ASSERT_TRUE(screen->isViewLoaded());
    EXPECT_TRUE(screen->loadingIndicator()->isAnimating());
    RunLoop::main()->runPending();
    ASSERT_TRUE(waitFor([&] { return screen->shopTiledView()->tiledScrollView() != nullptr; }));
    EXPECT_FALSE(screen->loadingIndicator()->isAnimating());
    auto scroll = screen->shopTiledView()->tiledScrollView();
    auto loader = std::dynamic_pointer_cast<ShopTileLoader>(scroll->tiledView()->loader());
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->identifier(), "1_0");
    EXPECT_EQ(loader->levels(), 3u);
    EXPECT_EQ(scroll->tiledView()->size().width, 1024);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 320.0 / 1024);
    EXPECT_EQ(screen->closeButton()->frame(), CGRectMake(320 - 15 - 50, 15, 50, 50));
    EXPECT_EQ(screen->helpLabel()->frame(), CGRectMake(5, 548 - 40 + 5, 310, 30));
    RunLoop::main()->runPending();
    ASSERT_TRUE(screen->view()->snapshotImage()->writePNG(screenstest::pictureDir() + "/zoom-screen.png"));
    screenstest::expectReadable(*window, "zoom-screen.png");
    // The screen opened by its URL alone finds the image through the article's detail.
    EXPECT_EQ(ZoomifyViewController::articleIdOfCacheName("ff_0"), 255u);
    EXPECT_EQ(ZoomifyViewController::articleIdOfCacheName("zz_0"), std::nullopt);
}

TEST_F(ZoomScreenTest, OnlyTheLastOfTwoQuickLoadsBuildsAnImage) {
    auto told = std::make_shared<Told>();
    auto view = tiledView(told);
    view->loadTiledImage("a_0", drill());
    view->loadTiledImage("b_0", drill());
    ASSERT_TRUE(waitFor([&] { return view->tiledScrollView() != nullptr; }));
    // Let a late answer for the first arrive, if it were to.
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(told->begun, (std::vector<std::string>{"a_0", "b_0"}));
    EXPECT_EQ(told->ended, std::vector<std::string>{"b_0"});
    EXPECT_EQ(view->subviews().size(), 1u);
    auto loader = std::dynamic_pointer_cast<ShopTileLoader>(view->tiledScrollView()->tiledView()->loader());
    EXPECT_EQ(loader->identifier(), "b_0");
}

TEST_F(ZoomScreenTest, BrokenPropertiesEndTheLoadWithTheirError) {
    std::atomic<int> asked{0};
    testsupport::RawHttpServer images([&](int fd, const testsupport::RawHttpServer::Request& request) {
        ++asked;
        std::string xml = request.path.find("zero") != std::string::npos
                              ? R"(<IMAGE_PROPERTIES WIDTH="5000" HEIGHT="3000" TILESIZE="0" />)"
                              : R"(<IMAGE_PROPERTIES WIDTH="900000000" HEIGHT="3000" TILESIZE="1" />)";
        testsupport::RawHttpServer::respond(fd, 200, xml, "text/xml");
    });
    struct Case {
        const char* path;
        long code;
    } cases[] = {{"/zero/", ZDRZoomifyTileLoader::kErrorNoTileSize}, {"/huge/", ZDRZoomifyTileLoader::kErrorTooManyLevels}};
    for (const auto& c : cases) {
        auto told = std::make_shared<Told>();
        auto view = tiledView(told);
        view->loadTiledImage(std::string(c.path + 1, 4) + "_0", images.url(c.path));
        ASSERT_TRUE(waitFor([&] { return !told->failed.empty(); })) << c.path;
        ASSERT_TRUE(told->error);
        EXPECT_EQ(told->error->code(), c.code) << c.path;
        EXPECT_TRUE(told->ended.empty());
        EXPECT_EQ(view->tiledScrollView(), nullptr) << "no image of a broken document";
        view->removeFromSuperview();
    }
    EXPECT_EQ(asked.load(), 2);
    images.stop();
}

TEST_F(ZoomScreenTest, LeavingWhileThePropertiesLoadCancelsTheLoad) {
    auto told = std::make_shared<Told>();
    auto view = tiledView(told);
    view->loadTiledImage("1_0", drill());
    ASSERT_TRUE(view->ident());
    view->removeFromSuperview();
    EXPECT_FALSE(view->ident());
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(told->ended.empty());
    EXPECT_TRUE(told->failed.empty());
    EXPECT_EQ(view->tiledScrollView(), nullptr);
}

// A tile cut short or overwritten on the disk is no picture: the store sets it aside and fetches it again, so the
// zoom screen draws the whole tile instead of a grey or half one.
TEST_F(ZoomScreenTest, ATileDamagedOnTheDiskIsFetchedAgain) {
    auto loader = ShopTileLoader::make("1_0", drill(), {1024, 768}, 256, delegate->ra());
    // On a thread of its own, as the tiled layer's drawing threads load: the load waits for the fetch.
    auto loadOnAThread = [&](const ZDRIdentPtr& key) {
        std::shared_ptr<RTiledImage> record;
        std::thread([&] { record = delegate->ra()->loadTiledImageSync(key); }).join();
        return record ? std::string(record->bytes().view()) : std::string();
    };
    auto contents = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&, size_t)> damage;
    } cases[] = {
        {"cut short", [](const std::filesystem::path& file, size_t size) { std::filesystem::resize_file(file, size / 2); }},
        {"overwritten by a page of text",
         [](const std::filesystem::path& file, size_t) {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << "<html>Service Unavailable</html>";
         }}};
    // Tile 0 is the whole picture at level 0, tile 1 the first of level 1.
    uint32_t index = 0;
    for (const auto& c : cases) {
        auto key = ZDRIdentExternal::make(loader->tileKey(index),
                                          ZDRZoomifyURLUtil::tileURLWithBaseURL(drill(), index, index, 0, 0));
        ++index;
        const std::string whole = loadOnAThread(key);
        ASSERT_GT(whole.size(), 100u) << c.what;
        // The fetched tile is stored after it is answered.
        std::filesystem::path file;
        waitFor([&] {
            std::error_code error;  // a temporary file of the stores may go while it is looked at
            for (std::filesystem::recursive_directory_iterator it(data.path(), error), end; !error && it != end;
                 it.increment(error))
                // The store writes a temporary file beside the object and renames it: only the renamed one stays.
                // Only the stores' object file ("<key>.dat") is the tile's: another copy of its bytes (a download
                // on its way) is not what the next load reads.
                if (it->is_regular_file(error) && !AtomicFile::isTemporaryName(it->path().filename().string()) &&
                    it->path().extension() == ".dat" &&
                    it->file_size(error) == whole.size() && contents(it->path()) == whole)
                    file = it->path();
            return !file.empty();
        });
        ASSERT_FALSE(file.empty()) << c.what << ": the tile's object file";
        c.damage(file, whole.size());
        const std::string loaded = loadOnAThread(key);
        EXPECT_TRUE(loaded == whole) << c.what << ": " << loaded.size() << " bytes instead of the " << whole.size();
        auto storedAnew = [&] { return std::filesystem::exists(file) && contents(file) == whole; };
        // A load just after the fetch may still be answered from what the fetch brought, before the stores have
        // taken it: the file is read (and found damaged) by the next one.
        if (!RunLoop::runUntil(storedAnew, std::chrono::seconds(2))) {
            EXPECT_TRUE(loadOnAThread(key) == whole) << c.what << ": loaded again";
        }
        // Once the stores have read the damaged file (it is set aside beside its place), it is stored anew.
        // Under load the loads may be answered without reading it; then the file waits for a later read.
        auto setAside = [&] {
            for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
                if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-")) return true;
            return false;
        };
        if (setAside()) {
            EXPECT_TRUE(waitFor(storedAnew)) << c.what << ": stored anew";
        }
    }
}

// Tiles that cannot be had (the shop out of reach) leave holes, which the bottom line names until they are drawn;
// a picture whose properties cannot be had is said not to have loaded.
TEST_F(ZoomScreenTest, HolesInThePictureAreSaidUntilTheyAreFilled) {
    auto open = [&](const std::string& cacheName) {
        auto screen = makeScreen<ZoomifyViewController>();
        screen->initWithCacheName(cacheName, {{"zoomifyBaseURLString", Value(drill())}});
        delegate->window()->rootViewController()->presentViewController(screen, false);
        return screen;
    };
    auto screen = open("1_0");
    ASSERT_TRUE(waitFor([&] { return screen->shopTiledView()->tiledScrollView() != nullptr; }));
    auto loader = std::dynamic_pointer_cast<ShopTileLoader>(screen->shopTiledView()->tiledScrollView()->tiledView()->loader());
    ASSERT_TRUE(loader);
    const std::string help = ZDRLocalizedString("zoomify_use_of_fingers");
    const std::string holes = ZDRLocalizedString("zoomify_parts_missing"), none = ZDRLocalizedString("zoomify_picture_unavailable");
    EXPECT_NE(holes, "zoomify_parts_missing");
    EXPECT_NE(none, "zoomify_picture_unavailable");
    EXPECT_EQ(screen->helpLabel()->text(), help);
    // The last tile of the finest level, which nothing has drawn yet; on a thread of its own, as the drawing threads.
    auto draw = [&] {
        UIImagePtr image;
        std::thread([&] { image = loader->loadTileWithIndex({3, 2, 2}, 16); }).join();
        return image;
    };
    server.setUnreachable();
    EXPECT_FALSE(draw());
    EXPECT_TRUE(waitFor([&] { return screen->helpLabel()->text() == holes; }))
        << screen->helpLabel()->text();
    // The shop in reach again: the tiled view draws every tile it shows once more, the holes are filled.
    server.setReachable();
    EXPECT_TRUE(draw());
    loader->setTilesAvailable(false);
    loader->setTilesAvailable(true);
    EXPECT_TRUE(waitFor([&] { return screen->helpLabel()->text() == help; })) << screen->helpLabel()->text();
    screen->dismissViewController(false);

    server.setUnreachable();
    auto unseen = open("2_0");
    EXPECT_TRUE(waitFor([&] { return unseen->helpLabel()->text() == none; }))
        << unseen->helpLabel()->text();
    EXPECT_FALSE(unseen->loadingIndicator()->isAnimating());
    server.setReachable();
}

}  // namespace
