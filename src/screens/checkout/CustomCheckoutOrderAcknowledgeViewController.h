#pragma once
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutOrderAcknowledgeViewController.h"

// The customer's acknowledgement: always the thank-you header, whatever the shop's acceptance message.
// Main thread only.
class CustomCheckoutOrderAcknowledgeViewController : public CheckoutOrderAcknowledgeViewController {
protected:
    std::string header() const override { return ZDRLocalizedString("thank_you_for_your_order"); }
};
