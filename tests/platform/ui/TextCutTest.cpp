#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace {

class TextCutTest : public uitest::UiTest {};

// Lines are cut by searching for the longest part that fits: with the real font metric, what is kept must fit
// and one character more must not, for every way of cutting, as trying each length in turn would find.
TEST_F(TextCutTest, ACutLineKeepsTheMostThatFits) {
    using namespace platform;
    auto measurer = TextMeasurer::pango();
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::vector<std::string> texts = {
        "Cordless drill 42 with accessories, no. 1234",
        "Gr\xC3\xB6\xC3\x9F" "e Stra\xC3\x9F" "enbahn \xC3\xBC" "ber den Fl\xC3\xBC" "ssen und W\xC3\xA4" "lder",
        "WWWWWWWWWW iiiiiiiiii WWWWWWWWWW iiiiiiiiii",
        "a",
    };
    for (const auto& font : {UIFont::systemFontOfSize(12), UIFont::boldSystemFontOfSize(15)}) {
        for (double width : {9.0, 37.5, 80.0, 200.0}) {
            for (const auto& text : texts) {
                SCOPED_TRACE(text + " in " + std::to_string(width));
                auto chars = utf8Characters(text);
                auto fits = [&](const std::string& s) { return measurer->lineWidth(s, *font) <= width; };
                auto join = [&](size_t from, size_t to) {
                    std::string s;
                    for (size_t i = from; i < to; ++i) s += chars[i];
                    return s;
                };
                // Tail: the characters kept before the ellipsis (trailing blanks dropped afterwards).
                TextLayout tail = TextLayout::make(text, *font, {width, 0}, NSLineBreakMode::TruncateTail, 1, measurer.get());
                ASSERT_EQ(tail.lines.size(), 1u);
                if (!fits(text)) {
                    std::string kept = tail.lines[0].text.substr(0, tail.lines[0].text.size() - ellipsis.size());
                    size_t n = utf8Characters(kept).size();
                    if (n > 0) {
                        EXPECT_TRUE(fits(kept + ellipsis));
                    }
                    // One more character (past any blanks that were dropped) no longer fits.
                    size_t next = n;
                    while (next < chars.size() && chars[next] == " ") ++next;
                    if (next < chars.size()) {
                        EXPECT_FALSE(fits(join(0, next + 1) + ellipsis));
                    }
                } else {
                    EXPECT_EQ(tail.lines[0].text, text);
                }
                // Head: the characters kept after the ellipsis.
                TextLayout head = TextLayout::make(text, *font, {width, 0}, NSLineBreakMode::TruncateHead, 1, measurer.get());
                if (!fits(text)) {
                    std::string kept = head.lines[0].text.substr(ellipsis.size());
                    size_t n = utf8Characters(kept).size();
                    EXPECT_TRUE(n == 0 || fits(ellipsis + kept));
                    if (n < chars.size()) {
                        EXPECT_FALSE(fits(ellipsis + join(chars.size() - n - 1, chars.size())));
                    }
                }
                // Broken between characters (a text without blanks, which lines drop at their ends): every line
                // but the last fits, and one character more would not have.
                std::string solid;
                for (const auto& c : chars)
                    if (c != " ") solid += c;
                chars = utf8Characters(solid);
                TextLayout wrapped = TextLayout::make(solid, *font, {width, 0}, NSLineBreakMode::CharWrap, 0, measurer.get());
                size_t at = 0;
                for (size_t i = 0; i < wrapped.lines.size(); ++i) {
                    size_t n = utf8Characters(wrapped.lines[i].text).size();
                    EXPECT_EQ(wrapped.lines[i].text, join(at, at + n));
                    if (n > 1) {
                        EXPECT_TRUE(fits(wrapped.lines[i].text));
                    }
                    if (i + 1 < wrapped.lines.size()) {
                        EXPECT_FALSE(fits(join(at, at + n + 1)));
                    }
                    at += n;
                }
                EXPECT_EQ(at, chars.size());
            }
        }
    }
}

