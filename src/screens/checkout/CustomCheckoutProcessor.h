#pragma once
#include "screens/checkout/CheckoutProcessor.h"

// The customer's checkout: the checkout flow with the customer's screens (its login form, its voucher step
// and its acknowledgement) and the bill's amounts written with the currency's ISO code. Registered under its
// name, it takes the generic flow's place as the process-wide checkout processor. Main thread only.
class CustomCheckoutProcessor : public CheckoutProcessor {
public:
    std::string screenClassForState(uint32_t state) const override;

protected:
    std::string currencyText() override;
};
