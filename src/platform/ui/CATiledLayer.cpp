#include "platform/ui/CATiledLayer.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include "platform/ui/RecordingContext.h"
#include "platform/Mutex.h"

namespace platform {

double CATiledLayer::levelScaleForScale(double showingScale) const {
    double smallest = std::ldexp(1.0, -int(levels_ - 1)), largest = std::ldexp(1.0, int(bias_));
    double scale = smallest;
    while (scale < showingScale - 1e-9 && scale < largest) scale *= 2;
    return scale;
}

void CATiledLayer::placement(double& scale, CGRect& visible) const {
    CGAffineTransform toRoot = CGAffineTransformIdentity;
    visible = bounds();
    for (const CALayer* layer = this; layer; layer = layer->superlayer().get()) {
        if (layer != this && layer->masksToBounds()) {
            // The ancestor's bounds, brought back into this layer's coordinates.
            CGRect clip = CGRectApplyAffineTransform(layer->bounds(), CGAffineTransformInvert(toRoot));
            visible = CGRectIntersection(visible, clip);
        }
        toRoot = CGAffineTransformConcat(toRoot, layer->transformToSuperlayer());
    }
    scale = std::hypot(toRoot.a, toRoot.b);
}

std::vector<CATiledLayer::Tile> CATiledLayer::lastTiles() const {
    platform::MutexLock lock(mutex_);
    return lastTiles_;
}

void CATiledLayer::drawInContext(CGContext& context) {
    double showing = 1;
    CGRect visible;
    placement(showing, visible);
    double scale = levelScaleForScale(showing);
    double tileWidth = tileSize_.width / scale, tileHeight = tileSize_.height / scale;
    std::vector<Tile> tiles;
    if (!CGRectIsEmpty(visible) && tileWidth > 0 && tileHeight > 0) {
        CGRect b = bounds();
        long c0 = long(std::floor((visible.origin.x - b.origin.x) / tileWidth));
        long c1 = long(std::ceil((CGRectGetMaxX(visible) - b.origin.x) / tileWidth));
        long r0 = long(std::floor((visible.origin.y - b.origin.y) / tileHeight));
        long r1 = long(std::ceil((CGRectGetMaxY(visible) - b.origin.y) / tileHeight));
        for (long row = r0; row < r1; ++row)
            for (long column = c0; column < c1; ++column) {
                CGRect rect = CGRectIntersection(
                    CGRectMake(b.origin.x + column * tileWidth, b.origin.y + row * tileHeight, tileWidth, tileHeight), b);
                if (!CGRectIsEmpty(rect)) tiles.push_back({rect, scale, column, row, {}});
            }
    }
    // A tile reaches a point into its right and lower neighbours (inside the bounds): an edge falling between
    // the screen's pixels is then covered by the first tile whole and the second draws over it, where two
    // half-covered edges would leave a pale seam of the ground between them.
    CGRect inside = bounds();
    double overlap = 1 / std::max(showing, 1e-6);
    auto overlapping = [&](CGRect rect) {
        if (CGRectGetMaxX(rect) < CGRectGetMaxX(inside)) rect.size.width = std::min(rect.size.width + overlap, CGRectGetMaxX(inside) - rect.origin.x);
        if (CGRectGetMaxY(rect) < CGRectGetMaxY(inside)) rect.size.height = std::min(rect.size.height + overlap, CGRectGetMaxY(inside) - rect.origin.y);
        return rect;
    };
    // The tiles go to the workers; each draws into a recording of its own.
    std::vector<RecordingContext> drawn(tiles.size());
    std::atomic<size_t> next{0};
    CALayerDelegate* drawer = delegate();
    auto work = [&] {
        for (size_t i = next++; i < tiles.size(); i = next++) {
            tiles[i].thread = std::this_thread::get_id();
            RecordingContext& tile = drawn[i];
            tile.scaleCTM(scale, scale);
            tile.clipToRect(overlapping(tiles[i].rect));
            if (drawer) drawer->drawLayerInContext(*this, tile);
        }
    };
    std::vector<std::thread> workers;
    for (size_t i = 0; i < std::min(kWorkerThreads, tiles.size()); ++i) workers.emplace_back(work);
    for (auto& worker : workers) worker.join();
    for (const auto& tile : drawn) {
        // The tile's own scale undone: its drawing lands in the layer's coordinates.
        context.saveGState();
        context.scaleCTM(1 / scale, 1 / scale);
        tile.replay(context);
        context.restoreGState();
    }
    platform::MutexLock lock(mutex_);
    lastTiles_ = std::move(tiles);
}

}  // namespace platform
