#include "toolkit/ToolkitClasses.h"
#include <memory>
#include "platform/ClassRegistry.h"
#include "toolkit/SectionNameDefault.h"
#include "toolkit/ContainerView.h"
#include "toolkit/ShadowedTableView.h"
#include "toolkit/ToolkitViewServices.h"
#include "toolkit/ZDRFastScrollingTableViewCell.h"
#include "toolkit/ZDRGridView.h"
#include "toolkit/ZDRIconButton.h"
#include "toolkit/ZDRImageViewController.h"
#include "toolkit/ZDRPagedScrollView.h"
#include "toolkit/ZDRShakeView.h"
#include "toolkit/ZDRTabBarController.h"
#include "toolkit/ZDRSimpleBar.h"
#include "toolkit/ZDRStretchView.h"
#include "toolkit/ZDRToolsToolbar.h"
#include "toolkit/AmountButton.h"
#include "toolkit/ToggleImage.h"
#include "toolkit/UILabelStrikeThrough.h"
#include "toolkit/ZDRBufferedWebView.h"
#include "toolkit/ZDRStateView.h"
#include "toolkit/ZDRTableHeaderView.h"
#include "toolkit/ZDRThumbScrollView.h"
#include "toolkit/ZDRWebView.h"
#include "toolkit/ScrollerAggregateImage.h"
#include "toolkit/SearchDatasource.h"

void registerToolkitClasses() {
    // The configuration's themes and backgrounds draw through the toolkit from now on.
    config::ViewToolkit::setCurrent(std::make_shared<ToolkitViewServices>());

    auto& registry = platform::ClassRegistry::shared();
    registry.add<SectionNameDefault>("SectionNameDefault");
    registry.registerClass("ZDRFastScrollingTableViewCell", [] {
        return std::static_pointer_cast<platform::Object>(std::make_shared<ZDRFastScrollingTableViewCell>(
            platform::UITableViewCellStyle::Default, "ZDRFastScrollingTableViewCell"));
    }, "UITableViewCell");
    registry.add<ShadowedTableView>("ShadowedTableView", "UITableView");
    registry.add<ZDRToolsToolbar>("ZDRToolsToolbar", "UIToolbar");
    registry.add<ZDRShakeView>("ZDRShakeView", "UIView");
    registry.add<ZDRTabBarController>("ZDRTabBarController", "UIViewController");
    registry.add<ZDRSimpleBar>("ZDRSimpleBar", "UIView");
    registry.add<ContainerView>("ContainerView", "UIScrollView");
    registry.add<ZDRGridView>("ZDRGridView", "UIScrollView");
    registry.add<ZDRPagedScrollView>("ZDRPagedScrollView", "UIScrollView");
    registry.add<ZDRImageViewController>("ZDRImageViewController", "UIViewController");
    registry.add<ZDRIconButton>("ZDRIconButton", "UIControl");
    registry.add<ZDRScrollIndicatorView>("ZDRScrollIndicatorView", "UIView");
    registry.add<ZDRStretchView>("ZDRStretchView", "UIView");
    // Views no screen makes yet, creatable by name like the rest.
    registry.add<ZDRWebView>("ZDRWebView", "UIView");
    registry.add<ZDRBufferedWebView>("ZDRBufferedWebView", "UIView");
    registry.add<AmountButton>("AmountButton", "UIButton");
    registry.add<ZDRThumbScrollView>("ZDRThumbScrollView", "UIView");
    registry.add<ZDRStateView>("ZDRStateView", "UIView");
    registry.add<ZDRTableHeaderView>("ZDRTableHeaderView", "UIView");
    registry.add<UILabelStrikeThrough>("UILabelStrikeThrough", "UILabel");
    registry.add<ToggleImage>("ToggleImage", "UIView");
    // The configured image scroller's images are the model's image aggregates; list screens make their search
    // data source by name, so the catalogue's search can take its place.
    ScrollerAggregateImage::install();
    registry.add<SearchDatasource>("SearchDatasource");
}
