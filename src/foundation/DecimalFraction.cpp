/*
 * Keeps a chain of multiplications, divisions and additions as one reduced fraction and rounds it
 * when it becomes a Decimal. Multiplication and division both go through product, which cancels
 * common factors before multiplying. The private constructor then brings the result into its
 * normal form. Not a number passes through each operation to rounded().
 */
#include "foundation/DecimalFraction.h"
#include <algorithm>

namespace {

using int128 = __int128;

int128 magnitude(int128 v) { return v < 0 ? -v : v; }

// Euclid's algorithm on the magnitudes. With one argument 0 it gives the other's magnitude; two
// zeros give 0, so callers of product's kind test for more than 1 before dividing.
int128 commonDivisor(int128 a, int128 b) {
    a = magnitude(a);
    b = magnitude(b);
    while (b != 0) {
        int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

}  // namespace

DecimalFraction::DecimalFraction(int128 numerator, int128 denominator) {
    if (denominator == 0) {
        nan_ = true;
        return;
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Reduced form with the sign in the numerator gives equal values equal fields, which
    // operator== relies on: 2/-4 is stored as -1/2.
    int128 g = commonDivisor(numerator, denominator);
    if (g > 1) {
        numerator /= g;
        denominator /= g;
    }
    numerator_ = numerator;
    denominator_ = numerator == 0 ? 1 : denominator;
}

DecimalFraction DecimalFraction::of(const Decimal& decimal) {
    if (decimal.isNaN()) return notANumber();
    return DecimalFraction(decimal.units_, Decimal::kOne);
}

DecimalFraction DecimalFraction::notANumber() {
    DecimalFraction f;
    f.nan_ = true;
    return f;
}

DecimalFraction DecimalFraction::product(int128 n1, int128 d1, int128 n2, int128 d2) {
    if (d1 == 0 || d2 == 0) return notANumber();
    // Cancelling crosswise keeps the products small: 6/35 × 10/9 becomes 2/7 × 2/3 = 4/21.
    int128 a = commonDivisor(n1, d2);
    if (a > 1) {
        n1 /= a;
        d2 /= a;
    }
    int128 b = commonDivisor(n2, d1);
    if (b > 1) {
        n2 /= b;
        d1 /= b;
    }
    int128 n, d;
    // Out of 128 bits: halve the larger factor of each side until both products fit. Each halving costs one
    // bit of a number that keeps at least about 100, so the result stays exact far beyond four places.
    while (__builtin_mul_overflow(n1, n2, &n) || __builtin_mul_overflow(d1, d2, &d)) {
        int128& top = magnitude(n1) > magnitude(n2) ? n1 : n2;
        int128& bottom = d1 > d2 ? d1 : d2;
        top /= 2;
        bottom /= 2;
        if (bottom == 0) return notANumber();
    }
    return DecimalFraction(n, d);
}

DecimalFraction DecimalFraction::timesRatio(int64_t numerator, int64_t denominator) const {
    if (nan_) return *this;
    return product(numerator_, denominator_, numerator, denominator);
}

DecimalFraction DecimalFraction::operator*(const DecimalFraction& other) const {
    if (nan_ || other.nan_) return notANumber();
    return product(numerator_, denominator_, other.numerator_, other.denominator_);
}

DecimalFraction DecimalFraction::operator/(const DecimalFraction& other) const {
    if (nan_ || other.nan_) return notANumber();
    // Multiplies by the reciprocal. A zero divisor puts 0 into a denominator, which product turns
    // into not a number.
    return product(numerator_, denominator_, other.denominator_, other.numerator_);
}

DecimalFraction DecimalFraction::operator+(const DecimalFraction& other) const {
    if (nan_ || other.nan_) return notANumber();
    // Denominators are above 0, so g is at least 1. For 1/6 + 1/4, g is 2 and the sum is (2 + 3) /
    // 12 = 5/12.
    int128 g = commonDivisor(denominator_, other.denominator_);
    int128 left, right, sum, denominator;
    if (__builtin_mul_overflow(numerator_, other.denominator_ / g, &left) ||
        __builtin_mul_overflow(other.numerator_, denominator_ / g, &right) ||
        __builtin_add_overflow(left, right, &sum) ||
        __builtin_mul_overflow(denominator_ / g, other.denominator_, &denominator))
        return of(rounded() + other.rounded());  // beyond 128 bits: four places are what is kept anyway
    return DecimalFraction(sum, denominator);
}

Decimal DecimalFraction::rounded(int places) const {
    if (nan_) return Decimal::notANumber();
    places = std::clamp(places, 0, Decimal::kScale);
    int128 step = 1;  // 10^(4 - places): the rounded units are whole steps
    for (int i = places; i < Decimal::kScale; ++i) step *= 10;
    const int128 one = int128(Decimal::kOne) / step;
    // Integer part and remainder apart, so that scaling the remainder by 10^4 cannot overflow needlessly.
    int128 whole = numerator_ / denominator_;
    int128 rest = magnitude(numerator_ % denominator_);
    int128 denominator = denominator_;
    int128 scaledRest;
    // Halving both parts nearly keeps their quotient while making room for the scaling.
    while (__builtin_mul_overflow(rest, one, &scaledRest)) {
        rest /= 2;
        denominator /= 2;
    }
    int128 fraction = scaledRest / denominator;
    int128 remainder = scaledRest % denominator;
    // For 93699/20000 to two places, rest 13699 scales to 1369900, giving 68 with remainder 9900;
    // that is below 10100, so the result stays 4.68. A fraction rounded up to a full one carries
    // into whole below: 1.99996 gives 2.
    if (remainder >= denominator - remainder) fraction += 1;  // halves away from zero
    int128 units;
    if (__builtin_mul_overflow(whole, one, &units)) return Decimal::notANumber();
    // The sign comes from the numerator, since whole is 0 for a value such as -0.5.
    units += numerator_ < 0 ? -fraction : fraction;
    if (__builtin_mul_overflow(units, step, &units)) return Decimal::notANumber();
    return Decimal::fromUnitsChecked(units);
}
