/*
 * Makes the shop router on first use, keeps it for later calls, and ends its loads before letting
 * it go.
 */
#include "shell/AppNavigationServices.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ShopNavigator.h"
#include "platform/ui/UIApplication.h"

// A caller may still hold the router, so letting go of the pointer here would not by itself end
// its loads.
AppNavigationServices::~AppNavigationServices() { cancelRouterOperations(); }

std::shared_ptr<ShopNavigator> AppNavigationServices::shopNavigator() {
    if (!shopNavigator_) {
        auto& registry = platform::ClassRegistry::shared();
        if (registry.hasClass("CustomShopNavigator"))
            shopNavigator_ = registry.createAs<ShopNavigator>("CustomShopNavigator");
        // The registry makes the customer's router on the shared navigator; it opens screens on this one.
        if (shopNavigator_) shopNavigator_->setNavigator(&navigator_);
        // Also reached when the registered class yields no router, so callers get one either way.
        if (!shopNavigator_) shopNavigator_ = std::make_shared<ShopNavigator>(&navigator_);
    }
    return shopNavigator_;
}

void AppNavigationServices::cancelRouterOperations() {
    SC_ASSERT_MAIN_THREAD();
    if (shopNavigator_) shopNavigator_->cancelAsynchronousOperations();
}

void AppNavigationServices::releaseShopNavigator() {
    SC_ASSERT_MAIN_THREAD();
    // Comes before the reset: the cancel works through shopNavigator_ and would do nothing once
    // that is empty.
    cancelRouterOperations();
    shopNavigator_.reset();
}

platform::UIApplication* AppNavigationServices::application() const { return &platform::UIApplication::shared(); }
