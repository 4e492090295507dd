/*
 * Checks how text is folded for search, and how queries are split, scored against folded text and
 * compared with each other, then how id filters answer. Folding comes first because the later
 * expectations build on it: a query folds its words the same way, so "Grün" is looked for as
 * "grun". Scoring is given text that is already folded, with "|" between fields. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRSearchText.h"
#include "foundation/ZDRIdent.h"

namespace {

// The input is a std::string rather than a char pointer because one case holds a NUL byte, which
// survives only when the length is passed along.
struct FoldCase {
    const char* name;
    std::string input;
    std::string folded;
};

// One "#" stands for a whole code point, not for a byte: the seven bytes of "中😀" give "##". Some
// literals are split, as in "\xBF" "b", because a hex escape swallows every hex digit after it and
// "b" is one.
TEST(SearchTextTest, FoldsToTheSearchAlphabet) {
    const std::vector<FoldCase> cases = {
        {"hyphen dropped, umlauts folded", "Müller-Lüdenscheid", "mullerludenscheid"},
        {"punctuation and blanks dropped", "A4 / 210x297!", "a4210x297"},
        {"kept punctuation", ":;<=>?@[\\]^_`{|}~", ":;<=>?@[\\]^_`{|}~"},
        {"upper case", "ABCXYZ", "abcxyz"},
        {"sharp s and Latin-1 symbols", "ß©×", "###"},
        {"soft hyphen dropped", "Power\u00adtools", "powertools"},
        // A name written with combining accents or typographic apostrophes is found by what a user types.
        {"combining accents dropped", "Cre\u0300me bru\u0302le\u0301e", "cremebrulee"},
        {"combining accents end their range", "a\u02FFb\u0370c", "a#b#c"},
        {"typographic apostrophes dropped", "d\u2019olive \u2018x\u2019", "dolivex"},
        {"hyphens dropped", "E\u2011Bike Akku\u2010Pack", "ebikeakkupack"},
        {"dashes and other quotation marks kept as #", "\u2013x\u201C", "#x#"},
        {"Latin extended", "ŒłŽćĞ", "olzcg"},
        {"y with diaeresis", "ÿŸ", "yy"},
        {"U+0180 and beyond two bytes", "ƀЖ", "##"},
        {"three and four bytes", "中😀", "##"},
        {"DEL folds to #", "\x7f", "#"},
        {"control bytes dropped", std::string("a\x01\tb\0c", 6), "abc"},
        // Malformed input folds to nothing, byte by byte, and is never read past its end.
        {"lead byte at the end", "ab\xC3", "ab"},
        {"three-byte lead cut short", "ab\xE4\xB8", "ab"},
        {"four-byte lead cut short", "x\xF0\x9F\x98", "x"},
        {"stray continuation bytes", "a\x80\xBF" "b", "ab"},
        {"lead followed by ASCII", "\xC3" "a", "a"},
        {"overlong two-byte NUL", "a\xC0\x80z", "az"},
        {"overlong three-byte slash", "\xE0\x80\xAF" "b", "b"},
        {"surrogate", "\xED\xA0\x80" "c", "c"},
        {"above U+10FFFF", "\xF4\x90\x80\x80" "d", "d"},
        {"invalid lead bytes", "\xF8\xFF\xFE" "e", "e"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeSearchText(c.input), c.folded) << c.name;
}

// With a length of 3 the source ends on the lead byte C3; reading on to A4 would make an "ä" and
// return 3 instead of 2.
TEST(SearchTextTest, NeverReadsPastTheSourceLength) {
    // The source is a prefix of a longer buffer; the byte after it would complete the sequence.
    const char buffer[] = "ab\xC3\xA4";
    char out[8];
    // The filling makes the terminator provable: "ab" compares equal only if the call itself wrote
    // the NUL after it.
    memset(out, 'X', sizeof out);
    int n = normalizeSearchText(buffer, 3, out);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(out[3], 'X');  // nothing written beyond length + 1
}

// Tokens come out folded, sorted by bytes and without duplicates, and "ab" is dropped beside
// "abc", whichever comes first. Among equally long tokens the first in sorted order is the
// longest, so "b  a" gives "a".
TEST(SearchTextTest, QueryTokens) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
        std::string longest;
    };
    const std::vector<Case> cases = {
        {"A4 / 210x297", {"210x297", "a4"}, "210x297"},
        {"ab abc", {"abc"}, "abc"},
        {"abc ab", {"abc"}, "abc"},
        {"...", {}, ""},
        {"b  a", {"a", "b"}, "a"},
        {"Grün grün", {"grun"}, "grun"},
        {"xy ab abcd", {"abcd", "xy"}, "abcd"},
        // A no-break space, as a text copied from a page holds it, parts words like a blank.
        {"akku\xC2\xA0", {"akku"}, "akku"},
        {"18\xC2\xA0V akku", {"18", "akku", "v"}, "akku"},
    };
    for (const auto& c : cases) {
        ZDRQuery q(c.text);
        EXPECT_EQ(q.tokens(), c.tokens) << c.text;
        EXPECT_EQ(q.longestToken(), c.longest) << c.text;
        // The original string keeps its capitals, blanks and punctuation.
        EXPECT_EQ(q.originalString(), c.text);
    }
}

// The best token decides, but a missing one makes the score 0. In "xyabc", "xy" at the start earns
// 3 and "abc" inside only 1, so the result is 3. A query without tokens scores 1 on the text tried
// here.
TEST(SearchTextTest, Scoring) {
    struct Case {
        std::string query;
        std::string text;
        int score;
    };
    const std::vector<Case> cases = {
        {"gr", "abc|grun", 2}, {"gr", "grau", 3}, {"gr", "ogre", 1}, {"gr", "blau", 0},
        {"abc xy", "xyabc", 3}, {"abc xy", "abc", 0}, {"abc xy", "q|xy|zabc", 2}, {"abc xy", "qxyzabc", 1},
        {"...", "anything", 1},
    };
    for (const auto& c : cases) {
        ZDRQuery q(c.query);
        EXPECT_EQ(q.match(reinterpret_cast<const uint8_t*>(c.text.data()), uint32_t(c.text.size())), c.score)
            << c.query << " in " << c.text;
    }
    // A given position of the longest token is used as it is.
    ZDRQuery q("gr");
    std::string text = "grau|gr";
    auto* t = reinterpret_cast<const uint8_t*>(text.data());
    // Offset 5 is the "gr" after "|", hence 2; the occurrence at the start would have earned 3.
    EXPECT_EQ(q.match(t, uint32_t(text.size()), t + 5), 2);
}

TEST(SearchTextTest, EqualityAndSuperqueries) {
    EXPECT_TRUE(ZDRQuery("b a").isEqualToQuery(ZDRQuery("a b")));
    EXPECT_FALSE(ZDRQuery("a").isEqualToQuery(ZDRQuery("a b")));
    EXPECT_TRUE(ZDRQuery("gr").isSuperqueryOfQuery(ZDRQuery("grun")));
    EXPECT_FALSE(ZDRQuery("ab cd").isSuperqueryOfQuery(ZDRQuery("abcd")));  // more tokens than the other
    // Both "a" and "b" lie inside "ab", so one token may answer for two, and it need not begin
    // with them.
    EXPECT_TRUE(ZDRQuery("a b").isSuperqueryOfQuery(ZDRQuery("ab xyz")));
    EXPECT_FALSE(ZDRQuery("q").isSuperqueryOfQuery(ZDRQuery("abc")));
}

// Idents are matched by number: 9 is recognised although its key carries arguments, and the key
// "x" does not disturb the answers.
TEST(SearchTextTest, Filters) {
    std::vector<ZDRIdentPtr> keys = {ZDRIdent32::make(7), ZDRIdent32WithArgs::make(9, {{"w", "1"}}), ZDRIdent::make("x")};
    auto accept = ZDRSearchFilterUtil::filterAcceptIdents(keys);
    auto exclude = ZDRSearchFilterUtil::filterExcludeIdents(keys);
    for (uint32_t id : {7u, 9u}) {
        EXPECT_TRUE(accept->accept(id));
        EXPECT_FALSE(exclude->accept(id));
    }
    EXPECT_FALSE(accept->accept(8));
    EXPECT_TRUE(exclude->accept(8));
    EXPECT_TRUE(ZDRSearchFilterUtil::filterAcceptAll()->accept(12345));
    // Both calls must return the same object, not merely an equivalent filter.
    EXPECT_EQ(ZDRSearchFilterUtil::filterAcceptAll(), ZDRSearchFilterUtil::filterAcceptAll());
}

}  // namespace
