#include "screens/checkout/CheckoutReductionPointsText.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/BasketQuantityText.h"

std::string checkoutRebatePointsText(const std::string& key, int64_t points) {
    if (points < 0) points = 0;
    std::string format = ZDRLocalizedString(numberedKey(key, points));
    // The tables write the count as an unsigned integer where the text was made for a printf-style format.
    for (const char* directive : {"%lu", "%llu", "%ld", "%lld", "%u", "%d", "%i"}) {
        if (auto at = format.find(directive); at != std::string::npos) {
            format.replace(at, std::string(directive).size(), "%@");
            break;
        }
    }
    return formatWithObjects(format, {std::to_string(points)});
}
