/*
 * Takes an image's dimensions from XML through the tiled-image record and leaves judging them to
 * the tile loader's geometry check, which callers run separately.
 */
#include "screens/catalog/ZDRZoomifyProperties.h"
#include "model/RTiledImageProperties.h"
#include "screens/catalog/ZDRZoomifyTileLoader.h"

ZDRZoomifyProperties::ZDRZoomifyProperties(std::string_view xml) {
    RTiledImageProperties record(ZDRData::copyOf(xml));
    width_ = record.width();
    height_ = record.height();
    tileSize_ = record.tileSize();
}

platform::ErrorPtr ZDRZoomifyProperties::check() const {
    return ZDRZoomifyTileLoader::checkGeometry(width_, height_, tileSize_);
}
