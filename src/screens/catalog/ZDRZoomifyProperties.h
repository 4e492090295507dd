#pragma once
#include <cstdint>
#include <string_view>
#include "platform/Error.h"

// The size of a Zoomify image as its properties document "ImageProperties.xml" gives it: the attributes WIDTH,
// HEIGHT and TILESIZE of its element (0 when absent; the last element read stands). The document is read the
// way the tiled-image properties record reads it. The values are downloaded input: check() says whether a tiled
// view can be made of them. A value; any thread.
class ZDRZoomifyProperties {
public:
    explicit ZDRZoomifyProperties(std::string_view xml);
    ZDRZoomifyProperties(uint32_t width, uint32_t height, uint32_t tileSize)
        : width_(width), height_(height), tileSize_(tileSize) {}

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t tileSize() const { return tileSize_; }
    // Null when the image can be shown; else why not (ZDRZoomifyTileLoader::checkGeometry).
    platform::ErrorPtr check() const;

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t tileSize_ = 0;
};
