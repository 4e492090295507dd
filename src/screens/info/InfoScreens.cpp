#include "screens/info/InfoScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/info/PhysicalStoreDatasource.h"
#include "screens/info/StoreListViewController.h"
#include "screens/info/StoreLocatorViewController.h"
#include "screens/info/SuppliersViewController.h"
#include "shell/AppDelegate.h"

void registerInfoScreens() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<StoreLocatorViewController, platform::UIViewController>();
    registry.add<StoreListViewController, platform::UIViewController>();
    registry.add<SuppliersViewController, platform::UIViewController>();
    // The application delegate's store source, reloaded after every successful sync.
    AppDelegate::screenServiceFactories().physicalStoreDatasource = [](const std::shared_ptr<ResourceAccess>& ra) {
        return std::static_pointer_cast<PhysicalStoreSource>(PhysicalStoreDatasource::make(ra));
    };
}
