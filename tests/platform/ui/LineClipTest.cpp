// A drawn line of text is kept to its box by a clip, which is left out where it would change no pixel. Lines
// whose ink ends just inside, exactly at and just over an edge of their box (each of the four; edges on whole
// pixels and between them; scales 1 and 2; origins between pixels) must come out byte for byte as with the clip
// always set, and a line that truly reaches past its box keeps the clip.
#include <gtest/gtest.h>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "platform/ui/PangoText.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"
#include "PictureSupport.h"

namespace {

using platform::CGPoint;
using platform::CGRect;

constexpr int kClipSurfaceWidth = 210;  // points
constexpr int kClipSurfaceHeight = 40;

// One line drawn black on white at a scale, its box given or none; the picture's bytes.
struct ClipDrawing {
    double scale;
    std::string text;
    platform::UIFontPtr font;
    CGPoint topLeft;

    std::vector<unsigned char> draw(const CGRect* box, bool clipAlways) const {
        return uitest::drawnBytes(kClipSurfaceWidth, kClipSurfaceHeight, scale, [&](cairo_t* cr) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            platform::pangoSetLineClipsAlways(clipAlways);
            platform::pangoDrawLine(cr, text, *font, topLeft, ascender(), box);
            platform::pangoSetLineClipsAlways(false);
        });
    }
    bool clipNeeded(const CGRect& box) const {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        bool needed = platform::pangoLineClipNeeded(cr, text, *font, topLeft, ascender(), box);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return needed;
    }
    double ascender() const { return platform::TextMeasurer::pango()->metrics(*font).ascender; }
};

// The device pixels the ink covers: left and top the first, right and bottom one past the last.
struct InkPixels {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
InkPixels inkPixelsOf(const std::vector<unsigned char>& bytes, double scale) {
    const int width = int(kClipSurfaceWidth * scale), height = int(kClipSurfaceHeight * scale);
    InkPixels ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, &bytes[size_t(y * width + x) * 4], 4);
            if (pixel == 0xffffffffu) continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    return ink;
}

TEST(LineClipTest, ALineDrawnWithoutItsClipDrawsWhatTheClipWouldLeave) {
    struct Line {
        std::string text;
        platform::UIFontPtr font;
        bool picturesApart;  // no two glyphs' pictures share a pixel, wherever the line is drawn
    };
    const std::vector<Line> lines = {
        {"Wasserkocher 1,7 l", platform::UIFont::boldSystemFontOfSize(15), false},
        {"jäh gezügelt 19,99 €", platform::UIFont::systemFontOfSize(11), false},
        {"Tiefgründig Wf", platform::UIFont::fontWithName("Georgia-Italic", 13), false},
        {"1 j , 7 g", platform::UIFont::systemFontOfSize(15), true},
    };
    // Origins between pixels, in device pixels past a whole one.
    const std::vector<CGPoint> offsets = {{0, 0}, {0.3, 0.55}, {0.5, 0.5}, {0.77, 0.125}};
    int skipped = 0, cases = 0, skippedBetween = 0, apartBetween = 0;
    for (double scale : {1.0, 2.0})
        for (const Line& text : lines)
            for (CGPoint offset : offsets) {
                ClipDrawing line{scale, text.text, text.font, CGPoint{12 + offset.x / scale, 9 + offset.y / scale}};
                const InkPixels ink = inkPixelsOf(line.draw(nullptr, false), scale);
                ASSERT_LT(ink.left, ink.right);
                // Each edge from two pixels outside the ink to one inside it, in eighths of a pixel, the other
                // edges far away.
                for (int edge = 0; edge < 4; ++edge)
                    for (int eighths = -16; eighths <= 8; ++eighths) {
                        double far[4] = {0, 0, kClipSurfaceWidth * scale, kClipSurfaceHeight * scale};
                        const double at[4] = {double(ink.left), double(ink.top), double(ink.right),
                                              double(ink.bottom)};
                        const double inward = edge < 2 ? eighths / 8.0 : -eighths / 8.0;
                        far[edge] = at[edge] + inward;
                        const CGRect box = platform::CGRectMake(far[0] / scale, far[1] / scale,
                                                                (far[2] - far[0]) / scale, (far[3] - far[1]) / scale);
                        SCOPED_TRACE(text.text + " at scale " + std::to_string(scale) + ", origin +" +
                                     std::to_string(offset.x) + "/" + std::to_string(offset.y) + ", edge " +
                                     std::to_string(edge) + " moved in by " + std::to_string(inward));
                        const bool needed = line.clipNeeded(box);
                        ++cases;
                        if (!needed) ++skipped;
                        if (eighths > 0 && eighths < 8) {
                            if (text.picturesApart) ++apartBetween;
                            if (!needed && text.picturesApart) ++skippedBetween;
                        }
                        // A whole pixel of ink cut off always changes it: the clip stays.
                        if (eighths == 8) {
                            EXPECT_TRUE(needed);
                        }
                        // Two whole pixels of room are always enough to leave it out.
                        if (eighths <= -16) {
                            EXPECT_FALSE(needed);
                        }
                        EXPECT_TRUE(line.draw(&box, false) == line.draw(&box, true));
                    }
            }
    // Within the last pixel before the ink it is mostly left out as well: edges on whole pixels and between them.
    EXPECT_GT(skipped, cases / 2);
    // An edge through the ink's last pixel, which cairo does not cut, is left out for the glyphs set apart.
    EXPECT_GT(skippedBetween, apartBetween / 2);
}

// A text wider than its box is cut at the box's edge, and the pixels just inside the edge are as the clip
// leaves them at scale 1 and 2, whether the edge lies on a pixel or between two.
TEST(LineClipTest, ATextWiderThanItsBoxIsCutAtTheEdge) {
    for (double scale : {1.0, 2.0})
        for (double right : {60.0, 60.25, 60.5}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", right edge at " + std::to_string(right));
            ClipDrawing line{scale, "Schlagbohrmaschine mit Koffer", platform::UIFont::systemFontOfSize(15),
                             CGPoint{10, 10}};
            const CGRect box = platform::CGRectMake(10, 5, right - 10, 30);
            EXPECT_TRUE(line.clipNeeded(box));
            const auto cut = line.draw(&box, false);
            EXPECT_TRUE(cut == line.draw(&box, true));
            const int edge = int(std::ceil(right * scale));
            EXPECT_LE(inkPixelsOf(cut, scale).right, edge);
            EXPECT_GT(inkPixelsOf(cut, scale).right, edge - 3 * scale);
            EXPECT_GT(inkPixelsOf(line.draw(nullptr, false), scale).right, edge + 40 * scale);
        }
}

}  // namespace
