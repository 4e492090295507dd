/*
 * Takes an image from its cache name and base URL to a scrollable tiled view, in two steps.
 * loadTiledImage clears the earlier picture, sets the key of the new load and asks for the image's
 * properties. The answer comes back through Answers on the main loop, where it is accepted if its
 * key still matches ident_, and either builds the loader, tiled view and scroll view or reports an
 * error to the delegate. ident_ and answers_ together stand for the load under way and are set and
 * cleared as a pair around each request.
 */
#include "screens/catalog/ShopTiledView.h"
#include "config/ZDRApplicationConfig.h"
#include "model/ModelServices.h"
#include "model/RTiledImageProperties.h"
#include "model/ResourceAccess.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "screens/catalog/ShopTileLoader.h"
#include "screens/catalog/ZDRZoomifyProperties.h"
#include "screens/catalog/ZDRZoomifyURLUtil.h"

// The resource access's receiver of one view: it moves each answer to the main loop, to the view if it is
// still there.
class ShopTiledView::Answers : public TiledImagePropertiesReceiver {
public:
    explicit Answers(std::weak_ptr<ShopTiledView> view) : view_(std::move(view)) {}
    void setTiledImageProperties(const RecordPtr<RTiledImageProperties>& properties, const ZDRIdentPtr& key) override {
        // The lambda captures properties and key by value, since it runs after this call, and its
        // references, have ended.
        platform::MainLoop::post(view_,
                                 [properties, key](auto& self) { self.setTiledImageProperties(properties, key); });
    }
    void loadTiledImagePropertiesError(const platform::ErrorPtr& error, const ZDRIdentPtr& key) override {
        platform::MainLoop::post(view_, [error, key](auto& self) { self.loadTiledImagePropertiesError(error, key); });
    }

private:
    std::weak_ptr<ShopTiledView> view_;
};

ShopTiledView::ShopTiledView(const platform::CGRect& frame) : UIView(frame) {}

ShopTiledView::~ShopTiledView() = default;

// May be null, when there is no access of its own and the store has gone. loadTiledImage and
// cancelLoad check for that, and the tile loader then loads no tile.
std::shared_ptr<ResourceAccess> ShopTiledView::access() const {
    if (access_) return access_;
    auto store = store_.lock();
    return store ? store->ra() : nullptr;
}

std::string ShopTiledView::resolvedBaseURL(const std::string& baseURL, const std::string& resourceURL) {
    if (baseURL.find("://") != std::string::npos || resourceURL.empty()) return baseURL;
    size_t scheme = resourceURL.find("://");
    if (scheme == std::string::npos) return baseURL;
    size_t pathStart = resourceURL.find_first_of("/?#", scheme + 3);
    std::string origin = resourceURL.substr(0, pathStart);
    return origin + (baseURL.starts_with("/") ? "" : "/") + baseURL;
}

void ShopTiledView::loadTiledImage(const std::string& cacheName, const std::string& baseURL) {
    SC_ASSERT_MAIN_THREAD();
    // Has to come before ident_ and answers_ are replaced, as the earlier request is cancelled by
    // that very pair.
    cancelLoad();
    // Ends the subscription to the earlier picture's loader before its views are removed.
    missingTiles_ = {};
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    if (auto d = delegate()) d->beginsLoadingProperties(*this, cacheName);
    std::string resourceURL;
    if (auto store = store_.lock())
        if (auto config = store->applicationConfig()) resourceURL = config->resourceurl().value_or("");
    baseURL_ = resolvedBaseURL(baseURL, resourceURL);
    ident_ = ZDRIdentExternal::make(cacheName, ZDRZoomifyURLUtil::propertyURLWithBaseURL(baseURL_));
    auto ra = access();
    if (!ra) {
        // Runs the same path as a failed request, which needs ident_ to be set already. The
        // delegate therefore hears the end of the load before this method returns.
        loadTiledImagePropertiesError(platform::makeError("ShopTiledView", 1, "No resource access to load the image."),
                                      ident_);
        return;
    }
    // Kept in a member so that cancelLoad can hand the same receiver back. shared_from_this()
    // requires the view to be owned by a shared_ptr.
    answers_ = std::make_shared<Answers>(std::static_pointer_cast<ShopTiledView>(shared_from_this()));
    ra->loadTiledImageProperties(ident_, answers_);
}

