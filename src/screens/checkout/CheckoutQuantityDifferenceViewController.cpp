/*
 * Answers the table one index path at a time from the model's quantity differences, each answer
 * carrying the section count and, for section 0, the header, the row count and the cell for that
 * row.
 */
#include "screens/checkout/CheckoutQuantityDifferenceViewController.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutQuantityDifferenceTableViewCell.h"
#include "screens/checkout/CustomCheckoutModel.h"

void CheckoutQuantityDifferenceViewController::didInitWithModel() {
    model()->setFirstSummary(model()->summary());
    setupMode();
}

void CheckoutQuantityDifferenceViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("quantity_difference"), kButtonBack, kButtonNext, kButtonAbort, kButtonNone, 0);
}

CheckoutDataSourceConfiguration CheckoutQuantityDifferenceViewController::dataSourceConfigurationAtIndexPath(
    const platform::NSIndexPath& path) {
    CheckoutDataSourceConfiguration answer;
    answer.numberOfSectionsInTableView = 1;
    if (path.section != 0) return answer;
    answer.titleForHeaderInSection = ZDRLocalizedString("articles_not_deliverable");
    const auto& differences = model()->quantityDifferences();
    answer.numberOfRowsInSection = int32_t(differences.size());
    // A row outside the list still gets the header and the count, so an empty list answers with 0
    // rows and no cell.
    if (path.row < 0 || size_t(path.row) >= differences.size()) return answer;
    auto& row = answer.cellConfiguration;
    row.cellClass = &checkoutCellClass<CheckoutQuantityDifferenceTableViewCell>("CheckoutQuantityDifferenceTableViewCell");
    row.label = ZDRLocalizedString("not_set");
    // Passed as a plain object; the cell casts it back to a quantity difference and blanks its
    // texts if that fails.
    row.target = platform::Value(std::static_pointer_cast<platform::Object>(differences[size_t(path.row)]));
    return answer;
}
