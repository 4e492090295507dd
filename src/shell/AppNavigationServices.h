#pragma once
#include <memory>
#include "platform/ui/Geometry.h"
#include "toolkit/services/NavigationServices.h"

namespace platform {
class URLNavigator;
class UIWindow;
}  // namespace platform
class ShopNavigator;

// Where the application's screens go: the navigator the application opens on, the window launch makes, the
// router of the moment (the registered "CustomShopNavigator" when there is one, made on first use and let go on
// a memory warning) and the points where the fly-to-tab animations end, which the tab bars and the tablet
// navigation bar keep current. The application delegate owns it and hands it to screens as their
// NavigationServices. Main thread.
class AppNavigationServices : public NavigationServices {
public:
    explicit AppNavigationServices(platform::URLNavigator& navigator) : navigator_(navigator) {}
    ~AppNavigationServices() override;

    platform::URLNavigator& navigator() const override { return navigator_; }
    std::shared_ptr<ShopNavigator> shopNavigator() override;
    // The router made so far, without making one.
    std::shared_ptr<ShopNavigator> heldShopNavigator() const { return shopNavigator_; }
    // Ends the router's loads (its screens are about to go); the router stays.
    void cancelRouterOperations();
    // Ends the router's loads and lets it go; the next shopNavigator() makes a new one.
    void releaseShopNavigator();

    std::shared_ptr<platform::UIWindow> window() const override { return window_; }
    platform::UIApplication* application() const override;
    void setWindow(std::shared_ptr<platform::UIWindow> window) { window_ = std::move(window); }

    platform::CGPoint basketAnimationEndPoint() const override { return basketAnimationEndPoint_; }
    platform::CGPoint accountAnimationEndPoint() const override { return accountAnimationEndPoint_; }
    void setBasketAnimationEndPoint(platform::CGPoint point) { basketAnimationEndPoint_ = point; }
    void setAccountAnimationEndPoint(platform::CGPoint point) { accountAnimationEndPoint_ = point; }

private:
    platform::URLNavigator& navigator_;
    std::shared_ptr<platform::UIWindow> window_;
    std::shared_ptr<ShopNavigator> shopNavigator_;
    platform::CGPoint basketAnimationEndPoint_;
    platform::CGPoint accountAnimationEndPoint_;
};
