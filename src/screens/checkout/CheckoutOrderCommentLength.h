#pragma once
#include <cstddef>
#include <string>
#include "platform/ui/UITextField.h"
#include "webservice/TypesSchema.h"

// The length rule of an order comment's text, shared by its one-line and its multi-line cell: lengths count
// UTF-16 code units, as the shop counts them; a comment without a maximum (none, or 0) takes any length.
namespace CheckoutOrderCommentLength {

size_t utf16Length(std::string_view text);
// Whether replacing `range` (in characters) of `text` by `replacement` keeps the comment within its maximum.
bool accepts(const webservice::types_OrderComment& comment, const std::string& text, platform::NSRange range,
             const std::string& replacement);
// Tells the user the maximum ("max_length_is").
void showRefusal(const webservice::types_OrderComment& comment);

}  // namespace CheckoutOrderCommentLength
