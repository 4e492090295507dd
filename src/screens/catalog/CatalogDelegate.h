#pragma once
#include <memory>
#include "toolkit/ZDRTableViewDelegate.h"

class AggregateDepartment;

// The department table's delegate: the base delegate's heights, zebra rows and row taps (an article opens its
// detail, a department its screen), no section headers, and the highlight of the row selected before cleared
// when another is tapped. Main thread only.
class CatalogDelegate : public ZDRTableViewDelegate {
public:
    using ZDRTableViewDelegate::ZDRTableViewDelegate;

    const std::shared_ptr<AggregateDepartment>& department() const { return department_; }
    void setDepartment(std::shared_ptr<AggregateDepartment> department) { department_ = std::move(department); }

    std::optional<NSIndexPath> willSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView&, long) override { return 0.0; }
    // The table's selected row, if any: its cell's highlight off (not animated), its accessory hidden, redrawn.
    void deselectHighlightedCell(platform::UITableView& table);

private:
    std::shared_ptr<AggregateDepartment> department_;
};
