// The tiled view and its zooming scroll view: the level each tile is drawn at, the tiles asked for at two zooms
// (and their pictures), the zoom limits, rotation, the double tap, and drawing again when tiles become available.
#include "screens/ScreensTestSupport.h"
#include "screens/ReadablePicture.h"
#include <algorithm>
#include <mutex>
#include <set>
#include "platform/ui/CGContext.h"
#include "screens/catalog/ZDRTiledScrollView.h"
#include "screens/catalog/ZDRTiledView.h"
#include "screens/catalog/ZDRZoomifyTileLoader.h"

using namespace screenstest;
using namespace platform;

namespace {

// Tiles of one colour per level, each with its frame and a checker, made on the main thread beforehand; it
// records every tile asked for (from the drawing threads).
class PaintedLoader : public ZDRZoomifyTileLoader {
public:
    // The base constructor runs first, so levels() already answers here; 1024 x 768 in tiles of
    // 256 gives three levels.
    PaintedLoader(CGSize size, uint32_t tileSize) : ZDRZoomifyTileLoader(size, tileSize) {
        UIColorPtr colours[] = {UIColor::colorWithRed(0.95, 0.75, 0.3), UIColor::colorWithRed(0.4, 0.7, 0.9),
                                UIColor::colorWithRed(0.6, 0.85, 0.5), UIColor::colorWithRed(0.9, 0.55, 0.7)};
        for (uint32_t level = 0; level < levels(); ++level) {
            double side = tileSize;
            // Opaque and at scale 1, so a tile's picture has exactly tileSize pixels a side
            // whatever the screen's scale.
            UIGraphicsBeginImageContextWithOptions({side, side}, true, 1);
            CGContext* c = UIGraphicsGetCurrentContext();
            c->setFillColor(colours[level % 4]);
            c->fillRect(CGRectMake(0, 0, side, side));
            c->setFillColor(UIColor::colorWithWhite(1, 0.35));
            double square = side / 8;
            // Squares are 256 / 8 = 32 wide; starting x at y % 2 shifts odd rows by one square,
            // which makes the checker.
            for (int y = 0; y < 8; ++y)
                for (int x = y % 2; x < 8; x += 2) c->fillRect(CGRectMake(x * square, y * square, square, square));
            c->setStrokeColor(UIColor::colorWithWhite(0.2));
            c->setLineWidth(4);
            // A line of width 4 centred 2 inside the edge covers 0 to 4, so the frame is not
            // clipped at the tile's border.
            c->strokeRect(CGRectMake(2, 2, side - 4, side - 4));
            tiles_.push_back(UIGraphicsGetImageFromCurrentImageContext());
            UIGraphicsEndImageContext();
        }
    }
    UIImagePtr loadTileWithIndex(ZDRTileCoordinate c, uint32_t index) override {
        std::lock_guard lock(mutex_);
        // Recorded before availability is looked at, so a request answered with null still counts
        // for the tests.
        asked_.push_back({c, index});
        return available ? tiles_[c.level] : nullptr;
    }
    struct Asked {
        ZDRTileCoordinate tile;
        uint32_t index;
    };
    // Hands over the requests since the last call and leaves the list empty, so a test can drop
    // earlier ones by ignoring the result.
    std::vector<Asked> takeAsked() {
        std::lock_guard lock(mutex_);
        return std::exchange(asked_, {});
    }
    // Atomic because the test switches it on the main thread while drawing threads read it outside
    // any lock the test holds.
    std::atomic<bool> available{true};

private:
    // Indexed by level; filled in the constructor and not changed afterwards, so the drawing
    // threads just read it.
    std::vector<UIImagePtr> tiles_;
    std::mutex mutex_;
    std::vector<Asked> asked_;
};

// Builds window, scroll view, tiled view and loader for an image whose levels measure 256 x 192,
// 512 x 384 and 1024 x 768.
class TiledViewTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        makeWindow();
        loader = std::make_shared<PaintedLoader>(CGSize{1024, 768}, 256);
        tiled = ZDRTiledView::make(loader);
        scroll = std::make_shared<ZDRTiledScrollView>(window->bounds());
        scroll->setClipsToBounds(true);
        window->addSubview(scroll);
        scroll->setTiledView(tiled);
        // This pass may already ask for tiles, which is why tests that examine requests empty the
        // list first.
        UIView::runUpdatePass();
    }
    void zoomTo(double zoom) {
        scroll->setZoomScale(zoom);
        UIView::runUpdatePass();
    }
    // Repeated requests collapse in the set, so comparing it with a single level proves that no
    // tile of another level was asked for.
    std::set<uint32_t> levelsAsked(const std::vector<PaintedLoader::Asked>& asked) {
        std::set<uint32_t> levels;
        for (const auto& a : asked) levels.insert(a.tile.level);
        return levels;
    }
    std::shared_ptr<PaintedLoader> loader;
    std::shared_ptr<ZDRTiledView> tiled;
    std::shared_ptr<ZDRTiledScrollView> scroll;
};

