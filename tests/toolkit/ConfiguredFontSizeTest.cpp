// A cell's font as the shop configuration gives it: the configured size is taken as it is, and one below a point,
// that is no number or of millions of points is bounded before any layout or Pango sees it (Pango keeps a size
// in 1/1024 points in an int, so about two million points wrapped round to a nonsense font).
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "config/ConfigValues.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"
#include "toolkit/ListShopConfig.h"

namespace {

TEST(ConfiguredFontSizeTest, ACellFontsSizeIsBoundedBeforeItIsMeasured) {
    using platform::UIFont;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double configured, drawn;
    } cases[] = {
        {14, 14}, {0.5, 1}, {0, 1}, {-12, 1}, {nan, 1}, {999.5, 999.5}, {2.5e6, 1000}, {1e300, 1000},
    };
    auto pango = platform::TextMeasurer::pango();
    for (const auto& kind : {config::Font{config::Font::Kind::System, {}, 0},
                             config::Font{config::Font::Kind::BoldSystem, {}, 0},
                             config::Font{config::Font::Kind::Named, "Georgia-Italic", 0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((kind.name.empty() ? std::string("system font") : kind.name) + " of size " +
                         std::to_string(c.configured));
            config::Font configured = kind;
            configured.size = c.configured;
            auto font = ListShopConfig::fontFrom(configured);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->pointSize(), c.drawn);
            // What Pango measures grows with the size: a wrapped-round size would measure as some other font.
            double width = pango->lineWidth("Wg", *font);
            EXPECT_TRUE(std::isfinite(width));
            EXPECT_GT(width, 0.5 * c.drawn);
            EXPECT_LT(width, 3.0 * c.drawn);
            EXPECT_GT(pango->metrics(*font).ascender, 0.5 * c.drawn);
        }
    }
    // Shrinking a font point by point stops at the smallest size rather than going below it.
    EXPECT_EQ(UIFont::systemFontOfSize(3)->fontWithSize(-1)->pointSize(), UIFont::kSmallestPointSize);
}

}  // namespace
