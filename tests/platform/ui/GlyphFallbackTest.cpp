// What a person types is drawn as typed: characters the main family lacks (emoji, CJK) are drawn by the fallback
// fonts the setup installs, measured with the glyphs drawn, and a character no font has is named by the fit
// check instead of passing as a box of its code.
#include <gtest/gtest.h>
#include <cairo.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/PangoText.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace {

using namespace platform;

struct TypedText {
    const char* what;
    std::string text;
    std::vector<char32_t> withoutGlyph;
};

const std::vector<TypedText>& typedTexts() {
    static const std::vector<TypedText> texts = {
        {"German", "Gr\xC3\xB6\xC3\x9F" "e Stra\xC3\x9F" "e \xC3\x84" "pfel", {}},
        {"Greek", "\xCE\x9A\xCE\xAE\xCF\x80\xCE\xBF\xCF\x82 \xCE\xB1\xCE\xBB\xCE\xBB\xCE\xAC", {}},
        {"Cyrillic", "\xD0\xA1\xD0\xB0\xD0\xB4 \xD0\xB8 \xD0\xBE\xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4", {}},
        {"Arabic", "\xD9\x82\xD8\xA7\xD8\xA6\xD9\x85\xD8\xA9 \xD8\xA7\xD9\x84\xD9\x88\xD8\xB1\xD8\xB4\xD8\xA9", {}},
        {"emoji between words", "Garten \xF0\x9F\x8C\xB1\xF0\x9F\x94\xA8 Beet", {}},
        // A thumb with a skin tone, a family joined by zero-width joiners, a flag of two regional indicators.
        {"emoji sequences",
         "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
         "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
         {}},
        {"Chinese, Korean, Japanese", "\xE8\x8A\xB1\xE5\x9B\xAD \xEC\xA0\x95\xEC\x9B\x90 \xE3\x81\xAB\xE3\x82\x8F", {}},
        {"a private-use character no font has", "Fehlt: \xF3\xB0\x80\x80 hier", {0xF0000}},
    };
    return texts;
}

class GlyphFallbackTest : public uitest::UiTest {};

TEST_F(GlyphFallbackTest, TypedScriptsAreDrawnWithGlyphsOfTheirOwn) {
    auto pango = TextMeasurer::pango();
    for (const auto& font : {UIFont::systemFontOfSize(15), UIFont::boldSystemFontOfSize(17),
                             UIFont::fontWithName("Courier", 12)})
        for (const auto& typed : typedTexts()) {
            SCOPED_TRACE(std::string(typed.what) + " in " + font->drawingFamily() + (font->isBold() ? " bold" : ""));
            EXPECT_EQ(pango->charactersWithoutGlyph(typed.text, *font), typed.withoutGlyph);
        }
}

// A label is judged with the fonts it is drawn with: emoji between words read whole; a character no font has
// is named by its code.
TEST_F(GlyphFallbackTest, TheFitCheckNamesCharactersDrawnAsBoxes) {
    TextMeasurer::setCurrent(nullptr);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 300, 30));
    label->setFont(UIFont::boldSystemFontOfSize(17));
    window->addSubview(label);
    for (const auto& typed : typedTexts()) {
        SCOPED_TRACE(typed.what);
        label->setText(typed.text);
        std::vector<std::string> unfitted = unfittedTexts(*window);
        if (typed.withoutGlyph.empty()) {
            EXPECT_EQ(unfitted, std::vector<std::string>{});
        } else {
            ASSERT_EQ(unfitted.size(), 1u);
            EXPECT_NE(unfitted[0].find("drawn as boxes, no font has U+F0000"), std::string::npos) << unfitted[0];
        }
    }
}

