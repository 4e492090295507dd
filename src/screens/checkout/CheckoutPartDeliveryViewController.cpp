/*
 * Supplies the yes/no question and maps its rows to the model's part delivery flag.
 */
#include "screens/checkout/CheckoutPartDeliveryViewController.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CustomCheckoutModel.h"

std::optional<std::string> CheckoutPartDeliveryViewController::header() const {
    return ZDRLocalizedString("allow_part_delivery");
}

// The order is a contract with initialRow and storeChoice: row 0 is yes, row 1 is no. Reordering
// the texts alone would store the opposite answer.
std::vector<std::string> CheckoutPartDeliveryViewController::choices() const {
    return {ZDRLocalizedString("yes"), ZDRLocalizedString("no")};
}

long CheckoutPartDeliveryViewController::initialRow() const { return model()->partDeliverySelected() ? 0 : 1; }

bool CheckoutPartDeliveryViewController::storeChoice(long row) {
    model()->setPartDeliverySelected(row == 0);
    return true;
}
