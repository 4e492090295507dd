#pragma once
#include <array>
#include <cstdint>
#include "platform/Error.h"
#include "screens/catalog/ZDRTileLoader.h"

// The level arithmetic of an image stored in the Zoomify layout (tile groups of 256, tiles numbered from the
// smallest level up, row by row). Level count: ceil(log2(larger side / tile size)) + 1, and 1 for an image that
// fits one tile. Per level it keeps the tile columns and rows and the running tile count, so that a tile's index
// (and with it its group and file name) follows from its coordinate. Subclasses fetch a tile by index.
//
// The geometry comes from a downloaded properties document, so it is checked before a loader is made
// (checkGeometry): a zero side or tile size, or an image that would need more than kMaxLevels levels, is refused
// with an error instead of dividing by zero or running past the level table. The constructor refuses the same
// with a platform::Exception (the caller should have checked).
//
// Threads: fixed after construction; loadTile reads it from the drawing threads without a lock.
class ZDRZoomifyTileLoader : public ZDRTileLoader {
public:
    static constexpr uint32_t kMaxLevels = 20;
    static constexpr const char* kErrorDomain = "ZDRZoomifyTileLoader";
    enum ErrorCode : long { kErrorEmptyImage = 1, kErrorNoTileSize = 2, kErrorTooManyLevels = 3 };

    struct LevelDesc {
        int32_t tx = 0;    // tile columns
        int32_t ty = 0;    // tile rows
        int32_t tsum = 0;  // tiles of every level up to and including this one
    };

    ZDRZoomifyTileLoader(platform::CGSize size, uint32_t tileSize);

    // The level count the image needs (which may exceed kMaxLevels); 0 for a zero side or tile size.
    static uint32_t levelsFor(double width, double height, uint32_t tileSize);
    // Null when a loader can be made for this geometry; else the reason, for a person to read.
    static platform::ErrorPtr checkGeometry(double width, double height, uint32_t tileSize);

    platform::UIImagePtr loadTile(ZDRTileCoordinate coordinate) override;
    // The tile's picture by its index; none when it cannot be had.
    virtual platform::UIImagePtr loadTileWithIndex(ZDRTileCoordinate coordinate, uint32_t index) = 0;

    // The tile's index; -1 for a coordinate outside the image.
    int64_t tileIndex(ZDRTileCoordinate coordinate) const;
    const LevelDesc& levelDesc(uint32_t level) const { return levelDesc_.at(level); }

    platform::CGSize size() const override { return size_; }
    uint32_t tileSize() const override { return tileSize_; }
    uint32_t levels() const override { return levels_; }

    std::string className() const override { return "ZDRZoomifyTileLoader"; }

private:
    platform::CGSize size_;
    uint32_t tileSize_ = 0;
    uint32_t levels_ = 0;
    std::array<LevelDesc, kMaxLevels> levelDesc_{};
};
