#pragma once
#include <memory>
#include <string>
#include "toolkit/ZDRTableViewDataSource.h"
#include "toolkit/services/ScreenServices.h"

// The basket table's rows: a "Basket%@" cell per position (BasketArticlePositionCell, BasketListPositionCell,
// through the class-override lookup), the basket screen as the cells' delegate, and deletion by swiping any row
// (the basket stores the deletion at once). Main thread only.
class BasketDataSource : public ZDRTableViewDataSource {
public:
    using ZDRTableViewDataSource::ZDRTableViewDataSource;
    void setDelegate(const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    // The basket screen's services (the store access's basket takes the deletions).
    void setServices(ScreenServices services) { services_ = std::move(services); }

    std::string cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView&, const NSIndexPath&) override { return true; }
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(platform::UITableView& table, platform::UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override;

private:
    ScreenServices services_;
    std::weak_ptr<AsyncTableViewCellDelegate> delegate_;
};
