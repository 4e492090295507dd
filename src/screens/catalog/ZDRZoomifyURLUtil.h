#pragma once
#include <cstdint>
#include <string>

// The addresses of a Zoomify image under its base URL: the properties document "ImageProperties.xml" and the
// tiles "TileGroup<index / 256>/<level>-<x>-<y>.jpg". A base ending in "/" is joined directly, any other with a
// "/" between. Pure functions.
class ZDRZoomifyURLUtil {
public:
    static std::string propertyURLWithBaseURL(const std::string& baseURL);
    static std::string tileURLWithBaseURL(const std::string& baseURL, uint32_t index, uint32_t level, uint32_t x,
                                          uint32_t y);
};