TEST_F(TiledViewTest, LevelFromTheDrawingScale) {
    // Three levels: scales 1/4, 1/2, 1.
    ASSERT_EQ(tiled->levels(), 3u);
    EXPECT_EQ(tiled->scaleOfLevel(0), 0.25);
    EXPECT_EQ(tiled->scaleOfLevel(2), 1);
    struct Case {
        double scale;
        uint32_t level;
    } cases[] = {{1, 2}, {0.995, 2}, {0.98, 1}, {0.5, 1}, {0.3, 0}, {0.25, 0}, {0.1, 0}, {2, 2}};
    // The finest level whose scale does not exceed the drawing scale is expected, with a small
    // tolerance: 0.995 still counts as 1, while 0.98 falls to 1/2. Scales outside 1/4 to 1 take
    // the nearest end, so 0.1 gives level 0 and 2 gives level 2.
    for (const auto& c : cases) EXPECT_EQ(tiled->levelForScale(c.scale), c.level) << c.scale;
    EXPECT_EQ(tiled->tiledLayer().levelsOfDetail(), 3u);
    EXPECT_EQ(tiled->tiledLayer().tileSize().width, 256);
    EXPECT_EQ(tiled->contentScaleFactor(), 1);
}

TEST_F(TiledViewTest, TilesOfTwoLevelsAsTheImageIsZoomed) {
    useFontMetrics();
    // Fitted: 320 / 1024 = 0.3125 of the 320-point-wide screen; the layer draws at 1/2, the middle level.
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 320.0 / 1024);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), scroll->minimumZoomScale());
    loader->takeAsked();
    tiled->setNeedsDisplay();
    UIView::runUpdatePass();
    ASSERT_TRUE(window->snapshotImage()->writePNG(pictureDir() + "/tiled-image-fitted.png"));
    expectReadable(*window, "tiled-image-fitted.png");
    auto fitted = loader->takeAsked();
    // 0.3125 times the screen's scale of 2 is 0.625 device pixels per image pixel, between the
    // scales of levels 1 and 2.
    EXPECT_EQ(levelsAsked(fitted), std::set<uint32_t>{1});
    // The whole image at that level: 2 x 2 tiles, indices 1 to 4.
    std::set<uint32_t> indices;
    for (const auto& a : fitted) indices.insert(a.index);
    // Indices run on through the levels: 0 is the single tile of level 0, 1 to 4 are level 1, and
    // 5 to 16 the 4 x 3 tiles of level 2.
    EXPECT_EQ(indices, (std::set<uint32_t>{1, 2, 3, 4}));

    // Zoomed in as far as it goes (1.8 / the screen's scale of 2): full resolution, only the tiles in sight.
    zoomTo(scroll->maximumZoomScale());
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.9);
    scroll->setContentOffset({300, 200});
    UIView::runUpdatePass();
    // Drops what the zoom and the scroll asked for on the way, so the checks below see the final
    // position alone.
    loader->takeAsked();
    tiled->setNeedsDisplay();
    UIView::runUpdatePass();
    ASSERT_TRUE(window->snapshotImage()->writePNG(pictureDir() + "/tiled-image-zoomed.png"));
    expectReadable(*window, "tiled-image-zoomed.png");
    auto zoomed = loader->takeAsked();
    EXPECT_EQ(levelsAsked(zoomed), std::set<uint32_t>{2});
    // At 0.9 the 320 points from offset 300 cover image columns 333 to 689, which touch two of the
    // four tile columns: at most 2 x 3 = 6 different tiles.
    EXPECT_LT(zoomed.size(), 12u) << "only what shows of the 4 x 3 tiles";
    for (const auto& a : zoomed) EXPECT_EQ(a.index, loader->tileIndex(a.tile));
}

TEST_F(TiledViewTest, ZoomingOrScrollingAsksForTheTilesAgain) {
    loader->takeAsked();
    zoomTo(0.6);
    EXPECT_FALSE(loader->takeAsked().empty()) << "a zoom redraws";
    scroll->setContentOffset({100, 100});
    UIView::runUpdatePass();
    // The check after the zoom emptied the list, so these requests cannot be left over from it.
    EXPECT_FALSE(loader->takeAsked().empty()) << "a scroll redraws";
}

