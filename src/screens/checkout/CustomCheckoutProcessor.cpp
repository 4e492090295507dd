/*
 * Puts the customer's own screens in place of the generic ones for three checkout states, and
 * takes the currency text from the host.
 */
#include "screens/checkout/CustomCheckoutProcessor.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "screens/checkout/CustomCheckoutModel.h"

std::string CustomCheckoutProcessor::screenClassForState(uint32_t state) const {
    switch (state) {
        case kStateAddressForm: return "CustomCheckoutAddressDetailViewController";
        case kStateReduction: return "CustomCheckoutReductionViewController";
        case kStateAcknowledge: return "CustomCheckoutOrderAcknowledgeViewController";
        // States without a customer screen keep the class the generic flow names.
        default: return CheckoutProcessor::screenClassForState(state);
    }
}

std::string CustomCheckoutProcessor::currencyText() { return checkoutModel()->host()->currencyText(true); }