// Emoji are drawn in their own colours, and the width measured for a line of them is the width their pictures
// take: a row sized by the measure neither cuts the last picture nor leaves a gap.
TEST_F(GlyphFallbackTest, EmojiAreDrawnInColourWithinTheWidthMeasured) {
    auto pango = TextMeasurer::pango();
    auto font = UIFont::systemFontOfSize(20);
    const std::string text = "\xF0\x9F\x8C\xB1\xF0\x9F\x94\xA8";
    const double width = pango->lineWidth(text, *font);
    const double ascender = pango->metrics(*font).ascender;
    constexpr int kWidth = 120, kHeight = 40;
    std::vector<unsigned char> bytes = uitest::drawnBytes(kWidth, kHeight, 1, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        pangoDrawLine(cr, text, *font, {10, 5}, ascender);
    });
    int left = kWidth, right = -1;
    bool coloured = false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* pixel = &bytes[size_t(y * kWidth + x) * 4];
            if (pixel[0] == 0xff && pixel[1] == 0xff && pixel[2] == 0xff) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            coloured = coloured || std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]}) > 60;
        }
    EXPECT_TRUE(coloured);
    ASSERT_GE(right, left);
    EXPECT_GE(left, 10);
    EXPECT_LE(right + 1, 10 + width + 1);
    EXPECT_GE(right + 1, 10 + width - 4) << "measured " << width << ", drawn to " << right + 1;
}

// What reads as one character is one whole on a line: a cut with an ellipsis, a cut without one and a break
// between characters keep an emoji with its skin tone, a family of joined emoji, a flag and a letter with its
// accent together (cut inside, they show as other pictures, a lone letter in a box or a bare accent).
TEST_F(GlyphFallbackTest, LinesAreNeverCutInsideWhatReadsAsOneCharacter) {
    const std::vector<std::string> clusters = {
        "F", "a", "m", "i", "l", "i", "e", " ",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",  // family
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", " ",
        "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", " ",          // two flags
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", " ",          // thumbs with a tone
        "C", "a", "f", "e\xCC\x81", "e\xCC\x81",                                                  // e + accent
    };
    std::string text;
    std::set<size_t> boundaries = {0};
    for (const auto& cluster : clusters) boundaries.insert((text += cluster).size());
    // Each piece of a line between ellipses lies in the text from a cluster's start to a cluster's end.
    auto cutInside = [&](const std::string& line) -> std::string {
        const std::string ellipsis = "\xE2\x80\xA6";
        size_t from = 0, searched = 0;
        while (from <= line.size()) {
            size_t mark = line.find(ellipsis, from);
            std::string piece = line.substr(from, mark == std::string::npos ? std::string::npos : mark - from);
            bool whole = piece.empty();
            for (size_t at = text.find(piece, searched); !whole && at != std::string::npos; at = text.find(piece, at + 1))
                if (boundaries.count(at) && boundaries.count(at + piece.size())) {
                    whole = true;
                    searched = at + piece.size();
                }
            if (!whole) return piece;
            if (mark == std::string::npos) break;
            from = mark + ellipsis.size();
        }
        return {};
    };
    auto pango = TextMeasurer::pango();
    auto font = UIFont::systemFontOfSize(15);
    const double full = pango->lineWidth(text, *font);
    int lines = 0;
    for (double width = 12; width < full + 6; width += 1.5) {
        for (auto mode : {NSLineBreakMode::TruncateTail, NSLineBreakMode::TruncateHead, NSLineBreakMode::TruncateMiddle,
                          NSLineBreakMode::Clip, NSLineBreakMode::CharWrap, NSLineBreakMode::WordWrap})
            for (int numberOfLines : {1, 0})
                for (const auto& line : TextLayout::make(text, *font, {width, 0}, mode, numberOfLines, pango.get()).lines) {
                    EXPECT_EQ(cutInside(line.text), "") << "mode " << int(mode) << ", " << numberOfLines
                                                        << " lines, width " << width << ": " << line.text;
                    ++lines;
                }
    }
    EXPECT_GT(lines, 1000);
}

// A backspace deletes what reads as the last character whole: a thumb with its skin tone, a flag, a family of
// joined emoji, a letter with its accent (half of one is drawn as another picture, a letter in a box or a bare
// accent), in a field and in a text view alike.
TEST_F(GlyphFallbackTest, ABackspaceDeletesWhatReadsAsOneCharacter) {
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string accented = "e\xCC\x81";
    const std::string typed = "Caf" + accented + " " + family + flag + thumb;
    const std::vector<std::string> afterEachBackspace = {
        "Caf" + accented + " " + family + flag, "Caf" + accented + " " + family, "Caf" + accented + " ",
        "Caf" + accented, "Caf", "Ca",
    };
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 300, 30));
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 300, 100));
    field->setText(typed);
    view->setText(typed);
    for (const auto& expected : afterEachBackspace) {
        field->deleteBackward();
        view->deleteBackward();
        EXPECT_EQ(field->text(), expected);
        EXPECT_EQ(view->text(), expected);
    }
}

}  // namespace
