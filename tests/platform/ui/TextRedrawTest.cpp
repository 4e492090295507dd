// Text drawn again after a change shows the change: laid-out lines and shaped lines are kept between frames by
// text, font and width, and a recorded text keeps what the pixel context prepared of it for the next replay, so a
// row whose text, font, width, colour, scale or measurer changes must not draw what it drew before.
// Also: a line's box still clips ink that reaches past it, and an empty layer that gains a look is pictured.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace {

// What one text row draws.
struct RedrawnTextLook {
    std::string text;
    double size = 15;
    double width = 200;
    platform::UIColorPtr color;
};

class RedrawnTextView : public platform::UIView {
public:
    explicit RedrawnTextView(RedrawnTextLook look) : platform::UIView(platform::CGRectMake(0, 0, 240, 40)), look_(std::move(look)) {
        setBackgroundColor(platform::UIColor::whiteColor());
    }
    void show(RedrawnTextLook look) {
        look_ = std::move(look);
        setNeedsDisplay();
    }
    void drawRect(const platform::CGRect&) override {
        platform::CGContext* c = platform::UIGraphicsGetCurrentContext();
        c->setFillColor(look_.color);
        c->drawText(look_.text, platform::CGRectMake(10, 8, look_.width, 24), platform::UIFont::systemFontOfSize(look_.size),
                    platform::NSLineBreakMode::TruncateTail, platform::NSTextAlignment::Left);
    }

private:
    RedrawnTextLook look_;
};

// The pixels (of a picture at scale 2) that are not white: their bounds and the reddest of them.
struct RedrawnInk {
    int left = -1, top = -1, right = -1, bottom = -1;
    int redMinusBlue = -255;
    bool any() const { return right >= 0; }
};

RedrawnInk redrawnInkOf(const platform::UIImage& picture) {
    RedrawnInk ink;
    const auto& bitmap = picture.bitmap();
    ink.left = bitmap.width;
    ink.top = bitmap.height;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            auto p = bitmap.rgbaAt(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
            ink.redMinusBlue = std::max(ink.redMinusBlue, p.r - p.b);
        }
    return ink;
}

class TextRedrawTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        uitest::usePangoText();
    }
    std::shared_ptr<const platform::UIImage> pictureOf(platform::UIView& view) {
        platform::UIView::runUpdatePass();
        return view.snapshotImage(2);
    }
};

