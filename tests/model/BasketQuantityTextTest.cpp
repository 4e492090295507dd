// The texts that name a quantity read in the number the count asks for, in each language of the demo tables:
// one piece is "1 pc." and "ist" where many are "pcs." and "sind"; French counts none in the singular.
#include <gtest/gtest.h>
#include "foundation/ZDRLocalization.h"
#include "model/BasketQuantityText.h"

namespace {

// Both tables and the fallback test switch the language of the one shared localization, so this
// fixture puts back whatever was set before each test. Without that, a test run later in the same
// process would read its texts in the language of the last case.
class BasketQuantityTextTest : public ::testing::Test {
protected:
    void SetUp() override { before_ = ZDRLocalization::sharedLocalization().localeIdentifier(); }
    // Runs after a failed assertion too, so a failing case does not leave its language behind.
    void TearDown() override { ZDRLocalization::sharedLocalization().setLocaleIdentifier(before_); }
    static void speak(const char* language) { ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::string(language)); }

private:
    // Empty when no identifier was set before the test; TearDown hands that back as it is rather
    // than choosing a language.
    std::optional<std::string> before_;
};

TEST_F(BasketQuantityTextTest, PiecesReadInTheNumberOfTheCount) {
    // The count 0 tells the languages apart: English reads it as many ("0 pcs."), French as one
    // ("0 pce"). German has the same text for every count here.
    struct Case {
        const char* language;
        int64_t quantity;
        const char* text;
    } cases[] = {
        {"de", 0, "0 Stk."}, {"de", 1, "1 Stk."}, {"de", 2, "2 Stk."}, {"de", 20, "20 Stk."},
        {"en", 0, "0 pcs."}, {"en", 1, "1 pc."},  {"en", 2, "2 pcs."}, {"en", 20, "20 pcs."},
        {"fr", 0, "0 pce"},  {"fr", 1, "1 pce"},  {"fr", 2, "2 pces"}, {"fr", 20, "20 pces"},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace has to name the language
        // and count that failed.
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.quantity));
        speak(c.language);
        EXPECT_EQ(piecesText(c.quantity), c.text);
    }
}

TEST_F(BasketQuantityTextTest, AnAdjustmentAgreesWithTheQuantityWanted) {
    struct Case {
        const char* language;
        const char* key;
        // Each number takes its own form. With wanted 20, bound 1 and now 1, English gives "20
        // pcs." but "1 pc." twice. The German verb follows wanted alone: 2 with a bound of 1 is
        // "sind".
        int64_t wanted, bound, now;
        const char* text;
    } cases[] = {
        {"de", "quantity_adjusted_maximum", 1, 0, 0, "1 Stk. ist nicht möglich (höchstens 0 Stk.). Die Menge ist jetzt 0 Stk."},
        {"de", "quantity_adjusted_maximum", 2, 1, 1, "2 Stk. sind nicht möglich (höchstens 1 Stk.). Die Menge ist jetzt 1 Stk."},
        {"de", "quantity_adjusted_maximum", 20, 10, 10, "20 Stk. sind nicht möglich (höchstens 10 Stk.). Die Menge ist jetzt 10 Stk."},
        {"de", "quantity_adjusted_step", 1, 5, 5, "1 Stk. ist nicht möglich (in Schritten von 5 Stk.). Die Menge ist jetzt 5 Stk."},
        {"de", "quantity_adjusted_step", 7, 5, 5, "7 Stk. sind nicht möglich (in Schritten von 5 Stk.). Die Menge ist jetzt 5 Stk."},
        {"en", "quantity_adjusted_maximum", 1, 0, 0, "1 pc. is not possible (at most 0 pcs.). The quantity is now 0 pcs."},
        {"en", "quantity_adjusted_step", 1, 2, 2, "1 pc. is not possible (sold in steps of 2 pcs.). The quantity is now 2 pcs."},
        {"en", "quantity_adjusted_maximum", 20, 1, 1, "20 pcs. is not possible (at most 1 pc.). The quantity is now 1 pc."},
        {"fr", "quantity_adjusted_maximum", 1, 0, 0, "1 pce\u00A0: pas possible (0 pce au maximum). La quantité est maintenant de 0 pce."},
        {"fr", "quantity_adjusted_step", 1, 2, 2, "1 pce\u00A0: pas possible (vendu par 2 pces). La quantité est maintenant de 2 pces."},
        {"fr", "quantity_adjusted_maximum", 20, 1, 1, "20 pces\u00A0: pas possible (1 pce au maximum). La quantité est maintenant de 1 pce."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key + " " + std::to_string(c.wanted));
        speak(c.language);
        // The whole sentence is compared, so the no-break space before the French colon counts as
        // well.
        EXPECT_EQ(quantityAdjustedText(c.key, c.wanted, c.bound, c.now), c.text);
    }
}

// A key the table has no singular for reads its own text for one.
TEST_F(BasketQuantityTextTest, AKeyWithoutANumberedTextReadsItself) {
    // The language matters to the keys too, since it decides which counts read as one.
    speak("en");
    EXPECT_EQ(numberedKey("quantity_format", 1), "quantity_format_one");
    EXPECT_EQ(numberedKey("quantity_format", 2), "quantity_format");
    EXPECT_EQ(numberedKey("ok", 1), "ok");
    EXPECT_EQ(numberedKey("ok", 0), "ok");
}

}  // namespace
