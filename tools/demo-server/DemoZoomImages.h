#pragma once
#include <string>

namespace httplib {
class Server;
}

namespace demo {

// The demo catalogue's tiled images in the Zoomify layout, as an image server serves them:
//   GET <path>/zoom/<image>/ImageProperties.xml           the properties document (text/xml)
//   GET <path>/zoom/<image>/TileGroup<g>/<l>-<x>-<y>.jpg  one tile (image/jpeg)
// from <directory>/zoom/<image>/..., which catalogue/make_catalogue.py cuts from a picture it draws. Only names
// of that form are answered (so no request reaches outside the folder); anything else there is 404.
void addZoomImageRoutes(httplib::Server& server, std::string directory);

}  // namespace demo
