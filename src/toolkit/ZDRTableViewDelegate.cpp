#include "toolkit/ZDRTableViewDelegate.h"
#include "platform/Mutex.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRTableViewDataSource.h"
#include "platform/ThreadChecker.h"

using datasource::hasLoaded;
using datasource::isKindOf;

namespace {
platform::Mutex& navigatorMutex() {
    static platform::Mutex m;
    return m;
}
std::shared_ptr<TableSelectionNavigator>& installedNavigator() {
    static std::shared_ptr<TableSelectionNavigator> n;
    return n;
}
}  // namespace

void ZDRTableViewDelegate::setNavigator(std::shared_ptr<TableSelectionNavigator> navigator) {
    platform::MutexLock lock(navigatorMutex());
    installedNavigator() = std::move(navigator);
}

std::shared_ptr<TableSelectionNavigator> ZDRTableViewDelegate::navigator() {
    platform::MutexLock lock(navigatorMutex());
    return installedNavigator();
}

std::shared_ptr<platform::UIViewController> owningViewController(const platform::UIView& view) {
    for (auto responder = view.nextResponder(); responder; responder = responder->nextResponder())
        if (auto controller = std::dynamic_pointer_cast<platform::UIViewController>(responder)) return controller;
    return nullptr;
}

ZDRTableViewDelegate::ZDRTableViewDelegate(std::shared_ptr<ZDRAsyncFetchedResultsController> controller)
    : controller_(std::move(controller)) {}

std::optional<double> ZDRTableViewDelegate::heightForRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    if (controller_ && controller_->isArticleRowMadeOnRequest(path))
        return double(ListShopConfig::getFloat(config::kScopeCatalog, "articleRowHeight"));
    auto element = controller_ ? controller_->objectAtIndexPath(path) : nullptr;
    if (!element) return 0.0;
    if (auto ready = std::dynamic_pointer_cast<ZDRConfiguredContainerViewDelegate>(table.dataSource()))
        if (!ready->isObjectReadyToDraw(element)) return 0.0;
    const char* key = nullptr;
    if (isKindOf(*element, "AggregateArticle")) key = "articleRowHeight";
    else if (isKindOf(*element, "AggregateDepartment")) key = "departmentRowHeight";
    else if (isKindOf(*element, "AggregatePosition")) key = "positionRowHeight";
    if (!key) return 0.0;
    return double(ListShopConfig::getFloat(config::kScopeCatalog, key));
}

std::optional<double> ZDRTableViewDelegate::heightForHeaderInSection(platform::UITableView&, long) {
    return controller_ && controller_->isGrouped() ? 20.0 : 0.0;
}

std::shared_ptr<platform::UIView> ZDRTableViewDelegate::viewForHeaderInSection(platform::UITableView& table, long section) {
    auto source = table.dataSource();
    if (!source) return nullptr;
    auto title = source->titleForHeaderInSection(table, section);
    return title ? viewWithTitle(*title) : nullptr;
}

std::shared_ptr<platform::UIView> ZDRTableViewDelegate::viewWithTitle(const std::string& title) {
    SC_ASSERT_MAIN_THREAD();
    auto view = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 320, 20));
    view->setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "sectionHeaderBackgroundColor"));
    auto label = std::make_shared<platform::UILabel>(platform::CGRectMake(10, 0, 310, 20));
    label->setFont(ListShopConfig::getFont(config::kScopeShop, "sectionHeaderFont"));
    label->setTextColor(ListShopConfig::getColor(config::kScopeShop, "sectionHeaderTextColor"));
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setText(title);
    view->addSubview(label);
    return view;
}

void ZDRTableViewDelegate::willDisplayCell(platform::UITableView&, platform::UITableViewCell& cell, const NSIndexPath& path) {
    ZDRAdditions::setZebraWithIndexPath(cell, path);
}

void ZDRTableViewDelegate::didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    auto cell = table.cellForRowAtIndexPath(path);
    auto element = controller_ ? controller_->objectAtIndexPath(path) : nullptr;
    if (!element) return;
    auto navigator = ZDRTableViewDelegate::navigator();
    auto from = owningViewController(table);
    platform::Value elementValue(std::static_pointer_cast<platform::Object>(element));

    if (isKindOf(*element, "AggregateArticle")) {
        if (!hasLoaded(*element, "article")) return;
        platform::NavigatorQuery query{{"articleDetailSearch", true}, {"article", elementValue}};
        if (from && from->isInPopover()) {
            // Inside a popover the detail goes onto the popover's own navigation stack; the cell stays as it is.
            auto key = element->ident();
            if (navigator && key)
                if (auto detail = navigator->controllerForPath("catalog/article/detail/" + key->identifier()))
                    if (auto nav = from->navigationController()) nav->pushViewController(detail, true);
            return;
        }
        if (navigator) navigator->navigateToObject(from, element, query, true);
    } else if (isKindOf(*element, "AggregateDepartment")) {
        if (!hasLoaded(*element, "department")) return;
        platform::NavigatorQuery query{{"department", elementValue}};
        if (ListShopConfig::getBoolean(config::kScopeCatalog, "showCase")) {
            bool hasChildren = false;
            try {
                auto children = element->valueForKeyPath("department.childrenIds");
                hasChildren = children.type() == platform::Value::Type::Array && !children.array().empty();
            } catch (const std::exception& e) {
                if (!platform::Object::isUnknownKey(e)) throw;
            }
            if (!hasChildren) query["departmentStyle"] = 2;
        }
        if (navigator) navigator->navigateToObject(from, element, query, true);
    } else if (isKindOf(*element, "AggregateArticlePosition") && hasLoaded(*element, "article")) {
        platform::NavigatorQuery query{{"articleDetailSearch", true}, {"useFormSheet", false}};
        if (navigator) navigator->navigateToObject(from, element, query, true);
        return;
    } else {
        return;
    }
    if (cell) {
        redrawCell(*cell);
        if (cell->isHighlighted()) cell->setHighlighted(false, false);
    }
}
