#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class NumberFormatter;
}

// A decimal number for money: prices, totals, exchange rates and divisors. Never binary floating point for these.
//
// The value is an integer count of 1/10,000 (scale 4) held in 128 bits. Every sum and difference is exact; a
// product or quotient is rounded once to scale 4 with plain rounding (halves away from zero), as the shop's price
// rules ask. 128 bits keep the largest totals the shop can produce exact (a 32-bit price times a 31-bit quantity
// at scale 4 needs about 77 bits, which a 64-bit count would not hold). A result beyond about ±8·10^29, and a
// division by zero, give "not a number" instead of raising or wrapping; every operation with it gives it again.
//
// Why our own: the decimal libraries Debian carries (libmpdec, GMP's rationals, the decimal types of
// boost.multiprecision) are either arbitrary-precision machinery with contexts and allocation for a need this
// small, or lack a fixed scale with plain rounding; a fixed-point count does exactly what prices need in a few
// lines that are easy to check. ICU formats the decimal text exactly (`platform::NumberFormatter::formatDecimal`).
//
// A plain value: copy it freely, use it from any thread.
class Decimal {
public:
    static constexpr int kScale = 4;
    static constexpr int64_t kOne = 10000;  // 10^kScale

    constexpr Decimal() = default;
    // An integer.
    constexpr Decimal(int64_t integer) : units_(static_cast<__int128>(integer) * kOne) {}  // NOLINT: implicit

    // The amount of `amount` given in a price unit of which `divisor` make one (a price of 1999 with divisor 100
    // is 19.99), rounded to scale 4. Divisor 0 is not a number.
    static Decimal fromUnits(int64_t amount, int64_t divisor);
    // The number a count of 1/10,000 stands for (fromScaled(12345) is 1.2345).
    static Decimal fromScaled(int64_t scaled);
    // Reads "[+|-]digits[.digits]" (also ".5" and "5."), digits in ASCII; more than four fraction digits are
    // rounded. None for anything else (blanks, exponents, separators, an empty text) or a number out of range.
    static std::optional<Decimal> parse(std::string_view text);
    // The decimal a configuration float or double stands for: its shortest text that reads back as the same
    // float (1.1f is 1.1, not 1.10000002384), rounded to scale 4. Infinity and NaN are not a number.
    static Decimal fromFloat(float value);
    static Decimal fromDouble(double value);
    static Decimal notANumber();

    // A ratio of two integers, as exact as the number it comes from.
    struct Ratio {
        int64_t numerator = 0;
        int64_t denominator = 1;
    };
    // The float's shortest decimal text as a ratio (an exchange rate of 0.006523f is 6523/1000000), so that a
    // rate or divisor with more than four fraction digits loses none of them. None for infinity and NaN, and
    // when the ratio needs more than 18 digits on either side.
    static std::optional<Ratio> ratioOfFloat(float value);

    bool isNaN() const { return nan_; }
    bool isZero() const { return !nan_ && units_ == 0; }
    bool isNegative() const { return !nan_ && units_ < 0; }

    Decimal operator-() const;
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;  // rounded to scale 4
    Decimal operator/(const Decimal& other) const;  // rounded to scale 4; by zero: not a number
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
    Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

    // This × numerator / denominator, rounded once to scale 4; a denominator of 0 is not a number.
    Decimal timesRatio(int64_t numerator, int64_t denominator) const;
    Decimal timesRatio(const Ratio& ratio) const { return timesRatio(ratio.numerator, ratio.denominator); }
    Decimal dividedByRatio(const Ratio& ratio) const { return timesRatio(ratio.denominator, ratio.numerator); }

    // Rounded to `places` fraction digits (0 to 4), halves away from zero.
    Decimal rounded(int places) const;

    // Not a number is unordered and unequal to everything, itself included.
    std::partial_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const;

    // "12.5", "-0.0125", "3": no exponent, no trailing fraction zeros; "NaN" for not a number.
    std::string toString() const;
    // Exactly `places` fraction digits (0 to 4), rounded: toString(2) of 12.345 is "12.35".
    std::string toString(int places) const;
    // The count of 1/10,000 when it fits 64 bits.
    std::optional<int64_t> scaled() const;
    // The integer part, toward zero, when it fits 64 bits.
    std::optional<int64_t> truncatedInteger() const;
    // For logs and measurements only, never for money.
    double toDouble() const;

    // Through a locale's number formatter, exactly (no detour through binary floating point); the formatter's
    // own fraction digits and rounding apply.
    std::string format(const platform::NumberFormatter& formatter) const;

private:
    friend class DecimalFraction;  // reads and makes the count without a detour
    static Decimal fromUnitsChecked(__int128 units);
    __int128 units_ = 0;
    bool nan_ = false;
};
