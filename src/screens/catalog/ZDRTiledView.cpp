/*
 * Draws a large image through a tiled layer, turning each drawing request into one tile coordinate
 * for the loader. The constructor fixes the level count and scales that the drawing threads later
 * read, and make() then adds what needs a shared owner: the view as its own tap delegate and the
 * availability observer.
 */
#include "screens/catalog/ZDRTiledView.h"
#include <algorithm>
#include <cmath>
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIScrollView.h"
#include "screens/catalog/ZDRZoomifyTileLoader.h"

using platform::CGRect;

std::shared_ptr<ZDRTiledView> ZDRTiledView::make(std::shared_ptr<ZDRTileLoader> loader) {
    std::shared_ptr<ZDRTiledView> view(new ZDRTiledView(std::move(loader)));
    // The delegate is held weakly, so a view that is its own delegate makes no ownership cycle.
    view->setDelegate(view);
    view->subscribe();
    return view;
}

ZDRTiledView::ZDRTiledView(std::shared_ptr<ZDRTileLoader> loader)
    : ZDRTapDetectingView(CGRect{}, std::make_shared<platform::CATiledLayer>()), loader_(std::move(loader)) {
    platform::CGSize size = loader_->size();
    setFrame(platform::CGRectMake(0, 0, size.width, size.height));
    width_ = uint32_t(std::max(0.0, size.width));
    height_ = uint32_t(std::max(0.0, size.height));
    tileSize_ = loader_->tileSize();
    // The lower bound gives an image without size one level, and the upper one keeps the loop
    // below inside scales_.
    levels_ = std::clamp<uint32_t>(ZDRZoomifyTileLoader::levelsFor(width_, height_, tileSize_), 1, kMaxLevels);
    // Four levels get the scales 1/8, 1/4, 1/2 and 1.
    for (uint32_t i = 0; i < levels_; ++i) scales_[i] = std::ldexp(1.0, -int(levels_ - 1 - i));
    setContentScaleFactor(1);
    tiledLayer().setTileSize({double(tileSize_), double(tileSize_)});
    tiledLayer().setLevelsOfDetail(levels_);
}

ZDRTiledView::~ZDRTiledView() = default;

void ZDRTiledView::subscribe() {
    std::weak_ptr<ZDRTiledView> weak = std::static_pointer_cast<ZDRTiledView>(shared_from_this());
    // Posted on whatever thread changed the availability; the layer is marked on the main loop.
    availability_ = platform::NotificationCenter::defaultCenter().addObserver(
        ZDRTileLoader::kAvailabilityChange, loader_.get(), platform::RunLoop::main(),
        [weak](const platform::Notification&) {
            if (auto self = weak.lock(); self && self->loader_->tilesAvailable()) self->setNeedsDisplay();
        });
}

uint32_t ZDRTiledView::levelForScale(double scale) const {
    uint32_t level = levels_ - 1;
    // With four levels, 0.25 doubles to 0.5 and then 1, going from level 3 to level 1, whose scale
    // is 0.25. The 0.01 lets a scale just under 1, such as 0.995, count as full.
    while (scale + 0.01 < 1 && level > 0) {
        scale *= 2;
        --level;
    }
    return level;
}

void ZDRTiledView::drawLayerInContext(platform::CALayer& layer, platform::CGContext& context) {
    uint32_t level = levelForScale(context.getCTM().a);
    CGRect box = context.clipBoundingBox();
    // The side of a tile in full-image points: 256 at scale 0.25 covers 1024, so a clip box
    // starting at x = 2048 is column 2.
    double tile = static_cast<platform::CATiledLayer&>(layer).tileSize().width / scales_[level];
    if (!(tile > 0)) return;
    // Negative origins are raised to 0 first, as converting a negative double to an unsigned
    // integer is undefined.
    ZDRTileCoordinate coordinate{uint32_t(std::max(0.0, std::floor(box.origin.x / tile))),
                                 uint32_t(std::max(0.0, std::floor(box.origin.y / tile))), level};
    // Our canvas draws pictures upright into a rectangle: no flip of the vertical axis is needed.
    if (auto image = loader_->loadTile(coordinate)) context.drawImage(box, image);
}

void ZDRTiledView::gotDoubleTapAtPoint(ZDRTapDetectingView&, platform::CGPoint) {
    if (auto scroll = std::dynamic_pointer_cast<platform::UIScrollView>(superview()))
        scroll->setZoomScale(scroll->minimumZoomScale(), true);
}
