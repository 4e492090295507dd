#pragma once
#include <memory>
#include <string>
#include "foundation/ZDRIdent.h"
#include "model/Receivers.h"
#include "platform/Subscription.h"
#include "platform/ui/UIView.h"
#include "screens/catalog/ZDRTiledScrollView.h"

class ModelServices;
class ResourceAccess;
class ShopTiledView;

// Told when an image's properties start and end loading; every message optional. Main thread.
class ShopTiledViewDelegate {
public:
    virtual ~ShopTiledViewDelegate() = default;
    virtual void beginsLoadingProperties(ShopTiledView&, const std::string& /*identifier*/) {}
    virtual void endedLoadingProperties(ShopTiledView&, const std::string& /*identifier*/) {}
    virtual void endedLoadingPropertiesWithError(ShopTiledView&, const std::string& /*identifier*/,
                                                 const platform::ErrorPtr&) {}
    // The shown picture came to have tiles that could not be had (holes), or has none left.
    virtual void missingTilesChanged(ShopTiledView&, bool /*missing*/) {}
};

// Turns a cache name and a Zoomify base URL into a zoomable image: it loads the image's properties through the
// resource access, checks them, and then shows a ZDRTiledScrollView over a ZDRTiledView whose ShopTileLoader
// fetches the tiles. Each loadTiledImage starts over (earlier views go, answers for an earlier key are ignored);
// leaving the superview cancels a load still under way.
//
// The properties are downloaded input: a document with a zero side or tile size, or one that would need more
// levels than a tiled view has, ends the load with an error instead of an image. A base URL without a scheme is
// taken as a path on the shop's resource server.
//
// Threads: main thread. The answers of the resource access arrive on the engine's thread and are moved to the
// main loop; the object that receives them holds this view weakly, so a load under way keeps nothing alive.
class ShopTiledView : public platform::UIView {
public:
    explicit ShopTiledView(const platform::CGRect& frame = platform::CGRectZero);
    ~ShopTiledView() override;

    std::shared_ptr<ShopTiledViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<ShopTiledViewDelegate>& delegate) { delegate_ = delegate; }
    // The store access (the resource access of the moment, and the service address tiles are relative to).
    void setStore(std::weak_ptr<ModelServices> store) { store_ = std::move(store); }
    // A resource access of its own (tests); none: the store's.
    void setResourceAccess(std::shared_ptr<ResourceAccess> access) { access_ = std::move(access); }

    void loadTiledImage(const std::string& cacheName, const std::string& baseURL);
    // The key of the properties load under way; none when there is none.
    const ZDRIdentPtr& ident() const { return ident_; }
    const std::string& baseURL() const { return baseURL_; }
    // The image's scroll view once the properties came.
    std::shared_ptr<ZDRTiledScrollView> tiledScrollView() const;

    void adjustToBounds(const platform::CGRect& bounds);
    void adjustToBounds() { adjustToBounds(bounds()); }

    // The answers, on the main thread.
    void setTiledImageProperties(const RecordPtr<RTiledImageProperties>& properties, const ZDRIdentPtr& key);
    void loadTiledImagePropertiesError(const platform::ErrorPtr& error, const ZDRIdentPtr& key);

    // A base URL made absolute: one with a scheme as it is; a path joined to the origin of the resource URL.
    static std::string resolvedBaseURL(const std::string& baseURL, const std::string& resourceURL);

    void willMoveToSuperview(const std::shared_ptr<platform::UIView>& superview) override;
    std::string className() const override { return "ShopTiledView"; }

private:
    class Answers;
    std::shared_ptr<ResourceAccess> access() const;
    void cancelLoad();

    std::weak_ptr<ShopTiledViewDelegate> delegate_;
    std::shared_ptr<ResourceAccess> access_;
    std::weak_ptr<ModelServices> store_;
    ZDRIdentPtr ident_;
    std::string baseURL_;
    std::shared_ptr<Answers> answers_;
    platform::Subscription missingTiles_;  // of the shown picture's loader
};
