/*
 * Checks several small views and controls by what can be seen from outside: frames, texts, images,
 * hidden flags and drawing operations. Lines are tested by running drawRect against a recording
 * context and searching its log. The fixture writes images of known size into a directory and
 * makes that the main bundle path, so image names resolve to them. Layout and delayed changes are
 * driven by hand, with layoutIfNeeded and the main run loop.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "ToolkitTestSupport.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/TableViewDetailControllerPreview.h"
#include "toolkit/ToggleImage.h"
#include "toolkit/UILabelStrikeThrough.h"
#include "toolkit/WildcardGestureRecognizer.h"
#include "toolkit/ZDRBackBarButtonItem.h"
#include "toolkit/ZDRStateView.h"
#include "toolkit/ZDRTableHeaderView.h"

using namespace platform;

namespace {

// Scale 1 makes one point one pixel, so the image has exactly the size passed in. The image must
// be taken before the context is ended, and each begin needs its end, or later drawing would land
// in this context.
UIImagePtr dormantSwatch(double w, double h, UIColorPtr color) {
    UIGraphicsBeginImageContextWithOptions({w, h}, false, 1);
    UIGraphicsGetCurrentContext()->setFillColor(color);
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, w, h));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Calls drawRect directly, with the recorder as the current context. The recorder lives on the
// stack and is passed by address, so it must be popped before the function returns.
std::vector<std::string> dormantDrawing(UIView& view, const CGRect& rect) {
    RecordingContext recording;
    UIGraphicsPushContext(&recording);
    view.drawRect(rect);
    UIGraphicsPopContext();
    return recording.descriptions();
}

// Compares whole entries, so an expected string must match the recorder's number format exactly,
// as in "moveToPoint(0,99)".
bool has(const std::vector<std::string>& ops, const std::string& op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// The views read a small configuration; their bundle images are drawn into the fixture directory.
class DormantSmallViewsTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        loadBody(R"(<color name="tableViewSeparator" red="0" green="0" blue="255" alpha="1"/>
            <color name="lightBackground" red="255" green="255" blue="230" alpha="1"/>
            <color name="clear" red="0" green="0" blue="0" alpha="0"/>
            <account><string name="selected_image" value="tick.png"/><string name="not_selected_image" value="box.png"/></account>)");
        // The configuration has to be loaded before this line, which hands it to the views through
        // a static setting.
        ListShopConfig::set(host->config);
        dormantSwatch(16, 12, UIColor::blackColor())->writePNG((fixtureDir() / "blackArrow.png").string());
        dormantSwatch(70, 70, UIColor::greenColor())->writePNG((fixtureDir() / "tick.png").string());
        // Twice as wide as high, so the toggle test can see that the proportions are kept when the
        // picture is fitted into a square.
        dormantSwatch(70, 35, UIColor::grayColor())->writePNG((fixtureDir() / "box.png").string());
        Bundle::setMainBundlePath(fixtureDir().string());
    }
    void TearDown() override {
        // The setting is static, so it is cleared here to keep this configuration out of other
        // tests.
        ListShopConfig::set(nullptr);
        ToolkitTest::TearDown();
    }
};

// Images and texts are filed under a state number, and a layout pass brings those of the current
// state into the view. The label starts at 23, which is the 20 wide icon and a gap of 3.
TEST_F(DormantSmallViewsTest, TheStateViewShowsTheIconAndTextOfItsState) {
    auto view = std::make_shared<ZDRStateView>(CGRectMake(0, 0, 200, 10));
    auto one = dormantSwatch(4, 4, UIColor::redColor()), two = dormantSwatch(4, 4, UIColor::blueColor());
    view->setImage(one, 1);
    view->setText("In stock", 1);
    view->setImage(two, 2);
    view->setText("Two days", 2);
    view->setImage(two, 3);  // a state without a text
    view->layoutIfNeeded();
    view->layoutIfNeeded();  // settled: the first pass set the height
    EXPECT_FALSE(view->needsLayout());
    view->setState(2);
    EXPECT_TRUE(view->needsLayout());
    // setState asks for a layout pass, so one is run before the label, icon and frames are read.
    view->layoutIfNeeded();
    EXPECT_EQ(view->label()->text(), "Two days");
    EXPECT_EQ(view->imageView()->image(), two);
    EXPECT_EQ(view->image(), two);
    EXPECT_EQ(view->imageForState(1), one);
    EXPECT_EQ(view->imageView()->frame(), CGRectMake(0, 0, 20, 20));
    CGSize text = sizeWithFont("Two days", view->label()->font());
    EXPECT_EQ(view->label()->frame().origin.x, 23);
    EXPECT_DOUBLE_EQ(view->label()->frame().size.width, text.width);
    // The taller of text and icon sets the height, replacing the 10 given at construction. A text
    // 15 high would give 20 with the label centred at 10, one 24 high would give 24 and 12.
    double h = std::max(text.height, 20.0);
    EXPECT_DOUBLE_EQ(view->frame().size.height, h);
    EXPECT_DOUBLE_EQ(view->label()->center().y, h / 2);
    // Clears the layout flag, so that the check after setState(2) can only see a request made by
    // that call.
    view->layoutIfNeeded();
    view->layoutIfNeeded();
    view->setState(2);
    EXPECT_FALSE(view->needsLayout());  // the same state asks for nothing
    // State 3 has an image only, so the label must become empty and not keep the text of state 2.
    view->setState(3);
    view->layoutIfNeeded();
    EXPECT_EQ(view->label()->text(), "");
}

// The row below starts at the header's bottom edge and has to follow each change of height, first
// to 300 and then to 30. The arrow is turned by half a circle at heights 100 and 30 and upright at
// 300, and it is hidden once the header is taller than half the table.
TEST_F(DormantSmallViewsTest, AnEnlargedTableHeaderMovesTheRowsAndHidesItsArrowWhenTall) {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    auto header = std::make_shared<ZDRTableHeaderView>(CGRectMake(0, 0, 320, 100));
    auto row = std::make_shared<UIView>(CGRectMake(0, 100, 320, 44));
    table->addSubview(header);
    table->addSubview(row);
    auto arrow = header->arrowView();
    // The arrow picture is 16 by 12 and the margin 5, giving x = 299 and y = 83. Here y is
    // reckoned with the picture's 12, although the view itself is 40 high.
    EXPECT_EQ(arrow->frame(), CGRectMake(320 - 16 - 5, 100 - 12 - 5, 16, 40));
    EXPECT_EQ(arrow->transform(), CGAffineTransformMakeRotation(M_PI));
    EXPECT_TRUE(header->clipsToBounds());
    // Below half the screen, the separator line along the bottom in the configured colour.
    auto ops = dormantDrawing(*header, header->bounds());
    // Configured components run from 0 to 255 and drawing components from 0 to 1, so blue="255" is
    // logged as 1.
    EXPECT_TRUE(has(ops, "setStrokeColor(rgba 0 0 1 1)"));
    EXPECT_TRUE(has(ops, "setLineWidth(2)"));
    // A line of width 2 centred on y = 99 covers 98 to 100, the bottom edge of the 100 high
    // header.
    EXPECT_TRUE(has(ops, "moveToPoint(0,99)"));

    // Although the change is animated, the frames and the arrow's turn can be read at their final
    // values at once. The arrow is hidden only later, so it is still visible until the run loop
    // has run.
    header->adjustTableHeaderHeight(300, true);
    EXPECT_DOUBLE_EQ(header->frame().size.height, 300);
    EXPECT_DOUBLE_EQ(row->frame().origin.y, 300);
    EXPECT_TRUE(CGAffineTransformIsIdentity(arrow->transform()));
    EXPECT_DOUBLE_EQ(arrow->frame().origin.y, 300 - 40 - 5);  // the arrow view is 40 high
    EXPECT_FALSE(arrow->isHidden());
    platform::RunLoop::main()->runFor(Clock::fromSeconds(1));
    EXPECT_EQ(table->tableHeaderView(), header);
    EXPECT_TRUE(arrow->isHidden());  // 300 is more than half of 480
    EXPECT_FALSE(has(dormantDrawing(*header, header->bounds()), "setLineWidth(2)"));  // no line while tall

    // Shrunk to 30 the arrow stays below the navigation bar and turns again.
    header->adjustTableHeaderHeight(30, false);
    EXPECT_DOUBLE_EQ(row->frame().origin.y, 30);
    // Reckoned from the bottom edge, the arrow would be at 30 - 40 - 5 = -15. The lower limit of
    // 49 applies instead.
    EXPECT_DOUBLE_EQ(arrow->frame().origin.y, 44 + 5);
    EXPECT_EQ(arrow->transform(), CGAffineTransformMakeRotation(M_PI));
    // 30 is less than half of 480, so the arrow hidden by the tall header has to come back.
    platform::RunLoop::main()->runFor(Clock::fromSeconds(1));
    EXPECT_FALSE(arrow->isHidden());
}

// The strike-through line takes the text colour and runs across the full width at half the height,
// here y = 10 of 20.
TEST_F(DormantSmallViewsTest, StrikeThroughLineWildcardTouchesAndTheBackArrowItem) {
    auto label = std::make_shared<UILabelStrikeThrough>(CGRectMake(0, 0, 100, 20));
    label->setTextColor(UIColor::redColor());
    auto ops = dormantDrawing(*label, label->bounds());  // no text: still the line
    EXPECT_TRUE(has(ops, "setStrokeColor(rgba 1 0 0 1)"));
    EXPECT_TRUE(has(ops, "moveToPoint(0,10)"));
    EXPECT_TRUE(has(ops, "addLineToPoint(100,10)"));

    // The recognizer only listens: it lets touches through to the view, stays in the Possible
    // state, and neither prevents other recognizers nor is prevented by them. Of the touch events
    // sent here only touchesEnded reaches the callback, so began, cancelled and ended together
    // count 1.
    auto recognizer = std::make_shared<WildcardGestureRecognizer>();
    EXPECT_FALSE(recognizer->cancelsTouchesInView());
    int ended = 0;
    UITouch touch;
    recognizer->touchesEnded(touch, nullptr);  // no callback: nothing
    recognizer->setTouchesEndedCallback([&](const UITouch&, const UIEvent*) { ++ended; });
    recognizer->touchesBegan(touch, nullptr);
    recognizer->touchesCancelled(touch, nullptr);
    recognizer->touchesEnded(touch, nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(recognizer->state(), UIGestureRecognizerState::Possible);
    EXPECT_FALSE(recognizer->canPreventGestureRecognizer(*recognizer));
    EXPECT_FALSE(recognizer->canBePreventedByGestureRecognizer(*recognizer));

    int backs = 0;
    auto madeItem = std::make_shared<ZDRBackBarButtonItem>("Back", UIBarButtonItemStyle::Bordered, UIColor::blueColor(),
                                                           this, [&] { ++backs; });
    auto& item = *madeItem;
    auto button = item.button();
    ASSERT_EQ(item.customView(), button);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "Back");
    // The button must be wider than its bare title, which leaves room for the shape around it.
    EXPECT_GT(button->frame().size.width, sizeWithFont("Back", UIFont::boldSystemFontOfSize(12)).width);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(backs, 1);
    auto style = ZDRBackBarButtonItem::styleForState(UIControlStateNormal, UIColor::blueColor());
    EXPECT_EQ(style.name, "toolbarBackButton");
    EXPECT_DOUBLE_EQ(style.cornerRadius, 4.5);
    EXPECT_EQ(style.tint->description(), UIColor::blueColor()->description());
    auto picture = button->snapshotImage(1);
    ASSERT_TRUE(picture);
    // Sampled 8 pixels in from the right edge at half height, inside the body and not on its
    // border. A lower bound is used, not an exact value, so shading over the tint still passes.
    auto centre = picture->bitmap().rgbaAt(picture->bitmap().width - 8, picture->bitmap().height / 2);
    EXPECT_GT(centre.b, 200);  // tinted body
}

TEST_F(DormantSmallViewsTest, ThePreviewPanelOpensItsActionAndHidesWithoutText) {
    auto made = std::make_shared<TableViewDetailControllerPreview>(CGRectMake(0, 0, 300, 60), "A long description",
                                                                   URLAction("shop://details/7"));
    auto& preview = *made;
    auto panel = preview.view();
    ASSERT_TRUE(preview.textView());
    EXPECT_EQ(panel->frame(), CGRectMake(0, 0, 300, 60));
    // Inset by 5, the text is 60 - 2 * 5 = 50 high and 200 wide. The button is centred at 250, the
    // middle of the strip from 200 to 300, and at half the panel's height.
    EXPECT_EQ(preview.textView()->frame(), CGRectMake(5, 5, 200, 50));
    EXPECT_FALSE(preview.textView()->isUserInteractionEnabled());
    EXPECT_EQ(preview.textView()->text(), "A long description");
    EXPECT_EQ(preview.button()->titleForState(UIControlStateNormal), "More");  // the string tables' text for the key "more"
    EXPECT_DOUBLE_EQ(preview.button()->center().x, 250);
    EXPECT_DOUBLE_EQ(preview.button()->center().y, 30);
    // A flexible left margin keeps the button at its distance from the right edge when the panel
    // changes its width.
    EXPECT_EQ(preview.button()->autoresizingMask(), unsigned(UIViewAutoresizingFlexibleLeftMargin));

    auto& navigator = URLNavigator::shared();
    // The navigator is shared, so its log is emptied first; otherwise URLs opened earlier would be
    // counted too.
    navigator.clearLog();
    preview.button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(navigator.openedURLs().size(), 1u);
    EXPECT_EQ(navigator.openedURLs()[0].url, "shop://details/7");
    navigator.clearLog();

    // An empty text hides the whole panel with its button, and the next text brings it back.
    preview.setDescription("");
    EXPECT_TRUE(panel->isHidden());
    preview.setDescription("Back again");
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(preview.textView()->text(), "Back again");
}

TEST_F(DormantSmallViewsTest, TheToggleImageSwitchesBetweenTheConfiguredPictures) {
    auto made = std::make_shared<ToggleImage>(CGRectMake(0, 0, 35, 35));
    auto& toggle = *made;
    auto unselected = ToggleImage::unselectedImage(), selected = ToggleImage::selectedImage();
    ASSERT_TRUE(unselected);
    ASSERT_TRUE(selected);
    // The scale is 35 / 70 = 0.5, which gives 35 by 17.5, and the height is rounded up to 18.
    EXPECT_EQ(unselected->size(), (CGSize{35, 18}));  // 70 x 35 fitted into 35 x 35, whole pixels
    EXPECT_EQ(selected->size(), (CGSize{35, 35}));
    EXPECT_EQ(toggle.imageView()->image(), unselected);
    toggle.setSelected(true);
    EXPECT_TRUE(toggle.isSelected());
    EXPECT_EQ(toggle.imageView()->image(), selected);
    toggle.setSelected(false);
    EXPECT_EQ(toggle.imageView()->image(), unselected);
    // The answer stays at 35 by 35 although 100 by 100 is offered.
    EXPECT_EQ(toggle.sizeThatFits({100, 100}), (CGSize{35, 35}));
}

}  // namespace
