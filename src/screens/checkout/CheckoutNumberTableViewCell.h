#pragma once
#include <string>
#include "screens/checkout/CheckoutTextTableViewCell.h"

// The text row for an integer value: the field shows the number at the key path, and the number its text starts
// with (0 when it starts with none) is written back. Mandatory: present and not 0. Main thread only.
class CheckoutNumberTableViewCell : public CheckoutTextTableViewCell {
public:
    explicit CheckoutNumberTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutNumberTableViewCell"; }
    static bool dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration);
    // The integer the text starts with (an optional sign, then digits); 0 when there is none.
    static long long leadingInteger(const std::string& text);

    void readData() override;
    void writeData() override;
    std::string className() const override { return "CheckoutNumberTableViewCell"; }
};
