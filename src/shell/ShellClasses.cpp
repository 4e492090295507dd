#include "shell/ShellClasses.h"
#include "platform/ClassRegistry.h"
#include "shell/AppDelegate.h"
#include "shell/CustomizableTabBarController.h"
#include "shell/ShopNavigationController.h"
#include "shell/TabBarController.h"
#include "shell/ShopNavigator.h"

void registerShellClasses() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<AppDelegate>("AppDelegate");
    registry.add<ShopNavigator>("ShopNavigator");
    registry.add<TabBarController>("TabBarController", "UITabBarController");
    registry.add<CustomizableTabBarController>("CustomizableTabBarController", "ZDRTabBarController");
    registry.add<ShopNavigationController>("ShopNavigationController", "UINavigationController");
}
