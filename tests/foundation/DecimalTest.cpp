/*
 * Checks Decimal, an exact number with four fraction digits, from parsing and arithmetic to locale
 * formatting. Most tests walk a table of texts, turn them into values through the helper d() and
 * compare the printed result, so parse() and toString() carry nearly every other check. Two rules
 * run through the tables: halves round away from zero on either sign, and a result that cannot be
 * represented becomes NaN, which then stays NaN. Where a factor needs more than four digits, a
 * ratio of two integers takes the place of a Decimal.
 */
#include <gtest/gtest.h>
#include "foundation/Decimal.h"
#include "platform/Locale.h"

namespace {
// Uses EXPECT because the ASSERT macros work only in functions returning void. A refused text is
// reported and goes on as NaN, which equals nothing, so the comparison that follows fails too
// instead of reading an empty optional.
Decimal d(const char* text) {
    auto parsed = Decimal::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Decimal::notANumber());
}
}  // namespace

TEST(Decimal, ParsesPlainDecimalTextAndRoundsPastFourDigits) {
    struct Case {
        const char* text;
        const char* expected;  // toString(), or nullptr when the text is refused
    } cases[] = {
        {"0", "0"},
        {"12.5", "12.5"},
        {"-0.0125", "-0.0125"},
        {"+3", "3"},
        {".5", "0.5"},
        {"5.", "5"},
        {"007.1000", "7.1"},
        // Plain rounding at the fifth fraction digit: halves away from zero, on either sign.
        {"1.00005", "1.0001"},
        {"1.00004999", "1"},
        {"-1.00005", "-1.0001"},
        {"0.99995", "1"},
        {"-0.00004", "0"},
        {"2.123450000000000001", "2.1235"},
        // The largest totals the shop makes are far inside the range.
        {"9223372036854775807.9999", "9223372036854775807.9999"},
        {"", nullptr},
        {"-", nullptr},
        {".", nullptr},
        {"1.2.3", nullptr},
        {"1,5", nullptr},
        {" 1", nullptr},
        {"1e3", nullptr},
        {"0x10", nullptr},
        {"NaN", nullptr},
        {"99999999999999999999999999999999999999", nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = Decimal::parse(c.text);
        // A null expectation marks text that must be refused as a whole; there is no partial
        // result for input such as 1.2.3 or 1e3.
        if (!c.expected) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        // ASSERT, not EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->toString(), c.expected) << c.text;
    }
}

// Each result is rounded once, from the exact product or quotient: 20 / 3 is 6.66666... and gives
// 6.6667, and 1.0001 * 0.5 is 0.50005 and gives 0.5001.
TEST(Decimal, ArithmeticRoundsOnceAtScaleFour) {
    struct Case {
        const char* a;
        char op;
        const char* b;
        const char* expected;
    } cases[] = {
        {"0.1", '+', "0.2", "0.3"},  // exact, unlike binary floating point
        {"19.99", '-', "20", "-0.01"},
        {"1.0001", '*', "0.5", "0.5001"},   // 0.50005 rounds away from zero
        {"-1.0001", '*', "0.5", "-0.5001"},
        {"1.0001", '*', "0.4", "0.4"},      // 0.40004
        {"10.8", '*', "3", "32.4"},
        {"10", '/', "3", "3.3333"},
        {"20", '/', "3", "6.6667"},
        {"-20", '/', "3", "-6.6667"},
        {"1", '/', "-8", "-0.125"},
        {"0.0001", '/', "2", "0.0001"},     // 0.00005 → 0.0001
        {"-0.0001", '/', "2", "-0.0001"},
        {"0.0001", '/', "3", "0"},
        // 32-bit float prices went wrong above about 16 million units; no cent is lost here.
        {"16777217.01", '*', "1", "16777217.01"},
        {"42949672.95", '*', "2147483647", "92233720304123248.65"},
    };
    for (const auto& c : cases) {
        Decimal a = d(c.a), b = d(c.b), r;
        switch (c.op) {
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '*': r = a * b; break;
        case '/': r = a / b; break;
        }
        // The message spells out the whole operation, as the rows have no names.
        EXPECT_EQ(r.toString(), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(Decimal, NotANumberComesFromDivisionByZeroAndOverflowAndStays) {
    Decimal nan = Decimal(1) / Decimal(0);
    EXPECT_TRUE(nan.isNaN());
    EXPECT_TRUE((nan + 1).isNaN());
    EXPECT_TRUE((Decimal(2) * nan).isNaN());
    // NaN is unequal to itself and neither below nor above zero, so only isNaN() can detect it; a
    // comparison with a NaN value would miss it.
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < Decimal(0) || nan > Decimal(0));
    EXPECT_EQ(nan.toString(), "NaN");
    // scaled() returns an optional, which is empty for NaN.
    EXPECT_FALSE(nan.scaled());
    // A unit count of zero per whole is a division by zero and ends as NaN as well.
    EXPECT_TRUE(Decimal::fromUnits(5, 0).isNaN());

    Decimal huge = d("1000000000000000000000000000");  // 10^27
    EXPECT_TRUE((huge * huge).isNaN());
    EXPECT_TRUE((huge * 1000).isNaN());  // 10^30: past the range
    // The upper limit lies between this 10^29, which is still exact, and the 10^30 above, which is
    // NaN.
    EXPECT_EQ((huge * 100).toString(), "100000000000000000000000000000");
    // A valid number can still have no scaled value: 10^27 would be 10^31 ten-thousandths, far
    // more than 64 bits hold.
    EXPECT_FALSE(huge.scaled());
    EXPECT_TRUE(Decimal::fromDouble(1e300).isNaN());
    EXPECT_TRUE(Decimal::fromFloat(std::numeric_limits<float>::infinity()).isNaN());
}

TEST(Decimal, FromPriceUnitsAndConfigurationFloats) {
    // The second argument says how many units make one whole, so 1999 at 100 per whole is 19.99.
    // It need not be a power of ten: 2 at 3 per whole is rounded to 0.6667.
    EXPECT_EQ(Decimal::fromUnits(1999, 100).toString(), "19.99");
    // The largest unsigned 32-bit value must arrive as a positive number, without wrapping to -1.
    EXPECT_EQ(Decimal::fromUnits(4294967295LL, 1).toString(), "4294967295");
    EXPECT_EQ(Decimal::fromUnits(1, 3).toString(), "0.3333");
    EXPECT_EQ(Decimal::fromUnits(2, 3).toString(), "0.6667");
    EXPECT_EQ(Decimal::fromUnits(-2, 3).toString(), "-0.6667");
    // fromScaled() takes ten-thousandths as they are: 12345 stands for 1.2345.
    EXPECT_EQ(Decimal::fromScaled(12345).toString(), "1.2345");
    // A float read from the configuration stands for its shortest text, not for its binary expansion.
    EXPECT_EQ(Decimal::fromFloat(1.1f).toString(), "1.1");
    EXPECT_EQ(Decimal::fromFloat(0.7f).toString(), "0.7");
    EXPECT_EQ(Decimal::fromFloat(100.0f).toString(), "100");
    EXPECT_EQ(Decimal::fromDouble(0.1).toString(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(1e-9).toString(), "0");
    // The text -2.00005 has a 5 as its fifth fraction digit, so it moves away from zero.
    EXPECT_EQ(Decimal::fromDouble(-2.00005).toString(), "-2.0001");
    // Cuts towards zero; rounding down would give -8.
    EXPECT_EQ(d("-7.65").truncatedInteger(), -7);
    EXPECT_EQ(d("1.5").scaled(), 15000);
    EXPECT_DOUBLE_EQ(d("1.5").toDouble(), 1.5);
}

// The ratio is read off the decimal digits and is not reduced: -0.5 becomes -5/10, with the sign
// in the numerator, and 0.006523 becomes 6523/1000000. A Decimal would keep only 0.0065 of that
// rate.
TEST(Decimal, RatiosKeepEveryDigitOfARateOrDivisor) {
    struct Case {
        float value;
        int64_t numerator, denominator;
    } cases[] = {
        {0.006523f, 6523, 1000000}, {1.1f, 11, 10}, {100.0f, 100, 1}, {2.0f, 2, 1},
        {-0.5f, -5, 10},           {0.0f, 0, 1},    {1e10f, 10000000000LL, 1},
    };
    for (const auto& c : cases) {
        auto ratio = Decimal::ratioOfFloat(c.value);
        ASSERT_TRUE(ratio) << c.value;
        EXPECT_EQ(ratio->numerator, c.numerator) << c.value;
        EXPECT_EQ(ratio->denominator, c.denominator) << c.value;
    }
    // No ratio exists when a part does not fit: 1e-30 would need 10^30 as its denominator, and
    // 3e30 a numerator of that size.
    EXPECT_FALSE(Decimal::ratioOfFloat(1e-30f));
    EXPECT_FALSE(Decimal::ratioOfFloat(3e30f));
    EXPECT_FALSE(Decimal::ratioOfFloat(std::numeric_limits<float>::quiet_NaN()));

    // 100 in the main currency at a rate of 0.006523: 15330.37..., not the 15384.62 a rate cut to 0.0065 gives.
    EXPECT_EQ(Decimal(100).dividedByRatio(*Decimal::ratioOfFloat(0.006523f)).toString(), "15330.3695");
    EXPECT_EQ(Decimal(1000).timesRatio(1080, 1000).toString(), "1080");
    // The result of timesRatio() is a Decimal again and so is rounded to four places: 0.00005
    // becomes 0.0001.
    EXPECT_EQ(d("0.0001").timesRatio(1, 2).toString(), "0.0001");
    EXPECT_TRUE(Decimal(1).timesRatio(1, 0).isNaN());
}

TEST(Decimal, ComparesAndRoundsToFewerPlaces) {
    EXPECT_LT(d("0.0001"), d("0.0002"));
    EXPECT_GT(d("-1"), d("-1.0001"));
    EXPECT_EQ(d("1.50"), d("1.5"));
    EXPECT_EQ(Decimal(3), d("3.0000"));
    EXPECT_TRUE(d("-0.5").isNegative());
    // There is no negative zero: the sign of -0.0000 is dropped.
    EXPECT_TRUE(d("-0.0000").isZero());
    struct Case {
        const char* value;
        int places;
        const char* text;
    } cases[] = {
        {"12.345", 2, "12.35"}, {"12.344", 2, "12.34"}, {"-12.345", 2, "-12.35"}, {"0.005", 2, "0.01"},
        {"2.5", 0, "3"},        {"-2.5", 0, "-3"},      {"1.2", 4, "1.2000"},     {"0", 2, "0.00"},
        {"-0.004", 2, "0.00"},  {"999.995", 2, "1000.00"},
    };
    for (const auto& c : cases) {
        // toString(places) pads with zeros, so 1.2 at four places prints as 1.2000, and a carry
        // can lengthen the whole part, as in 999.995 to 1000.00.
        EXPECT_EQ(d(c.value).toString(c.places), c.text) << c.value << " to " << c.places;
        // rounded(places) is compared by value, where trailing zeros do not count.
        EXPECT_EQ(d(c.value).rounded(c.places), d(c.text)) << c.value << " to " << c.places;
    }
}

TEST(Decimal, FormatsExactlyThroughTheLocalesFormatter) {
    struct Case {
        const char* locale;
        const char* value;
        const char* text;
    } cases[] = {
        {"en_US", "1234567.5", "1,234,567.50"},
        {"de_DE", "1234567.5", "1.234.567,50"},
        {"de_CH", "1234567.5", "1’234’567.50"},
        {"en_US", "-0.01", "-0.01"},
        // Far beyond what a double holds exactly.
        {"en_US", "92233720304123248.65", "92,233,720,304,123,248.65"},
    };
    for (const auto& c : cases) {
        platform::NumberFormatter formatter(platform::NumberFormatter::Style::Decimal, platform::Locale(c.locale));
        // With minimum and maximum both two, the fraction is always two digits long: 1234567.5 is
        // padded to .50.
        formatter.setMinimumFractionDigits(2);
        formatter.setMaximumFractionDigits(2);
        EXPECT_EQ(d(c.value).format(formatter), c.text) << c.locale << ' ' << c.value;
    }
    platform::NumberFormatter formatter(platform::NumberFormatter::Style::Decimal, platform::Locale("en_US"));
    // formatDecimal() takes the number as text, and text that is no number gives an empty string.
    EXPECT_EQ(formatter.formatDecimal("not a number"), "");
}
