#pragma once
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutStepViewController.h"

// The reduction step: a voucher code (bound to the model's "voucher") and a switch to redeem the rebate points
// (the model's "redeemRebatePoints", under a header naming the points). The rows write into the model as the
// user types or taps, so next only goes on. The customer's step (CustomCheckoutReductionViewController) offers
// the voucher alone. Main thread only.
class CheckoutReductionViewController : public CheckoutStepViewController {
public:
    void viewWillAppear(bool animated) override;
    void setupMode() override;

    long numberOfSections() override { return dataSourceConfigurationForReductionAtIndexPath({}).numberOfSectionsInTableView; }
    long numberOfRows(long section) override {
        return dataSourceConfigurationForReductionAtIndexPath(platform::NSIndexPath::indexPathForRow(0, section)).numberOfRowsInSection;
    }
    std::optional<std::string> titleForHeader(long section) override {
        return dataSourceConfigurationForReductionAtIndexPath(platform::NSIndexPath::indexPathForRow(0, section)).titleForHeaderInSection;
    }
    CheckoutTableViewCellConfiguration cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path) override {
        return dataSourceConfigurationForReductionAtIndexPath(path).cellConfiguration;
    }

    // The form for the index path (its section and row).
    virtual CheckoutDataSourceConfiguration dataSourceConfigurationForReductionAtIndexPath(const platform::NSIndexPath& path);

protected:
    // The voucher section, shared with the customer's step.
    CheckoutDataSourceConfiguration voucherSection(int32_t sections, const platform::NSIndexPath& path);
};
