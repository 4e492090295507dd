/*
 * Drives a quantity stepper through its grid arithmetic, layout, buttons and text entry, and
 * samples pixels of the icons and gradients that go with it. Tests of values and layout build bare
 * controls; those that need presses, focus or a screenshot put the control in a key window through
 * the fixture, which counts the value-changed events it sends. One rule runs through the stepper
 * tests: the grid starts at the lowest value, a quantity between two grid points goes up to the
 * next, and one past the end goes back to the last point not above the highest. The last test puts
 * the views together in one window and reads the driver's screenshot back.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include "ToolkitTestSupport.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ZDRBubbleView.h"
#include "toolkit/ZDRGradientView.h"
#include "toolkit/ZDRQuantityChangeControl.h"
#include "toolkit/ZDRQuantityIconFactory.h"

using namespace platform;

namespace {

// Owns the window and the event counter that the control's action writes to, so both outlive the
// body of a test.
class QuantityControlTest : public toolkittest::ToolkitTest {
protected:
    // Editing is ended while the control and the counter still exist, because ending it can commit
    // typed text and so send a value change. The window is then released before the base class
    // does its own teardown. Tests that never called makeInWindow have no window, hence the check.
    void TearDown() override {
        if (window) window->endEditing(true);
        window.reset();
        ToolkitTest::TearDown();
    }
    // Replaces the fixture's window, so a test should call it once and add further views to that
    // same window. The counter is attached before the control is handed out, which means that a
    // setter called by the test would be counted too if it sent an event.
    std::shared_ptr<ZDRQuantityChangeControl> makeInWindow(const CGRect& frame) {
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        auto control = std::make_shared<ZDRQuantityChangeControl>(frame);
        window->addSubview(control);
        control->addTarget(this, [this](UIControl&, const UIEvent*) { ++changes; }, UIControlEventValueChanged);
        return control;
    }
    // Held here because the control is returned alone: a window local to makeInWindow would be
    // destroyed on return and leave the control without one.
    std::shared_ptr<UIWindow> window;
    int changes = 0;
};

// Each case goes through both the control and the static snapToGrid, which must agree. With lowest
// 2, step 5 and highest 20 the grid is 2, 7, 12, 17: 3 goes up to 7, while 19 would go up to 22,
// past the highest, and so ends at 17.
TEST_F(QuantityControlTest, ValuesAreBroughtOntoTheGrid) {
    struct Case {
        int32_t lowest, step, highest;
        // Wider than the limits, so that a case can ask for a quantity outside the 32-bit range.
        int64_t set;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 5, 999999999, 7, 10},  {0, 5, 999999999, 10, 10}, {0, 5, 999999999, 0, 0},   {0, 5, 999999999, -3, 0},
        {2, 5, 20, 3, 7},          {2, 5, 20, 19, 17},         {2, 5, 20, 25, 17},        {2, 5, 20, 2, 2},
        {0, 1, 10, 11, 10},        {-4, 3, 10, -9, -4},        {-4, 3, 10, 0, 2},
        // A step of 0 or less would divide by zero: it counts as 1.
        {0, 0, 10, 7, 7},          {0, -3, 10, 7, 7},          {0, -3, 10, 12, 10},
        // Far beyond the 32-bit range, held at the ends without overflow.
        {0, 5, 999999999, int64_t(INT32_MAX) + 10, 999999995}, {0, 5, 100, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        auto control = std::make_shared<ZDRQuantityChangeControl>();
        control->setHighest(c.highest);
        control->setLowest(c.lowest);
        control->setStep(c.step);
        // Set last, so that the value meets the complete grid. Set earlier, it would be moved by
        // each later change of limit or step, and the result would depend on the order.
        control->setQuantity(c.set);
        EXPECT_EQ(control->quantity(), c.expected)
            << "lowest " << c.lowest << " step " << c.step << " highest " << c.highest << " set " << c.set;
        EXPECT_GE(control->step(), 1);
        EXPECT_EQ(control->textField()->text(), std::to_string(c.expected));
        // Gets the step as written in the case, not the one the control corrected, so the function
        // itself has to treat 0 and negative steps as 1.
        EXPECT_EQ(ZDRQuantityChangeControl::snapToGrid(c.set, c.lowest, c.step, c.highest), c.expected);
    }
}

// Each setter moves the current quantity at once. Step 5 takes 7 to 10; lowest 2 shifts the grid
// to 2, 7, 12 and takes 10 to 12; highest 11 leaves 7 as the last point. Step 0 counts as 1, and 7
// is on that grid already.
TEST_F(QuantityControlTest, ChangingTheGridMovesTheQuantityOntoIt) {
    auto control = std::make_shared<ZDRQuantityChangeControl>();
    control->setQuantity(7);
    control->setStep(5);
    EXPECT_EQ(control->quantity(), 10);
    control->setLowest(2);
    EXPECT_EQ(control->quantity(), 12);
    control->setHighest(11);
    EXPECT_EQ(control->quantity(), 7);
    control->setStep(0);
    EXPECT_EQ(control->step(), 1);
    EXPECT_EQ(control->quantity(), 7);
}

TEST_F(QuantityControlTest, LayoutFollowsTheAlignment) {
    // Bold 24 in the fixed metric: 14.4 points a character, so "123|" is 57.6 wide and 30 high; the buttons 40.
    using A = UIControlContentHorizontalAlignment;
    struct Case {
        A alignment;
        double width;
        bool expandable;
        std::string text;
        double minusX, fieldX, fieldWidth, plusX;
    };
    // Centred at width 200, buttons and field take 40 + 57.6 + 40 = 137.6, leaving 31.2 on either
    // side; aligned right, the whole 62.4 is on the left. A single digit still gets the
    // four-character width, which is the field's minimum. At width 100 the centred row starts at
    // (100 - 137.6) / 2 = -18.8, unless the control is not expandable: then the field shrinks to
    // the 20 points between the buttons.
    const Case cases[] = {
        {A::Center, 200, true, "0", 31.2, 71.2, 57.6, 128.8},
        {A::Left, 200, true, "0", 0, 40, 57.6, 97.6},
        {A::Right, 200, true, "0", 62.4, 102.4, 57.6, 160},
        {A::Fill, 200, true, "0", 0, 40, 120, 160},
        {A::Center, 200, true, "12345", 16.8, 56.8, 86.4, 143.2},  // 5 digits and a caret
        {A::Center, 100, true, "0", -18.8, 21.2, 57.6, 78.8},      // grows past the control
        {A::Center, 100, false, "0", 0, 40, 20, 60},               // held to the control's width
    };
    for (const auto& c : cases) {
        auto control = std::make_shared<ZDRQuantityChangeControl>(CGRectMake(0, 0, c.width, 40));
        control->setContentHorizontalAlignment(c.alignment);
        control->setExpandable(c.expandable);
        control->setQuantity(std::stoll(c.text));
        // The frames are read only after this pass, which has to come after the alignment, the
        // expandability and the quantity, since all three decide them.
        control->layoutIfNeeded();
        std::string where = "alignment " + std::to_string(int(c.alignment)) + " width " + std::to_string(c.width) +
                            " text " + c.text;
        EXPECT_NEAR(control->decButton()->frame().origin.x, c.minusX, 1e-9) << where;
        EXPECT_NEAR(control->textField()->frame().origin.x, c.fieldX, 1e-9) << where;
        EXPECT_NEAR(control->textField()->frame().size.width, c.fieldWidth, 1e-9) << where;
        EXPECT_NEAR(control->incButton()->frame().origin.x, c.plusX, 1e-9) << where;
        EXPECT_EQ(control->textField()->frame().size.height, 40) << where;
        EXPECT_EQ(control->decButton()->frame().size, CGSizeMake(40, 40)) << where;
        // The background spans the row of buttons and field, not the control's bounds, so it
        // reaches outside them when the row does.
        CGRect background = control->backgroundView()->frame();
        EXPECT_NEAR(background.origin.x, std::min(c.minusX, c.fieldX), 1e-9) << where;
        EXPECT_NEAR(CGRectGetMaxX(background), std::max(c.plusX + 40, c.fieldX + c.fieldWidth), 1e-9) << where;
        // First among the subviews means drawn behind the buttons and the field.
        EXPECT_EQ(control->subviews().front(), control->backgroundView()) << where;
    }
    auto control = std::make_shared<ZDRQuantityChangeControl>();
    // The offered size of zero does not limit the answer: ten characters of 14.4 make 144, and the
    // buttons add 80.
    EXPECT_EQ(control->sizeThatFits(CGSizeMake(0, 0)), CGSizeMake(144 + 80, 40));  // "999999999|" and two buttons
    EXPECT_NEAR(control->fieldSizeForText(nullptr).width, 57.6, 1e-9);
    EXPECT_EQ(control->fieldSizeForText(nullptr).height, 30);
}

// Three plus and three minus steps on the grid 0, 5, 10 give six events: the quantity goes 5, 10,
// 10 and then 5, 0, 0. The buttons' enabled state follows the limits themselves, not the last grid
// point.
TEST_F(QuantityControlTest, ButtonsStepWithinTheLimitsAndReportEachChange) {
    auto control = makeInWindow(CGRectMake(20, 100, 200, 40));
    control->setStep(5);
    control->setHighest(12);
    EXPECT_FALSE(control->decButton()->isEnabled());
    EXPECT_TRUE(control->incButton()->isEnabled());
    // One step through the button's touch event and one by a direct call: both must take the same
    // path and count alike.
    control->incButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    control->plus();
    EXPECT_EQ(control->quantity(), 10);
    EXPECT_TRUE(control->incButton()->isEnabled());  // below the highest, though 15 would pass it
    control->plus();
    EXPECT_EQ(control->quantity(), 10);  // stays at the highest grid point
    control->minus();
    control->minus();
    control->minus();
    EXPECT_EQ(control->quantity(), 0);
    EXPECT_FALSE(control->decButton()->isEnabled());
    EXPECT_EQ(changes, 6);  // every press reports, also one that changed nothing
    // A change by code sends nothing.
    control->setQuantity(5);
    EXPECT_EQ(changes, 6);
}

TEST_F(QuantityControlTest, TypedNumbersAreTakenOnTheGridAndOtherTextRestoresTheQuantity) {
    auto control = makeInWindow(CGRectMake(20, 100, 200, 40));
    control->setStep(5);
    control->setQuantity(20);
    auto field = control->textField();
    EXPECT_EQ(field->keyboardType(), UIKeyboardType::NumberPad);
    ASSERT_TRUE(control->inputAccessoryToolbar());
    EXPECT_EQ(field->inputAccessoryView(), control->inputAccessoryToolbar());

    ASSERT_TRUE(field->becomeFirstResponder());
    // Because the field starts empty, the digits typed next stand alone: 12 is read as 12, not
    // added to the old 20.
    EXPECT_EQ(field->text(), "");  // cleared when editing begins
    field->insertText("abc");
    turn();
    field->insertText("\n");  // return ends the editing
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "20");
    EXPECT_EQ(control->quantity(), 20);
    EXPECT_EQ(changes, 0);

    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("12");
    turn();
    // "12" and a caret would need only 43.2 points, so the field stays at its minimum width while
    // typing.
    EXPECT_NEAR(field->frame().size.width, 57.6, 1e-9);
    // The bar's "Done" ends the editing too.
    auto items = control->inputAccessoryToolbar()->items();
    // Asserted rather than expected, since the second item is indexed next.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->title(), "Done");
    items[1]->press();
    // 12 is off the grid of steps of 5 and goes up to 15, reported as one change.
    EXPECT_EQ(control->quantity(), 15);
    EXPECT_EQ(field->text(), "15");
    EXPECT_EQ(changes, 1);
}

TEST_F(QuantityControlTest, PlusIconBarsAndTheirShadow) {
    ZDRQuantityIconFactory icons;
    icons.setThickness(4);
    auto image = icons.imageForType(ZDRQuantityIconFactory::Plus, CGSizeMake(20, 20));
    ASSERT_TRUE(image);
    auto bitmap = image->bitmap();
    double scale = image->scale();
    // Takes a position in points and samples the middle of that point's block of pixels, away from
    // its edges. At scale 2, y = 9 gives int(18 + 1) = 19, within the pixel rows 18 and 19 of that
    // point.
    auto at = [&](double x, double y) { return bitmap.rgbaAt(int(x * scale + scale / 2), int(y * scale + scale / 2)); };
    // Horizontal bar: rows 8 to 11 white across the width; its shadow shows in row 7 only (one point above).
    EXPECT_EQ(at(1, 9).r, 255);
    EXPECT_EQ(at(1, 9).a, 255);
    EXPECT_EQ(at(1, 7).r, 0);
    // A half-opaque black shadow; the tolerance of 2 allows for rounding in the blending.
    EXPECT_NEAR(at(1, 7).a, 128, 2);
    EXPECT_EQ(at(1, 12).a, 0);
    // Vertical bar: columns 8 to 11 from row 1 to 18 (the rectangle inset by the shadow offset), its shadow from
    // row 0 to 17.
    EXPECT_EQ(at(9, 1).r, 255);
    EXPECT_EQ(at(9, 18).r, 255);
    EXPECT_NEAR(at(9, 0).a, 128, 2);
    EXPECT_EQ(at(9, 19).a, 0);
    // Left of the vertical bar and above the horizontal bar's shadow, so nothing may be drawn
    // here.
    EXPECT_EQ(at(6, 3).a, 0);
    // The minus icon has the bar alone; no colours draw nothing.
    auto minus = icons.imageForType(ZDRQuantityIconFactory::Minus, CGSizeMake(20, 20))->bitmap();
    // Column 9, row 3 lies on the vertical bar of a plus, so a transparent pixel here shows that
    // the minus has none.
    EXPECT_EQ(minus.rgbaAt(int(9 * scale), int(3 * scale)).a, 0);
    icons.setColor(nullptr);
    icons.setShadowColor(nullptr);
    auto empty = icons.imageForType(ZDRQuantityIconFactory::Plus, CGSizeMake(20, 20))->bitmap();
    // The two bars would cross here; an image is still returned without colours, but it is
    // transparent.
    EXPECT_EQ(empty.rgbaAt(int(9 * scale), int(9 * scale)).a, 0);
}

TEST_F(QuantityControlTest, GradientViewKeepsItsColoursInTheLayer) {
    ZDRGradientView view(CGRectMake(0, 0, 40, 40));
    ASSERT_EQ(view.gradientLayer().colors().size(), 2u);  // the placeholder until colours are set
    EXPECT_EQ(view.gradientLayer().colors()[0], UIColor::magentaColor());
    std::vector<UIColorPtr> colors{UIColor::whiteColor(), UIColor::grayColor(), UIColor::blackColor()};
    view.setColors(colors);
    // Read both from the view and from its layer, which must hold the same colours.
    EXPECT_EQ(view.colors(), colors);
    EXPECT_EQ(view.gradientLayer().colors(), colors);
    view.setLocations({0, 0.2, 1});
    view.setStartPoint(CGPointMake(0, 0));
    view.setEndPoint(CGPointMake(1, 0));
    EXPECT_EQ(view.gradientLayer().locations(), (std::vector<double>{0, 0.2, 1}));
    EXPECT_EQ(view.endPoint(), CGPointMake(1, 0));
}

// The quantity control, a bubble and a gradient drawn by the driver's screenshot: build/pictures/toolkit/
// quantity-bubble-gradient.png.
TEST_F(QuantityControlTest, PictureThroughTheDriver) {
    TextMeasurer::setCurrent(nullptr);  // a picture for the eye: measured as drawn
    auto control = makeInWindow(CGRectMake(40, 40, 240, 44));
    window->setBackgroundColor(UIColor::whiteColor());
    control->setStep(6);
    // With steps of 6 the 10 goes up to 12, the number the bubble's text speaks of.
    control->setQuantity(10);

    // A narrow control of a fixed width: a large quantity shows whole in a smaller font.
    auto narrow = std::make_shared<ZDRQuantityChangeControl>(CGRectMake(205, 270, 110, 44));
    narrow->setExpandable(false);
    narrow->setQuantity(12345);
    window->addSubview(narrow);

    auto bubble = std::make_shared<ZDRBubbleView>(CGRectMake(20, 110, 280, 120));
    bubble->setText(std::string("Twelve pieces to a box: orders are rounded up to whole boxes."));
    bubble->setArrowPoint(CGPointMake(160, 0));
    window->addSubview(bubble);
    auto left = std::make_shared<ZDRBubbleView>(CGRectMake(20, 250, 180, 80));
    left->setText(std::string("Left arrow"));
    left->setArrowPosition(ZDRBubbleView::Left);
    left->setArrowPoint(CGPointMake(0, 20));
    left->setBubbleBackgroundColor(UIColor::colorWithRed(1, 1, 0.8));
    window->addSubview(left);

    auto gradient = std::make_shared<ZDRGradientView>(CGRectMake(20, 350, 280, 60));
    gradient->setColors({UIColor::colorWithRed(0.2, 0.4, 0.9), UIColor::colorWithRed(0.05, 0.1, 0.3)});
    window->addSubview(gradient);
    // Gets no colours on purpose, so that the magenta placeholder is what the screenshot shows.
    auto placeholder = std::make_shared<ZDRGradientView>(CGRectMake(20, 420, 280, 30));
    window->addSubview(placeholder);

    std::ostringstream out, err;
    Driver driver(out, err);
    std::string path = toolkittest::pictureDir() + "/quantity-bubble-gradient.png";
    // Removes the picture of an earlier run, which could otherwise be loaded below and hide a
    // screenshot that was never written.
    std::filesystem::remove(path);
    driver.runLine("screenshot " + path);
    auto picture = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(picture) << err.str();
    auto bitmap = picture->bitmap();
    // Pixels per point, taken from the picture's real width: 640 pixels for a screen 320 points
    // wide would give 2.
    double s = picture->scale() > 0 ? bitmap.width / UIScreen::mainScreen()->bounds().size.width : 1;
    auto at = [&](double x, double y) { return bitmap.rgbaAt(int(x * s), int(y * s)); };
    // The middle of the gradient view; both of its colours have more blue than red, so this holds
    // wherever the blend stands.
    EXPECT_LT(at(160, 380).r, at(160, 380).b);  // the gradient's blue
    // Two points below the placeholder's top edge at 420, where its first colour still prevails.
    EXPECT_GT(at(30, 422).r, 200);                // the magenta placeholder at its top
    EXPECT_LT(at(30, 422).g, 60);
}

}  // namespace
