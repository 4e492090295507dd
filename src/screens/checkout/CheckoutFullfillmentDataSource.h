#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "toolkit/ZDRTableViewDataSource.h"

class Position;

// What the fulfilment list's data source asks of its screen for every row it makes.
class CheckoutFullfillmentDataSourceDelegate {
public:
    virtual ~CheckoutFullfillmentDataSourceDelegate() = default;
    virtual bool isSortedByArticleId() const = 0;
    // The stripe of the row's group.
    virtual uint32_t zebraIndexForIndexPath(const platform::NSIndexPath& path) const = 0;
    // The quantity of the order line the row delivers a part of (the plan splits a line over its days); 0 where
    // the row's own quantity is the line's.
    virtual uint32_t lineNumberForPosition(const Position&) const { return 0; }
};

// The fulfilment list's rows: a "Fullfillment%@" cell per position (FullfillmentArticlePositionCell,
// FullfillmentListPositionCell, through the class-override lookup, so the customer's drawn row takes their
// place), not selectable, not editable; a row that is a FullfillmentPositionCell is told the list's order and
// its stripe, and the system's drawn row the quantity of the whole line, which its price is billed at. Both delegates are the screen, held weakly. Main thread only.
class CheckoutFullfillmentDataSource : public ZDRTableViewDataSource {
public:
    using ZDRTableViewDataSource::ZDRTableViewDataSource;

    void setDelegate(const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    void setDataSourceDelegate(const std::weak_ptr<CheckoutFullfillmentDataSourceDelegate>& delegate) {
        dataSourceDelegate_ = delegate;
    }

    std::string cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) override { return false; }

private:
    std::weak_ptr<AsyncTableViewCellDelegate> delegate_;
    std::weak_ptr<CheckoutFullfillmentDataSourceDelegate> dataSourceDelegate_;
};