void ShopTiledView::setTiledImageProperties(const RecordPtr<RTiledImageProperties>& properties, const ZDRIdentPtr& key) {
    SC_ASSERT_MAIN_THREAD();
    // An answer for an earlier image, or for none.
    if (!ident_ || !key || key->identifier() != ident_->identifier()) return;
    // Copied first, because the key is cleared next while the delegate and the loader still need
    // its text. With ident_ empty, a second answer for this load fails the test above.
    std::string identifier = ident_->identifier();
    ident_.reset();
    answers_.reset();
    // Missing properties become zero sizes, so they are refused by the same check as a broken
    // document.
    ZDRZoomifyProperties sizes = properties ? ZDRZoomifyProperties(properties->width(), properties->height(),
                                                                   properties->tileSize())
                                            : ZDRZoomifyProperties(0, 0, 0);
    if (auto error = sizes.check()) {
        SC_LOG_WNG("refused the properties of the tiled image " + identifier + ": " + error->message());
        if (auto d = delegate()) d->endedLoadingPropertiesWithError(*this, identifier, error);
        return;
    }
    if (auto d = delegate()) d->endedLoadingProperties(*this, identifier);
    auto loader = ShopTileLoader::make(identifier, baseURL_, {double(sizes.width()), double(sizes.height())},
                                       sizes.tileSize(), access());
    // Heard on the drawing thread that found the hole; the delegate hears it on the main loop.
    std::weak_ptr<ShopTiledView> weak = std::static_pointer_cast<ShopTiledView>(shared_from_this());
    // Weak, so the observer does not own the loader. A message still queued when the loader has
    // gone finds nothing and tells the delegate nothing.
    std::weak_ptr<ShopTileLoader> shown = loader;
    // Registered before the tiled view exists, so no tile can be asked for through it while nobody
    // listens. Passing the loader as the object limits this to its own posts.
    missingTiles_ = platform::NotificationCenter::defaultCenter().addObserver(
        ShopTileLoader::kMissingTilesChange, loader.get(), [weak, shown](const platform::Notification&) {
            platform::MainLoop::post(weak, [shown](ShopTiledView& self) {
                auto current = shown.lock();
                // The state is asked for on delivery and not when the change was posted, so the
                // delegate gets what holds at that moment.
                if (auto d = self.delegate(); d && current) d->missingTilesChanged(self, current->hasMissingTiles());
            });
        });
    auto tiled = ZDRTiledView::make(loader);
    platform::CGRect b = bounds();
    auto scroll = std::make_shared<ZDRTiledScrollView>(platform::CGRectMake(0, 0, b.size.width, b.size.height));
    scroll->setTiledView(tiled);
    addSubview(scroll);
}

void ShopTiledView::loadTiledImagePropertiesError(const platform::ErrorPtr& error, const ZDRIdentPtr& key) {
    SC_ASSERT_MAIN_THREAD();
    if (!ident_ || !key || key->identifier() != ident_->identifier()) return;
    // loadTiledImage passes ident_ itself as the key, and key is a reference, so the reset below
    // empties key too. Only this copy may be used after it.
    std::string identifier = ident_->identifier();
    ident_.reset();
    answers_.reset();
    // Comes last, with the load already cleared, so a delegate that starts another load from here
    // does not have its new key wiped.
    if (auto d = delegate()) d->endedLoadingPropertiesWithError(*this, identifier, error);
}

// Null until the properties have been accepted, and again from the next loadTiledImage until its
// own answer.
std::shared_ptr<ZDRTiledScrollView> ShopTiledView::tiledScrollView() const {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& view : subviews())
        if (auto scroll = std::dynamic_pointer_cast<ZDRTiledScrollView>(view)) return scroll;
    return nullptr;
}

void ShopTiledView::adjustToBounds(const platform::CGRect& b) {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& view : subviews())
        if (auto scroll = std::dynamic_pointer_cast<ZDRTiledScrollView>(view)) scroll->adjustToRotatedBounds(b);
}

void ShopTiledView::cancelLoad() {
    // Both are empty when no load is under way, and nothing is cancelled then.
    if (ident_ && answers_)
        if (auto ra = access()) ra->cancelLoadTiledImageProperties(ident_, answers_);
    // Cleared even without a resource access: an answer already waiting on the main loop then
    // finds no key and is dropped.
    ident_.reset();
    answers_.reset();
}

void ShopTiledView::willMoveToSuperview(const std::shared_ptr<platform::UIView>& superview) {
    // A null superview means the view is being removed. A move to another superview lets the load
    // go on.
    if (!superview) cancelLoad();
    UIView::willMoveToSuperview(superview);
}
