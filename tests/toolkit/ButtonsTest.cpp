/*
 * Builds the toolkit's buttons, bar items, accessory and background views and checks them from
 * outside: sizes from their frames, drawing from the operations a recording context or a layer
 * kept, and presses from touches sent through a window. The fixture makes that window afresh for
 * every test. The screen's orientation, the loaded configuration and the shared segmented control
 * appearance are state outside the widgets, so a test changes them first and then calls the method
 * that has to notice. Widths rest on a fixed text metric, which makes the expected numbers exact.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "ToolkitTestSupport.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/GradientView.h"
#include "platform/ui/CALayer.h"
#include "toolkit/ZDRAccessoryView.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRBarButtonItem.h"
#include "toolkit/ZDRButton.h"
#include "toolkit/ZDRCenteredBackgroundView.h"
#include "toolkit/ZDRColorAdditions.h"

using platform::CGPointMake;
using platform::CGRectMake;
using platform::UIColor;

namespace {

// The window takes its bounds from the main screen, so the base class is set up before it is made.
// Tear-down runs in reverse: the window, and the views that tests leave in it, are let go before
// the base class cleans up.
class ButtonsTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        ToolkitTest::TearDown();
    }
    // The control events a control sends, as names, in order.
    static std::shared_ptr<std::vector<std::string>> recordEvents(platform::UIControl& control) {
        // The handlers stay on the control after this function returns, so the list is owned
        // jointly by them and the caller. A local vector captured by reference would be gone by
        // the first touch.
        auto events = std::make_shared<std::vector<std::string>>();
        const std::pair<unsigned, const char*> names[] = {{platform::UIControlEventTouchDown, "down"},
                                                          {platform::UIControlEventTouchUpInside, "up inside"},
                                                          {platform::UIControlEventTouchUpOutside, "up outside"}};
        // One handler per event, each with its own copy of the name. An event sent twice therefore
        // leaves two entries, which is how the tests tell a repeated event from a single one.
        for (auto [event, name] : names)
            control.addTarget(nullptr, [events, name = std::string(name)](platform::UIControl&, const platform::UIEvent*) {
                events->push_back(name);
            }, event);
        return events;
    }
    // The point size and the ink the title is drawn in.
    static std::pair<double, std::string> drawnTitle(ZDRButton& button) {
        // The recorder lives on this stack frame and is current only around drawRect. Without the
        // pop, the platform would keep a pointer to a context that no longer exists.
        platform::RecordingContext c;
        platform::UIGraphicsPushContext(&c);
        button.drawRect(button.bounds());
        platform::UIGraphicsPopContext();
        // Size 0 and empty ink remain if no text is drawn, so a missing title fails the comparison
        // with a real font size.
        std::pair<double, std::string> out{0, ""};
        std::string ink;
        // Operations come in drawing order, so the fill colour seen last before a drawText is the
        // one the text is painted in. If several texts are drawn, the last one is reported.
        for (const auto& op : c.ops()) {
            if (op.name == "setFillColor") ink = op.description();
            if (op.name == "drawText") out = {op.font->pointSize(), ink};
        }
        return out;
    }
    std::shared_ptr<platform::UIWindow> window;
};

// The width is the text, plus the image, plus 1, plus padding, rounded up. Padding is 28 for text
// or image alone and 42 when both are there, since the two need a gap between them.
TEST_F(ButtonsTest, ButtonSizeFromTextAndImage) {
    // Fixed metric: bold 17 is 10.2 points a character.
    auto image = platform::UIImage::imageWithBitmap(platform::Bitmap{20, 10, std::vector<uint32_t>(200)}, 1);
    struct Case {
        const char* text;
        platform::UIImagePtr image;
        double width;
    };
    const std::vector<Case> cases{
        {"OK", nullptr, 50},            // ceil(20.4 + 1 + 28)
        {"OK", image, 84},              // ceil(20.4 + 20 + 1 + 42)
        {"", image, 49},                // an image without text: 28
        {"", nullptr, 29},
        {"Cancel", nullptr, 91},        // ceil(61.2 + 29)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The font handed in is 12 points, yet the expected widths use the 10.2 points a character
        // of bold 17: the font given for drawing has no influence on the measured size.
        auto button = ZDRButton::make(platform::UIFont::systemFontOfSize(12), c.text, c.image);
        EXPECT_DOUBLE_EQ(button->frame().size.width, c.width);
        EXPECT_DOUBLE_EQ(button->frame().size.height, 30);
        EXPECT_EQ(button->numberOfSegments(), 1);
        EXPECT_EQ(button->title(), c.text);
        EXPECT_TRUE(button->isMomentary());
    }
    EXPECT_EQ(ZDRButton::printOrientation(3), "UIDeviceOrientationLandscapeRight");
    // A number without an orientation name gives a fixed text instead of failing.
    EXPECT_EQ(ZDRButton::printOrientation(9), "NA");
}

// In landscape the height is four fifths of the portrait height: 30 becomes 24, and 40 becomes 32.
// Changing the screen's orientation does not resize the button by itself here; each step sets the
// orientation first and then calls orientationChanged, which reads it.
TEST_F(ButtonsTest, ButtonHeightFollowsTheOrientationOnAPhoneOnly) {
    auto button = ZDRButton::make(nullptr, "Sync", nullptr);
    auto screen = platform::UIScreen::mainScreen();
    platform::CGPoint centre = button->center();
    screen->setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeLeft);
    button->orientationChanged();
    EXPECT_DOUBLE_EQ(button->frame().size.height, 24);
    // The button shrinks around its centre: going from 30 to 24 takes 3 points off the top and 3
    // off the bottom, so it stays in the middle of its bar.
    EXPECT_EQ(button->center(), centre);
    // Within the landscape pair nothing changes; back to portrait the height is exactly the portrait height.
    screen->setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeRight);
    button->orientationChanged();
    EXPECT_DOUBLE_EQ(button->frame().size.height, 24);
    // Upside down counts as portrait. The return must give 30 again and not a value scaled once
    // too often, such as 24 reduced to 19.2.
    screen->setStatusBarOrientation(platform::UIInterfaceOrientation::PortraitUpsideDown);
    button->orientationChanged();
    EXPECT_DOUBLE_EQ(button->frame().size.height, 30);

    // A button made with a frame keeps its height in portrait, four fifths of it in landscape.
    screen->setStatusBarOrientation(platform::UIInterfaceOrientation::Portrait);
    // Made while the screen is in portrait, so the 40 of the frame is taken as the portrait
    // height.
    auto framed = std::make_shared<ZDRButton>(CGRectMake(0, 0, 80, 40), nullptr, "Go");
    EXPECT_DOUBLE_EQ(framed->frame().size.height, 40);
    screen->setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeLeft);
    framed->orientationChanged();
    EXPECT_DOUBLE_EQ(framed->frame().size.height, 32);

    // From here on the device is a tablet, where landscape leaves the height at 30. The screen is
    // asked for again after the switch, so the test does not rely on the earlier pointer still
    // being the current screen.
    useTablet();
    auto tablet = ZDRButton::make(nullptr, "Sync", nullptr);
    platform::UIScreen::mainScreen()->setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeLeft);
    tablet->orientationChanged();
    EXPECT_DOUBLE_EQ(tablet->frame().size.height, 30);
}

// The colour passed to setTintColor is ignored, null included. The same button is kept across both
// configurations, which shows that the tint is looked up again and not fixed when the button is
// made.
TEST_F(ButtonsTest, TintIsAlwaysTheConfiguredBarTint) {
    loadBody(R"(<color name="navigationBarTint" red="0" green="84" blue="147"/>)");
    auto button = ZDRButton::make(nullptr, "OK", nullptr);
    button->setTintColor(UIColor::redColor());
    ASSERT_TRUE(button->tintColor());
    // Red has no blue part, so 147/255, about 0.576, can only have come from the configuration.
    EXPECT_NEAR(ZDRAdditions::blue(*button->tintColor()), 147 / 255.0, 1e-6);
    button->setTintColor(nullptr);
    EXPECT_NEAR(ZDRAdditions::green(*button->tintColor()), 84 / 255.0, 1e-6);
    // Without the entry: the configuration's colour for a missing key (opaque green).
    loadBody(R"(<color name="other" red="1" green="2" blue="3"/>)");
    button->setTintColor(UIColor::blackColor());
    EXPECT_NEAR(ZDRAdditions::green(*button->tintColor()), 1, 1e-6);
    EXPECT_NEAR(ZDRAdditions::red(*button->tintColor()), 0, 1e-6);
}

// The shared appearance gets 11 points, one button its own 14 points in red, and a second button
// nothing. Three different sizes make it visible whose look each title is drawn in.
TEST_F(ButtonsTest, AButtonsOwnTitleLookHoldsForItsDrawingOnly) {
    auto& shared = platform::UISegmentedControl::appearance();
    shared.normalFont = platform::UIFont::systemFontOfSize(11);
    auto own = ZDRButton::make(nullptr, "Download", nullptr);
    own->setNormalTitleFont(platform::UIFont::systemFontOfSize(14));
    own->setNormalTitleColor(UIColor::redColor());
    auto plain = ZDRButton::make(nullptr, "Cancel", nullptr);
    // The styled button is drawn first on purpose: if its font or colour stayed behind in the
    // shared appearance, the plain button's drawing and the two checks on the shared values would
    // show it.
    EXPECT_EQ(drawnTitle(*own), (std::pair<double, std::string>{14, "setFillColor(rgba 1 0 0 1)"}));
    EXPECT_EQ(drawnTitle(*plain).first, 17);  // its own bold 17, not the regular font the screens give theirs
    EXPECT_EQ(shared.normalFont->pointSize(), 11);
    EXPECT_FALSE(shared.normalTextColor);
    // The appearance is shared by the whole process, so the 11-point font would otherwise reach
    // the tests that run later.
    platform::UISegmentedControl::resetAppearance();
}

TEST_F(ButtonsTest, TheTitleIsDrawnInTheFontTheButtonIsMadeWith) {
    // A bar item's button draws its title in bold 12, as the bar's plain buttons beside it, though its width is
    // measured in bold 17 (10.2 points a character in the fixed metric).
    auto item = ZDRActivityBarButtonItem::make("Sichern", platform::UIBarButtonItemStyle::Bordered, nullptr,
                                               [](platform::UIBarButtonItem&) {});
    // Seven characters: 71.4 + 29 = 100.4, rounded up to 101.
    EXPECT_DOUBLE_EQ(item->button()->frame().size.width, std::ceil(7 * 10.2 + 29));
    // The rows cover the ways a button gets its font: from the bar item, from the font argument
    // with or without a frame, and from the default when the font is null. A frame 36 high leaves
    // room for 15 points, so that size is kept.
    const struct {
        const char* name;
        std::shared_ptr<ZDRButton> button;
        double size;
    } cases[] = {
        {"bar item", item->button(), 12},
        {"sized to its text", ZDRButton::make(platform::UIFont::boldSystemFontOfSize(15), "Anmelden"), 15},
        {"framed", std::make_shared<ZDRButton>(CGRectMake(0, 0, 120, 36), platform::UIFont::boldSystemFontOfSize(15), "Sync"), 15},
        {"without a font", ZDRButton::make(nullptr, "Sync"), 17},
        // A frame too low for the font (15 is 18.75 high): smaller, 10 at least.
        {"low frame", std::make_shared<ZDRButton>(CGRectMake(0, 0, 120, 14), platform::UIFont::boldSystemFontOfSize(15), "Sync"), 10},
    };
    for (const auto& c : cases) EXPECT_EQ(drawnTitle(*c.button).first, c.size) << c.name;
}

// The touches go through the window, so hit testing, tracking and event sending all take part.
// Recording handlers are added beside the item's own, which lets the test compare the events sent
// with whether the item's action ran.
TEST_F(ButtonsTest, TouchesSendEachEventOnce) {
    bool pressed = false;
    auto item = ZDRActivityBarButtonItem::make("Order", platform::UIBarButtonItemStyle::Bordered, nullptr,
                                               [&](platform::UIBarButtonItem&) { pressed = true; });
    auto container = item->customView();
    container->setFrame(CGRectMake(100, 100, container->frame().size.width, container->frame().size.height));
    window->addSubview(container);
    auto button = item->button();
    auto events = recordEvents(*button);
    // A null target view means window coordinates, which is what the touch calls take. The
    // container has to be placed and added to the window first, or the converted point would miss
    // the button. The outside point lies left of the container, which starts at x 100.
    auto inside = button->convertPointToView(CGPointMake(10, 10), nullptr);
    auto outside = CGPointMake(10, 400);

    // Down inside, out, up outside: the item's action does not run.
    auto touch = window->touchDown(inside);
    // Segment 0 is selected only while the finger is over the button. Leaving it clears the
    // selection at once, before the finger is lifted.
    EXPECT_EQ(button->selectedSegmentIndex(), 0);
    window->touchMove(touch, outside);
    EXPECT_EQ(button->selectedSegmentIndex(), platform::UISegmentedControl::kNoSegment);
    window->touchUp(touch);
    // The whole list is compared, so an extra or repeated event fails as surely as a missing one.
    EXPECT_EQ(*events, (std::vector<std::string>{"down", "up outside"}));
    EXPECT_FALSE(pressed);

    // Back inside before lifting: up inside presses the item.
    events->clear();
    touch = window->touchDown(inside);
    // Crossing the edge and coming back adds none of the recorded events; where the finger is
    // lifted decides between the two kinds of up.
    window->touchMove(touch, outside);
    window->touchMove(touch, inside);
    window->touchUp(touch);
    EXPECT_EQ(*events, (std::vector<std::string>{"down", "up inside"}));
    EXPECT_TRUE(pressed);
    // The button is momentary, so a completed press leaves no segment selected.
    EXPECT_EQ(button->selectedSegmentIndex(), platform::UISegmentedControl::kNoSegment);

    // A disabled item disables its button: no press, no event.
    pressed = false;
    events->clear();
    // Disabling the item reaches both the control and its segment 0, as either could be asked
    // whether it takes a touch.
    item->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->isEnabledForSegmentAtIndex(0));
    window->tap(inside);
    EXPECT_TRUE(events->empty());
    EXPECT_FALSE(pressed);
    // Enabled and disabled as a plain bar item (a screen going through its bar's items): the button follows.
    std::shared_ptr<platform::UIBarButtonItem> plain = item;
    // The call goes through the base class pointer, so it reaches the button only if setEnabled is
    // overridden and not merely hidden by a method of the same name.
    plain->setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    plain->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    window->tap(inside);
    EXPECT_TRUE(events->empty());
    EXPECT_FALSE(pressed);
}

// While busy, the item blanks the button's title, shows the indicator and is disabled; stop undoes
// all three. The title is kept by the item apart from what the button shows, or it could not
// return afterwards.
TEST_F(ButtonsTest, ActivityItemBusyAndIdle) {
    auto item = ZDRActivityBarButtonItem::make("Save", platform::UIBarButtonItemStyle::Done, UIColor::redColor(), nullptr);
    auto button = item->button();
    auto indicator = item->activityIndicator();
    EXPECT_EQ(item->customView()->frame().size, button->frame().size);
    // The last subview is drawn on top, so the indicator is not covered by the button.
    EXPECT_EQ(item->customView()->subviews().back(), indicator);
    EXPECT_EQ(item->style(), platform::UIBarButtonItemStyle::Done);
    EXPECT_EQ(button->segmentedControlStyle(), platform::UISegmentedControlStyle::Bar);
    EXPECT_FALSE(item->isBusy());
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_EQ(button->title(), "Save");
    // The expected frame centres the indicator by its own size, half a point lower, and then
    // widens the rectangle to whole points so that its edges are not blurred.
    EXPECT_EQ(indicator->frame(),
              platform::CGRectIntegral(CGRectMake((button->frame().size.width - indicator->frame().size.width) * 0.5,
                                                  (button->frame().size.height - indicator->frame().size.height) * 0.5 + 0.5,
                                                  indicator->frame().size.width, indicator->frame().size.height)));

    item->start();
    EXPECT_TRUE(item->isBusy());
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(button->title(), "");
    EXPECT_FALSE(item->isEnabled());
    item->start();  // again: the same state
    EXPECT_EQ(button->title(), "");
    // A new title shows at once, busy or not, and survives the end of the work.
    item->setTitle("Saved");
    EXPECT_EQ(button->title(), "Saved");
    // A single stop ends the work although start ran twice: starts are not counted.
    item->stop();
    EXPECT_EQ(button->title(), "Saved");
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(indicator->isHidden());
    // Repeated rounds would lose the title if start took the blank text of a busy button for the
    // real one.
    for (int i = 0; i < 3; ++i) {
        item->start();
        item->stop();
    }
    EXPECT_EQ(item->buttonTitle(), "Saved");
}

TEST_F(ButtonsTest, BarItemAndGradientView) {
    auto item = ZDRBarButtonItem::make();
    EXPECT_DOUBLE_EQ(item->width(), 69);
    EXPECT_EQ(item->customView()->frame(), CGRectMake(0, 0, 69, 44));
    // The button ends at 3 + 41 = 44 and the label at 31 + 13 = 44, so both meet the bottom of the
    // 44-point view and the label lies over the button's last 13 points.
    EXPECT_EQ(item->button()->frame(), CGRectMake(0, 3, 69, 41));
    EXPECT_EQ(item->label()->frame(), CGRectMake(0, 31, 69, 13));
    EXPECT_TRUE(item->button()->showsTouchWhenHighlighted());

    GradientView gradient(CGRectMake(0, 0, 10, 10));
    // A hard stop, because the second colour is read by index below.
    ASSERT_EQ(gradient.gradientLayer().colors().size(), 2u);
    EXPECT_NEAR(ZDRAdditions::red(*gradient.gradientLayer().colors()[1]), 0.85, 1e-6);
    // The view's own background is fully transparent, which leaves the gradient layer to supply
    // the colour.
    EXPECT_NEAR(ZDRAdditions::alpha(*gradient.backgroundColor()), 0, 1e-9);
}

// The accessory's drawing, as operations.
std::vector<std::string> buttonsDrawing(platform::UIView& view) {
    // Drawing is forced now instead of at the next screen update; the recorded content is read
    // after it. This also clears the view's need for display, on which the background test relies.
    view.layer()->display();
    return view.layer()->drawnContent()->descriptions();
}

// An operation must match as a whole, numbers included, so a point that is off by half fails.
bool buttonsContain(const std::vector<std::string>& ops, const std::string& op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

TEST_F(ButtonsTest, AccessoryDrawsAChevronAndForDetailACircle) {
    // Types 0, 1 and 3 share one drawing: a 3-point chevron and no circle. Type 2 is the detail
    // form tested below.
    for (int type : {0, 1, 3}) {
        auto accessory = ZDRAccessoryView::accessoryWithColor(UIColor::redColor());
        accessory->setAccessoryType(type);
        auto ops = buttonsDrawing(*accessory);
        EXPECT_FALSE(buttonsContain(ops, "addEllipseInRect(2,2,21,21)")) << type;
        EXPECT_TRUE(buttonsContain(ops, "setLineWidth(3)")) << type;
        // The tip of the chevron at (15.5, 12.5).
        EXPECT_TRUE(buttonsContain(ops, "addLineToPoint(15.5,12.5)")) << type;
    }
    // Detail: a filled circle (black by default) outlined in blue, and a 2-point arrow in black.
    auto detail = ZDRAccessoryView::accessoryWithColor(nullptr);
    detail->setAccessoryType(2);
    EXPECT_EQ(detail->accessoryColor(), UIColor::blackColor());
    EXPECT_EQ(detail->strokeColor(), UIColor::blueColor());
    EXPECT_FALSE(detail->arrowColor());
    auto ops = buttonsDrawing(*detail);
    EXPECT_TRUE(buttonsContain(ops, "setLineWidth(2)"));
    // The circle starts at 2 and is 21 across, so its centre is at 12.5, the same height as the
    // chevron's tip.
    EXPECT_TRUE(buttonsContain(ops, "addEllipseInRect(2,2,21,21)"));
    // With only the stroke colour set, the arrow takes it.
    auto stroked = ZDRAccessoryView::accessoryWithColor(nullptr, UIColor::greenColor());
    EXPECT_EQ(stroked->arrowColor(), UIColor::greenColor());

    // A touch fires touch-up-inside at once, even if the finger then moves away.
    auto accessory = ZDRAccessoryView::accessoryWithColor(UIColor::redColor());
    window->addSubview(accessory);
    int fired = 0;
    accessory->addTarget(nullptr, [&](platform::UIControl&, const platform::UIEvent*) { ++fired; },
                         platform::UIControlEventTouchUpInside);
    auto touch = window->touchDown(CGPointMake(10, 10));
    // Checked while the finger is still down. The second check, after lifting elsewhere, shows
    // that the end of the touch sends no further event.
    EXPECT_EQ(fired, 1);
    window->touchMove(touch, CGPointMake(200, 300));
    window->touchUp(touch);
    EXPECT_EQ(fired, 1);
}

TEST_F(ButtonsTest, CentredBackgroundDrawsOnTheWindowCentre) {
    auto view = std::make_shared<ZDRCenteredBackgroundView>(CGRectMake(0, 100, 320, 200), true);
    view->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(view);
    // 18 is flexible width (2) plus flexible height (16): the view grows with its parent in both
    // directions.
    EXPECT_EQ(view->autoresizingMask(), 18u);
    // Without an image only the colour.
    auto ops = buttonsDrawing(*view);
    EXPECT_TRUE(std::none_of(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("drawImage", 0) == 0; }));
    auto image = platform::UIImage::imageWithBitmap(platform::Bitmap{40, 20, std::vector<uint32_t>(800)}, 1);
    view->setBackgroundImage(image);
    EXPECT_TRUE(view->needsDisplay());
    // The window's centre (160, 240) is (160, 140) in the view; 10 lower for the status bar.
    ops = buttonsDrawing(*view);
    // The image's centre is at (160, 140 + 10). Taking off half of 40 by 20 gives the origin (140,
    // 140).
    EXPECT_TRUE(buttonsContain(ops, "drawImage(140,140,40,20,40x20)"));
    // Setting the image it already has asks for no redraw; the flag was cleared by the drawing
    // just before.
    view->setBackgroundImage(image);
    EXPECT_FALSE(view->needsDisplay());
}

}  // namespace
