#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "screens/checkout/CheckoutStepViewController.h"

class RConsignment;

// The consignment step: a business customer books the order on one of its consignments (cost centres) or one of
// its buildings. Sections: "consignments" (when there are any; those whose id is eight zero bytes, the
// company's general one, first) and "buildings" (when there are any; section 0 without consignments); one
// check-mark row per entry, the first row ticked when the step opens. A tap moves the tick; next stores the
// ticked entry (a consignment: its id as consignment id, no building; a building: its id as building id, no
// consignment; never an ad-hoc consignment) and goes on; back and abort leave the model as it was.
// The ordered consignments are made on first use and dropped when the screen disappears. Main thread only.
class CheckoutConsignmentViewController : public CheckoutStepViewController {
public:
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setupMode() override;
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void nextButtonAction() override;

    // The model's consignments in display order.
    const std::vector<std::shared_ptr<const RConsignment>>& consignments();
    // Stores the entry of the row (nothing for a row that is none).
    void selectConsignmentAtIndexPath(const platform::NSIndexPath& path);
    const platform::NSIndexPath& indexPath() const { return indexPath_; }

private:
    // Which list a section shows.
    enum class Kind { None, Consignments, Buildings };
    Kind kindOfSection(long section);

    platform::NSIndexPath indexPath_ = platform::NSIndexPath::indexPathForRow(0, 0);
    std::optional<std::vector<std::shared_ptr<const RConsignment>>> consignments_;
};
