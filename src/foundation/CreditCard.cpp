/*
 * Reduces card text to its digits, then sums them from the right, doubling each second digit.
 */
#include "foundation/CreditCard.h"

std::string CreditCard::cleanCreditCardNo(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

int32_t CreditCard::luhnCheckOf(std::string_view text) {
    std::string digits = cleanCreditCardNo(text);
    if (digits.empty()) return -1;
    int64_t sum = 0;
    size_t position = 1;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        int d = *it - '0';
        if (position % 2 == 1) {
            sum += d;
        } else {
            int twice = 2 * d;
            // A doubled 7 gives 14, which adds 4 + 1 = 5, the sum of its digits.
            sum += twice < 10 ? twice : (twice % 10) + 1;
        }
    }
    return int32_t(sum > INT32_MAX ? INT32_MAX : sum);
}

