/*
 * Checks the colour and drawing helpers as plain functions, mostly through tables of inputs and
 * expected values worked out by hand. Colours are compared by component with a small tolerance,
 * because the helpers calculate in float. Edge inputs matter as much as ordinary ones: malformed
 * text, hues outside the circle, colours without RGB components and unknown enum values each have
 * a defined fallback. Where a fallback also writes a log message, a capture is opened before the
 * call so that the message can be checked.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "platform/ui/RecordingContext.h"
#include "support/LogCapture.h"
#include "toolkit/ZDRColorAdditions.h"
#include "toolkit/ZDRDrawingFunctions.h"

using platform::UIColor;
using platform::UIColorPtr;

namespace {

// Components run from 0 to 1, not from 0 to 255.
struct RGBA {
    double r, g, b, a;
};

void expectColor(const UIColorPtr& color, RGBA expected, const std::string& name) {
    // A null colour ends this helper only, before the dereference; a calling loop goes on with its
    // next row. The name in each message tells which row failed.
    ASSERT_TRUE(color) << name;
    auto c = color->rgba();
    EXPECT_NEAR(c[0], expected.r, 1e-5) << name << " red";
    EXPECT_NEAR(c[1], expected.g, 1e-5) << name << " green";
    EXPECT_NEAR(c[2], expected.b, 1e-5) << name << " blue";
    EXPECT_NEAR(c[3], expected.a, 1e-5) << name << " alpha";
}

// The number of digits chooses the reading. One or two digits give a grey, three or four give one
// digit per channel, six or eight give two. Other lengths, and text with a character that is not a
// hex digit, give no colour.
TEST(ColorFunctionsTest, HexTextGivesTheColourOrNone) {
    struct Case {
        const char* text;
        std::optional<RGBA> expected;
    };
    const double k = 1 / 255.0;
    // A single digit is doubled: C is CC, 204, in all three channels, and F408 is FF, 44, 00, 88,
    // so 255, 68, 0 and an alpha of 136. Without alpha digits the colour is opaque.
    const Case cases[] = {
        {"C", RGBA{204 * k, 204 * k, 204 * k, 1}},
        {"7f", RGBA{127 * k, 127 * k, 127 * k, 1}},
        {"F50", RGBA{1, 85 * k, 0, 1}},
        {"F408", RGBA{1, 68 * k, 0, 136 * k}},
        {"00547f", RGBA{0, 84 * k, 127 * k, 1}},
        {"FF000080", RGBA{1, 0, 0, 128 * k}},
        {"", std::nullopt},
        {"12345", std::nullopt},
        {"1234567", std::nullopt},
        {"123456789", std::nullopt},
        {"GG", std::nullopt},
        {"F5Z", std::nullopt},
        {"zz0000", std::nullopt},
    };
    for (const auto& c : cases) {
        auto color = UIColorFromHexString(c.text);
        // Rows without an expected colour stop here, as the empty optional must not be
        // dereferenced below.
        if (!c.expected) {
            EXPECT_FALSE(color) << c.text;
            continue;
        }
        expectColor(color, *c.expected, c.text);
    }
    EXPECT_FALSE(UIColorFromHexString(nullptr));
}

// The packed form holds alpha in its top byte, but a 0 there means opaque, so 0xRRGGBB works
// without naming an alpha. A fully transparent colour therefore cannot be written this way, while
// UIColorFromRGBA takes its alpha as a separate argument.
TEST(ColorFunctionsTest, PackedValuesAndComponentsAreDividedBy255) {
    const double k = 1 / 255.0;
    expectColor(UIColorFromHexValue(0x00FF0000), {1, 0, 0, 1}, "alpha byte 0 is opaque");
    expectColor(UIColorFromHexValue(0x80FF0000), {1, 0, 0, 128 * k}, "alpha byte 128");
    expectColor(UIColorFromHexValue(0x123456), {0x12 * k, 0x34 * k, 0x56 * k, 1}, "0xRRGGBB");
    expectColor(UIColorFromRGB(0, 84, 147), {0, 84 * k, 147 * k, 1}, "RGB");
    expectColor(UIColorFromRGBA(255, 255, 255, 51), {1, 1, 1, 0.2}, "RGBA");
    // The quotient is narrowed to float.
    EXPECT_EQ(UIColorFromRGB(1, 0, 0)->rgba()[0], static_cast<double>(static_cast<float>(1 / 255.0)));
}

TEST(ColorFunctionsTest, HsvConversionsAtTheirEdges) {
    struct Case {
        const char* name;
        float r, g, b;
        float h, s, v;
    };
    // Black has no hue and reports -1, whereas a grey reports 0. Magenta shows the wrap: red is
    // the largest channel, so the hue is 60 * (0 - 1) = -60, and 360 is added to give 300.
    const Case cases[] = {
        {"black", 0, 0, 0, -1, 0, 0},
        {"red", 1, 0, 0, 0, 1, 1},
        {"blue", 0, 0, 1, 240, 1, 1},
        {"magenta wraps", 1, 0, 1, 300, 1, 1},
        {"red wins a tie with green", 1, 1, 0, 60, 1, 1},
        {"grey", 0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
    };
    for (const auto& c : cases) {
        float h, s, v;
        RGBtoHSV(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_FLOAT_EQ(h, c.h) << c.name;
        EXPECT_FLOAT_EQ(s, c.s) << c.name;
        EXPECT_FLOAT_EQ(v, c.v) << c.name;
    }
    float r, g, b;
    // 360 / 60 is sector 6, beyond the six sectors 0 to 5, and falls to the last one: the result
    // is magenta, not the red of hue 0. Callers that add to a hue have to wrap it themselves if
    // they want red.
    HSVtoRGB(&r, &g, &b, 360, 1, 1);  // not wrapped: the last sector
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({1, 0, 1}));
    // A negative hue lands in the last sector too, where red is the full value and green the
    // lowest.
    HSVtoRGB(&r, &g, &b, -30, 1, 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    HSVtoRGB(&r, &g, &b, 120, 0, 0.25f);  // no saturation: grey
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({0.25f, 0.25f, 0.25f}));
    HSVtoRGB(&r, &g, &b, 240, 1, 1);
    EXPECT_EQ(std::vector<float>({r, g, b}), std::vector<float>({0, 0, 1}));
}

TEST(ColorFunctionsTest, HslRoundTripsAndClamps) {
    // The grey matters here: it has no saturation, so its hue carries no information, and the way
    // back must still give equal channels.
    const float colors[][3] = {{1, 0, 0}, {0.2f, 0.4f, 0.6f}, {0.9f, 0.8f, 0.1f}, {0.3f, 0.3f, 0.3f}, {0, 1, 0.5f}};
    for (const auto& rgb : colors) {
        float hsl[3], back[3];
        RGBtoHSL(rgb, hsl);
        HSLtoRGB(hsl, back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], rgb[i], 1e-5) << rgb[0] << "," << rgb[1] << "," << rgb[2];
    }
    float hsl[3];
    const float blue[3] = {0, 0, 1};
    RGBtoHSL(blue, hsl);
    EXPECT_EQ(std::vector<float>({hsl[0], hsl[1], hsl[2]}), std::vector<float>({240, 1, 0.5f}));
    // The order is hue, saturation, lightness, so the saturation of 400 is out of range as well.
    // The loop below asks only that each channel stays within 0 to 1, not for a particular colour.
    const float outOfRange[3] = {0, 400, 2};  // lightness above 1 clamps every channel
    float rgb[3];
    HSLtoRGB(outOfRange, rgb);
    for (float c : rgb) EXPECT_TRUE(c >= 0 && c <= 1);
}

TEST(ColorFunctionsTest, LightenDarkenAndHueShiftAsATable) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each amount is
        // written inside its row.
        UIColorPtr (*apply)(const UIColorPtr&);
        UIColorPtr input;
        RGBA expected;
    };
    // The half-transparent red shows that alpha passes through every change untouched.
    auto red = UIColor::colorWithRed(1, 0, 0, 0.5);
    auto steel = UIColor::colorWithRed(0.2, 0.4, 0.6, 1);
    // lighten and darken work in HSL: both lower the saturation by the amount, and lightness goes
    // up or down by it. addHue works in HSV and adds its three deltas to hue, saturation and
    // value. Red with saturation -1 becomes white, as its value stays 1. For black, hue -1 lies a
    // sixtieth before the start of the circle, which leaves 1/60, about 0.0167, in blue.
    const Case cases[] = {
        // Red is hue 0, saturation 1, lightness 0.5: lighten 0.2 → s 0.8 l 0.7 → (0.94, 0.46, 0.46).
        {"lighten red", [](const UIColorPtr& c) { return ZDRAdditions::lighten(c, 0.2f); }, red, {0.94, 0.46, 0.46, 0.5}},
        // Darken 0.2 → s 0.8 l 0.3 → (0.54, 0.06, 0.06).
        {"darken red", [](const UIColorPtr& c) { return ZDRAdditions::darken(c, 0.2f); }, red, {0.54, 0.06, 0.06, 0.5}},
        // Steel blue is hue 210, s 0.5, l 0.4: lighten 0.1 → s 0.4 l 0.5 → (0.3, 0.5, 0.7).
        {"lighten steel", [](const UIColorPtr& c) { return ZDRAdditions::lighten(c, 0.1f); }, steel, {0.3, 0.5, 0.7, 1}},
        {"hue +120 of red", [](const UIColorPtr& c) { return ZDRAdditions::addHue(c, 120, 0, 0); }, red, {0, 1, 0, 0.5}},
        {"value -0.5 of red", [](const UIColorPtr& c) { return ZDRAdditions::addHue(c, 0, 0, -0.5f); }, red, {0.5, 0, 0, 0.5}},
        {"saturation -1 of red", [](const UIColorPtr& c) { return ZDRAdditions::addHue(c, 0, -1, 0); }, red, {1, 1, 1, 0.5}},
        // Black has hue -1: with a saturation delta it takes the last sector.
        {"black gains saturation", [](const UIColorPtr& c) { return ZDRAdditions::addHue(c, 0, 1, 1); },
         UIColor::colorWithRed(0, 0, 0, 1), {1, 0, 0.0166667, 1}},
    };
    for (const auto& c : cases) expectColor(c.apply(c.input), c.expected, c.name);
}

TEST(ColorFunctionsTest, GreysAndPatternsStayAsTheyAre) {
    // A grey made from white and alpha can be read as RGB, with 0.5 in each channel, but lighten
    // and darken hand back the colour they were given.
    auto grey = UIColor::colorWithWhite(0.5, 1);
    EXPECT_EQ(ZDRAdditions::lighten(grey, 0.2f), grey);
    EXPECT_EQ(ZDRAdditions::darken(grey, 0.2f), grey);
    EXPECT_FLOAT_EQ(ZDRAdditions::red(*grey), 0.5f);
    EXPECT_FLOAT_EQ(ZDRAdditions::blue(*grey), 0.5f);
    // Yellow adds the red and green weights: 0.299 + 0.587 = 0.886.
    EXPECT_FLOAT_EQ(ZDRAdditions::luma(*UIColor::colorWithRed(1, 1, 0, 1)), 0.886f);
    EXPECT_TRUE(ZDRAdditions::canProvideRGBComponents(*grey));

    testsupport::LogCapture log;
    // A pattern has no components to read: asking for red logs a message and gives 0, and lighten
    // returns the pattern itself. canProvideRGBComponents lets a caller find this out beforehand.
    auto pattern = UIColor::colorWithPatternImage(nullptr);
    EXPECT_FALSE(ZDRAdditions::canProvideRGBComponents(*pattern));
    EXPECT_EQ(ZDRAdditions::red(*pattern), 0);
    EXPECT_TRUE(log.contains("Must be a RGB color to use -red, -green, -blue"));
    EXPECT_EQ(ZDRAdditions::lighten(pattern, 0.1f), pattern);
}

TEST(DrawingFunctionsTest, ContentModesPlaceTheFrameAsATable) {
    using platform::UIViewContentMode;
    // The origin (7, 7) is there to be noticed: it survives in Redraw and in the unknown mode,
    // while the other modes work out a new position.
    const platform::CGRect frame = platform::CGRectMake(7, 7, 100, 50);
    const platform::CGRect bounds = platform::CGRectMake(0, 0, 200, 200);
    struct Case {
        UIViewContentMode mode;
        platform::CGRect expected;
    };
    // The scales from frame to bounds are 200/100 = 2 and 200/50 = 4. Fit takes the smaller and
    // leaves 50 above and below; fill takes the larger and sticks out by 100 on each side. The
    // remaining placed modes keep the size: centred is (200 - 100) / 2 = 50 across and (200 - 50)
    // / 2 = 75 down.
    const Case cases[] = {
        {UIViewContentMode::ScaleToFill, bounds},
        {UIViewContentMode::ScaleAspectFit, platform::CGRectMake(0, 50, 200, 100)},
        {UIViewContentMode::ScaleAspectFill, platform::CGRectMake(-100, 0, 400, 200)},
        {UIViewContentMode::Redraw, frame},
        {UIViewContentMode::Center, platform::CGRectMake(50, 75, 100, 50)},
        {UIViewContentMode::Top, platform::CGRectMake(50, 0, 100, 50)},
        {UIViewContentMode::Bottom, platform::CGRectMake(50, 150, 100, 50)},
        {UIViewContentMode::Left, platform::CGRectMake(0, 75, 100, 50)},
        {UIViewContentMode::Right, platform::CGRectMake(100, 75, 100, 50)},
        {UIViewContentMode::TopLeft, platform::CGRectMake(0, 0, 100, 50)},
        {UIViewContentMode::TopRight, platform::CGRectMake(100, 0, 100, 50)},
        {UIViewContentMode::BottomLeft, platform::CGRectMake(0, 150, 100, 50)},
        {UIViewContentMode::BottomRight, platform::CGRectMake(100, 150, 100, 50)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGRectAdjustFrameForContentMode(frame, bounds, c.mode), c.expected) << static_cast<int>(c.mode);
    // A tall frame fits by the height.
    EXPECT_EQ(CGRectAdjustFrameForContentMode(platform::CGRectMake(0, 0, 50, 100), bounds, UIViewContentMode::ScaleAspectFit),
              platform::CGRectMake(50, 0, 100, 200));
    testsupport::LogCapture log;
    // 13 is one past the last mode, so the frame comes back unchanged and the number is logged.
    EXPECT_EQ(CGRectAdjustFrameForContentMode(frame, bounds, static_cast<UIViewContentMode>(13)), frame);
    EXPECT_TRUE(log.contains("Unknown UIViewContentMode : 13."));
}

TEST(DrawingFunctionsTest, RoundedRectPathLimitsTheRadius) {
    platform::RecordingContext context;
    // The radius is held to half the shorter side: 20 / 2 = 10 in place of 30. Larger arcs would
    // overlap.
    CGContextAddRoundedRectPath(context, platform::CGRectMake(0, 0, 100, 20), 30);  // a capsule: radius 10
    auto ops = context.descriptions();
    // One move and four arcs, checked firmly because the operations are then read by index.
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0], "moveToPoint(10,0)");
    const auto& arcs = context.ops();
    // With a radius of half the height, the upper and lower corner centres coincide, so each end
    // of the capsule has one centre listed twice.
    const double centres[4][2] = {{90, 10}, {90, 10}, {10, 10}, {10, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(arcs[1 + i].name, "addArc");
        EXPECT_EQ(arcs[1 + i].numbers[0], centres[i][0]);
        EXPECT_EQ(arcs[1 + i].numbers[1], centres[i][1]);
        EXPECT_EQ(arcs[1 + i].numbers[2], 10);
        EXPECT_EQ(arcs[1 + i].numbers[5], 0) << "never clockwise";
    }
}

TEST(DrawingFunctionsTest, RotationOfEachOrientation) {
    using platform::UIInterfaceOrientation;
    // A rotation holds the cosine in a and the sine in b, so atan2 gives the angle back with its
    // sign.
    auto angleOf = [](const platform::CGAffineTransform& t) { return std::atan2(t.b, t.a); };
    EXPECT_NEAR(angleOf(CGAffineTransformRotationForOrientation(UIInterfaceOrientation::Portrait)), 0, 1e-12);
    // A half turn may come back as plus or minus pi, depending on the rounding of its sine, so
    // only the size is compared.
    EXPECT_NEAR(std::fabs(angleOf(CGAffineTransformRotationForOrientation(UIInterfaceOrientation::PortraitUpsideDown))),
                M_PI, 1e-12);
    EXPECT_NEAR(angleOf(CGAffineTransformRotationForOrientation(UIInterfaceOrientation::LandscapeRight)), M_PI / 2, 1e-12);
    EXPECT_NEAR(angleOf(CGAffineTransformRotationForOrientation(UIInterfaceOrientation::LandscapeLeft)), -M_PI / 2, 1e-12);
    testsupport::LogCapture log;
    // An orientation without a rotation gives the identity, so a caller can still apply the
    // result; the log carries its number.
    EXPECT_EQ(CGAffineTransformRotationForOrientation(UIInterfaceOrientation::Unknown), platform::CGAffineTransformIdentity);
    EXPECT_TRUE(log.contains("Unknown interface orientation: 0"));
}

TEST(DrawingFunctionsTest, ArrayAdditions) {
    EXPECT_EQ(ZDRAdditions::singleLineDescription({"a", "b"}), "['a', 'b']");
    EXPECT_EQ(ZDRAdditions::singleLineDescription({}), "[]");
    std::vector<int> none, some{3, 4};
    // An empty list gives a null pointer, so the result has to be tested before it is
    // dereferenced.
    EXPECT_EQ(ZDRAdditions::firstObject(none), nullptr);
    EXPECT_EQ(*ZDRAdditions::firstObject(some), 3);
}

}  // namespace
