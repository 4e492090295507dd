#include "screens/checkout/CheckoutReductionPointsText.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"

std::string checkoutRebatePointsText(const std::string& key, int64_t points) {
    if (points < 0) points = 0;
    std::string format = ZDRLocalizedString(key);
    if (points <= 1) {
        const std::string numbered = key + (points == 1 ? "_one" : "_zero");
        if (std::string text = ZDRLocalizedString(numbered); text != numbered) format = std::move(text);
    }
    // The tables write the count as an unsigned integer where the text was made for a printf-style format.
    for (const char* directive : {"%lu", "%llu", "%ld", "%lld", "%u", "%d", "%i"}) {
        if (auto at = format.find(directive); at != std::string::npos) {
            format.replace(at, std::string(directive).size(), "%@");
            break;
        }
    }
    return formatWithObjects(format, {std::to_string(points)});
}
