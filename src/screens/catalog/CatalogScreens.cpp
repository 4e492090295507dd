#include "screens/catalog/CatalogScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/catalog/AsyncGridView.h"
#include "screens/catalog/AttributeCell.h"
#include "screens/catalog/CustomArticlePositionCell.h"
#include "screens/catalog/CustomDepartmentGridView.h"
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include "screens/catalog/ArticleAvailabilityViewControllerIPad.h"
#include "screens/catalog/ArticleDetailSeparatorBackground.h"
#include "screens/catalog/ArticleStockViewController.h"
#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "screens/catalog/ArticleDetailViewCellIPad.h"
#include "screens/catalog/CustomArticleDetailViewCellIPad.h"
#include "screens/catalog/AsyncViewCell.h"
#include "screens/catalog/CustomPriceViewCell.h"
#include "screens/catalog/InfoPageViewController.h"
#include "screens/catalog/PagePreviewCell.h"
#include "screens/catalog/PageViewControllerIPad.h"
#include "screens/catalog/PhysicalStoreViewController.h"
#include "screens/catalog/TermsAndConditionsPageViewController.h"
#include "screens/catalog/PriceViewCellIPad.h"
#include "screens/catalog/CustomDepartmentCell.h"
#include "screens/catalog/CustomListArticlePositionCell.h"
#include "screens/catalog/CustomQtyChangeArticlePositionCell.h"
#include "screens/catalog/CustomSearchArticleCell.h"
#include "screens/catalog/CustomSearchDepartmentCell.h"
#include "screens/catalog/DepartmentGridController.h"
#include "screens/catalog/DepartmentShowcaseViewController.h"
#include "screens/catalog/DepartmentGridControllerIPad.h"
#include "screens/catalog/DepartmentStretchViewController.h"
#include "screens/catalog/DepartmentIconOverride.h"
#include "screens/catalog/DepartmentTableController.h"
#include "screens/catalog/DepartmentTableControllerIPad.h"
#include "screens/catalog/SearchViewController.h"
#include "screens/catalog/SearchViewControllerIPad.h"
#include "screens/catalog/ShelfImageView.h"
#include "screens/catalog/ZDRScanViewController.h"
#include "screens/catalog/ZoomifyViewController.h"
#include "screens/common/CustomArticleCell.h"
#include "shell/AppDelegate.h"

void registerCatalogScreens(platform::ClassRegistry& registry) {
    registry.add<DepartmentTableController>();
    // The list cells: the customer's drawn cells take the place of the plain ones by name.
    registry.add<CustomArticleCell, CustomTableViewCell>();
    registry.add<CustomSearchArticleCell, CustomArticleCell>();
    registry.add<CustomDepartmentCell, CustomTableViewCell>();
    registry.add<CustomSearchDepartmentCell, CustomDepartmentCell>();
    registry.add<CustomArticlePositionCell, CustomArticleCell>();
    registry.add<CustomBasketArticlePositionCell, CustomArticlePositionCell>();
    registry.add<CustomListArticlePositionCell, CustomArticlePositionCell>();
    registry.add<CustomQtyChangeArticlePositionCell, CustomArticlePositionCell>();
    registry.add<ZoomifyViewController>();
    registry.add<ZDRScanViewController>();
    // The search tab's screen; the tablet shell's search popover makes the variant by its name.
    registry.add<SearchViewController>();
    registry.add<SearchViewControllerIPad, SearchViewController>();
    // The department screens by style and their parts.
    registry.add<DepartmentGridController>();
    registry.add<DepartmentGridControllerIPad, DepartmentGridController>();
    registry.add<DepartmentTableControllerIPad, DepartmentTableController>();
    registry.add<StretchViewController>();
    registry.add<DepartmentShowcaseViewController>();
    registry.add<DepartmentStretchViewController, StretchViewController>();
    registry.add<DepartmentGridView>();
    registry.add<ArticleGridView>();
    registry.add<TeaserGridView>();
    registry.add<ConfiguratorGridView>();
    registry.add<CustomDepartmentGridView, DepartmentGridView>();
    ContainerShelfSource::setCurrent(std::make_shared<ShelfImageView::Source>());
    AppDelegate::screenServiceFactories().departmentIconOverride = [](uint32_t shopId) {
        return std::make_shared<DepartmentIconOverride>(shopId);
    };
    registry.add<ArticleStockViewController>();
    // The tablet detail's availability box, its popover list and the detail's row separator.
    registry.add<AsyncViewCell, platform::UIView>();
    registry.add<ArticleAvailabilityOverviewCell, AsyncViewCell>();
    registry.add<ArticleAvailabilityViewControllerIPad>();
    registry.add<ArticleDetailSeparatorBackground, platform::UIView>();
    // The detail's price row: made by name, so the customer's row takes the plain one's place.
    registry.add<PriceViewCell, platform::UITableViewCell>(
        [] { return std::make_shared<PriceViewCell>(platform::UITableViewCellStyle::Default, ""); });
    registry.add<CustomPriceViewCell, PriceViewCell>(
        [] { return std::make_shared<CustomPriceViewCell>(platform::UITableViewCellStyle::Default, ""); });
    registry.add<PriceViewCellIPad, PriceViewCell>();
    // Content pages; the tablet's takes the phone's place by name on a tablet.
    registry.add<PageViewController>();
    registry.add<PageViewControllerIPad, PageViewController>();
    // Page rows for a screen that wants them (none of ours does).
    registry.add<PagePreviewCell, platform::UITableViewCell>();
    registry.add<AttributeCell, platform::UITableViewCell>();
    // The information tab, the terms and a store's page are content pages too.
    registry.add<InfoPageViewController, PageViewController>();
    registry.add<TermsAndConditionsPageViewController, InfoPageViewController>();
    registry.add<PhysicalStoreViewController>();
    // The article detail and its top cell, made by name: on a tablet the tablet cell, and with the customer's
    // classes the customer's drawing.
    registry.add<ArticleDetailViewController>();
    registry.add<ArticleDetailViewControllerIPad, ArticleDetailViewController>();
    registry.add<ArticleDetailViewCell, platform::UITableViewCell>();
    registry.add<ArticleDetailViewCellIPad, ArticleDetailViewCell>();
    registry.add<CustomArticleDetailViewCell, ArticleDetailViewCell>();
    registry.add<CustomArticleDetailViewCellIPad, CustomArticleDetailViewCell>();
}
