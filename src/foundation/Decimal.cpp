/*
 * Does fixed-point arithmetic on a 128-bit count of ten-thousandths. Parsing and float conversion
 * produce such a count, and arithmetic results pass through fromUnitsChecked, which turns a count
 * beyond kLimit into not a number. Products, quotients and rounding to fewer places share
 * divideRounded, so they treat halves alike. The text of a number is built from the count's
 * digits, without binary floating point.
 */
#include "foundation/Decimal.h"
#include <charconv>
#include <cmath>
#include "platform/Locale.h"

namespace {

using int128 = __int128;

// Beyond this count (about ±8.5·10^29 as a number) a result is not a number; it leaves room so that a sum of two
// values in range never overflows before it is checked.
constexpr int128 kLimit = (static_cast<int128>(1) << 126) / Decimal::kOne;

int128 absolute(int128 v) { return v < 0 ? -v : v; }

// n / d rounded half away from zero; d is not 0.
int128 divideRounded(int128 n, int128 d) {
    int128 q = n / d;
    int128 r = absolute(n % d);
    int128 ad = absolute(d);
    // Comparing r with ad - r avoids doubling r, which could overflow. The sign comes from the
    // operands because q may be 0: -5 / 10 has q = 0 and r = 5, and gives -1.
    if (r >= ad - r) q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

int128 pow10(int exponent) {
    int128 p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

std::string digitsOf(int128 v) {  // v ≥ 0
    std::string out;
    // The body runs before the test, so 0 gives "0" and not an empty text.
    do {
        out.insert(out.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    return out;
}

}  // namespace

Decimal Decimal::fromUnitsChecked(int128 units) {
    if (units > kLimit || units < -kLimit) return notANumber();
    Decimal d;
    d.units_ = units;
    return d;
}

Decimal Decimal::notANumber() {
    Decimal d;
    d.nan_ = true;
    return d;
}

Decimal Decimal::fromUnits(int64_t amount, int64_t divisor) {
    if (divisor == 0) return notANumber();
    // Widened before multiplying, since amount × 10,000 can exceed 64 bits. 1999 with divisor 100
    // gives 19,990,000 / 100 = 199,900 units.
    return fromUnitsChecked(divideRounded(static_cast<int128>(amount) * kOne, divisor));
}

Decimal Decimal::fromScaled(int64_t scaled) { return fromUnitsChecked(scaled); }

std::optional<Decimal> Decimal::parse(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int128 integer = 0;
    int128 fraction = 0;  // the first five fraction digits, for rounding
    int fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        anyDigit = true;
        int digit = c - '0';
        if (!point) {
            integer = integer * 10 + digit;
            // Tested after each digit, so the next multiplication by 10 and the later one by kOne
            // cannot overflow, however long the text is.
            if (integer > kLimit / kOne) return std::nullopt;
        } else if (fractionDigits < kScale + 1) {
            // Digits after the fifth are still checked to be digits, but are not stored.
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        }
    }
    if (!anyDigit) return std::nullopt;
    // Pads to five digits, so that place values are right: "1.2" holds 2, which becomes 20000 and
    // then 2000 units.
    while (fractionDigits < kScale + 1) {
        fraction *= 10;
        ++fractionDigits;
    }
    // Five fraction digits; the fifth decides (a half rounds away from zero, so digits after it change nothing).
    int128 units = integer * kOne + fraction / 10;
    // "1.23456" has fraction 23456: 10000 + 2345 units, and the 6 raises them to 12346. The sign
    // is applied afterwards, so negative numbers round away from zero too.
    if (fraction % 10 >= 5) units += 1;
    return fromUnitsChecked(negative ? -units : units);
}

Decimal Decimal::fromFloat(float value) {
    if (!std::isfinite(value)) return notANumber();
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same float.
    // The format is fixed because parse accepts no exponent.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return notANumber();
    auto parsed = parse(std::string_view(buffer, size_t(result.ptr - buffer)));
    // parse refuses a finite value beyond the range, such as 1e30f, which becomes not a number
    // here.
    return parsed ? *parsed : notANumber();
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value)) return notANumber();
    // The largest doubles have 309 integer digits in fixed notation, and the smallest need over
    // 320 characters.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return notANumber();
    auto parsed = parse(std::string_view(buffer, size_t(result.ptr - buffer)));
    return parsed ? *parsed : notANumber();
}

std::optional<Decimal::Ratio> Decimal::ratioOfFloat(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (result.ec != std::errc()) return std::nullopt;
    std::string_view text(buffer, size_t(result.ptr - buffer));  // "-6.523e-03"
    size_t e = text.find('e');
    if (e == std::string_view::npos) return std::nullopt;
    bool negative = text[0] == '-';
    int64_t mantissa = 0;
    int digits = 0;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c < '0' || c > '9') continue;
        mantissa = mantissa * 10 + (c - '0');
        ++digits;
    }
    int exponent = 0;
    // from_chars reads a minus sign but no plus sign, so a plus is skipped.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // For "-6.523e-03" the mantissa is 6523 with 4 digits, so shift is -3 - 3 = -6 and the ratio
    // is -6523/1000000. The ratio is not reduced: 0.5f gives 5/10.
    int shift = exponent - (digits - 1);  // value = mantissa × 10^shift
    Ratio ratio{negative ? -mantissa : mantissa, 1};
    if (mantissa == 0) return ratio;
    if (shift >= 0) {
        // 18 digits always fit int64_t, so the multiplications below cannot overflow.
        if (digits + shift > 18) return std::nullopt;
        for (int i = 0; i < shift; ++i) ratio.numerator *= 10;
    } else {
        if (-shift > 18) return std::nullopt;
        for (int i = 0; i < -shift; ++i) ratio.denominator *= 10;
    }
    return ratio;
}

