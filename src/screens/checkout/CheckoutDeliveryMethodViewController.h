#pragma once
#include "screens/checkout/CheckoutChoiceStepViewController.h"

// The checkout's first step: how the order is delivered, one row per delivery method of the delivery
// information. The method remembered from the last checkout is ticked (else the first); next remembers the
// ticked method's id. Without a method to store (an empty list) next stays and says so. Main thread only.
class CheckoutDeliveryMethodViewController : public CheckoutChoiceStepViewController {
protected:
    const char* titleKey() const override { return "delivery_method"; }
    std::optional<std::string> header() const override { return std::nullopt; }
    std::vector<std::string> choices() const override;
    long initialRow() const override;
    bool storeChoice(long row) override;
    void markMissingChoice() override;
};