TEST_F(TiledViewTest, ZoomLimitsByScreenScaleAndBounds) {
    struct Case {
        double screenScale, width, height, minimum, maximum;
    } cases[] = {
        {2, 320, 568, 320.0 / 1024, 0.9},
        {1, 320, 568, 320.0 / 1024, 1.2},
        {2, 568, 320, 320.0 / 768, 0.9},
        {2, 2048, 2048, 0.9, 0.9},  // never above the maximum
    };
    // The minimum is the smaller of width / 1024 and height / 768, capped at the maximum: 320 x
    // 568 is bound by its width (0.3125 against 0.74), 568 x 320 by its height (0.417 against
    // 0.555). Screen scale and frame are both set before the limits are computed, since the limits
    // depend on both.
    for (const auto& c : cases) {
        auto profile = DeviceProfile::current();
        profile.scale = c.screenScale;
        DeviceProfile::setCurrent(profile);
        UIScreen::mainScreen()->reset();
        scroll->setFrame(CGRectMake(0, 0, c.width, c.height));
        scroll->setMaxMinZoomScalesForCurrentBounds();
        EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), c.minimum) << c.screenScale << " " << c.width;
        EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), c.maximum) << c.screenScale << " " << c.width;
    }
}

TEST_F(TiledViewTest, RotationKeepsTheCentreAndTheZoom) {
    // At the minimum zoom the image fits the new bounds.
    scroll->adjustToRotatedBounds(CGRectMake(0, 0, 568, 320));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 320.0 / 768);
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 320.0 / 768);

    // Zoomed in: the image point at the centre stays there, and so does the zoom.
    scroll->adjustToRotatedBounds(CGRectMake(0, 0, 320, 568));
    // 0.8 lies above the minimum of both orientations (0.3125 and 0.417) and below the maximum of
    // 0.9, so the limits give no reason to change it.
    zoomTo(0.8);
    scroll->setContentOffset({200, 150});
    CGPoint before = scroll->pointToCenterAfterRotation();
    // Horizontally the centre is at 200 + 160 = 360, so the new offset is 360 - 284 = 76, well
    // within the maximum of 819.2 - 568 = 251.2; no clamping disturbs the comparison.
    scroll->adjustToRotatedBounds(CGRectMake(0, 0, 568, 320));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.8);
    CGPoint after = scroll->pointToCenterAfterRotation();
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);

    // Near an edge the offset stays within the content.
    scroll->setContentOffset(scroll->maximumContentOffset());
    // Here clamping is needed: the content is 614.4 high, the old vertical centre is 294.4 + 160 =
    // 454.4, and keeping it would take an offset of 170.4 where the taller view allows 46.4.
    scroll->adjustToRotatedBounds(CGRectMake(0, 0, 320, 568));
    CGPoint offset = scroll->contentOffset(), max = scroll->maximumContentOffset();
    EXPECT_LE(offset.x, max.x);
    EXPECT_LE(offset.y, max.y);
    EXPECT_GE(offset.x, 0);
    EXPECT_GE(offset.y, 0);
}

TEST_F(TiledViewTest, ADoubleTapZoomsOutAndASingleTapDoesNothing) {
    zoomTo(0.8);
    window->tap({100, 100});
    // Waits past the delay so that the single tap is settled and cannot pair with the first of the
    // next two.
    advance(ZDRTapDetectingView::kSingleTapDelay + 0.1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.8);
    window->tap({100, 100});
    // No time is advanced between these two taps, so they count as a double tap.
    window->tap({100, 100});
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), scroll->minimumZoomScale());
}

TEST_F(TiledViewTest, TilesBecomingAvailableDrawTheImageAgain) {
    loader->available = false;
    // Two switches are needed: the flag above decides what this loader returns, while this call
    // tells the base loader's side.
    loader->setTilesAvailable(false);
    tiled->setNeedsDisplay();
    UIView::runUpdatePass();
    ASSERT_FALSE(loader->takeAsked().empty());
    UIView::runUpdatePass();
    EXPECT_TRUE(loader->takeAsked().empty()) << "nothing redraws on its own";
    loader->available = true;
    // The flag is set first, so that a redraw this call sets off already gets pictures.
    loader->setTilesAvailable(true);
    advance(0);
    UIView::runUpdatePass();
    // Nothing here calls setNeedsDisplay after the tiles return, so these requests come from the
    // change of availability.
    EXPECT_FALSE(loader->takeAsked().empty()) << "the missing tiles are asked for again";
}

}  // namespace
