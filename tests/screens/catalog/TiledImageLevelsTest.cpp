// The arithmetic of tiled images: levels and tile indices from an image's size, the addresses of its document
// and tiles, the properties documents that are refused, and when tile availability is announced.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <vector>
#include "platform/NetworkReachability.h"
#include "platform/Exception.h"
#include "platform/NotificationCenter.h"
#include "screens/catalog/ShopTileLoader.h"
#include "screens/catalog/ZDRZoomifyProperties.h"
#include "screens/catalog/ZDRZoomifyTileLoader.h"
#include "screens/catalog/ZDRZoomifyURLUtil.h"

namespace {

// Loads nothing; answers the arithmetic of its base.
class CountingLoader : public ZDRZoomifyTileLoader {
public:
    using ZDRZoomifyTileLoader::ZDRZoomifyTileLoader;
    platform::UIImagePtr loadTileWithIndex(ZDRTileCoordinate, uint32_t index) override {
        lastIndex = index;
        return nullptr;
    }
    int64_t lastIndex = -1;
};

struct LevelsCase {
    const char* name;
    double width, height;
    uint32_t tileSize;
    std::vector<ZDRZoomifyTileLoader::LevelDesc> levels;  // tx, ty, tsum per level
};

void PrintTo(const LevelsCase& c, std::ostream* os) { *os << c.name; }

class LevelTableTest : public testing::TestWithParam<LevelsCase> {};

TEST_P(LevelTableTest, LevelsAndTilesPerLevel) {
    const auto& c = GetParam();
    CountingLoader loader({c.width, c.height}, c.tileSize);
    ASSERT_EQ(loader.levels(), c.levels.size());
    for (uint32_t i = 0; i < loader.levels(); ++i) {
        EXPECT_EQ(loader.levelDesc(i).tx, c.levels[i].tx) << "level " << i;
        EXPECT_EQ(loader.levelDesc(i).ty, c.levels[i].ty) << "level " << i;
        EXPECT_EQ(loader.levelDesc(i).tsum, c.levels[i].tsum) << "level " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, LevelTableTest,
    testing::Values(
        // The worked example: log2(5000 / 256) = 4.29, so six levels.
        LevelsCase{"wide_5000x3000", 5000, 3000, 256,
                   {{1, 1, 1}, {2, 1, 3}, {3, 2, 9}, {5, 3, 24}, {10, 6, 84}, {20, 12, 324}}},
        LevelsCase{"one_tile_256x256", 256, 256, 256, {{1, 1, 1}}},
        // Smaller than a tile: one level (the formula alone would give none).
        LevelsCase{"small_100x80", 100, 80, 256, {{1, 1, 1}}},
        LevelsCase{"just_over_257x10", 257, 10, 256, {{1, 1, 1}, {2, 1, 3}}},
        // The demo catalogue's picture.
        LevelsCase{"demo_1024x768", 1024, 768, 256, {{1, 1, 1}, {2, 2, 5}, {4, 3, 17}}},
        // Exactly at the limit: the larger side 2^19 tiles.
        LevelsCase{"twenty_levels", 524288, 1, 1,
                   {{1, 1, 1},           {2, 1, 3},           {4, 1, 7},           {8, 1, 15},
                    {16, 1, 31},         {32, 1, 63},         {64, 1, 127},        {128, 1, 255},
                    {256, 1, 511},       {512, 1, 1023},      {1024, 1, 2047},     {2048, 1, 4095},
                    {4096, 1, 8191},     {8192, 1, 16383},    {16384, 1, 32767},   {32768, 1, 65535},
                    {65536, 1, 131071},  {131072, 1, 262143}, {262144, 1, 524287}, {524288, 1, 1048575}}}),
    [](const testing::TestParamInfo<LevelsCase>& info) { return std::string(info.param.name); });

TEST(TiledImageIndexTest, TileIndicesGroupsAndFiles) {
    CountingLoader loader({5000, 3000}, 256);
    struct Case {
        ZDRTileCoordinate tile;
        int64_t index;
        const char* file;
    } cases[] = {
        {{0, 0, 0}, 0, "TileGroup0/0-0-0.jpg"},
        {{1, 0, 1}, 2, "TileGroup0/1-1-0.jpg"},
        {{3, 2, 4}, 47, "TileGroup0/4-3-2.jpg"},  // 24 + 2 x 10 + 3
        {{0, 0, 5}, 84, "TileGroup0/5-0-0.jpg"},
        {{19, 11, 5}, 323, "TileGroup1/5-19-11.jpg"},  // the last tile, in the second group
        {{10, 0, 4}, -1, nullptr},                      // past the level's columns
        {{0, 6, 4}, -1, nullptr},                       // past its rows
        {{0, 0, 6}, -1, nullptr},                       // no such level
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loader.tileIndex(c.tile), c.index) << c.tile.level << "-" << c.tile.column << "-" << c.tile.row;
        loader.lastIndex = -1;
        loader.loadTile(c.tile);
        EXPECT_EQ(loader.lastIndex, c.index) << "asked by index only inside the image";
        if (c.file) {
            EXPECT_EQ(ZDRZoomifyURLUtil::tileURLWithBaseURL("http://img/a", uint32_t(c.index), c.tile.level,
                                                            c.tile.column, c.tile.row),
                      std::string("http://img/a/") + c.file);
        }
    }
    EXPECT_EQ(ZDRZoomifyURLUtil::tileURLWithBaseURL("b/", 300, 2, 0, 1), "b/TileGroup1/2-0-1.jpg");
    EXPECT_EQ(ZDRZoomifyURLUtil::propertyURLWithBaseURL("a/b"), "a/b/ImageProperties.xml");
    EXPECT_EQ(ZDRZoomifyURLUtil::propertyURLWithBaseURL("a/b/"), "a/b/ImageProperties.xml");
}

TEST(TiledImagePropertiesTest, BrokenDocumentsAreRefusedWithTheirReason) {
    struct Case {
        const char* xml;
        long code;  // 0: accepted
        const char* message;
    } cases[] = {
        {R"(<IMAGE_PROPERTIES WIDTH="5000" HEIGHT="3000" NUMTILES="324" TILESIZE="256" />)", 0, ""},
        {R"(<IMAGE_PROPERTIES WIDTH="100" HEIGHT="80" TILESIZE="256" />)", 0, ""},
        {R"(<IMAGE_PROPERTIES WIDTH="5000" HEIGHT="3000" TILESIZE="0" />)", ZDRZoomifyTileLoader::kErrorNoTileSize,
         "The tiled image has a tile size of 0."},
        {R"(<IMAGE_PROPERTIES WIDTH="5000" HEIGHT="3000" />)", ZDRZoomifyTileLoader::kErrorNoTileSize,
         "The tiled image has a tile size of 0."},
        {R"(<IMAGE_PROPERTIES WIDTH="0" HEIGHT="3000" TILESIZE="256" />)", ZDRZoomifyTileLoader::kErrorEmptyImage,
         "The tiled image has no size (width 0, height 3000)."},
        {R"(<IMAGE_PROPERTIES TILESIZE="256" />)", ZDRZoomifyTileLoader::kErrorEmptyImage,
         "The tiled image has no size (width 0, height 0)."},
        {"not a document", ZDRZoomifyTileLoader::kErrorEmptyImage, "The tiled image has no size (width 0, height 0)."},
        // 2^19 tiles across would be the twentieth level; one pixel more needs a twenty-first.
        {R"(<IMAGE_PROPERTIES WIDTH="524289" HEIGHT="1" TILESIZE="1" />)", ZDRZoomifyTileLoader::kErrorTooManyLevels,
         "ZDRZoomifyTileLoader: max levels exceeded (21)."},
        {R"(<IMAGE_PROPERTIES WIDTH="4294967295" HEIGHT="4294967295" TILESIZE="1" />)",
         ZDRZoomifyTileLoader::kErrorTooManyLevels, "ZDRZoomifyTileLoader: max levels exceeded (33)."},
    };
    for (const auto& c : cases) {
        ZDRZoomifyProperties properties{std::string_view(c.xml)};
        auto error = properties.check();
        if (c.code == 0) {
            EXPECT_FALSE(error) << c.xml;
            EXPECT_NO_THROW(CountingLoader({double(properties.width()), double(properties.height())},
                                           properties.tileSize()));
            continue;
        }
        ASSERT_TRUE(error) << c.xml;
        EXPECT_EQ(error->domain(), ZDRZoomifyTileLoader::kErrorDomain);
        EXPECT_EQ(error->code(), c.code) << c.xml;
        EXPECT_EQ(error->message(), c.message) << c.xml;
        // A loader is never made of them: the level table is not overrun, nothing divides by zero.
        EXPECT_THROW(CountingLoader({double(properties.width()), double(properties.height())}, properties.tileSize()),
                     platform::Exception)
            << c.xml;
    }
}

TEST(TileAvailabilityTest, AnnouncedFirstAlwaysThenOnChange) {
    CountingLoader loader({512, 512}, 256);
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZDRTileLoader::kAvailabilityChange, &loader, [&](const platform::Notification&) { ++posts; });
    for (bool value : {false, false, true, true, false}) loader.setTilesAvailable(value);
    EXPECT_EQ(posts, 3);  // false (the first report), true, false
    EXPECT_FALSE(loader.tilesAvailable());
    token.reset();
}