TEST_F(TextRedrawTest, ARowWhoseTextFontWidthOrColourChangesDrawsTheNewOne) {
    const std::string longName = "Cordless drill 18 V with two batteries and a case";
    const RedrawnTextLook cut{longName, 15, 200, platform::UIColor::blackColor()};
    struct Change {
        const char* what;
        RedrawnTextLook first, then;
        // Checks the ink of the first look against the ink after the change.
        std::function<void(const RedrawnInk&, const RedrawnInk&)> check;
    };
    const std::vector<Change> changes = {
        {"shorter text", cut, {"Drill", 15, 200, platform::UIColor::blackColor()},
         [](const RedrawnInk& before, const RedrawnInk& after) { EXPECT_LT(after.right, before.right / 2); }},
        // The same line at another size (not cut, so the line's text stays the same).
        {"larger font", {"Drill", 15, 200, platform::UIColor::blackColor()},
         {"Drill", 20, 200, platform::UIColor::blackColor()},
         [](const RedrawnInk& before, const RedrawnInk& after) { EXPECT_GT(after.bottom - after.top, before.bottom - before.top + 4); }},
        {"narrower box", cut, {longName, 15, 80, platform::UIColor::blackColor()},
         [](const RedrawnInk& before, const RedrawnInk& after) {
             EXPECT_GT(before.right, 2 * (10 + 80));
             EXPECT_LE(after.right, 2 * (10 + 80));
         }},
        {"red instead of black", cut, {longName, 15, 200, platform::UIColor::redColor()},
         [](const RedrawnInk& before, const RedrawnInk& after) {
             EXPECT_LT(before.redMinusBlue, 30);
             EXPECT_GT(after.redMinusBlue, 150);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        auto view = std::make_shared<RedrawnTextView>(change.first);
        RedrawnInk before = redrawnInkOf(*pictureOf(*view));
        ASSERT_TRUE(before.any());
        view->show(change.then);
        RedrawnInk after = redrawnInkOf(*pictureOf(*view));
        ASSERT_TRUE(after.any());
        change.check(before, after);
        // And back: the first look again draws exactly what it drew first.
        view->show(change.first);
        RedrawnInk again = redrawnInkOf(*pictureOf(*view));
        EXPECT_EQ(again.right, before.right);
        EXPECT_EQ(again.bottom, before.bottom);
        EXPECT_EQ(again.redMinusBlue, before.redMinusBlue);
    }
}

// Lines whose ink lies inside their box are drawn without a clip; a line whose glyphs reach past the box (a
// character wider than the whole width stands alone on its line) must still be cut at the box's edge.
TEST_F(TextRedrawTest, InkReachingPastTheLineBoxIsStillCutAtTheBox) {
    class WideLetterView : public platform::UIView {
    public:
        WideLetterView() : platform::UIView(platform::CGRectMake(0, 0, 120, 140)) {
            setBackgroundColor(platform::UIColor::whiteColor());
        }
        void drawRect(const platform::CGRect&) override {
            platform::CGContext* c = platform::UIGraphicsGetCurrentContext();
            c->setFillColor(platform::UIColor::blackColor());
            c->drawText("W", platform::CGRectMake(20, 20, 10, 100), platform::UIFont::boldSystemFontOfSize(40),
                        platform::NSLineBreakMode::WordWrap, platform::NSTextAlignment::Left);
        }
    };
    auto view = std::make_shared<WideLetterView>();
    RedrawnInk ink = redrawnInkOf(*pictureOf(*view));
    ASSERT_TRUE(ink.any());
    // The box is 10 points wide from x = 20: pixels 40 to 59 at scale 2 (the letter alone is over 25 points).
    EXPECT_GE(ink.left, 40);
    EXPECT_EQ(ink.right, 59);
}

// The same recording pictured at another scale, or after another measurer was put in force, draws what a fresh
// drawing would: what was prepared at the first picture is not reused where it no longer stands.
TEST_F(TextRedrawTest, AReplayedRowAtAnotherScaleOrUnderAnotherMeasurerDrawsAsAFreshOne) {
    const std::string longName = "Cordless drill 18 V with two batteries and a case";
    const RedrawnTextLook look{longName, 15, 200, platform::UIColor::blackColor()};
    auto samePixels = [](const platform::UIImage& a, const platform::UIImage& b) {
        return a.bitmap().width == b.bitmap().width && a.bitmap().height == b.bitmap().height &&
               a.bitmap().pixels == b.bitmap().pixels;
    };
    {
        SCOPED_TRACE("scale 1, then 2, then 1");
        auto view = std::make_shared<RedrawnTextView>(look);
        platform::UIView::runUpdatePass();
        auto atOne = view->snapshotImage(1);
        auto atTwo = view->snapshotImage(2);
        auto freshAtTwo = std::make_shared<RedrawnTextView>(look);
        platform::UIView::runUpdatePass();
        EXPECT_TRUE(samePixels(*atTwo, *freshAtTwo->snapshotImage(2)));
        EXPECT_TRUE(samePixels(*atOne, *view->snapshotImage(1)));
        EXPECT_GT(redrawnInkOf(*atTwo).right, 2 * redrawnInkOf(*atOne).right - 4);
    }
    {
        SCOPED_TRACE("recorded under Pango, pictured under the fixed metric");
        auto view = std::make_shared<RedrawnTextView>(look);
        RedrawnInk underPango = redrawnInkOf(*pictureOf(*view));
        platform::ScopedFixedTextMetric fixedMetric;
        auto replayed = view->snapshotImage(2);
        auto fresh = std::make_shared<RedrawnTextView>(look);
        EXPECT_TRUE(samePixels(*replayed, *pictureOf(*fresh)));
        // The fixed metric cuts the name elsewhere (7.5 points a character): the cut is not Pango's.
        EXPECT_NE(redrawnInkOf(*replayed).right, underPango.right);
    }
}

// What a pixel context prepared for one text is never drawn for another: a slot handed back with another text,
// font, width, mode or colour draws exactly what a plain drawText of the new call draws.
TEST_F(TextRedrawTest, APreparedTextHandedBackForAnotherCallDrawsTheNewCall) {
    struct Call {
        const char* what;
        std::string text;
        platform::UIFontPtr font;
        double width;
        platform::NSLineBreakMode mode;
        platform::UIColorPtr color;
    };
    const std::string name = "Garden hose 25 m with fittings and a reel";
    const auto font = platform::UIFont::systemFontOfSize(15);
    const std::vector<Call> calls = {
        {"first", name, font, 200, platform::NSLineBreakMode::TruncateTail, platform::UIColor::blackColor()},
        {"other text", "Garden hose 15 m", font, 200, platform::NSLineBreakMode::TruncateTail,
         platform::UIColor::blackColor()},
        {"bold font", name, platform::UIFont::boldSystemFontOfSize(15), 200, platform::NSLineBreakMode::TruncateTail,
         platform::UIColor::blackColor()},
        {"narrower", name, font, 90, platform::NSLineBreakMode::TruncateTail, platform::UIColor::blackColor()},
        {"cut at the head", name, font, 200, platform::NSLineBreakMode::TruncateHead, platform::UIColor::blackColor()},
        {"red", name, font, 200, platform::NSLineBreakMode::TruncateTail, platform::UIColor::redColor()},
        {"first again", name, font, 200, platform::NSLineBreakMode::TruncateTail, platform::UIColor::blackColor()},
    };
    auto drawn = [](const Call& call, std::shared_ptr<platform::PreparedText>* slot) {
        platform::CairoContext context({240, 40}, 2, true);
        context.setFillColor(call.color);
        platform::CGRect box = platform::CGRectMake(10, 8, call.width, 24);
        if (slot)
            context.drawPreparedText(call.text, box, call.font, call.mode, platform::NSTextAlignment::Left, *slot);
        else
            context.drawText(call.text, box, call.font, call.mode, platform::NSTextAlignment::Left);
        return context.takeImage();
    };
    std::shared_ptr<platform::PreparedText> slot;
    for (const auto& call : calls) {
        SCOPED_TRACE(call.what);
        auto prepared = drawn(call, &slot);
        auto plain = drawn(call, nullptr);
        ASSERT_TRUE(redrawnInkOf(*plain).any());
        EXPECT_EQ(prepared->bitmap().pixels, plain->bitmap().pixels);
    }
}

TEST_F(TextRedrawTest, AnEmptyLayerThatGainsABackgroundIsPictured) {
    auto ground = std::make_shared<platform::CALayer>();
    ground->setBounds(platform::CGRectMake(0, 0, 20, 10));
    ground->setBackgroundColor(platform::UIColor::whiteColor());
    auto empty = std::make_shared<platform::CALayer>();
    empty->setFrame(platform::CGRectMake(5, 0, 10, 10));
    ground->addSublayer(empty);
    EXPECT_FALSE(redrawnInkOf(*ground->renderImage(2)).any());
    empty->setBackgroundColor(platform::UIColor::blackColor());
    RedrawnInk ink = redrawnInkOf(*ground->renderImage(2));
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 29);
}

}  // namespace
