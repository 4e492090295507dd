#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "toolkit/ScreenViewController.h"
#include "screens/catalog/ShopTiledView.h"
#include "toolkit/ZDRIconButton.h"

class ResourceAccess;

// One article image full screen, zoomable down to its finest detail: a ShopTiledView over the whole screen, a
// turning indicator while the image's properties load, a close button in the top right corner and one line of
// help at the bottom. Opened modally by the URL "catalog/article/zoomify/<cache name>" with the query value
// "zoomifyBaseURLString" (the router builds both from an article's first image tiling URL). Opened by the URL
// alone (the driver, a link), it reads the article id from the cache name ("<hex id>_<n>") and takes the first
// tiling URL of that article's detail record. It rotates to every
// orientation, keeping the image's centre and zoom. When the properties fail to load the screen stays usable
// with no image, and its bottom line says that the picture could not be loaded; tiles that cannot be had (the shop
// out of reach) leave holes, which the bottom line names until they are drawn. Main thread only.
class ZoomifyViewController : public ScreenViewController, public ShopTiledViewDelegate {
public:
    ZoomifyViewController() = default;

    void initWithCacheName(const std::string& cacheName, const platform::NavigatorQuery& query);
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    // None: the application's.
    void setResourceAccess(std::shared_ptr<ResourceAccess> access) { access_ = std::move(access); }

    const std::string& cacheName() const { return cacheName_; }
    const std::shared_ptr<ShopTiledView>& shopTiledView() const { return shopTiledView_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }
    const std::shared_ptr<ZDRIconButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::UILabel>& helpLabel() const { return helpLabel_; }

    // Dismisses the screen, animated.
    void closeButtonTapped();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }
    void willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;

    void beginsLoadingProperties(ShopTiledView&, const std::string& identifier) override;
    void endedLoadingProperties(ShopTiledView&, const std::string& identifier) override;
    void endedLoadingPropertiesWithError(ShopTiledView&, const std::string& identifier,
                                         const platform::ErrorPtr& error) override;
    // The line at the bottom says when the picture has holes, and gives its help again once they are filled.
    void missingTilesChanged(ShopTiledView&, bool missing) override;

    std::string className() const override { return "ZoomifyViewController"; }

    // The article whose detail names the image, from the cache name; none when the name holds no id.
    static std::optional<uint32_t> articleIdOfCacheName(const std::string& cacheName);

private:
    class DetailAnswer;
    // Starts the image once its base URL is known.
    void loadImage();

    std::shared_ptr<DetailAnswer> detailAnswer_;
    std::string cacheName_;
    std::string baseURLString_;
    std::shared_ptr<ResourceAccess> access_;
    std::shared_ptr<ShopTiledView> shopTiledView_;
    std::shared_ptr<platform::UIActivityIndicatorView> loadingIndicator_;
    std::shared_ptr<ZDRIconButton> closeButton_;
    std::shared_ptr<platform::UILabel> helpLabel_;
};
