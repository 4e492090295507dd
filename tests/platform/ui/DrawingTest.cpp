/*
 * Checks what views, text layouts, colours and the screen compute, by comparing numbers and
 * recorded drawing operations rather than pixels. A view draws into a recording that its layer
 * keeps, so a test has to bring about a drawing (turn(), display() or displayIfNeeded()) before it
 * reads drawnContent(). Text sizes come from the process-wide TextMeasurer: the exact numbers hold
 * only under the fixed metric, and the tests that install another measurer put the fixed one back.
 * Device profile and status bar orientation are shared state too.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

class DrawingTest : public uitest::UiTest {};

// A drawn chevron, as the toolkit's accessory views draw theirs.
class Chevron : public UIView {
public:
    using UIView::UIView;
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        // A 25 by 25 view gives the rectangle (2,2,21,21) with its middle at (12.5,12.5), so the
        // path runs from (11,8) over (15.5,12.5) to (11,17).
        CGRect r = CGRectInset(bounds(), 2, 2);
        c->setStrokeColor(UIColor::redColor());
        c->setLineCap(CGLineCap::Square);
        c->setLineJoin(CGLineJoin::Miter);
        c->setLineWidth(3);
        c->beginPath();
        c->moveToPoint(CGRectGetMidX(r) - 1.5, CGRectGetMidY(r) - 4.5);
        c->addLineToPoint(CGRectGetMidX(r) + 3, CGRectGetMidY(r));
        c->addLineToPoint(CGRectGetMidX(r) - 1.5, CGRectGetMidY(r) + 4.5);
        c->strokePath();
        c->setFillColor(UIColor::blackColor());
        c->drawText("ok", CGRectMake(0, 0, 25, 10), UIFont::systemFontOfSize(8), NSLineBreakMode::TruncateTail,
                    NSTextAlignment::Center);
    }
};

TEST_F(DrawingTest, RecordingContextKeepsTheOperationsOfADrawnView) {
    auto view = std::make_shared<Chevron>(CGRectMake(0, 0, 25, 25));
    view->setNeedsDisplay();
    turn();
    ASSERT_TRUE(view->layer()->drawnContent());
    // strokePath() has no entry under its own name: it comes out as drawPath(2). Each setter and
    // path step is one entry, in the order of the calls.
    EXPECT_EQ(view->layer()->drawnContent()->descriptions(),
              (std::vector<std::string>{
                  "setStrokeColor(rgba 1 0 0 1)", "setLineCap(2)", "setLineJoin(0)", "setLineWidth(3)", "beginPath()",
                  "moveToPoint(11,8)", "addLineToPoint(15.5,12.5)", "addLineToPoint(11,17)", "drawPath(2)",
                  "setFillColor(white 0 alpha 1)", "drawText(\"ok\",0,0,25,10,4,1,.SystemFont 8)"}));

    // The recording replays into another context operation for operation.
    RecordingContext copy;
    view->layer()->drawnContent()->replay(copy);
    EXPECT_EQ(copy.descriptions(), view->layer()->drawnContent()->descriptions());
}

TEST_F(DrawingTest, RecordingTracksTheTransformAcrossSaveAndRestore) {
    RecordingContext c;
    c.saveGState();
    c.translateCTM(10, 20);
    // The scale acts on a point before the earlier translation does: (1,1) becomes (2,2) and then
    // (12,22). The other order would give (22,42).
    c.scaleCTM(2, 2);
    EXPECT_EQ(CGPointApplyAffineTransform({1, 1}, c.getCTM()), CGPointMake(12, 22));
    c.restoreGState();
    EXPECT_EQ(c.getCTM(), CGAffineTransformIdentity);
}

struct MeasureCase {
    const char* text;
    double size;
    bool bold;
    // Zero in a dimension sets no limit there: {0,0} leaves "Hello" on one line at its natural
    // width.
    CGSize constraint;
    NSLineBreakMode mode;
    // The greatest number of lines, with zero for as many as the text needs and the height allows.
    int lines;
    std::vector<std::string> expectLines;
    CGSize expectSize;
};

TEST_F(DrawingTest, FixedMetricGivesExactLayouts) {
    const MeasureCase cases[] = {
        {"Hello", 10, false, {0, 0}, NSLineBreakMode::Clip, 1, {"Hello"}, {25, 12.5}},
        {"Hello", 10, true, {0, 0}, NSLineBreakMode::Clip, 1, {"Hello"}, {30, 12.5}},
        {"one two three", 10, false, {40, 0}, NSLineBreakMode::WordWrap, 0, {"one two", "three"}, {35, 25}},
        {"one two three", 10, false, {40, 0}, NSLineBreakMode::CharWrap, 0, {"one two", "three"}, {35, 25}},
        {"abcdefghij", 10, false, {20, 0}, NSLineBreakMode::WordWrap, 0, {"abcd", "efgh", "ij"}, {20, 37.5}},
        {"line\nbreak", 10, false, {0, 0}, NSLineBreakMode::WordWrap, 0, {"line", "break"}, {25, 25}},
        {"one two three four", 10, false, {40, 25}, NSLineBreakMode::TruncateTail, 0, {"one two", "three f\xE2\x80\xA6"}, {40, 25}},
        {"abcdefghij", 10, false, {25, 0}, NSLineBreakMode::TruncateTail, 1, {"abcd\xE2\x80\xA6"}, {25, 12.5}},
        {"abcdefghij", 10, false, {25, 0}, NSLineBreakMode::TruncateHead, 1, {"\xE2\x80\xA6ghij"}, {25, 12.5}},
        {"abcdefghij", 10, false, {25, 0}, NSLineBreakMode::TruncateMiddle, 1, {"ab\xE2\x80\xA6ij"}, {25, 12.5}},
        {"abcdefghij", 10, false, {25, 0}, NSLineBreakMode::Clip, 1, {"abcde"}, {25, 12.5}},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", 16, false, {0, 0}, NSLineBreakMode::Clip, 1, {"\xC3\xA4\xC3\xB6\xC3\xBC"}, {24, 20}},
        {"tiny box", 10, false, {40, 5}, NSLineBreakMode::WordWrap, 0, {"tiny box"}, {40, 12.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto font = c.bold ? UIFont::boldSystemFontOfSize(c.size) : UIFont::systemFontOfSize(c.size);
        // A width of 40 at size 10 holds eight characters. With room for two lines of 12.5, the
        // last one takes in all the remaining text and is cut there, so "three four" ends as
        // "three f" and the ellipsis, which counts as one character. A height of 5 is less than a
        // line, yet one line is still laid out: "tiny box" comes back 12.5 high.
        TextLayout layout = TextLayout::make(c.text, *font, c.constraint, c.mode, c.lines);
        std::vector<std::string> lines;
        for (auto& l : layout.lines) lines.push_back(l.text);
        EXPECT_EQ(lines, c.expectLines);
        EXPECT_EQ(layout.size, c.expectSize);
    }
    auto font = UIFont::systemFontOfSize(16);
    // At 16 the line is 20 high: 16 above the baseline and 4 below it. The descender is negative,
    // so ascender minus descender gives the line height.
    EXPECT_EQ(font->lineHeight(), 20);
    EXPECT_EQ(font->ascender(), 16);
    EXPECT_EQ(font->descender(), -4);
    EXPECT_EQ(font->capHeight(), 16 * 0.7);
    EXPECT_EQ(font->xHeight(), 8);
    // Empty text has no size at all, not even the height of a line, and a missing font gives zero
    // instead of failing.
    EXPECT_EQ(sizeWithFont("", font), CGSize{});
    EXPECT_EQ(sizeWithFont("abc", nullptr), CGSize{});
    EXPECT_EQ(sizeWithFont("abcdef", font, 30, NSLineBreakMode::TruncateTail), CGSizeMake(24, 20));
}

TEST_F(DrawingTest, LayoutsAreKeptOnlyForTheProcessMeasurers) {
    // A measurer of a test's own may answer differently for the same text: its layouts are made afresh.
    class Growing : public FixedTextMeasurer {
    public:
        double lineWidth(std::string_view text, const UIFont& font) override {
            return FixedTextMeasurer::lineWidth(text, font) + grow;
        }
        double grow = 0;
    };
    auto growing = std::make_shared<Growing>();
    TextMeasurer::setCurrent(growing);
    auto font = UIFont::systemFontOfSize(10);
    EXPECT_EQ(sizeWithFont("Hello", font).width, 25);
    growing->grow = 5;
    // Same text, font and measurer as before: a kept layout would still answer 25.
    EXPECT_EQ(sizeWithFont("Hello", font).width, 30);
    // The fixed metric's layouts are kept and answer as when first made.
    TextMeasurer::setCurrent(TextMeasurer::fixed());
    for (int round = 0; round < 2; ++round) {
        TextLayout kept = TextLayout::make("one two three", *font, {40, 0}, NSLineBreakMode::WordWrap);
        ASSERT_EQ(kept.lines.size(), 2u);
        EXPECT_EQ(kept.lines[1].text, "three");
        EXPECT_EQ(kept.size, CGSizeMake(35, 25));
    }
}

TEST_F(DrawingTest, PangoMeasuresRealFontsConsistently) {
    TextMeasurer::setCurrent(TextMeasurer::pango());
    auto font = UIFont::systemFontOfSize(20);
    // Real glyph widths depend on the installed font, so only relations are checked, with half a
    // point of slack where widths add up.
    double one = sizeWithFont("m", font).width, three = sizeWithFont("mmm", font).width;
    EXPECT_GT(one, 5);
    EXPECT_NEAR(three, 3 * one, 0.5);
    EXPECT_GT(sizeWithFont("m", UIFont::boldSystemFontOfSize(20)).width, one);
    EXPECT_GT(font->ascender(), 10);
    EXPECT_LT(font->descender(), 0);
    EXPECT_GT(font->capHeight(), font->xHeight());
    EXPECT_GE(font->lineHeight(), font->ascender() - font->descender());
    TextMeasurer::setCurrent(TextMeasurer::fixed());
}

TEST_F(DrawingTest, LabelSizesAndShrinksWithTheFixedMetric) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 40));
    EXPECT_EQ(label->sizeThatFits({100, 40}), CGSize{});
    label->setFont(UIFont::systemFontOfSize(10));
    label->setText("one two three four");
    // 18 characters at 5 are 90 wide: with one line allowed, the label asks for its full width,
    // even beyond the 40 offered.
    EXPECT_EQ(label->sizeThatFits({40, 0}), CGSizeMake(90, 13));  // one line, rounded up
    label->setNumberOfLines(0);
    // Three lines are 37.5 high, which rounds up to 38. "three four" would need 50, so the two
    // words part.
    EXPECT_EQ(label->sizeThatFits({40, 0}), CGSizeMake(35, 38));  // "one two" / "three" / "four"
    label->sizeToFit();  // within its own width
    EXPECT_EQ(label->frame(), CGRectMake(0, 0, 90, 13));

    // Too wide for 60 points at 10: 9, 8 ... until it fits (18 characters × 0.5 × 6 = 54).
    label->setNumberOfLines(1);
    label->setFrame(CGRectMake(0, 0, 60, 20));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(4);
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 6);
    label->setMinimumFontSize(8);
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 8);

    // Wrapped text shrinks until its lines fit the height, and with a line count until that many lines hold it.
    label->setNumberOfLines(0);
    label->setFrame(CGRectMake(0, 0, 40, 26));
    label->setMinimumFontSize(4);
    // At 9, "three four" is 45 wide and breaks, and three lines of 11.25 exceed 26. At 8 it is
    // exactly 40, and two lines of 10 fit.
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 8);  // "one two" / "three four", 20 high
    label->setMinimumFontSize(9);
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 9);  // no smaller than the minimum, even if cut
    label->setMinimumFontSize(4);
    label->setFrame(CGRectMake(0, 0, 40, 100));
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 10);  // three lines have room
    label->setNumberOfLines(2);
    // There is height for three lines, but only two are allowed, so the size drops to the 8 at
    // which two lines hold the text.
    EXPECT_EQ(label->fontForDrawing()->pointSize(), 8);
    label->setNumberOfLines(1);
    label->setFrame(CGRectMake(0, 0, 60, 20));

    // The drawing: shadow, highlighted colour, text centred vertically in the bounds.
    label->setAdjustsFontSizeToFitWidth(false);
    label->setText("abc");
    label->setShadowColor(UIColor::whiteColor());
    label->setHighlightedTextColor(UIColor::redColor());
    label->setHighlighted(true);
    label->setTextAlignment(NSTextAlignment::Right);
    // display() draws at once, without waiting for a turn. The text box is one line high and sits
    // at (20 - 12.5) / 2 = 3.75; red is the highlighted colour, which takes the place of the text
    // colour.
    label->layer()->display();
    EXPECT_EQ(label->layer()->drawnContent()->descriptions(),
              (std::vector<std::string>{"saveGState()", "setShadow(0,-1,0,white 1 alpha 1)", "setFillColor(rgba 1 0 0 1)",
                                        "drawText(\"abc\",0,3.75,60,12.5,4,2,.SystemFont 10)", "restoreGState()"}));
}

TEST_F(DrawingTest, PlainViewsKeepTheirStateAndSizes) {
    UIActivityIndicatorView large(UIActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(large.frame().size, CGSizeMake(37, 37));
    EXPECT_TRUE(large.isHidden());
    large.startAnimating();
    EXPECT_FALSE(large.isHidden());
    EXPECT_TRUE(large.isAnimating());
    large.stopAnimating();
    EXPECT_TRUE(large.isHidden());
    UIActivityIndicatorView gray(UIActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(gray.frame().size, CGSizeMake(20, 20));
    EXPECT_TRUE(sameColor(gray.color(), UIColor::grayColor()));

    auto progress = std::make_shared<UIProgressView>(UIProgressViewStyle::Bar);
    progress->setProgress(1.7);
    EXPECT_EQ(progress->progress(), 1);
    progress->setProgress(-1);
    EXPECT_EQ(progress->progress(), 0);
    progress->setProgress(0.4, true);
    EXPECT_EQ(progress->progress(), 0.4);
    EXPECT_EQ(UIView::animationLog().back().views.at(0).lock(), progress);
    EXPECT_EQ(progress->sizeThatFits({200, 50}), CGSizeMake(200, 2));

    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto pages = std::make_shared<UIPageControl>(CGRectMake(0, 0, 320, 37));
    window->addSubview(pages);
    pages->setNumberOfPages(3);
    pages->setCurrentPage(7);
    EXPECT_EQ(pages->currentPage(), 2);
    // Dots are 7 wide with 9 between them: 3 × 7 + 2 × 9 = 39. Centred in 320 by 37, the first
    // starts at (320 - 39) / 2 = 140.5 and (37 - 7) / 2 = 15.
    EXPECT_EQ(pages->sizeForNumberOfPages(3), CGSizeMake(39, 37));
    EXPECT_EQ(pages->dotRect(0), CGRectMake(140.5, 15, 7, 7));
    int changes = 0;
    pages->valueChangedHandler = [&](UIPageControl&) { ++changes; };
    // A tap near the left edge goes back a page, one near the right edge forward. The third tap
    // moves to no other page and so sends no change, which leaves the count at two.
    window->tap({10, 18});
    EXPECT_EQ(pages->currentPage(), 1);
    window->tap({300, 18});
    EXPECT_EQ(pages->currentPage(), 2);
    window->tap({300, 18});  // already on the last page
    EXPECT_EQ(changes, 2);
    pages->setHidesForSinglePage(true);
    pages->setNumberOfPages(1);
    EXPECT_TRUE(pages->isHidden());
}

TEST_F(DrawingTest, ImageViewAnimatesThroughItsImagesOnTheClock) {
    Bitmap b;
    b.width = b.height = 1;
    b.pixels = {0xFFFF0000};
    auto red = UIImage::imageWithBitmap(b);
    b.pixels = {0xFF0000FF};
    // At scale 2 the one pixel is half a point wide, which is why the recording below names the
    // image 0.5x0.5.
    auto blue = UIImage::imageWithBitmap(b, 2);
    auto view = std::make_shared<UIImageView>(red);
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 1, 1));
    view->setHighlightedImage(blue);
    view->setHighlighted(true);
    EXPECT_EQ(view->displayedImage(), blue);
    view->setHighlighted(false);
    view->setAnimationImages({red, blue});
    // One second for the whole cycle of two images gives each half a second.
    view->setAnimationDuration(1);
    view->setAnimationRepeatCount(1);
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), red);
    advance(0.5);
    EXPECT_EQ(view->displayedImage(), blue);
    advance(0.5);
    EXPECT_FALSE(view->isAnimating());  // one cycle, then back to the still image
    EXPECT_EQ(view->displayedImage(), red);

    // Content mode places the image.
    view->setFrame(CGRectMake(0, 0, 40, 20));
    view->setImage(blue);  // 0.5 × 0.5 points
    view->setContentMode(UIViewContentMode::ScaleAspectFit);
    // Fitting into 40 × 20 is limited by the height: 0.5 grows to 20, and the square is centred at
    // (40 - 20) / 2 = 10.
    view->layer()->display();
    EXPECT_EQ(view->layer()->drawnContent()->descriptions(),
              (std::vector<std::string>{"drawImage(10,0,20,20,0.5x0.5)"}));
    // Widened (a row stretched by a turned device): the image is placed anew in the new bounds, not pictured
    // where it sat before.
    view->setFrame(CGRectMake(0, 0, 80, 20));
    view->layoutIfNeeded();
    // displayIfNeeded() draws only if the layer is marked, so this passes only when the new width
    // itself led to a redraw. The height still sets the size, and (80 - 20) / 2 = 30.
    view->layer()->displayIfNeeded();
    EXPECT_EQ(view->layer()->drawnContent()->descriptions(),
              (std::vector<std::string>{"drawImage(30,0,20,20,0.5x0.5)"}));
}

TEST_F(DrawingTest, ColoursAnswerTheirComponentsBySpace) {
    auto grey = UIColor::colorWithWhite(0.25, 0.5);
    EXPECT_EQ(grey->colorSpaceModel(), CGColorSpaceModel::Monochrome);
    EXPECT_EQ(grey->numberOfComponents(), 2u);
    double r, g, b, a;
    ASSERT_TRUE(grey->getRed(&r, &g, &b, &a));
    EXPECT_EQ(std::vector<double>({r, g, b, a}), std::vector<double>({0.25, 0.25, 0.25, 0.5}));

    // 30 degrees lies halfway between red at 0 and yellow at 60, so green is 0.5 at full red.
    auto orange = UIColor::colorWithHue(30.0 / 360, 1, 1);
    ASSERT_TRUE(orange->getRed(&r, &g, &b, &a));
    EXPECT_NEAR(r, 1, 1e-9);
    EXPECT_NEAR(g, 0.5, 1e-9);
    EXPECT_NEAR(b, 0, 1e-9);
    double h, s, v;
    ASSERT_TRUE(orange->getHue(&h, &s, &v, &a));
    EXPECT_NEAR(h, 30.0 / 360, 1e-9);

    auto pattern = UIColor::colorWithPatternImage(nullptr);
    EXPECT_EQ(pattern->colorSpaceModel(), CGColorSpaceModel::Pattern);
    EXPECT_FALSE(pattern->getRed(&r, &g, &b, &a));
    EXPECT_TRUE(sameColor(UIColor::redColor()->colorWithAlphaComponent(0.5), UIColor::colorWithRed(1, 0, 0, 0.5)));
    EXPECT_FALSE(sameColor(UIColor::blackColor(), UIColor::colorWithRed(0, 0, 0)));  // different spaces
    EXPECT_TRUE(sameColor(nullptr, nullptr));
}

TEST_F(DrawingTest, ScreenFollowsTheDeviceProfileAndOrientation) {
    auto screen = UIScreen::mainScreen();
    EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(screen->scale(), 2);
    EXPECT_FALSE(screen->isTallPhone());
    EXPECT_EQ(screen->applicationFrame(), CGRectMake(0, 20, 320, 460));
    // The screen object is fetched once and answers by the profile current at each call, so the
    // later expectations need no new one.
    DeviceProfile::setCurrent(phoneProfile(true));
    EXPECT_TRUE(screen->isTallPhone());
    EXPECT_EQ(screen->bounds().size.height, 568);
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    EXPECT_EQ(screen->idiom(), UIUserInterfaceIdiom::Pad);
    EXPECT_FALSE(screen->isTallPhone());
    screen->setStatusBarOrientation(UIInterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(UIInterfaceOrientationIsLandscape(screen->statusBarOrientation()));
    // The bar is given in portrait coordinates: in landscape it is a strip down the long edge, 20
    // wide from x = 748 to 768, and the application frame is the 748 beside it.
    EXPECT_EQ(screen->statusBarFrame(), CGRectMake(748, 0, 20, 1024));
    EXPECT_EQ(screen->applicationFrame(), CGRectMake(0, 0, 748, 1024));
    screen->setStatusBarHidden(true);
    EXPECT_EQ(screen->statusBarHeight(), 0);
    EXPECT_EQ(screen->applicationFrame(), CGRectMake(0, 0, 768, 1024));
}

// The screen's bounds stay portrait in every orientation (the layout formulas turn them themselves); the
// interface's bounds turn with the status bar, on phone and tablet.
TEST_F(DrawingTest, InterfaceBoundsTurnWithTheStatusBarWhileScreenBoundsStayPortrait) {
    struct Case {
        DeviceProfile profile;
        UIInterfaceOrientation orientation;
        CGRect interface;
    };
    const Case cases[] = {
        {phoneProfile(false), UIInterfaceOrientation::Portrait, CGRectMake(0, 0, 320, 480)},
        {phoneProfile(false), UIInterfaceOrientation::PortraitUpsideDown, CGRectMake(0, 0, 320, 480)},
        {phoneProfile(true), UIInterfaceOrientation::LandscapeLeft, CGRectMake(0, 0, 568, 320)},
        {phoneProfile(true), UIInterfaceOrientation::LandscapeRight, CGRectMake(0, 0, 568, 320)},
        {DeviceProfile::tablet(), UIInterfaceOrientation::LandscapeRight, CGRectMake(0, 0, 1024, 768)},
        {DeviceProfile::tablet(), UIInterfaceOrientation::Portrait, CGRectMake(0, 0, 768, 1024)},
    };
    auto screen = UIScreen::mainScreen();
    for (const auto& c : cases) {
        // Each case sets both the profile and the orientation, so nothing is left over from the
        // one before. Turning swaps the sides: 320 × 568 becomes 568 × 320.
        DeviceProfile::setCurrent(c.profile);
        screen->setStatusBarOrientation(c.orientation);
        SCOPED_TRACE(static_cast<int>(c.orientation));
        EXPECT_EQ(screen->interfaceBounds(), c.interface);
        EXPECT_EQ(screen->bounds(), CGRectMake(0, 0, c.profile.screenWidth, c.profile.screenHeight));
    }
}

}  // namespace
