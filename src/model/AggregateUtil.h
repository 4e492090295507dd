#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "foundation/Decimal.h"
#include "foundation/DecimalFraction.h"
#include "foundation/ZDRIdent.h"

class AggregateObject;
class RPrice;

// The shop's price rules and their display. From a price record and a quantity it finds the unit price that
// applies (scale prices, the price of the user's preferred warehouse, old prices), adds VAT by the user's
// account type and the catalogue's VAT switches, divides by the configured price divisor, converts into the
// currency the user chose, and formats unit, total and per-scale prices. It also builds the size arguments
// with which icons and images are asked of the server.
//
// Money is exact through the whole chain (`DecimalFraction`: VAT, divisor, exchange rate and the quantity) and
// rounded once at its end to four fraction digits (halves away from zero), for unit prices, lines and totals
// alike; the quantity is never cut. The shown text is that amount rounded to two fraction digits the same way
// before the formatter of the shop's locale writes it (money and percentages alike). The configuration
// floats (divisor, exchange rates) count as the decimal numbers they were written as.
//
// Stateless apart from two values kept for the life of the process (the "invisibleQtyStep" switch, read on
// first use, and the default icon arguments, built on first use); callable from any thread. The currency,
// account type, divisor and VAT switches are read at every call.
class AggregateUtil {
public:
    // The price record that applies at the user's preferred warehouse: a warehouse price is replaced by its
    // entry for that warehouse until the record is no warehouse price; none when the warehouse has no entry.
    // The quantity is not used.
    static std::shared_ptr<const RPrice> priceWithQuantity(uint32_t quantity, const std::shared_ptr<const RPrice>& price);

    // The old price when `old` is set and the record has one (not 0), else the price.
    static uint32_t basePrice(const RPrice& price, bool old);
    // The unit price for a quantity in display terms (VAT, divisor, currency), exact: whoever multiplies it by
    // a quantity rounds the product once. 0 without a record.
    static DecimalFraction exactPriceForQuantity(const RPrice* price, uint64_t quantity, bool old = false);
    // An exact amount to four places for whoever shows it to the cent later: rounded once, except that a value
    // just below a half cent (4.68495) keeps to the fourth place below it (4.6849), not the half (4.6850) that
    // would then show a cent the amount does not reach. Its two places are always the exact amount's.
    static Decimal roundedAmount(const DecimalFraction& amount);
    // The unit price, rounded once to four places (roundedAmount).
    static Decimal priceForQuantity(const RPrice* price, uint64_t quantity, bool old = false);
    // The unit price times the quantity, rounded once, after the product: a line of the basket, a total price.
    static Decimal totalPrice(const RPrice* price, uint64_t quantity, bool old = false);
    // The same line at the stored price, without the VAT that vatPrice adds for the account (warehouse, scale,
    // divisor and currency as totalPrice): what a shop that keeps its prices without VAT bills as the line's
    // net amount, its VAT apart. Equal to totalPrice where no VAT is added.
    static Decimal billedTotalPrice(const RPrice* price, uint64_t quantity);

    // The price chain: an integer price in the stored unit with its VAT rate (per mille) through VAT, divisor
    // and currency, each step exact. Not a number when the divisor leaves no price (below): the formatting
    // below shows it as a missing price, and the basket's value counts its line as one without a price.
    static DecimalFraction dividedPrice(uint32_t price, uint8_t vat);
    // Adds VAT when the user's account type shows prices with VAT and stored prices do not include it.
    static DecimalFraction vatPrice(const DecimalFraction& price, uint8_t vat);
    // Divided by the shop's "priceDivisor" (0: undivided).
    static std::optional<DecimalFraction> dividedPrice(const DecimalFraction& price);
    // Divided by `divisor`, taken exactly as the decimal it was written as (0: undivided), however many digits
    // or places it has. The one rule for every amount a divisor applies to, the basket's and the bill's alike,
    // so that they agree for every divisor a configuration can hold. None, a missing price, when the quotient
    // is beyond what an amount of money holds (a divisor of some 10^-20 or less) or the price or divisor is
    // not a number: never a price that is not finite.
    static std::optional<DecimalFraction> dividedPrice(const DecimalFraction& price, float divisor);
    // In the currency the local user chose (unchanged for an index past the shop's list or a rate ≤ 10^-9).
    static DecimalFraction exchangedPrice(const DecimalFraction& price);

    // Formatted with the shared formatter; none without a record or without a price (not a number).
    static std::optional<std::string> formattedSinglePrice(const RPrice* price, bool old);
    static std::optional<std::string> formattedPrice(const RPrice* price, uint64_t quantity, bool old);
    // Unit price times the quantity.
    static std::optional<std::string> formattedTotalPrice(const RPrice* price, uint64_t quantity, bool old);
    static std::optional<std::string> formattedPricePerUnit(const RPrice* price);
    // A money amount as the screens show it: two fraction digits, halves away from zero, the locale's
    // separators; empty for no amount (not a number), as a missing price shows nothing.
    static std::string formattedAmount(const Decimal& amount);
    // The amount a screen shows of a money amount: rounded to its two fraction digits, halves away from zero. A
    // sum of rows (the basket's total) adds these, so that it is the sum of what the rows show.
    static Decimal shownAmount(const Decimal& amount);
    // Money as every screen shows it, the one form for prices, totals and the bill: the currency's text, a
    // blank, the formatted amount ("Euro 230,98"); the amount alone when there is no currency text; empty for
    // no amount.
    static std::string formattedMoney(const std::string& currency, const Decimal& amount);
    // A rate in per mille as a percentage in the shop's locale, with one fraction digit ("8,1 %", "19.0%").
    static std::string formattedPercent(int64_t perMille);
    // A currency's exchange rate in the shop's locale: two fraction digits ("1,08"), four below 0.1 so that the
    // rate of a currency worth a fraction of a cent is not read as nothing ("0,0064", never "0,01" or "0,00").
    static std::string formattedExchangeRate(float rate);

    // The lines a price cell shows for the price at `keyPath` of the aggregate ("price.totalPrice",
    // "price.singlePrice", "price.rebatePrice" or another key path of a price); empty without a price.
    static std::vector<std::string> priceLines(AggregateObject& aggregate, std::string_view keyPath);

    // The localised "vat_incl" or "vat_excl" for the user's account type.
    static std::string vatText();

    // Size arguments of an icon or image request: width and height in points times the screen scale, cut to
    // integers, as decimal text under "x" and "y".
    static ZDRIdentArgs dictionaryForWidth(float width, float height);
    // The icon size of the shop ("iconArgWidth", "iconArgHeight"), built on first use and kept. A missing entry
    // falls back to kDefaultIconSize points, with a log line, instead of ending the process.
    static ZDRIdentArgs defaultIconArgs();
    static constexpr float kDefaultIconSize = 50.0f;

    // The shop switch "invisibleQtyStep", read on first use and kept.
    static bool invisibleQtyStep();

    // Forgets the kept values (tests, and a new shop configuration).
    static void resetKeptValues();
};
