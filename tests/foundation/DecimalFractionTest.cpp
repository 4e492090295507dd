// The exact quotient behind money chains: every step exact, one rounding at the end.
#include <gtest/gtest.h>
#include "foundation/DecimalFraction.h"

// Multiplying, dividing and adding keep a fraction, and only rounded() cuts it to four places. The
// VAT row shows the difference: 1999 * 1077 / 1000 / 100 * 1000 is exactly 21529.23, while
// 21.52923 cut to 21.5292 before the last step would end at 21529.2.
TEST(DecimalFractionTest, ChainsStayExactUntilTheOneRounding) {
    struct Case {
        const char* name;
        DecimalFraction value;
        const char* rounded;
    } cases[] = {
        {"a third, three times", DecimalFraction(1).timesRatio(1, 3) * 3, "1"},
        {"a third of a cent, 3000 times", DecimalFraction(1).timesRatio(1, 300) * 3000, "10"},
        {"7.7 % VAT on 19.99, 1000 times", DecimalFraction(1999).timesRatio(1077, 1000).timesRatio(1, 100) * 1000, "21529.23"},
        {"halves away from zero", DecimalFraction(1).timesRatio(1, 20000), "0.0001"},
        {"negative halves away from zero", DecimalFraction(-1).timesRatio(1, 20000), "-0.0001"},
        {"below half", DecimalFraction(1).timesRatio(1, 30000), "0"},
        {"divided by a rate", DecimalFraction(10).dividedByRatio({93, 100}), "10.7527"},
        {"from a decimal and back", DecimalFraction::of(Decimal::fromScaled(123456)), "12.3456"},
        {"a sum of thirds", DecimalFraction(1).timesRatio(1, 3) + DecimalFraction(2).timesRatio(1, 3), "1"},
        {"by zero", DecimalFraction(1).timesRatio(1, 0), "NaN"},
        {"not a number stays", DecimalFraction::notANumber() * 2, "NaN"},
        // Beyond 128 bits after reduction: kept to far more places than the rounding needs.
        {"huge denominators", DecimalFraction(7).timesRatio(1, 999999999999999989).timesRatio(1, 999999999999999989) *
                                  999999999999999989 * 999999999999999989, "7"},
    };
    // Compared as text, since a NaN Decimal is unequal even to itself and the NaN rows could not
    // pass otherwise.
    for (const auto& c : cases) EXPECT_EQ(c.value.rounded().toString(), c.rounded) << c.name;
    EXPECT_TRUE(DecimalFraction(0).isZero());
    // Equality goes by value, however the fraction was built: 2/4 equals 1/2.
    EXPECT_EQ(DecimalFraction(2).timesRatio(1, 4), DecimalFraction(1).timesRatio(1, 2));
}

// Rounded to fewer places from the exact value, not from its four places: 4.68495 is 4.68 to the cent.
TEST(DecimalFractionTest, RoundedToFewerPlacesFromTheExactValue) {
    // Rounding twice would give another cent: 435 * 1077 / 100000 is 4.68495, which becomes 4.6850
    // at four places and then 4.69.
    struct Case {
        const char* name;
        DecimalFraction value;
        // Zero gives whole units, so 2.5 becomes 3. A request above four is cut down to four, so a
        // third at nine places is still 0.3333.
        int places;
        const char* rounded;
    } cases[] = {
        {"just below a half cent", DecimalFraction(435).timesRatio(1077, 100000), 2, "4.68"},
        {"a half cent, away from zero", DecimalFraction(5385).timesRatio(1, 1000), 2, "5.39"},
        {"a negative half cent", DecimalFraction(-5385).timesRatio(1, 1000), 2, "-5.39"},
        {"just below a negative half cent", DecimalFraction(-435).timesRatio(1077, 100000), 2, "-4.68"},
        {"to whole units", DecimalFraction(5).timesRatio(1, 2), 0, "3"},
        {"places beyond four are four", DecimalFraction(1).timesRatio(1, 3), 9, "0.3333"},
        {"not a number stays", DecimalFraction::notANumber(), 2, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.rounded(c.places).toString(), c.rounded) << c.name;
}
