/*
 * Works out the level table of a Zoomify image and turns tile coordinates into running tile
 * numbers. checkGeometry and the constructor share levelsFor, so both apply the same limit, and
 * loadTile passes only coordinates inside the table on to the subclass.
 */
#include "screens/catalog/ZDRZoomifyTileLoader.h"
#include <algorithm>
#include <cmath>
#include "platform/Exception.h"

uint32_t ZDRZoomifyTileLoader::levelsFor(double width, double height, uint32_t tileSize) {
    // Written as negated comparisons so that NaN is refused as well.
    if (!(width >= 1) || !(height >= 1) || tileSize == 0) return 0;
    double ratio = std::max(width, height) / double(tileSize);
    // An image that fits one tile has the one level (the formula would give none, or fewer).
    if (ratio <= 1) return 1;
    // For 5000 x 3000 with tiles of 256 the ratio is about 19.5 and its log2 about 4.3, so 5 + 1 =
    // 6 levels.
    double levels = std::ceil(std::log2(ratio)) + 1;
    // The cap keeps an infinite or huge side from overflowing the conversion.
    return levels > 1e6 ? 1000000 : uint32_t(levels);
}

platform::ErrorPtr ZDRZoomifyTileLoader::checkGeometry(double width, double height, uint32_t tileSize) {
    if (!(width >= 1) || !(height >= 1))
        return platform::makeError(kErrorDomain, kErrorEmptyImage,
                                   "The tiled image has no size (width " + std::to_string(long(width)) + ", height " +
                                       std::to_string(long(height)) + ").");
    if (tileSize == 0)
        return platform::makeError(kErrorDomain, kErrorNoTileSize, "The tiled image has a tile size of 0.");
    uint32_t levels = levelsFor(width, height, tileSize);
    if (levels > kMaxLevels)
        return platform::makeError(kErrorDomain, kErrorTooManyLevels,
                                   "ZDRZoomifyTileLoader: max levels exceeded (" + std::to_string(levels) + ").");
    return nullptr;
}

ZDRZoomifyTileLoader::ZDRZoomifyTileLoader(platform::CGSize size, uint32_t tileSize) : size_(size), tileSize_(tileSize) {
    // Must come before the table is filled: it bounds levels_ by the array's length.
    if (auto error = checkGeometry(size.width, size.height, tileSize))
        throw platform::Exception("NSInvalidArgumentException", error->message());
    levels_ = levelsFor(size.width, size.height, tileSize);
    levelDesc_[0] = {1, 1, 1};
    auto w = float(size.width), h = float(size.height);
    for (uint32_t i = 1; i < levels_; ++i) {
        // The full image's pixels one tile of this level covers; levels_ <= 20 keeps the shift small.
        auto covered = float(uint64_t(tileSize) << (levels_ - 1 - i));
        LevelDesc& d = levelDesc_[i];
        d.tx = int32_t(std::ceil(w / covered));
        d.ty = int32_t(std::ceil(h / covered));
        // In the 5000 x 3000 example level 1 covers 4096 pixels per tile, so 2 x 1 tiles and a sum
        // of 3; level 2 covers 2048, so 3 x 2 tiles and a sum of 9.
        d.tsum = levelDesc_[i - 1].tsum + d.tx * d.ty;
    }
}

int64_t ZDRZoomifyTileLoader::tileIndex(ZDRTileCoordinate c) const {
    if (c.level >= levels_) return -1;
    const LevelDesc& d = levelDesc_[c.level];
    if (c.column >= uint32_t(d.tx) || c.row >= uint32_t(d.ty)) return -1;
    if (c.level == 0) return 0;
    // The tiles of all smaller levels come first. In that example column 1, row 1 of level 2 is 3
    // + 1 * 3 + 1 = 7.
    return int64_t(levelDesc_[c.level - 1].tsum) + int64_t(c.row) * d.tx + c.column;
}

platform::UIImagePtr ZDRZoomifyTileLoader::loadTile(ZDRTileCoordinate coordinate) {
    int64_t index = tileIndex(coordinate);
    // Tested before the cast, which would turn -1 into a huge index.
    if (index < 0) return nullptr;
    return loadTileWithIndex(coordinate, uint32_t(index));
}
