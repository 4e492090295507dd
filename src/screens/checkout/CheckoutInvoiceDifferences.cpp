#include "screens/checkout/CheckoutInvoiceDifferences.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"

CheckoutBillVat CheckoutInvoiceDifferences::billVat(const BillSums& sums) {
    if (!sums.total || !sums.subTotal || sums.vat == 0) return CheckoutBillVat::NotTold;
    const int64_t goods = *sums.subTotal + sums.deliveryCosts - sums.reductions;
    if (*sums.total == goods) return CheckoutBillVat::Included;
    if (*sums.total == goods + sums.vat) return CheckoutBillVat::Added;
    return CheckoutBillVat::NotTold;
}

CheckoutBillVat CheckoutInvoiceDifferences::billVat(const webservice::types_Summary& summary) {
    BillSums sums;
    if (summary.subTotal()) sums.subTotal = int64_t(*summary.subTotal());
    if (summary.total()) sums.total = int64_t(*summary.total());
    sums.deliveryCosts = summary.deliveryCosts().value_or(0);
    sums.reductions = std::llabs(int64_t(summary.voucherReduction().value_or(0))) +
                      std::llabs(int64_t(summary.rebatePointReduction().value_or(0)));
    for (const auto& line : summary.vatValue()) sums.vat += line ? line->amount().value_or(0) : 0;
    return billVat(sums);
}

std::vector<CheckoutInvoiceDifference> CheckoutInvoiceDifferences::between(const webservice::types_Summary& summary,
                                                                          const std::vector<BasketLineValue>& basket,
                                                                          const std::string& subtotalCaption,
                                                                          const Money& money,
                                                                          const std::vector<std::optional<uint32_t>>& ordered) {
    std::vector<CheckoutInvoiceDifference> differences;
    if (basket.empty() || !money.inBasketCurrency || !money.basketText || !money.billText) return differences;
    // A row that adds VAT to the shop's stored price is billed at that price by a bill that adds the VAT below
    // its lines: the lines and subtotal of such a bill are held against the rows' stored prices. A bill whose
    // lines hold their VAT is held against the rows as they show them.
    const bool gross = billVat(summary) == CheckoutBillVat::Included;
    auto billed = [gross](const BasketLineValue& line) { return gross ? *line.value : line.billedValue.value_or(*line.value); };
    Decimal basketTotal, basketGross;
    uint64_t basketPieces = 0;
    bool everyRowPriced = true, rowsAddVat = false;
    for (const auto& line : basket) {
        if (!line.value) {
            everyRowPriced = false;  // the basket has no total to hold the subtotal against
            continue;
        }
        basketTotal += billed(line);
        basketGross += *line.value;
        if (line.billedValue && *line.billedValue != *line.value) rowsAddVat = true;
        basketPieces = line.pieces > UINT64_MAX - basketPieces ? UINT64_MAX : basketPieces + line.pieces;
    }
    auto differs = [&](int64_t billAmount, const Decimal& shown, uint64_t pieces) {
        auto converted = money.inBasketCurrency(billAmount);
        if (!converted) return false;
        Decimal apart = *converted > shown ? *converted - shown : shown - *converted;
        // Converted, a row's unit price is rounded to its cents before it is multiplied: its line lies up to half
        // a cent per piece, and the bill's amount converted whole half a cent of its own, from the other. In the
        // bill's own currency the cents are the same.
        const int64_t halfCents = int64_t(std::min<uint64_t>(pieces, uint64_t(INT64_MAX / 10) - 1) + 1);
        return apart > (money.converted ? Decimal::fromUnits(halfCents * 5, 1000) : Decimal(0));
    };
    const auto& lines = summary.summaryPosition();
    bool rowsLeftOver = false;
    auto rows = rowsOfLines(lines.size(), basket, ordered, &rowsLeftOver);
    for (size_t i = 0; rows && i < lines.size(); ++i) {
        int64_t amount = lines[i]->amount().value_or(0);
        const std::string name = lines[i]->name().value_or("");
        if (!(*rows)[i]) {
            // The order carried an article the basket no longer holds.
            if (differs(amount, Decimal(0), 0)) differences.push_back({name, money.basketText(Decimal(0)), money.billText(amount)});
            continue;
        }
        const BasketLineValue& row = basket[*(*rows)[i]];
        if (!row.value) {
            // Billed for a row the user saw no price for; a line at nothing (an article no longer offered)
            // tells itself.
            if (amount != 0) differences.push_back({name, money.unpricedText, money.billText(amount)});
            continue;
        }
        if (differs(amount, billed(row), row.pieces))
            differences.push_back({name, money.basketText(billed(row)), money.billText(amount)});
    }
    if (everyRowPriced && summary.subTotal() && (!rows || rowsLeftOver || !differences.empty()) &&
        differs(*summary.subTotal(), basketTotal, basketPieces))
        differences.push_back({subtotalCaption, money.basketText(basketTotal), money.billText(*summary.subTotal())});
    // Net lines may agree to the cent while the VAT added below them does not: the total the user pays is held
    // too, where the basket has one with VAT.
    if (everyRowPriced && rowsAddVat && !gross)
        if (auto told = grossDifference(summary, basketGross, basketPieces, money)) differences.push_back(*told);
    return differences;
}

