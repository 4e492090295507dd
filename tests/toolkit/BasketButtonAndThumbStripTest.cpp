/*
 * Checks a basket button, a background for grouped table cells and a scrolling strip of thumbs by
 * their frames, recorded drawing calls and logged animations. The pictures the views name are
 * drawn into a temporary folder, which the fixture makes the main bundle while a case runs. The
 * strip takes its count, thumbs and replacement pictures from a delegate and tells it about
 * loading, page changes and fading out; the cases read these back as text. The last case puts the
 * views together in a window and saves a screenshot.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "platform/Bundle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/Driver.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIWindow.h"
#include "ToolkitTestSupport.h"
#include "support/TempDir.h"
#include "toolkit/AmountButton.h"
#include "toolkit/ColoredBackgroundView.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRThumbScrollView.h"

using namespace platform;

namespace {

// Runs the drawing in a new bitmap context at scale 1, so a point is a pixel, and what is not
// painted stays transparent. The image has to be taken between the begin and end calls, because
// the end call removes the current context.
UIImagePtr stripDrawn(double w, double h, const std::function<void(CGContext&)>& draw) {
    UIGraphicsBeginImageContextWithOptions({w, h}, false, 1);
    draw(*UIGraphicsGetCurrentContext());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

UIImagePtr stripSwatch(double w, double h, UIColorPtr color) {
    // Capturing by reference works because stripDrawn runs the function before it returns.
    return stripDrawn(w, h, [&](CGContext& c) {
        c.setFillColor(color);
        c.fillRect(CGRectMake(0, 0, w, h));
    });
}

// A bundle with the pictures these views name, drawn here.
class PictureBundle {
public:
    // The names are what the views look up, so they must match exactly. The sizes matter too: the
    // 100 by 60 picture leads to the 50 by 30 button background checked below.
    PictureBundle() {
        write("contentbar_addtobasket_halvik.png", stripDrawn(100, 60, [](CGContext& c) {
            c.setFillColor(UIColor::colorWithRed(0.1, 0.55, 0.2));
            c.fillRect(CGRectMake(0, 0, 100, 60));
            c.setFillColor(UIColor::whiteColor());
            c.fillRect(CGRectMake(44, 16, 12, 28));
            c.fillRect(CGRectMake(36, 24, 28, 12));
        }));
        write("Bottom_BG_Thumb.png", stripDrawn(51, 44, [](CGContext& c) {
            c.setFillColor(UIColor::colorWithWhite(0.85));
            c.fillRect(CGRectMake(0, 0, 51, 44));
        }));
        write("BNB_44_WhiteLine_GrayBackground.png", stripSwatch(51, 44, UIColor::colorWithWhite(0.5, 0.35)));
        write("Bottom_BG_ShadowLeft.png", stripSwatch(14, 44, UIColor::colorWithWhite(0, 0.3)));
        write("Bottom_BG_ShadowRight.png", stripSwatch(14, 44, UIColor::colorWithWhite(0, 0.3)));
        write("Bottom_BG_Active_Frame.png", stripSwatch(55, 47, UIColor::orangeColor()));
        write("Bottom_BG_00_30perc_opacity.png", stripSwatch(10, 44, UIColor::colorWithWhite(0, 0.3)));
        write("Bottom_BG_02_Band_WhiteGradients_left.png", stripSwatch(200, 44, UIColor::colorWithWhite(1, 0.4)));
        write("Bottom_BG_02_Band_WhiteGradients_right.png", stripSwatch(200, 44, UIColor::colorWithWhite(1, 0.4)));
    }
    const std::string& path() const { return dir.path(); }

private:
    // The constructor calls this from its body, by which time the dir member has been built and
    // its path can be used.
    void write(const std::string& name, const UIImagePtr& image) { image->writePNG(dir.path() + "/" + name); }
    testsupport::TempDir dir{"shopclient-thumbs"};
};

// Thumbs of coloured pictures; records what the strip tells.
class Thumbs : public ZDRThumbScrollViewDelegate {
public:
    // The strip reads this through the delegate when it reloads, so it has to be set before the
    // reload.
    int32_t count = 0;
    std::vector<std::string> told;
    // Null until a case sets it; the same picture is then given for whichever index is asked.
    UIImagePtr replacement;

    int32_t numberOfThumbsInthumbScrollView(ZDRThumbScrollView&) override { return count; }
    std::shared_ptr<ZDRThumbImageView> thumbScrollViewThumbAtIndex(ZDRThumbScrollView&, int32_t index) override {
        // The hue advances by 0.13 for each index and wraps at 1, so index 8 gives 1.04 and
        // becomes 0.04. Neighbouring thumbs thus differ in colour, and the hue stays in range for
        // long strips.
        return std::make_shared<ZDRThumbImageView>(
            stripSwatch(49, 42, UIColor::colorWithHue(std::fmod(index * 0.13, 1.0), 0.6, 0.9)), index);
    }
    void thumbsDidLoad() override { told.push_back("loaded"); }
    UIImagePtr thumbScrollViewThumbImageAtIndex(ZDRThumbScrollView&, int32_t) override { return replacement; }
    void thumbScrollViewDidMoveOut() override { told.push_back("moved out"); }
    void thumbScrollViewDidChangeCurrentPageIndex(ZDRThumbScrollView&, int32_t index) override {
        told.push_back("page " + std::to_string(index));
    }
};

class BasketButtonAndThumbStripTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Bundle::setMainBundlePath(bundle.path());
    }
    // The bundle path and the shop configuration are static, so both are reset here. Otherwise
    // later cases would look for pictures in a folder that belongs to this fixture.
    void TearDown() override {
        Bundle::setMainBundlePath("");
        ListShopConfig::set(nullptr);
        ControllerTest::TearDown();
    }
    // Returns a strip that already has its thumbs: setNeedsReload asks for the reload and
    // layoutIfNeeded carries it out at once. The count must be set first. Strips made in one case
    // share the delegate, so a later call also changes the count an earlier strip would read if it
    // reloaded.
    std::shared_ptr<ZDRThumbScrollView> strip(int32_t count, double width = 320) {
        thumbs->count = count;
        auto view = std::make_shared<ZDRThumbScrollView>(CGRectMake(0, 0, width, 60));
        view->setDelegate(thumbs);
        view->setNeedsReload();
        view->layoutIfNeeded();
        return view;
    }
    PictureBundle bundle;
    std::shared_ptr<Thumbs> thumbs = std::make_shared<Thumbs>();
};

TEST_F(BasketButtonAndThumbStripTest, TheAmountButtonStretchesItsBackgroundAndNeverLooksSelected) {
    auto button = std::make_shared<AmountButton>(CGRectMake(0, 0, 120, 30));
    auto background = button->backgroundImageForState(UIControlStateNormal);
    ASSERT_TRUE(background);
    EXPECT_EQ(background, AmountButton::sharedBackground());  // one for all buttons
    // 100 x 60 fitted into 50 x 50 is 50 x 30; it stretches from the middle of its width.
    EXPECT_DOUBLE_EQ(background->size().width, 50);
    EXPECT_DOUBLE_EQ(background->size().height, 30);
    // The smaller ratio decides the fit: min(50 / 100, 50 / 60) = 0.5. Half of the resulting width
    // of 50 is the cap.
    EXPECT_EQ(background->leftCapWidth(), 25);
    EXPECT_EQ(background->topCapHeight(), 0);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "");
    EXPECT_EQ(button->contentStretch(), CGRectMake(0, 0, 10, 0));
    EXPECT_FALSE(button->position());

    // Comparing the encoded pictures before and after setSelected(true) shows that the drawn look
    // is unchanged, beyond the flag staying false.
    auto unselected = button->snapshotImage(1);
    button->setSelected(true);
    EXPECT_FALSE(button->isSelected());
    auto selected = button->snapshotImage(1);
    EXPECT_EQ(unselected->pngData(), selected->pngData());
}

TEST_F(BasketButtonAndThumbStripTest, ACellBackgroundIsShapedByItsRowsPlaceInTheSection) {
    class Rows : public UITableViewDataSource {
    public:
        long numberOfSectionsInTableView(UITableView&) override { return 2; }
        // One row in the first section and three in the second are enough to reach all four
        // places.
        long numberOfRowsInSection(UITableView&, long section) override { return section == 0 ? 1 : 3; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
            return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        }
    };
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStyle::Grouped);
    table->setDataSource(rows);
    table->reloadData();
    struct Case {
        long section, row;
        int32_t position;
    };
    // A lone row gives 3, and the first, middle and last of three rows give 0, 1 and 2.
    for (const auto& c : {Case{0, 0, 3}, Case{1, 0, 0}, Case{1, 1, 1}, Case{1, 2, 2}})
        EXPECT_EQ(ColoredBackgroundView::positionWithTableView(*table, NSIndexPath::indexPathForRow(c.row, c.section)),
                  c.position)
            << c.section << "/" << c.row;

    auto view = std::make_shared<ColoredBackgroundView>(UIColor::yellowColor(), ColoredBackgroundView::kMiddle);
    EXPECT_EQ(view->contentMode(), UIViewContentMode::Redraw);
    EXPECT_FALSE(view->clearsContextBeforeDrawing());
    // The middle: the fill reaches half a point above the rectangle, the separators 1 point in from the sides.
    RecordingContext recording;
    // Drawing goes to the current context, so the recorder takes the calls in place of a bitmap.
    // It is a local pushed by pointer and has to be popped before it goes out of scope.
    UIGraphicsPushContext(&recording);
    view->drawRect(CGRectMake(0, 0, 100, 44));
    UIGraphicsPopContext();
    auto ops = recording.descriptions();
    std::string all;
    for (const auto& op : ops) all += op + "\n";
    EXPECT_NE(all.find("fillRect(0.5,-0.5,99,44)"), std::string::npos) << all;
    // The separators are measured from the filled rectangle, which spans 0.5 to 99.5: 0.5 + 1 =
    // 1.5 and 99.5 - 1 = 98.5. The lower one lies on its bottom edge, -0.5 + 44 = 43.5.
    EXPECT_NE(all.find("moveToPoint(1.5,-0.5)"), std::string::npos) << all;
    EXPECT_NE(all.find("addLineToPoint(98.5,43.5)"), std::string::npos) << all;
    // Outside the four places nothing is drawn.
    view->setPosition(7);
    // A second recorder is used so that the calls from the middle cell are not counted here.
    RecordingContext none;
    UIGraphicsPushContext(&none);
    view->drawRect(CGRectMake(0, 0, 100, 44));
    UIGraphicsPopContext();
    // Other calls may still be recorded; the case rules out just those that would paint a path or
    // a rectangle.
    for (const auto& op : none.descriptions()) {
        EXPECT_EQ(op.find("drawPath"), std::string::npos) << op;
        EXPECT_EQ(op.find("fillRect"), std::string::npos) << op;
    }
}

TEST_F(BasketButtonAndThumbStripTest, ThumbsAreCentredWhileTheyFitAndTheSelectedOneIsCentredOtherwise) {
    struct Case {
        int32_t count;
        int32_t selected;
        double firstX;
        double offset;  // after selecting
        bool hidden;
    };
    // Thumbs are 51 wide. While they fit, the first starts at (320 - 51 * (count + 1)) / 2, so
    // three start at (320 - 204) / 2 = 58. Twenty thumbs start at 0 and scroll to index * 51 +
    // 25.5 - 160, held between 0 and 700. Index 1 would give -83.5 and becomes 0; index 19 would
    // give 834.5 and becomes 700.
    const Case cases[] = {
        {1, 0, (320 - 102) * 0.5, 0, true},  // one thumb: hidden
        {2, 1, (320 - 153) * 0.5, 0, false},
        {3, 2, 58, 0, false},                // (320 - 204) / 2; fits: not scrolled
        {20, 10, 0, 375.5, false},           // 10 * 51 + 25.5 - 160
        {20, 1, 0, 0, false},                // clamped at the start
        {20, 19, 0, 700, false},             // clamped at the end: 20 * 51 - 320
    };
    for (const auto& c : cases) {
        auto view = strip(c.count);
        ASSERT_EQ(view->thumbs().size(), size_t(c.count));
        EXPECT_DOUBLE_EQ(view->thumbs()[0]->frame().origin.x, c.firstX) << c.count;
        EXPECT_EQ(view->isHidden(), c.hidden) << c.count;
        // The space before the first thumb counts towards the content, but none is added after the
        // last: three thumbs give 58 + 153 = 211.
        EXPECT_DOUBLE_EQ(view->thumbScrollView()->contentSize().width, c.firstX + 51 * c.count);
        view->scrollToPageAtIndex(c.selected, false);
        EXPECT_EQ(view->currentThumbIndex(), c.selected);
        EXPECT_DOUBLE_EQ(view->thumbScrollView()->contentOffset().x, c.offset) << c.count << " @" << c.selected;
        EXPECT_EQ(view->thumbs()[size_t(c.selected)]->tag(), c.selected);
    }
    // The list has grown over all the strips of the loop, so its front entry comes from the first
    // one.
    EXPECT_EQ(thumbs->told.front(), "loaded");
    // Out of range: nothing.
    auto view = strip(3);
    view->scrollToPageAtIndex(3, false);
    // Valid indices for three thumbs are 0 to 2. A new strip has no current thumb, shown as -1,
    // and the refused index leaves it that way.
    EXPECT_EQ(view->currentThumbIndex(), -1);
}

TEST_F(BasketButtonAndThumbStripTest, TheEndBandsShowWhereMoreThumbsLie) {
    auto view = strip(20);
    struct Case {
        double offset, left, right;
    };
    // Content 1020 wide in 320: the right end is reached beyond 1020 - 320 - 50 = 650.
    for (const auto& c : {Case{0, 0, 1}, Case{49, 0, 1}, Case{300, 1, 1}, Case{651, 1, 0}}) {
        // An offset of 49 still counts as the left end, and 651 is one point past the limit on the
        // right. In between, at 300, both bands show.
        view->thumbScrollView()->setContentOffset({c.offset, 0});
        view->recalculateWhiteTransparency();
        EXPECT_DOUBLE_EQ(view->leftBand()->alpha(), c.left) << c.offset;
        EXPECT_DOUBLE_EQ(view->rightBand()->alpha(), c.right) << c.offset;
    }
    // Few thumbs in a wide strip: no bands at all.
    auto few = strip(5);
    // Five thumbs take 5 * 51 = 255 of the 320 points, so nothing is hidden on either side.
    few->recalculateWhiteTransparency();
    EXPECT_DOUBLE_EQ(few->leftBand()->alpha(), 0);
    EXPECT_DOUBLE_EQ(few->rightBand()->alpha(), 0);
}

TEST_F(BasketButtonAndThumbStripTest, APickedThumbGrowsWhileThePreviousShrinksAndFadingCanBeCancelled) {
    auto view = strip(4);
    view->scrollToPageAtIndex(0, false);
    auto first = view->thumbs()[0], third = view->thumbs()[2];
    // The selected border grows from 51 by 44 by two points on either side and three at the top.
    // Its lower edge stays put: -3 + 47 = 44.
    EXPECT_EQ(first->borderView()->frame(), CGRectMake(-2, -3, 55, 47));
    view->fadeOutWithDelay(3);
    // The log is static and may hold earlier animations, so it is emptied to count those of the
    // pick alone.
    UIView::clearAnimationLog();

    // The touch goes to the thumb, not the strip, and the strip's index and the delegate both
    // follow. An empty touch set and a null event are enough for a pick.
    third->touchesEnded({}, nullptr);
    EXPECT_EQ(thumbs->told.back(), "page 2");
    EXPECT_EQ(view->currentThumbIndex(), 2);
    // Two animations for each thumb, 0.3 s each.
    ASSERT_EQ(UIView::animationLog().size(), 4u);
    for (const auto& a : UIView::animationLog()) EXPECT_DOUBLE_EQ(a.duration, 0.3);
    EXPECT_EQ(third->borderView()->frame(), CGRectMake(-2, -3, 55, 47));
    // The picture stays within the grown border: -1 to 52 inside -2 to 53 across, with both ending
    // at 44 below.
    EXPECT_EQ(third->thumbView()->frame(), CGRectMake(-1, -1, 53, 45));
    EXPECT_EQ(third->shadowLeftImageView()->frame(), CGRectMake(-16, 2, 14, 44));
    EXPECT_DOUBLE_EQ(third->shadowRightImageView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(third->grayOverlay()->alpha(), 0);
    EXPECT_EQ(first->borderView()->frame(), CGRectMake(0, 0, 51, 44));
    // A shadow is tucked inside an unselected thumb, ending at 37 + 14 = 51, its right edge. On
    // the selected thumb the left shadow lies outside and ends at -16 + 14 = -2, where the border
    // begins.
    EXPECT_EQ(first->shadowRightImageView()->frame(), CGRectMake(37, 0, 14, 44));
    EXPECT_DOUBLE_EQ(first->shadowLeftImageView()->alpha(), 0);
    EXPECT_DOUBLE_EQ(first->grayOverlay()->alpha(), 1);
    // The pick cancelled the pending fade-out.
    advance(5);
    // The clock has moved past the delay of 3, so a fade still pending would have brought the
    // alpha to 0.
    EXPECT_DOUBLE_EQ(view->alpha(), 1);
    EXPECT_TRUE(view->isActive());

    view->fadeOut();
    EXPECT_FALSE(view->isActive());
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    // The flag and the alpha already have their final values before the clock moves; the
    // delegate's line is checked after it has.
    advance(1);
    EXPECT_EQ(thumbs->told.back(), "moved out");
    view->fadeIn();
    EXPECT_DOUBLE_EQ(view->alpha(), 1);
    EXPECT_TRUE(view->isActive());

    // A new picture for a thumb; an index past the last does nothing.
    thumbs->replacement = stripSwatch(49, 42, UIColor::blackColor());
    // With four thumbs, index 4 is the first one out of range, so the last thumb must keep its
    // picture.
    view->reloadImageWithIndex(4);
    EXPECT_NE(view->thumbs()[3]->thumbView()->image(), thumbs->replacement);
    view->reloadImageWithIndex(1);
    EXPECT_EQ(view->thumbs()[1]->thumbView()->image(), thumbs->replacement);
    // The reloaded thumb is also moved to the end of the subviews, which puts it in front of its
    // neighbours.
    EXPECT_EQ(view->thumbScrollView()->subviews().back(), view->thumbs()[1]);
}

// A picture through the driver's screenshot: grouped cell backgrounds with add-to-basket buttons, and a strip of
// twelve thumbs with the sixth selected ("basket-buttons-and-thumbs.png").
TEST_F(BasketButtonAndThumbStripTest, DriverScreenshotOfButtonsAndStrip) {
    window->setBackgroundColor(UIColor::colorWithWhite(0.93));
    const int32_t places[] = {ColoredBackgroundView::kTop, ColoredBackgroundView::kMiddle, ColoredBackgroundView::kBottom,
                              ColoredBackgroundView::kSingle};
    double y = 40;
    for (int32_t place : places) {
        auto cell = std::make_shared<ColoredBackgroundView>(UIColor::colorWithRed(1, 0.97, 0.85), place);
        cell->setFrame(CGRectMake(10, y, 300, 44));
        auto button = std::make_shared<AmountButton>(CGRectMake(190, 7, 100, 30));
        cell->addSubview(button);
        window->addSubview(cell);
        // The bottom cell closes a group, so 20 points are added after it. The cells start at 40,
        // 84, 128 and 192, which sets the single one apart.
        y += place == ColoredBackgroundView::kBottom ? 64 : 44;
    }
    thumbs->count = 12;
    auto view = std::make_shared<ZDRThumbScrollView>(CGRectMake(0, 380, 320, 60));
    view->setDelegate(thumbs);
    // The index is set before the thumbs exist, and the reload has to keep it and scroll to it.
    // Unlike strip(), this case does not force the layout itself; the checks come after the
    // screenshot.
    view->setCurrentThumbIndex(5);
    view->setNeedsReload();
    window->addSubview(view);
    std::ostringstream out, err;
    Driver driver(out, err);
    std::string file = toolkittest::pictureDir() + "/basket-buttons-and-thumbs.png";
    driver.runLine("screenshot " + file);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(view->currentThumbIndex(), 5);
    // This is 120.5, which lies within the limits of 0 and 12 * 51 - 320 = 292, so no clamping
    // takes place.
    EXPECT_DOUBLE_EQ(view->thumbScrollView()->contentOffset().x, 5 * 51 + 25.5 - 160);
}

}  // namespace
