#include "screens/catalog/CatalogScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/catalog/ZDRScanViewController.h"
#include "screens/catalog/ZoomifyViewController.h"

void registerCatalogScreens() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<ZoomifyViewController>("ZoomifyViewController");
    registry.add<ZDRScanViewController>("ZDRScanViewController");
}
