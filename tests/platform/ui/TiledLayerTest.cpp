#include <gtest/gtest.h>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/CATiledLayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// A large image drawn tile by tile: each tile filled in its level's colour with a checker of its grid and a
// frame, from what the context says (its scale and clip box) only, so it may run on any thread.
class TiledImageView : public UIView {
public:
    explicit TiledImageView(const CGRect& frame) : UIView(frame, std::make_shared<CATiledLayer>()) {}
    CATiledLayer& tiled() const { return static_cast<CATiledLayer&>(*layer()); }

    struct Seen {
        double scale;
        CGRect clip;
        std::thread::id thread;
    };
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    void clearSeen() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

    void drawLayerInContext(CALayer&, CGContext& c) override {
        double scale = c.getCTM().a;
        CGRect box = c.clipBoundingBox();
        {
            std::lock_guard lock(mutex_);
            seen_.push_back({scale, box, std::this_thread::get_id()});
        }
        UIColorPtr colours[] = {UIColor::colorWithRed(0.95, 0.75, 0.3), UIColor::colorWithRed(0.4, 0.7, 0.9),
                                UIColor::colorWithRed(0.6, 0.85, 0.5), UIColor::colorWithRed(0.9, 0.55, 0.7)};
        int level = std::clamp(int(std::round(-std::log2(scale))) + 1, 0, 3);
        c.setFillColor(colours[level]);
        c.fillRect(box);
        // A checker of 8 × 8 squares per tile, and the tile's frame.
        c.setFillColor(UIColor::colorWithWhite(1, 0.35));
        double square = box.size.width / 8;
        for (int y = 0; y < 8; ++y)
            for (int x = (y % 2); x < 8; x += 2)
                c.fillRect(CGRectMake(box.origin.x + x * square, box.origin.y + y * square, square, square));
        c.setStrokeColor(UIColor::colorWithWhite(0.2));
        c.setLineWidth(2 / scale);
        c.strokeRect(CGRectInset(box, 1 / scale, 1 / scale));
    }

private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

struct Zooming : UIScrollViewDelegate {
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return view; }
};

class TiledLayerTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
        scroll->setClipsToBounds(true);
        image = std::make_shared<TiledImageView>(CGRectMake(0, 0, 2048, 2048));
        image->tiled().setTileSize({256, 256});
        image->tiled().setLevelsOfDetail(3);
        image->tiled().setLevelsOfDetailBias(1);
        zooming->view = image;
        scroll->addSubview(image);
        scroll->setContentSize({2048, 2048});
        scroll->setDelegate(zooming);
        scroll->setMinimumZoomScale(0.1);
        scroll->setMaximumZoomScale(4);
        window->addSubview(scroll);
    }
    void zoomTo(double zoom) {
        scroll->setZoomScale(zoom);
        image->clearSeen();
        image->setNeedsDisplay();
        UIView::runUpdatePass();
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<TiledImageView> image;
    std::shared_ptr<Zooming> zooming = std::make_shared<Zooming>();
};

TEST_F(TiledLayerTest, LevelOfDetailFollowsTheZoom) {
    struct Case {
        double zoom, level;
    } cases[] = {
        {1, 1}, {0.6, 1}, {0.5, 0.5}, {0.3, 0.5}, {0.25, 0.25}, {0.1, 0.25},  // three levels below 1
        {1.5, 2}, {4, 2},                                                     // one level of bias above
    };
    for (const auto& c : cases) EXPECT_EQ(image->tiled().levelScaleForScale(c.zoom), c.level) << c.zoom;
}

