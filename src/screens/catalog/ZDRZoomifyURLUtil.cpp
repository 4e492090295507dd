/*
 * Builds the image's addresses by joining strings; nothing is fetched or escaped here.
 */
#include "screens/catalog/ZDRZoomifyURLUtil.h"

namespace {
std::string joined(const std::string& base, const std::string& path) {
    if (!base.empty() && base.back() == '/') return base + path;
    return base + "/" + path;
}
}  // namespace

std::string ZDRZoomifyURLUtil::propertyURLWithBaseURL(const std::string& baseURL) {
    return joined(baseURL, "ImageProperties.xml");
}

std::string ZDRZoomifyURLUtil::tileURLWithBaseURL(const std::string& baseURL, uint32_t index, uint32_t level, uint32_t x,
                                                  uint32_t y) {
    // Integer division picks the group: index 255 is still in TileGroup0, while index 300 at level
    // 3, x 2, y 1 gives "TileGroup1/3-2-1.jpg".
    return joined(baseURL, "TileGroup" + std::to_string(index / 256) + "/" + std::to_string(level) + "-" +
                               std::to_string(x) + "-" + std::to_string(y) + ".jpg");
}
