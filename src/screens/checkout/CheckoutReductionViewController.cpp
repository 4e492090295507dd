/*
 * Describes the form on which a voucher code is typed and rebate points are redeemed. Section 0 is
 * the voucher and section 1 the points, and each index path is answered with a fresh
 * configuration. Both rows name the model as target with a key path, so the screen keeps no copy
 * of the input itself.
 */
#include "screens/checkout/CheckoutReductionViewController.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutBoolTableViewCell.h"
#include "screens/checkout/CheckoutReductionPointsText.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

void CheckoutReductionViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("reduction"), kButtonBack, kButtonNext, kButtonAbort, kButtonNone, 0);
}

// The caller gives the section count, since it belongs to the whole form and this method knows
// just its own section. A path outside section 0 gets a placeholder header and returns before a
// row is set.
CheckoutDataSourceConfiguration CheckoutReductionViewController::voucherSection(int32_t sections,
                                                                              const platform::NSIndexPath& path) {
    CheckoutDataSourceConfiguration form;
    form.numberOfSectionsInTableView = sections;
    if (path.section != 0) {
        form.titleForHeaderInSection = ZDRLocalizedString("not_set");
        return form;
    }
    form.titleForHeaderInSection = ZDRLocalizedString("redeem_voucher_confirm");
    form.numberOfRowsInSection = 1;
    auto& row = form.cellConfiguration;
    row.cellClass = &checkoutCellClass<CheckoutTextTableViewCell>("CheckoutTextTableViewCell");
    row.label = ZDRLocalizedString("code");
    // A voucher code is sent as typed: no capital put in at its start.
    row.inputType = kCheckoutInputPlain;
    row.target = platform::Value(std::static_pointer_cast<platform::Object>(model()));
    row.keyPath = "voucher";
    return form;
}

CheckoutDataSourceConfiguration CheckoutReductionViewController::dataSourceConfigurationForReductionAtIndexPath(
    const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (path.section != 1) return voucherSection(2, path);
    CheckoutDataSourceConfiguration form;
    form.numberOfSectionsInTableView = 2;
    // The header is built anew from the model's current points: with 1 point the "_one" text is
    // used where the language has it.
    form.titleForHeaderInSection = checkoutRebatePointsText("redeem_rebate_points_confirm", model()->rebatePoints());
    form.numberOfRowsInSection = 1;
    auto& row = form.cellConfiguration;
    // Redeeming is a yes or no for the points as a whole; no amount is entered.
    row.cellClass = &checkoutCellClass<CheckoutBoolTableViewCell>("CheckoutBoolTableViewCell");
    row.label = ZDRLocalizedString("redeem_rebate_points");
    row.target = platform::Value(std::static_pointer_cast<platform::Object>(model()));
    row.keyPath = "redeemRebatePoints";
    return form;
}
