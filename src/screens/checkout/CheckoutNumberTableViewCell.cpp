/*
 * Edits a whole number as text: readData shows the value at the target's key path, writeData
 * parses the text back into it, and a mandatory value must be neither none nor 0.
 */
#include "screens/checkout/CheckoutNumberTableViewCell.h"
#include <cctype>
#include <limits>
#include "screens/checkout/CheckoutKeyPath.h"

CheckoutNumberTableViewCell::CheckoutNumberTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTextTableViewCell(reuseIdentifier) {
    textField_->setKeyboardType(platform::UIKeyboardType::NumbersAndPunctuation);
}

bool CheckoutNumberTableViewCell::dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    if (!configuration.mandatory) return true;
    platform::Value value = CheckoutKeyPath::read(configuration.target, configuration.keyPath);
    if (value.isNone()) return false;
    return !(value.isNumber() && value.toDouble() == 0);
}

// Skips leading whitespace, takes one optional sign, then stops at the first non-digit: " -12,5"
// gives -12, while "" and "abc" give 0.
long long CheckoutNumberTableViewCell::leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The limit is tested before multiplying, since signed overflow is undefined: at
        // 922337203685477580 a 7 still fits exactly, an 8 gives kMax.
        int digit = text[i] - '0';
        // Past the largest number the value stays there, as the platform's integer reading does.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

void CheckoutNumberTableViewCell::readData() {
    platform::Value value = CheckoutKeyPath::read(target_, keyPath_);
    textField_->setText(value.isNone() ? std::string() : value.toString());
}

void CheckoutNumberTableViewCell::writeData() {
    // Text without leading digits is stored as 0, not none, so a mandatory cell then fails its
    // check.
    CheckoutKeyPath::write(target_, keyPath_, platform::Value(leadingInteger(textField_->text())));
}