TEST(ShopTileLoaderTest, KeysHostsAndReachability) {
    // Article 255's image: cache name "ff_0"; tile 47 is kept as "ff_0_47".
    auto loader = ShopTileLoader::make("ff_0", "http://images.example:8080/zoom/ff/", {5000, 3000}, 256);
    EXPECT_EQ(loader->tileKey(47), "ff_0_47");
    EXPECT_TRUE(loader->tilesAvailable());
    for (const auto& [url, host] : std::vector<std::pair<std::string, std::string>>{
             {"http://images.example:8080/zoom/", "images.example"},
             {"https://user@cdn.example/a", "cdn.example"},
             {"http://[::1]:9/x", "::1"},
             {"http://127.0.0.1", "127.0.0.1"},
             {"/local/zoom/", ""}})
        EXPECT_EQ(ShopTileLoader::hostOfURL(url), host) << url;

    // The network goes down and comes back: the loader follows, and says so once each time.
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZDRTileLoader::kAvailabilityChange, loader.get(), [&](const platform::Notification&) { ++posts; });
    platform::NetworkReachability::setNetworkUp(false);
    EXPECT_FALSE(loader->tilesAvailable());
    platform::NetworkReachability::setNetworkUp(true);
    EXPECT_TRUE(loader->tilesAvailable());
    EXPECT_EQ(posts, 2);
    token.reset();

    // A URL without a host is never reachable.
    EXPECT_FALSE(ShopTileLoader::make("x", "relative/zoom/", {10, 10}, 256)->tilesAvailable());
}

}  // namespace
