#pragma once
#include "screens/checkout/CheckoutChoiceStepViewController.h"

// The step after the delivery date: whether the shop may deliver in parts ("yes" / "no"), opening on the
// model's last choice; next stores it. Main thread only.
class CheckoutPartDeliveryViewController : public CheckoutChoiceStepViewController {
protected:
    const char* titleKey() const override { return "part_delivery"; }
    std::optional<std::string> header() const override;
    std::vector<std::string> choices() const override;
    long initialRow() const override;
    bool storeChoice(long row) override;
};
