#pragma once
#include <memory>
#include <set>
#include <string>
#include "platform/Mutex.h"
#include "platform/NetworkReachability.h"
#include "platform/Subscription.h"
#include "screens/catalog/ZDRZoomifyTileLoader.h"

class ResourceAccess;

// The tiles of one article image, fetched through the resource access (the tiled-image resource), each kept
// under the key "<cache name>_<tile index>" with the tile's Zoomify URL under the image's base URL. Tiles count
// as available exactly while the base URL's host is reachable; when it becomes reachable again the tiled view
// draws once more and asks again for the tiles that did not come.
//
// A tile that cannot be had (the shop out of reach, a damaged tile that could not be fetched again) leaves a hole
// in the picture; the loader counts such tiles until they are drawn after all, and posts kMissingTilesChange (object:
// the loader) on the drawing thread whenever the picture comes to have holes or has none left.
//
// Threads: loadTileWithIndex runs on the tiled layer's drawing threads and blocks each on its own synchronous
// load; it reads only what is fixed at creation. Reachability changes arrive on the thread that made them.
// Made through make(), owned by its tiled view.
class ShopTileLoader : public ZDRZoomifyTileLoader {
public:
    static constexpr const char* kMissingTilesChange = "ShopTileLoader_MissingTilesChange";

    // Without a resource access no tile loads. Refuses a broken geometry like its base.
    static std::shared_ptr<ShopTileLoader> make(std::string cacheName, std::string baseURL, platform::CGSize size,
                                                uint32_t tileSize, std::shared_ptr<ResourceAccess> access = nullptr);
    ~ShopTileLoader() override;

    const std::string& identifier() const { return identifier_; }
    const std::string& baseURL() const { return baseURL_; }
    // The key a tile is kept under.
    std::string tileKey(uint32_t index) const;

    platform::UIImagePtr loadTileWithIndex(ZDRTileCoordinate coordinate, uint32_t index) override;
    // Whether a tile asked for could not be had and has not been drawn since. Any thread.
    bool hasMissingTiles() const;
    // The reachability monitor's report.
    void networkStatusChanged();

    // The host part of a URL ("" when it has none).
    static std::string hostOfURL(const std::string& url);

    std::string className() const override { return "ShopTileLoader"; }

private:
    ShopTileLoader(std::string cacheName, std::string baseURL, platform::CGSize size, uint32_t tileSize,
                   std::shared_ptr<ResourceAccess> access);
    // Every registration of the loader, made once by make(); the handle ends it with the loader.
    void subscribe();
    // Counts the tile missing or drawn, and tells when the picture's holes come or go.
    void noteTile(uint32_t index, bool drawn);

    const std::string identifier_;
    const std::string baseURL_;
    const std::shared_ptr<ResourceAccess> access_;
    std::shared_ptr<platform::NetworkReachability> reachability_;
    platform::Subscription reachabilityChanged_;
    mutable platform::Mutex missingLock_;
    std::set<uint32_t> missing_ SC_GUARDED_BY(missingLock_);
};
