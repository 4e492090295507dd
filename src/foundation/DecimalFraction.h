#pragma once
#include <cstdint>
#include "foundation/Decimal.h"

// An exact quotient of two integers, for a chain of money arithmetic that must be rounded only once, at its end:
// a stored price times a VAT factor, divided by the price divisor and an exchange rate, times a quantity. Each
// step of such a chain would lose a little if it were rounded to `Decimal`'s four places, and the losses grow
// with the quantity (19.99 at 7.7 % VAT for 1000 pieces is 21,529.23, not the 21,529.20 that a rounded unit
// price gives). `rounded()` turns the result into a `Decimal`, rounding once, halves away from zero.
//
// Numerator and denominator are 128-bit and kept reduced, which holds every chain the shop's prices make. A
// step that would still overflow keeps about 30 significant digits instead (both parts are halved until it
// fits), far more than the four places the result is rounded to. A denominator of 0 (a division by zero) and a
// `Decimal` that is not a number give "not a number", which every later step and `rounded()` keep.
//
// A plain value: copy it freely, use it from any thread.
class DecimalFraction {
public:
    constexpr DecimalFraction() = default;
    DecimalFraction(int64_t integer) : numerator_(integer) {}  // NOLINT: implicit, as Decimal's
    // The decimal's exact value.
    static DecimalFraction of(const Decimal& decimal);
    static DecimalFraction notANumber();

    // This × numerator / denominator, exactly.
    DecimalFraction timesRatio(int64_t numerator, int64_t denominator) const;
    DecimalFraction timesRatio(const Decimal::Ratio& ratio) const { return timesRatio(ratio.numerator, ratio.denominator); }
    DecimalFraction dividedByRatio(const Decimal::Ratio& ratio) const {
        return timesRatio(ratio.denominator, ratio.numerator);
    }
    DecimalFraction operator*(int64_t factor) const { return timesRatio(factor, 1); }
    DecimalFraction operator*(const DecimalFraction& other) const;
    DecimalFraction operator/(const DecimalFraction& other) const;
    DecimalFraction operator+(const DecimalFraction& other) const;

    bool isNaN() const { return nan_; }
    bool isZero() const { return !nan_ && numerator_ == 0; }
    bool operator==(const DecimalFraction& other) const {
        return !nan_ && !other.nan_ && numerator_ == other.numerator_ && denominator_ == other.denominator_;
    }

    // The one rounding: to Decimal's four places, halves away from zero.
    Decimal rounded() const { return rounded(Decimal::kScale); }
    // The same to `places` fraction digits (0 to 4), from the exact value: 4.68495 to two places is 4.68, where
    // rounding the four-place 4.6850 again would give 4.69.
    Decimal rounded(int places) const;

private:
    DecimalFraction(__int128 numerator, __int128 denominator);
    // n1/d1 × n2/d2, cross-reduced first, approximated only when the reduced product does not fit.
    static DecimalFraction product(__int128 n1, __int128 d1, __int128 n2, __int128 d2);

    __int128 numerator_ = 0;
    __int128 denominator_ = 1;  // always > 0
    bool nan_ = false;
};
