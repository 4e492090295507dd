#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include "platform/Subscription.h"
#include "platform/ui/CATiledLayer.h"
#include "screens/catalog/ZDRTapDetectingView.h"
#include "screens/catalog/ZDRTileLoader.h"

// A very large image shown tile by tile: its layer is a tiled layer with one level of detail per level of the
// image, so that only the tiles that show are drawn, at the level that matches the zoom. Its frame is the
// image's size at one pixel per point (content scale factor 1 whatever the screen's). It holds its loader.
//
// Drawing a tile (drawLayerInContext) runs on the tiled layer's drawing threads, several at a time: it works out
// the level from the context's scale and the tile's column and row from the clip box, asks the loader for the
// picture (which may block that thread on a fetch) and draws it upright into the clip box; no picture draws
// nothing. It reads only what was fixed at creation.
//
// When the loader reports tiles available (kAvailabilityChange, from any thread) the whole layer is drawn again
// on the main loop, so that tiles that failed before are asked for once more. A double tap zooms the enclosing
// scroll view out to its minimum scale. Views and observation: main thread; made through make().
class ZDRTiledView : public ZDRTapDetectingView, public ZDRTapDetectingViewDelegate {
public:
    static std::shared_ptr<ZDRTiledView> make(std::shared_ptr<ZDRTileLoader> loader);
    ~ZDRTiledView() override;

    static constexpr uint32_t kMaxLevels = 20;

    platform::CGSize size() const { return loader_->size(); }
    const std::shared_ptr<ZDRTileLoader>& loader() const { return loader_; }
    uint32_t levels() const { return levels_; }
    // The drawing scale of a level: 1 for the full one, halving downward.
    double scaleOfLevel(uint32_t level) const { return scales_.at(level); }
    platform::CATiledLayer& tiledLayer() const { return static_cast<platform::CATiledLayer&>(*layer()); }
    // The level a tile drawn at this context scale belongs to.
    uint32_t levelForScale(double scale) const;

    void drawLayerInContext(platform::CALayer& layer, platform::CGContext& context) override;
    void drawRect(const platform::CGRect&) override {}

    void gotDoubleTapAtPoint(ZDRTapDetectingView&, platform::CGPoint) override;

    std::string className() const override { return "ZDRTiledView"; }

protected:
    explicit ZDRTiledView(std::shared_ptr<ZDRTileLoader> loader);

private:
    // Every registration of the view, made once by make(); the handles end them with the view.
    void subscribe();

    std::shared_ptr<ZDRTileLoader> loader_;
    uint32_t width_ = 0, height_ = 0, tileSize_ = 0, levels_ = 1;
    std::array<double, kMaxLevels> scales_{};
    platform::Subscription availability_;
};
