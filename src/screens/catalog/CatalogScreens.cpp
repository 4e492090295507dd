#include "screens/catalog/CatalogScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/catalog/DepartmentTableController.h"

void registerCatalogScreens() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<DepartmentTableController>("DepartmentTableController");
}
