/*
 * Builds the order acknowledgement's table from the checkout model, one configuration per
 * requested path. Section 0 carries the header and at most one row, which names the model and a
 * key path rather than holding the order name itself.
 */
#include "screens/checkout/CheckoutOrderAcknowledgeViewController.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

void CheckoutOrderAcknowledgeViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("order_acknowledge"), kButtonNone, kButtonEnd, kButtonNone, kButtonNone, 0);
}

// An acceptance message that is present but empty counts as missing, so the header is not left
// blank for it.
std::string CheckoutOrderAcknowledgeViewController::header() const {
    const auto& message = model()->acceptanceMessage();
    return message && !message->empty() ? *message : ZDRLocalizedString("thank_you_for_your_order");
}

CheckoutDataSourceConfiguration CheckoutOrderAcknowledgeViewController::dataSourceConfigurationForOrderAcknowledgeAtIndexPath(
    const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    CheckoutDataSourceConfiguration form;
    form.numberOfSectionsInTableView = 1;
    if (path.section != 0) {
        form.titleForHeaderInSection = ZDRLocalizedString("not_set");
        return form;
    }
    form.titleForHeaderInSection = header();
    // The row is described below even when the count is 0; the count alone keeps a nameless order
    // from showing one.
    form.numberOfRowsInSection = model()->orderName() ? 1 : 0;
    auto& row = form.cellConfiguration;
    row.cellClass = &checkoutCellClass<CheckoutTextTableViewCell>("CheckoutTextTableViewCell");
    row.label = ZDRLocalizedString("orderid");
    row.inputType = kCheckoutInputReadOnly;
    row.target = platform::Value(std::static_pointer_cast<platform::Object>(model()));
    row.keyPath = "orderName";
    return form;
}