TEST_F(TiledLayerTest, TilesDrawnOnWorkerThreadsMatchTheZoom) {
    struct Case {
        double zoom, level;
        size_t tiles;  // of 256 pixels at the level, covering what shows of the 2048-point image
    } cases[] = {
        {1, 1, 2 * 2},     // 320 × 480 points show: tiles of 256 points, two by two
        {0.5, 0.5, 2 * 2}, // 640 × 960 points: tiles of 512 points, two by two
        {0.4, 0.5, 2 * 3}, // 800 × 1200 points: still the level of 0.5, two by three
        {0.25, 0.25, 2 * 2},  // 1280 × 1920 points: tiles of 1024 points
        {0.2, 0.25, 2 * 2},   // 1600 × 2048 points (the image ends): the smallest level
        {2, 2, 2 * 2},     // 160 × 240 points: tiles of 128 points
    };
    for (const auto& c : cases) {
        zoomTo(c.zoom);
        auto tiles = image->tiled().lastTiles();
        ASSERT_EQ(tiles.size(), c.tiles) << c.zoom;
        auto seen = image->seen();
        ASSERT_EQ(seen.size(), c.tiles) << c.zoom;
        double edge = 256 / c.level;
        for (const auto& tile : tiles) {
            EXPECT_EQ(tile.scale, c.level) << c.zoom;
            EXPECT_EQ(tile.rect.size.width, std::min(edge, 2048 - tile.rect.origin.x)) << c.zoom;
            EXPECT_EQ(tile.rect.origin.x, tile.column * edge) << c.zoom;
            EXPECT_EQ(tile.rect.origin.y, tile.row * edge) << c.zoom;
            EXPECT_NE(tile.thread, std::this_thread::get_id()) << "tiles draw on worker threads";
        }
        // The drawing saw the level's scale and its tile as the clip box, reaching a point of the screen into
        // its right and lower neighbours within the image.
        double point = 1 / c.zoom;
        for (const auto& s : seen) {
            EXPECT_EQ(s.scale, c.level) << c.zoom;
            EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(), [&](auto& t) {
                auto reach = [&](double tileEnd, double clipEnd) {
                    return tileEnd >= 2048 ? clipEnd == tileEnd : std::abs(clipEnd - tileEnd - std::min(point, 2048 - tileEnd)) < 1e-9;
                };
                return t.rect.origin == s.clip.origin && reach(CGRectGetMaxX(t.rect), CGRectGetMaxX(s.clip)) &&
                       reach(CGRectGetMaxY(t.rect), CGRectGetMaxY(s.clip));
            })) << c.zoom;
        }
    }
    // Scrolled to the far corner at zoom 1, the tiles there are asked for.
    zoomTo(1);
    scroll->setContentOffset({2048 - 320, 2048 - 480});
    image->setNeedsDisplay();
    UIView::runUpdatePass();
    auto tiles = image->tiled().lastTiles();
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.back().column, 7);
    EXPECT_EQ(tiles.back().row, 7);
}

// One colour drawn tile by tile at a zoom that puts the tiles' edges between the screen's pixels shows no
// seam of the ground between two tiles.
TEST_F(TiledLayerTest, TilesMeetWithoutASeam) {
    struct Solid : UIView {
        Solid() : UIView(CGRectMake(0, 0, 2048, 2048), std::make_shared<CATiledLayer>()) {}
        void drawLayerInContext(CALayer&, CGContext& c) override {
            c.setFillColor(UIColor::colorWithRed(0.8, 0.2, 0.2));
            c.fillRect(c.clipBoundingBox());
        }
    };
    auto solid = std::make_shared<Solid>();
    static_cast<CATiledLayer&>(*solid->layer()).setTileSize({256, 256});
    static_cast<CATiledLayer&>(*solid->layer()).setLevelsOfDetail(3);
    image->removeFromSuperview();
    zooming->view = solid;
    scroll->addSubview(solid);
    window->setBackgroundColor(UIColor::whiteColor());
    scroll->setZoomScale(0.7);
    scroll->setContentOffset({13.3, 7.7});
    solid->setNeedsDisplay();
    UIView::runUpdatePass();
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    const auto& pixels = picture->bitmap();
    int pale = 0;
    for (int y = 0; y < pixels.height; y += 7)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.rgbaAt(x, y).g > 80) ++pale;
    for (int x = 0; x < pixels.width; x += 7)
        for (int y = 0; y < pixels.height; ++y)
            if (pixels.rgbaAt(x, y).g > 80) ++pale;
    EXPECT_EQ(pale, 0) << "pixels of the ground seen between the tiles";
}

TEST_F(TiledLayerTest, PicturesOfTilesAtTwoLevels) {
    zoomTo(1);
    uitest::writePicture(*window, "tiles-level-1");
    zoomTo(0.4);
    uitest::writePicture(*window, "tiles-level-half");
}

}  // namespace
