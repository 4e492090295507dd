// A quantity typed into the stepper's field is taken when the field loses its focus with the screen that shows it
// (the field leaves the window), as it is when the user confirms it: nothing typed is dropped unnoticed.
#include <gtest/gtest.h>
#include "ToolkitTestSupport.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ZDRQuantityChangeControl.h"

using namespace platform;

namespace {

class QuantityFocusLossTest : public toolkittest::ToolkitTest {};

TEST_F(QuantityFocusLossTest, ANumberTypedIsTakenWhenTheStepperLeavesTheWindow) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto screen = std::make_shared<UIView>(window->bounds());
    window->addSubview(screen);
    auto control = std::make_shared<ZDRQuantityChangeControl>(CGRectMake(20, 100, 200, 40));
    control->setStep(5);
    control->setQuantity(20);
    screen->addSubview(control);
    int changes = 0;
    control->addTarget(this, [&](UIControl&, const UIEvent*) { ++changes; }, UIControlEventValueChanged);

    auto field = control->textField();
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("12");
    turn();
    screen->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(control->quantity(), 15);  // on the grid of steps of 5
    EXPECT_EQ(field->text(), "15");
    EXPECT_EQ(changes, 1);
}

}  // namespace
