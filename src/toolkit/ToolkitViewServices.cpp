/*
 * Forwards the configuration layer's drawing requests to toolkit classes, so that layer depends
 * only on the config::ViewToolkit interface.
 */
#include "toolkit/ToolkitViewServices.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"
#include "toolkit/ZDRImageAdditions.h"

std::shared_ptr<platform::UIView> ToolkitViewServices::groupedCellBackground(
    platform::UITableView& table, const platform::NSIndexPath& path, platform::UIColorPtr fill,
    platform::UIColorPtr separator, platform::UIColorPtr border, double cornerRadius) {
    // The table and path go in at creation; the looks are set afterwards, with the colours moved
    // because they were taken by value.
    auto view = ZDRGroupedTableViewCellBackground::initForTableView(table, path);
    view->setFillColor(std::move(fill));
    view->setSeparatorColor(std::move(separator));
    view->setBorderColor(std::move(border));
    view->setCornerRadius(cornerRadius);
    return view;
}

platform::UIImagePtr ToolkitViewServices::imageForPDF(const std::string& name, platform::CGSize size) {
    return ZDRAdditions::imageForPDF(name, size);
}
