#pragma once
#include <memory>
#include <string>
#include "platform/NetworkReachability.h"
#include "platform/Subscription.h"
#include "screens/catalog/ZDRZoomifyTileLoader.h"

class ResourceAccess;

// The tiles of one article image, fetched through the resource access (the tiled-image resource), each kept
// under the key "<cache name>_<tile index>" with the tile's Zoomify URL under the image's base URL. Tiles count
// as available exactly while the base URL's host is reachable; when it becomes reachable again the tiled view
// draws once more and asks again for the tiles that did not come.
//
// Threads: loadTileWithIndex runs on the tiled layer's drawing threads and blocks each on its own synchronous
// load; it reads only what is fixed at creation. Reachability changes arrive on the thread that made them.
// Made through make(), owned by its tiled view.
class ShopTileLoader : public ZDRZoomifyTileLoader {
public:
    // Without a resource access no tile loads. Refuses a broken geometry like its base.
    static std::shared_ptr<ShopTileLoader> make(std::string cacheName, std::string baseURL, platform::CGSize size,
                                                uint32_t tileSize, std::shared_ptr<ResourceAccess> access = nullptr);
    ~ShopTileLoader() override;

    const std::string& identifier() const { return identifier_; }
    const std::string& baseURL() const { return baseURL_; }
    // The key a tile is kept under.
    std::string tileKey(uint32_t index) const;

    platform::UIImagePtr loadTileWithIndex(ZDRTileCoordinate coordinate, uint32_t index) override;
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

    const std::string identifier_;
    const std::string baseURL_;
    const std::shared_ptr<ResourceAccess> access_;
    std::shared_ptr<platform::NetworkReachability> reachability_;
    platform::Subscription reachabilityChanged_;
};
