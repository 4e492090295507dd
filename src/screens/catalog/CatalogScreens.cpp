#include "screens/catalog/CatalogScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/catalog/CustomArticlePositionCell.h"
#include "screens/catalog/CustomDepartmentCell.h"
#include "screens/catalog/CustomListArticlePositionCell.h"
#include "screens/catalog/CustomQtyChangeArticlePositionCell.h"
#include "screens/catalog/CustomSearchArticleCell.h"
#include "screens/catalog/CustomSearchDepartmentCell.h"
#include "screens/catalog/DepartmentTableController.h"
#include "screens/catalog/ZDRScanViewController.h"
#include "screens/catalog/ZoomifyViewController.h"
#include "screens/common/CustomArticleCell.h"

void registerCatalogScreens() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<DepartmentTableController>("DepartmentTableController");
    // The list cells: the customer's drawn cells take the place of the plain ones by name.
    registry.add<CustomArticleCell>("CustomArticleCell", "CustomTableViewCell");
    registry.add<CustomSearchArticleCell>("CustomSearchArticleCell", "CustomArticleCell");
    registry.add<CustomDepartmentCell>("CustomDepartmentCell", "CustomTableViewCell");
    registry.add<CustomSearchDepartmentCell>("CustomSearchDepartmentCell", "CustomDepartmentCell");
    registry.add<CustomArticlePositionCell>("CustomArticlePositionCell", "CustomArticleCell");
    registry.add<CustomBasketArticlePositionCell>("CustomBasketArticlePositionCell", "CustomArticlePositionCell");
    registry.add<CustomListArticlePositionCell>("CustomListArticlePositionCell", "CustomArticlePositionCell");
    registry.add<CustomQtyChangeArticlePositionCell>("CustomQtyChangeArticlePositionCell", "CustomArticlePositionCell");
    registry.add<ZoomifyViewController>("ZoomifyViewController");
    registry.add<ZDRScanViewController>("ZDRScanViewController");
}
