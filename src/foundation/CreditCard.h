#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The Luhn check of card numbers.
class CreditCard {
public:
    // The text with every character that is not an ASCII decimal digit removed.
    static std::string cleanCreditCardNo(std::string_view text);
    // The Luhn sum of the cleaned number; -1 when no digit is left.
    static int32_t luhnCheckOf(std::string_view text);
    // True when the sum is a multiple of 10.
    static bool validityOf(int32_t sum) { return sum >= 0 && sum % 10 == 0; }
};

