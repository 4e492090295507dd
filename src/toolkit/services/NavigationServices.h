#pragma once
#include <memory>
#include "platform/ui/Geometry.h"

namespace platform {
class UIApplication;
class URLNavigator;
class UIWindow;
}  // namespace platform
class ShopNavigator;

// Where screens go and what they open on: the application's navigator, the router of the moment, the window and
// the points where the fly-to-tab animations end. Main thread.
class NavigationServices {
public:
    virtual ~NavigationServices() = default;
    // The navigator that opens the screens.
    virtual platform::URLNavigator& navigator() const = 0;
    // The router that opens catalogue places (departments, articles, stores); none before launch.
    virtual std::shared_ptr<ShopNavigator> shopNavigator() { return nullptr; }
    virtual std::shared_ptr<platform::UIWindow> window() const { return nullptr; }
    // The application, which opens addresses outside the program; none where nothing may leave the screen.
    virtual platform::UIApplication* application() const { return nullptr; }
    // Screen points where the add-to-basket and the save-to-account animations end.
    virtual platform::CGPoint basketAnimationEndPoint() const { return {}; }
    virtual platform::CGPoint accountAnimationEndPoint() const { return {}; }
};
