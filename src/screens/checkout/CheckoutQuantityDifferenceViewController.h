#pragma once
#include "screens/checkout/CheckoutStepViewController.h"

// The articles of an order that the shop cannot deliver in the ordered quantity, one row each
// (CheckoutQuantityDifferenceTableViewCell) under the header "articles_not_deliverable", for a flow that adds
// such a step before the summary. Made for the model, it keeps the model's current summary as the first one,
// which the summary step restores on back. Bars: back and next at the top, abort below. Main thread only.
class CheckoutQuantityDifferenceViewController : public CheckoutStepViewController {
public:
    void setupMode() override;
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override;

protected:
    void didInitWithModel() override;
};
