/*
 * Builds a cell's class name from prefix and view class name, and turns such a name into a cell.
 * makeListCell looks the name up in the class registry, falls back to a placeholder when that
 * yields no table cell, and binds asynchronous cells to their delegate and element.
 */
#include "screens/common/ListCellNaming.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UILabel.h"
#include "toolkit/AsyncTableViewCell.h"

namespace listcells {

// These texts become part of the class names looked up in the registry, so changing a letter can
// make makeListCell miss the class and return the placeholder.
std::string prefixText(ListCellPrefix prefix) {
    switch (prefix) {
        case ListCellPrefix::Search: return "Search";
        case ListCellPrefix::Basket: return "Basket";
        case ListCellPrefix::List: return "List";
        case ListCellPrefix::Fullfillment: return "Fullfillment";
        case ListCellPrefix::None: break;
    }
    return {};
}

std::string cellClassName(const std::string& viewClassName, ListCellPrefix prefix) {
    return prefixText(prefix) + viewClassName + "Cell";
}

std::shared_ptr<platform::UITableViewCell> placeholderCell(const std::string& className) {
    auto cell = std::make_shared<platform::UITableViewCell>(platform::UITableViewCellStyle::Default, className);
    std::string format = ZDRLocalization::sharedLocalization().localizedStringForKey("expected_other_class");
    cell->textLabel()->setText(formatWithObjects(format, {className}));
    return cell;
}

std::shared_ptr<platform::UITableViewCell> makeListCell(const std::string& className, const DatasourceElementPtr& element,
                                                        uint32_t row,
                                                        const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    auto& registry = platform::ClassRegistry::shared();
    std::shared_ptr<platform::UITableViewCell> cell;
    // cell stays null both for a name the registry does not resolve and for a class that is no
    // UITableViewCell; either way the placeholder follows.
    if (!registry.resolve(className).empty())
        cell = std::dynamic_pointer_cast<platform::UITableViewCell>(registry.createOverridden(className));
    if (!cell) return placeholderCell(className);
    if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) {
        // The delegate goes in first, so it is already set while the element is being bound.
        async->setDelegate(delegate);
        if (element) async->setAggregateObject(element, row);
    }
    return cell;
}

}  // namespace listcells
