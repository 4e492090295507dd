// A drawn line of text shows the glyph runs kept with its shaped line instead of walking the layout through
// Pango's renderer each time. Both must give the same bytes: lines of one run and of several (a font fallback
// inside the line, emoji in colour), a character no font has (its box is the renderer's own drawing), at scales 1,
// 1.5 and 2, from origins between pixels, with and without a clip, drawn twice (the runs are found on the first
// drawing).
#include <gtest/gtest.h>
#include <cairo.h>
#include <string>
#include <vector>
#include "platform/ui/PangoText.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"
#include "PictureSupport.h"

namespace {

using platform::CGPoint;
using platform::CGRect;

constexpr int kRunSurfaceWidth = 260;  // points
constexpr int kRunSurfaceHeight = 36;

struct RunDrawing {
    std::string text;
    platform::UIFontPtr font;
    double scale;
    CGPoint topLeft;
    bool clipped;

    std::vector<unsigned char> draw(bool throughRenderer) const {
        return uitest::drawnBytes(kRunSurfaceWidth, kRunSurfaceHeight, scale, [&](cairo_t* cr) {
            cairo_set_source_rgb(cr, 0.1, 0.2, 0.6);
            const double ascender = platform::TextMeasurer::pango()->metrics(*font).ascender;
            // A box the line reaches past on the right, so that a clipped drawing keeps the clip.
            const CGRect box{{topLeft.x, topLeft.y}, {90, 24}};
            platform::pangoSetLinesThroughRenderer(throughRenderer);
            for (int twice = 0; twice < 2; ++twice)
                platform::pangoDrawLine(cr, text, *font, {topLeft.x, topLeft.y + 6 * twice}, ascender,
                                        clipped ? &box : nullptr);
            platform::pangoSetLinesThroughRenderer(false);
        });
    }
};

bool anyInk(const std::vector<unsigned char>& bytes) {
    for (unsigned char b : bytes)
        if (b != 0xff) return true;
    return false;
}

TEST(GlyphRunDrawingTest, KeptRunsDrawTheSameBytesAsPangosRenderer) {
    const std::vector<std::string> texts = {
        "Cordless drill 18 V with accessories\xE2\x80\xA6",       // one run, bold, ending in an ellipsis
        "Art. 400322 \xC2\xB7 Halden 105,56 \xE2\x82\xAC",         // middle dot and euro sign
        "Preis \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12",  // Greek and Hebrew runs
        "Fehlt: \xF3\xB0\x80\x80 hier",                            // a private-use character no font has
        "AVAT Tj fi ffl WA",                                       // kerning and ligatures
        "Garten \xF0\x9F\x8C\xB1\xF0\x9F\x94\xA8 Beet",           // emoji in colour from a fallback font
    };
    const std::vector<platform::UIFontPtr> fonts = {platform::UIFont::boldSystemFontOfSize(15),
                                                    platform::UIFont::systemFontOfSize(12)};
    int compared = 0;
    for (const std::string& text : texts)
        for (const auto& font : fonts)
            for (double scale : {1.0, 1.5, 2.0})
                for (CGPoint topLeft : {CGPoint{3, 2}, CGPoint{4.3, 3.71}, CGPoint{10.5, 1.25}})
                    for (bool clipped : {false, true}) {
                        RunDrawing drawing{text, font, scale, topLeft, clipped};
                        std::vector<unsigned char> direct = drawing.draw(false);
                        std::vector<unsigned char> rendered = drawing.draw(true);
                        ASSERT_TRUE(anyInk(rendered)) << text;
                        EXPECT_EQ(direct, rendered) << "\"" << text << "\" at scale " << scale << " from ("
                                                    << topLeft.x << ", " << topLeft.y << ")"
                                                    << (clipped ? " clipped" : "");
                        ++compared;
                    }
    EXPECT_EQ(compared, 216);
}

}  // namespace
