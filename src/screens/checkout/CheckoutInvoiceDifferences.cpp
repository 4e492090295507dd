#include "screens/checkout/CheckoutInvoiceDifferences.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"

std::vector<CheckoutInvoiceDifference> CheckoutInvoiceDifferences::between(const webservice::types_Summary& summary,
                                                                          const std::vector<BasketLineValue>& basket,
                                                                          const std::string& subtotalCaption,
                                                                          const Money& money) {
    std::vector<CheckoutInvoiceDifference> differences;
    if (basket.empty() || !money.inBasketCurrency || !money.basketText || !money.billText) return differences;
    // A row that adds VAT to the shop's stored price is billed at that price, the VAT apart: the bill's lines
    // and subtotal are held against what the shop bills for the rows.
    auto billed = [](const BasketLineValue& line) { return line.billedValue.value_or(*line.value); };
    Decimal basketTotal;
    for (const auto& line : basket) {
        if (!line.value) return differences;  // a row without its amount: nothing to hold the bill against
        basketTotal += billed(line);
    }
    auto differs = [&](int64_t billAmount, const Decimal& shown, size_t lines) {
        auto converted = money.inBasketCurrency(billAmount);
        if (!converted) return false;
        Decimal apart = *converted > shown ? *converted - shown : shown - *converted;
        // Converted, a sum of n rounded lines lies up to half a cent per line, and half a cent of its own,
        // from the sum converted whole; in the bill's own currency the cents are the same.
        return apart > (money.converted ? Decimal::fromUnits(int64_t(lines + 1) * 5, 1000) : Decimal(0));
    };
    const auto& lines = summary.summaryPosition();
    const bool oneByOne = lines.size() == basket.size();
    if (oneByOne) {
        for (size_t i = 0; i < lines.size(); ++i) {
            int64_t amount = lines[i]->amount().value_or(0);
            if (differs(amount, billed(basket[i]), 0))
                differences.push_back({lines[i]->name().value_or(""), money.basketText(billed(basket[i])), money.billText(amount)});
        }
    }
    if (summary.subTotal() && (!oneByOne || !differences.empty()) && differs(*summary.subTotal(), basketTotal, basket.size()))
        differences.push_back({subtotalCaption, money.basketText(basketTotal), money.billText(*summary.subTotal())});
    return differences;
}

namespace {
// An amount is not broken between its currency and its number where the notice wraps.
std::string unbroken(std::string amount) {
    for (size_t at; (at = amount.find(' ')) != std::string::npos;) amount.replace(at, 1, "\u00A0");
    return amount;
}
}  // namespace

std::string CheckoutInvoiceDifferences::text(const CheckoutInvoiceDifference& difference) {
    return formatWithObjects(ZDRLocalizedString("summary_price_difference"),
                             {difference.name, unbroken(difference.basketText), unbroken(difference.billText)});
}
