/*
 * Serves tiled image files over GET, reading them from disk anew on every request.
 */
#include "DemoZoomImages.h"
#include <fstream>
#include <iterator>
#include <httplib.h>

namespace demo {

void addZoomImageRoutes(httplib::Server& server, std::string directory) {
    // The prefix group doesn't capture, so /a/zoom/cat/TileGroup0/2-1-0.jpg gives matches[1] "cat"
    // and matches[2] "TileGroup0/2-1-0.jpg".
    const char* pattern = R"((?:/[A-Za-z0-9_-]+)*/zoom/([A-Za-z0-9_-]+)/(ImageProperties\.xml|TileGroup[0-9]+/[0-9]+-[0-9]+-[0-9]+\.jpg))";
    // The handler outlives this call, so it holds its own copy of directory.
    server.Get(pattern, [directory](const httplib::Request& req, httplib::Response& res) {
        std::string file = req.matches[2];
        std::ifstream in(directory + "/zoom/" + std::string(req.matches[1]) + "/" + file, std::ios::binary);
        if (!in) {
            res.status = 404;
            res.set_content("no such tile", "text/plain");
            return;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.status = 200;
        // The pattern admits only .xml and .jpg endings, so two types suffice.
        res.set_content(bytes, file.ends_with(".xml") ? "text/xml" : "image/jpeg");
    });
}

}  // namespace demo
