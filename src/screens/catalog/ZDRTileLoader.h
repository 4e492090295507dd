#pragma once
#include <cstdint>
#include "platform/Mutex.h"
#include "platform/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"

// Where a tile sits: its column and row within its level; level 0 is the smallest picture of the image, the
// last level the full resolution.
struct ZDRTileCoordinate {
    uint32_t column = 0;
    uint32_t row = 0;
    uint32_t level = 0;
    bool operator==(const ZDRTileCoordinate&) const = default;
};

// The source of a tiled view's tiles: the image's size (one pixel per point), its tile size and level count,
// each tile on request, and whether tiles can be had at all now. Subclasses fetch tiles from wherever they
// live. Owned by the tiled view that draws it.
//
// Threads: loadTile runs on the tiled layer's drawing threads, several at a time, so subclasses read only what
// they fixed at creation. setTilesAvailable may be called from any thread; it posts kAvailabilityChange (object:
// the loader) synchronously on that thread, the first time always and later only when the value changes.
class ZDRTileLoader : public platform::Object {
public:
    static constexpr const char* kAvailabilityChange = "ZDRTileLoader_AvailabilityChange";

    // The tile's picture, or none when it cannot be had (it draws nothing).
    virtual platform::UIImagePtr loadTile(ZDRTileCoordinate coordinate) = 0;
    virtual platform::CGSize size() const = 0;
    virtual uint32_t tileSize() const = 0;
    virtual uint32_t levels() const = 0;

    bool tilesAvailable() const;
    void setTilesAvailable(bool available);

    std::string className() const override { return "ZDRTileLoader"; }

private:
    mutable platform::Mutex mutex_;
    bool lastAvailable_ SC_GUARDED_BY(mutex_) = false;
    bool doneInitialNotification_ SC_GUARDED_BY(mutex_) = false;
};
