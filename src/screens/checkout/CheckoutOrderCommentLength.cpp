/*
 * Measures an edited comment in UTF-16 units without building the new text, and words the refusal
 * when it would be too long.
 */
#include "screens/checkout/CheckoutOrderCommentLength.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"

namespace CheckoutOrderCommentLength {

size_t utf16Length(std::string_view text) {
    size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        units += byte >= 0xF0 ? 2 : 1;        // a character beyond the basic plane takes a surrogate pair
    }
    return units;
}

// Takes the replaced part's length off the sum of both texts. With a maximum of 10, a text of 9
// units accepts 3 units typed over 2 (9 + 3 - 2 = 10) but refuses 4 over 2 (11).
bool accepts(const webservice::types_OrderComment& comment, const std::string& text, platform::NSRange range,
             const std::string& replacement) {
    size_t maximum = comment.maxLength().value_or(0);
    if (maximum == 0) return true;
    // The range counts characters while the string holds UTF-8 bytes, so both ends are converted
    // before cutting.
    size_t from = platform::utf8Offset(text, range.location);
    size_t to = platform::utf8Offset(text, range.location + range.length);
    size_t replaced = utf16Length(std::string_view(text).substr(from, to - from));
    size_t length = utf16Length(text) + utf16Length(replacement) - replaced;
    return length <= maximum;
}

void showRefusal(const webservice::types_OrderComment& comment) {
    auto alert = std::make_shared<platform::UIAlertView>(
        ZDRLocalizedString("error"),
        formatWithObjects(ZDRLocalizedString("max_length_is"), {std::to_string(comment.maxLength().value_or(0))}),
        nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

}  // namespace CheckoutOrderCommentLength