Decimal Decimal::timesRatio(int64_t numerator, int64_t denominator) const {
    if (nan_ || denominator == 0) return notANumber();
    int128 product;
    // Multiplying before dividing leaves a single rounding, at the end.
    if (__builtin_mul_overflow(units_, static_cast<int128>(numerator), &product)) return notANumber();
    return fromUnitsChecked(divideRounded(product, denominator));
}

Decimal Decimal::operator-() const { return nan_ ? *this : fromUnitsChecked(-units_); }

Decimal Decimal::operator+(const Decimal& other) const {
    if (nan_ || other.nan_) return notANumber();
    return fromUnitsChecked(units_ + other.units_);
}

Decimal Decimal::operator-(const Decimal& other) const {
    if (nan_ || other.nan_) return notANumber();
    return fromUnitsChecked(units_ - other.units_);
}

Decimal Decimal::operator*(const Decimal& other) const {
    if (nan_ || other.nan_) return notANumber();
    int128 product;
    if (__builtin_mul_overflow(units_, other.units_, &product)) return notANumber();
    // Each count carries a factor of 10,000, so one must be divided out: 1.5 × 1.5 is 15000 ×
    // 15000 / 10000 = 22500, or 2.25.
    return fromUnitsChecked(divideRounded(product, kOne));
}

Decimal Decimal::operator/(const Decimal& other) const {
    if (nan_ || other.nan_ || other.units_ == 0) return notANumber();
    int128 numerator;
    // The division cancels the scale, so the numerator is scaled up first: 1 / 3 is 10000 × 10000
    // / 30000, rounded to 3333, or 0.3333.
    if (__builtin_mul_overflow(units_, static_cast<int128>(kOne), &numerator)) return notANumber();
    return fromUnitsChecked(divideRounded(numerator, other.units_));
}

Decimal Decimal::rounded(int places) const {
    if (nan_ || places >= kScale) return *this;
    if (places < 0) places = 0;
    // For two places the step is 100: 12.345 is 123450 units, 1234.5 steps, rounded to 1235 steps
    // or 123500 units.
    int128 step = pow10(kScale - places);
    return fromUnitsChecked(divideRounded(units_, step) * step);
}

std::partial_ordering Decimal::operator<=>(const Decimal& other) const {
    // Unordered makes <, <=, > and >= all false when either side is not a number.
    if (nan_ || other.nan_) return std::partial_ordering::unordered;
    return units_ <=> other.units_;
}

bool Decimal::operator==(const Decimal& other) const { return !nan_ && !other.nan_ && units_ == other.units_; }

std::string Decimal::toString() const {
    if (nan_) return "NaN";
    std::string out = toString(kScale);
    // Zeros are removed only after a point: "100.0000" shrinks to "100." and then "100", keeping
    // its integer zeros.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

std::string Decimal::toString(int places) const {
    if (nan_) return "NaN";
    if (places < 0) places = 0;
    if (places > kScale) places = kScale;
    // The sign is read after rounding, so -0.004 to two places gives "0.00" without a minus.
    int128 v = rounded(places).units_;
    std::string digits = digitsOf(absolute(v));
    // Guarantees one integer digit before the four fraction digits: 125 units become "00125",
    // printed as 0.0125.
    if (digits.size() <= size_t(kScale)) digits.insert(0, size_t(kScale) + 1 - digits.size(), '0');
    std::string out = v < 0 ? "-" : "";
    out += digits.substr(0, digits.size() - kScale);
    if (places > 0) {
        out += '.';
        out += digits.substr(digits.size() - kScale, size_t(places));
    }
    return out;
}

std::optional<int64_t> Decimal::scaled() const {
    if (nan_ || units_ > INT64_MAX || units_ < INT64_MIN) return std::nullopt;
    return static_cast<int64_t>(units_);
}

std::optional<int64_t> Decimal::truncatedInteger() const {
    if (nan_) return std::nullopt;
    // The division comes before the range test, so 10^15 is answered here although its count of
    // 10^19 is too large for scaled(). -1.5 gives -1.
    int128 v = units_ / kOne;
    if (v > INT64_MAX || v < INT64_MIN) return std::nullopt;
    return static_cast<int64_t>(v);
}

double Decimal::toDouble() const {
    if (nan_) return std::nan("");
    return static_cast<double>(units_) / static_cast<double>(kOne);
}

std::string Decimal::format(const platform::NumberFormatter& formatter) const {
    // Not a number is handed over as a double, so the formatter decides its text.
    if (nan_) return formatter.format(std::nan(""));
    return formatter.formatDecimal(toString());
}