// A label of a few lines lays out only what it shows: a long text cut to two lines keeps the same two lines,
// the second ending in an ellipsis, however much text follows.
TEST_F(TextCutTest, OnlyTheLinesShownAreBroken) {
    using namespace platform;
    auto font = UIFont::systemFontOfSize(10);  // fixed metric: 5 points a character
    std::string text = "one two three four";
    for (int i = 0; i < 200; ++i) text += " word" + std::to_string(i);
    TextLayout layout = TextLayout::make(text, *font, {40, 0}, NSLineBreakMode::TruncateTail, 2);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].text, "one two");
    EXPECT_EQ(layout.lines[1].text, "three f\xE2\x80\xA6");
    TextLayout clipped = TextLayout::make(text + "\nlast", *font, {40, 0}, NSLineBreakMode::WordWrap, 3);
    ASSERT_EQ(clipped.lines.size(), 3u);
    EXPECT_EQ(clipped.lines[2].text, "four");
}

// A label that shrinks its text to fit chooses its font by the same measure its drawing cuts by: with the real
// font metric, wherever the text fits at some size down to the minimum, it is drawn whole in that size; only a
// label too narrow even at the minimum shows it cut. A street answer of the store search in a phone's row, at
// every width around the one its minimum needs.
TEST_F(TextCutTest, AShrinkingLabelIsDrawnWholeWhereSomeSizeFits) {
    using namespace platform;
    struct PangoInForce {
        PangoInForce() { TextMeasurer::setCurrent(TextMeasurer::pango()); }
        ~PangoInForce() { TextMeasurer::setCurrent(TextMeasurer::fixed()); }
    } pango;
    const std::string text = "Bahnhofstra\xC3\x9F" "e, 20095 Hamburg, Deutschland";
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 100));
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::boldSystemFontOfSize(18));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(12);
    label->setText(text);
    window->addSubview(label);
    const double atMinimum = sizeWithFont(text, UIFont::boldSystemFontOfSize(12)).width;
    const double atFull = sizeWithFont(text, UIFont::boldSystemFontOfSize(18)).width;
    int whole = 0, cut = 0;
    for (double width = std::floor(atMinimum) - 12; width <= atFull + 2; width += 0.75) {
        SCOPED_TRACE(width);
        label->setFrame(CGRectMake(10, 10, width, 44));
        double size = label->fontForDrawing()->pointSize();
        bool fitsAtSomeSize = atMinimum <= width;
        EXPECT_EQ(labelTextAsRead(*label) == text, fitsAtSomeSize) << labelTextAsRead(*label) << " at " << size;
        EXPECT_EQ(unfittedTexts(*window).empty(), fitsAtSomeSize);
        if (fitsAtSomeSize) {
            EXPECT_LE(sizeWithFont(text, label->fontForDrawing()).width, width);
            ++whole;
        } else {
            EXPECT_EQ(size, 12);
            ++cut;
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(cut, 0);
}

}  // namespace

namespace {

// A label of several lines that shrinks its text keeps shrinking while a word is wider than a line: a long German
// word broken between its letters at a larger size is no fit. A line may still end after a hyphen, and a word too
// wide even at the minimum size is drawn at that size.
TEST_F(TextCutTest, AShrinkingLabelOfSeveralLinesBreaksNoWord) {
    using namespace platform;
    uitest::usePangoText();
    struct PangoBack {
        ~PangoBack() { TextMeasurer::setCurrent(TextMeasurer::fixed()); }
    } back;
    struct Case {
        const char* text;
        double width;
        bool wholeAtSomeSize;
    };
    const Case cases[] = {
        {"Datenschutzgrundverordnung gilt", 200, true},
        {"Produktsicherheitsbeauftragter f\xC3\xBCr Elektrowerkzeuge", 180, true},
        {"Perceuse-visseuse sans fil \xC3\xA0 percussion", 150, true},
        {"Donaudampfschifffahrtsgesellschaftskapit\xC3\xA4nsm\xC3\xBCtze", 60, false},
    };
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 4 * 60));
    window->setBackgroundColor(UIColor::whiteColor());
    double y = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto label = std::make_shared<UILabel>(CGRectMake(10, y + 8, c.width, 44));
        y += 60;
        label->setFont(UIFont::boldSystemFontOfSize(17));
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(8);
        label->setNumberOfLines(2);
        label->setBackgroundColor(UIColor::colorWithWhite(0.9, 1));
        label->setText(c.text);
        window->addSubview(label);
        UIView::runUpdatePass();
        auto font = label->fontForDrawing();
        if (c.wholeAtSomeSize) {
            EXPECT_EQ(unfittedTexts(*label), std::vector<std::string>{}) << "drawn at " << font->pointSize();
        } else {
            EXPECT_EQ(font->pointSize(), 8);
        }
    }
    uitest::writePicture(*window, "shrinking-labels-of-two-lines", 2);
}

}  // namespace