std::optional<std::vector<std::optional<size_t>>> CheckoutInvoiceDifferences::rowsOfLines(
    size_t lineCount, const std::vector<BasketLineValue>& basket, const std::vector<std::optional<uint32_t>>& ordered,
    bool* rowsLeftOver) {
    *rowsLeftOver = false;
    std::vector<std::optional<size_t>> rows(lineCount);
    const bool byArticle = !ordered.empty() && std::ranges::all_of(ordered, [](const auto& id) { return id.has_value(); });
    if (!byArticle) {
        // By place, where the order's articles are not known (a position of another kind has no row to be found by).
        if (lineCount != basket.size() || (!ordered.empty() && ordered.size() != lineCount)) return std::nullopt;
        for (size_t i = 0; i < lineCount; ++i) rows[i] = i;
        return rows;
    }
    // A bill that joins or splits the order's lines has no line for each.
    if (ordered.size() != lineCount) return std::nullopt;
    std::vector<bool> taken(basket.size(), false);
    for (size_t i = 0; i < lineCount; ++i)
        for (size_t j = 0; j < basket.size(); ++j)
            if (!taken[j] && basket[j].articleId == *ordered[i]) {
                taken[j] = true;
                rows[i] = j;
                break;
            }
    *rowsLeftOver = std::ranges::find(taken, false) != taken.end();
    return rows;
}

std::optional<CheckoutInvoiceDifference> CheckoutInvoiceDifferences::grossDifference(
    const webservice::types_Summary& summary, const Decimal& basketGross, uint64_t pieces, const Money& money) {
    std::vector<int64_t> rates;
    for (const auto& line : summary.vatValue())
        if (line) rates.push_back(int64_t(line->perMill().value_or(0)));
    // A bill without VAT lines adds none: there is nothing to hold the rows' VAT against.
    if (rates.empty() || !summary.total()) return std::nullopt;
    const int64_t lowest = *std::ranges::min_element(rates), highest = *std::ranges::max_element(rates);
    const int64_t delivery = summary.deliveryCosts().value_or(0);
    const int64_t voucher = std::llabs(int64_t(summary.voucherReduction().value_or(0)));
    const int64_t points = std::llabs(int64_t(summary.rebatePointReduction().value_or(0)));
    // An amount with the VAT of a rate, rounded half up to the bill's unit.
    auto withVat = [](int64_t amount, int64_t perMill) { return (amount * (1000 + perMill) + 500) / 1000; };
    // The goods with VAT the bill's total leaves, at the least and at the most: a shop may tax the delivery and
    // the voucher at one of its rates or spread them over several.
    const int64_t total = *summary.total();
    const int64_t least = total - withVat(delivery, highest) + withVat(voucher, lowest) + points;
    const int64_t most = total - withVat(delivery, lowest) + withVat(voucher, highest) + withVat(points, highest);
    auto leastConverted = money.inBasketCurrency(least), mostConverted = money.inBasketCurrency(most);
    if (!leastConverted || !mostConverted) return std::nullopt;
    const uint64_t roundings =
        pieces + rates.size() + (delivery != 0) + (voucher != 0) + (points != 0) + (money.converted ? 1 : 0);
    const Decimal allowance = Decimal::fromUnits(int64_t(std::min<uint64_t>(roundings, uint64_t(INT64_MAX / 10))) * 5, 1000);
    // Told beside the nearer of the two.
    if (basketGross < *leastConverted && *leastConverted - basketGross > allowance)
        return CheckoutInvoiceDifference{money.grossCaption, money.basketText(basketGross), money.billText(least)};
    if (basketGross > *mostConverted && basketGross - *mostConverted > allowance)
        return CheckoutInvoiceDifference{money.grossCaption, money.basketText(basketGross), money.billText(most)};
    return std::nullopt;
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
