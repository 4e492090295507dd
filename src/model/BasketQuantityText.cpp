/*
 * Builds localized quantity texts: each number picks its own wording through numberedKey, and
 * finished piece texts are then inserted into the adjusted sentence.
 */
#include "model/BasketQuantityText.h"
#include "foundation/ZDRLocalization.h"

std::string numberedKey(std::string_view key, int64_t count) {
    std::string chosen(key);
    // With "quantity_format", 1 tries "quantity_format_one"; if the table lacks it, or for 2 or
    // -1, the plain key stays.
    if (count == 0 || count == 1) {
        std::string numbered = chosen + (count == 1 ? "_one" : "_zero");
        // The table answers a key it does not hold with the key itself.
        if (ZDRLocalizedString(numbered) != numbered) chosen = std::move(numbered);
    }
    return chosen;
}

std::string piecesText(int64_t quantity) {
    return ZDRLocalization::sharedLocalization().localizedFormat(numberedKey("quantity_format", quantity),
                                                                 {std::to_string(quantity)});
}

std::string quantityAdjustedText(std::string_view key, int64_t wanted, int64_t bound, int64_t now) {
    // The sentence's form follows wanted alone; bound and now affect just their own piece texts.
    return ZDRLocalization::sharedLocalization().localizedFormat(numberedKey(key, wanted),
                                                                 {piecesText(wanted), piecesText(bound), piecesText(now)});
}
