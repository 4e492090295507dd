/*
 * Connects the toolkit to the configuration layer and to the class registry in one start-up call.
 * It first installs the drawing services, then registers classes so that they can be created by
 * name, and also installs the aggregate images for the scroller. Code such as the list screen then
 * asks the registry for a class by name and needs no knowledge of which class answers.
 */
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
    registry.add<SectionNameDefault>();
    // This cell's constructor takes a style and a reuse identifier, so it brings its own factory.
    // Each cell made this way carries the class name as its identifier, and code that dequeues
    // such cells has to use the same string.
    registry.add<ZDRFastScrollingTableViewCell, platform::UITableViewCell>([] {
        return std::make_shared<ZDRFastScrollingTableViewCell>(platform::UITableViewCellStyle::Default,
                                                               "ZDRFastScrollingTableViewCell");
    });
    registry.add<ShadowedTableView, platform::UITableView>();
    registry.add<ZDRToolsToolbar, platform::UIToolbar>();
    registry.add<ZDRShakeView, platform::UIView>();
    registry.add<ZDRTabBarController, platform::UIViewController>();
    registry.add<ZDRSimpleBar, platform::UIView>();
    registry.add<ContainerView, platform::UIScrollView>();
    registry.add<ZDRGridView, platform::UIScrollView>();
    registry.add<ZDRPagedScrollView, platform::UIScrollView>();
    registry.add<ZDRImageViewController, platform::UIViewController>();
    registry.add<ZDRIconButton, platform::UIControl>();
    // This class has no header of its own among the includes; it arrives through one of the other
    // toolkit headers, so dropping an include that seems unused can break this line.
    registry.add<ZDRScrollIndicatorView, platform::UIView>();
    registry.add<ZDRStretchView, platform::UIView>();
    // Views no screen makes yet, creatable by name like the rest.
    registry.add<ZDRWebView, platform::UIView>();
    registry.add<ZDRBufferedWebView, platform::UIView>();
    registry.add<AmountButton, platform::UIButton>();
    registry.add<ZDRThumbScrollView, platform::UIView>();
    registry.add<ZDRStateView, platform::UIView>();
    registry.add<ZDRTableHeaderView, platform::UIView>();
    registry.add<UILabelStrikeThrough, platform::UILabel>();
    registry.add<ToggleImage, platform::UIView>();
    // The configured image scroller's images are the model's image aggregates; list screens make their search
    // data source by name, so the catalogue's search can take its place.
    ScrollerAggregateImage::install();
    // TableModelViewController::searchDatasource() looks this name up and builds a plain
    // SearchDatasource itself when the lookup gives no usable object.
    registry.add<SearchDatasource>();
}
