/*
 * Loads single tiles of a zoomable image synchronously and keeps track of those that failed.
 * make() builds the loader and subscribes it to the reachability of the base URL's host, which
 * switches the tiles between available and unavailable. Each load then reports its outcome to
 * noteTile, which keeps the set of missing tiles under a lock and posts a notification when that
 * set becomes empty or stops being so.
 */
#include "screens/catalog/ShopTileLoader.h"
#include "foundation/ZDRIdent.h"
#include "model/RRawRecord.h"
#include "model/ResourceAccess.h"
#include "platform/NotificationCenter.h"
#include "platform/Log.h"
#include "screens/catalog/ZDRZoomifyURLUtil.h"

std::shared_ptr<ShopTileLoader> ShopTileLoader::make(std::string cacheName, std::string baseURL, platform::CGSize size,
                                                     uint32_t tileSize, std::shared_ptr<ResourceAccess> access) {
    // The constructor is private, so std::make_shared cannot be used here. subscribe() has to wait
    // until the shared_ptr exists, because it calls shared_from_this().
    std::shared_ptr<ShopTileLoader> loader(
        new ShopTileLoader(std::move(cacheName), std::move(baseURL), size, tileSize, std::move(access)));
    loader->subscribe();
    return loader;
}

ShopTileLoader::ShopTileLoader(std::string cacheName, std::string baseURL, platform::CGSize size, uint32_t tileSize,
                               std::shared_ptr<ResourceAccess> access)
    : ZDRZoomifyTileLoader(size, tileSize),
      identifier_(std::move(cacheName)),
      baseURL_(std::move(baseURL)),
      access_(std::move(access)) {}

ShopTileLoader::~ShopTileLoader() {
    if (reachability_) reachability_->stopNotifier();
}

void ShopTileLoader::subscribe() {
    reachability_ = platform::NetworkReachability::reachabilityWithHostName(hostOfURL(baseURL_));
    // Weak, so the observer stored in the loader does not keep the loader itself alive.
    std::weak_ptr<ShopTileLoader> weak = std::static_pointer_cast<ShopTileLoader>(shared_from_this());
    // Heard on the thread that made the change: the availability follows at once.
    reachabilityChanged_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::NetworkReachability::kChangedNotification, reachability_.get(),
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->networkStatusChanged();
        });
    // Sets the starting availability without waiting for a change. The observer is already
    // registered, so a change reported from here on is heard.
    networkStatusChanged();
    reachability_->startNotifier();
}

void ShopTileLoader::networkStatusChanged() { setTilesAvailable(reachability_ && reachability_->isReachable()); }

std::string ShopTileLoader::tileKey(uint32_t index) const { return identifier_ + "_" + std::to_string(index); }

platform::UIImagePtr ShopTileLoader::loadTileWithIndex(ZDRTileCoordinate c, uint32_t index) {
    if (!access_) return nullptr;
    std::string url = ZDRZoomifyURLUtil::tileURLWithBaseURL(baseURL_, index, c.level, c.column, c.row);
    auto record = access_->loadTiledImageSync(ZDRIdentExternal::make(tileKey(index), url));
    platform::UIImagePtr image;
    // No record and an empty record both leave the image null, as do bytes that do not decode to a
    // picture, and the tile is then noted as missing.
    if (record && record->bytes().size() > 0) {
        const uint8_t* bytes = record->bytes().data();
        image = platform::UIImage::imageWithData(std::vector<uint8_t>(bytes, bytes + record->bytes().size()));
    }
    noteTile(index, image != nullptr);
    platform::log::write(platform::LogLevel::Debug, "tile " + tileKey(index) + " level " + std::to_string(c.level) +
                                                        " column " + std::to_string(c.column) + " row " +
                                                        std::to_string(c.row) + (image ? ": drawn" : ": missing"));
    return image;
}

bool ShopTileLoader::hasMissingTiles() const {
    platform::MutexLock lock(missingLock_);
    return !missing_.empty();
}

void ShopTileLoader::noteTile(uint32_t index, bool drawn) {
    bool changed = false;
    {
        platform::MutexLock lock(missingLock_);
        const bool before = !missing_.empty();
        // The set holds each index once, so repeated failures of one tile need just one successful
        // load to clear it.
        if (drawn) missing_.erase(index);
        else missing_.insert(index);
        // True just when the set goes from empty to filled or back. If 4 fails and then 7, only
        // the first is told; when both are drawn later, only the second is.
        changed = before != !missing_.empty();
    }
    // Outside the lock: an observer may ask hasMissingTiles at once.
    if (changed) platform::NotificationCenter::defaultCenter().post(kMissingTilesChange, this);
}

std::string ShopTileLoader::hostOfURL(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Drops user information up to the last "@", so "user@host:8080" becomes "host:8080".
    if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // A bracketed host contains colons of its own, so it is cut at the bracket and not at the
    // first colon: "[a:b]:80" gives "a:b". Without a closing bracket there is no host.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? std::string{} : authority.substr(1, close - 1);
    }
    // Without a port find returns npos, and substr then keeps the whole text.
    return authority.substr(0, authority.find(':'));
}
