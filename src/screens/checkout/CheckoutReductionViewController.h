#pragma once
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutStepViewController.h"

// The reduction step: a voucher code (bound to the model's "voucher") and a switch to redeem the rebate points
// (the model's "redeemRebatePoints", under a header naming the points). The rows write into the model as the
// user types or taps, so next only goes on. The customer's step (CustomCheckoutReductionViewController) offers
// the voucher alone. Main thread only.
class CheckoutReductionViewController : public CheckoutStepViewController {
public:
    void setupMode() override;

    // The form for the index path (its section and row).
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override {
        return dataSourceConfigurationForReductionAtIndexPath(path);
    }
    virtual CheckoutDataSourceConfiguration dataSourceConfigurationForReductionAtIndexPath(const platform::NSIndexPath& path);

protected:
    // The voucher section, shared with the customer's step.
    CheckoutDataSourceConfiguration voucherSection(int32_t sections, const platform::NSIndexPath& path);
};
