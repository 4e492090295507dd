#pragma once
#include <cstdint>
#include <thread>
#include <vector>
#include "platform/Mutex.h"
#include "platform/ui/CALayer.h"

namespace platform {

// A layer that draws its content in tiles, by level of detail, on worker threads.
//
// Levels: level 0 is the full detail (drawing scale 1); each level below halves the scale, down to
// levelsOfDetail − 1 levels below; levelsOfDetailBias adds levels above (scale 2, 4, ...). When the layer is
// displayed it works out how large it shows (the scale of its transform to the root layer) and which part of it
// shows (its bounds cut by every ancestor that masks to its bounds), takes the smallest level scale that is at
// least the showing scale (the largest there is when none is), and cuts the showing part into tiles of tileSize
// pixels at that scale: tileSize / scale points of the layer each, on a grid from the layer's origin.
//
// Each tile is drawn by the delegate's drawLayerInContext on one of up to kWorkerThreads worker threads (so the
// delegate must draw from any thread: no view state, only what it guards itself), into a context whose transform
// is the level's scale and whose clip is the tile (clipBoundingBox), in the layer's coordinates. Display waits
// for the tiles and keeps them, in tile order, as the layer's drawn content: the tiles appear at once, as every
// change of this layer does. A change of zoom or scroll that needs other tiles is announced by the owner with
// setNeedsDisplay (from the scroll view's did-zoom, say). Main thread only, but for the delegate's tile drawing.
class CATiledLayer : public CALayer {
public:
    CGSize tileSize() const { return tileSize_; }
    void setTileSize(CGSize size) { tileSize_ = size; }
    size_t levelsOfDetail() const { return levels_; }
    void setLevelsOfDetail(size_t levels) { levels_ = std::max<size_t>(1, levels); }
    size_t levelsOfDetailBias() const { return bias_; }
    void setLevelsOfDetailBias(size_t bias) { bias_ = bias; }

    // The drawing scale the layer picks when it shows at the scale.
    double levelScaleForScale(double showingScale) const;

    // What the last display drew, one entry per tile in drawing order (tests).
    struct Tile {
        CGRect rect;            // in the layer's coordinates
        double scale = 1;       // the level's drawing scale
        long column = 0, row = 0;
        std::thread::id thread; // where it was drawn
    };
    std::vector<Tile> lastTiles() const;

    void drawInContext(CGContext& context) override;

    static constexpr size_t kWorkerThreads = 4;

private:
    // How large the layer shows and which part of it shows.
    void placement(double& scale, CGRect& visible) const;

    CGSize tileSize_{256, 256};
    size_t levels_ = 1, bias_ = 0;
    mutable platform::Mutex mutex_;
    std::vector<Tile> lastTiles_ SC_GUARDED_BY(mutex_);
};

}  // namespace platform
