#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {
std::shared_ptr<TextMeasurer> makePangoTextMeasurer();  // PangoText.cpp
}

namespace {

class FontMetricsThreadsTest : public uitest::UiTest {};

// The start measures the system font's metrics on its font warm-up thread, into the measurer the main thread
// then draws with: metrics found on another thread (with that thread's own Pango context) must be the very
// numbers the main thread would have found itself, or a warmed start would lay text out differently.
TEST_F(FontMetricsThreadsTest, MetricsFoundOnAnotherThreadAreTheMainThreadsOwn) {
    using namespace platform;
    auto warmedElsewhere = makePangoTextMeasurer();
    auto measuredHere = makePangoTextMeasurer();
    std::vector<UIFontPtr> fonts;
    for (double size : {8.0, 12.0, 17.0, 20.0, 31.5})
        for (bool bold : {true, false})
            fonts.push_back(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    std::thread warmer([&] {
        for (const auto& font : fonts) warmedElsewhere->metrics(*font);
    });
    warmer.join();
    for (const auto& font : fonts) {
        SCOPED_TRACE(std::to_string(font->pointSize()) + (font->isBold() ? " bold" : ""));
        const FontMetrics warmed = warmedElsewhere->metrics(*font), own = measuredHere->metrics(*font);
        EXPECT_EQ(warmed.ascender, own.ascender);
        EXPECT_EQ(warmed.descender, own.descender);
        EXPECT_EQ(warmed.leading, own.leading);
        EXPECT_EQ(warmed.capHeight, own.capHeight);
        EXPECT_EQ(warmed.xHeight, own.xHeight);
        EXPECT_GT(own.ascender, 0);
    }
}

}  // namespace
