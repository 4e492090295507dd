#pragma once
#include "screens/checkout/CheckoutReductionViewController.h"

// The customer's voucher step: the reduction step with the voucher code alone (no rebate points).
// Main thread only.
class CustomCheckoutReductionViewController : public CheckoutReductionViewController {
public:
    CheckoutDataSourceConfiguration dataSourceConfigurationForReductionAtIndexPath(const platform::NSIndexPath& path) override {
        return voucherSection(1, path);
    }
};
