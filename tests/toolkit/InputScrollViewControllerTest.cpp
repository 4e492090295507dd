/*
 * Runs a scrolling form in a window 480 points high and checks how it makes room for what covers
 * its bottom: the keyboard, a picker and an accessory bar. The bindings have the controller as
 * their delegate; it places picker and bar in its input root view, insets the scroll view and
 * brings the edited field into sight. Hiding is deferred and animations take time, so the tests
 * let the main loop or the clock run between a step and the check of its final state.
 */
#include <gtest/gtest.h>
#include "InputFormTestSupport.h"
#include "platform/Exception.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITextField.h"
#include "toolkit/ZDRInputScrollViewController.h"

using namespace platform;
using namespace inputtest;

namespace {

// A field binding with an accessory bar above the keyboard.
class AccessoryFieldBinding : public ZDRTextFieldBinding {
public:
    using ZDRTextFieldBinding::ZDRTextFieldBinding;
    std::shared_ptr<UIView> accessory;
    std::shared_ptr<UIView> inputAccessoryView() const override { return accessory; }
};

// A passive binding whose value comes from a picker shown instead of the keyboard.
class PickerBinding : public ZDRPassiveTextFieldBinding {
public:
    using ZDRPassiveTextFieldBinding::ZDRPassiveTextFieldBinding;
    // Lower than the keyboard's 216 points, so an arriving keyboard covers it completely; the
    // handover test depends on that.
    std::shared_ptr<UIView> picker = std::make_shared<UIView>(CGRectMake(0, 0, 320, 180));
    std::shared_ptr<UIView> accessory;
    std::shared_ptr<UIView> inputView() const override { return picker; }
    std::shared_ptr<UIView> inputAccessoryView() const override { return accessory; }
};

class InputScrollViewControllerTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        controller = std::make_shared<ZDRInputScrollViewController>();
        // Taller than the window, so a field at y 600 has to be scrolled to.
        content = std::make_shared<UIView>(CGRectMake(0, 0, 320, 900));
        controller->setContentView(content);
        window->setRootViewController(controller);
        settle();
        // Its height of 44 enters the positions expected below; the controller moves the bar
        // itself.
        bar->setFrame(CGRectMake(0, 0, 320, 44));
    }
    // Ends the editing while the controller still exists, then lets the deferred hide and its
    // animations finish before the base teardown.
    void TearDown() override {
        window->endEditing(true);
        settle();
        ControllerTest::TearDown();
    }
    template <class Binding>
    std::shared_ptr<Binding> bind(const std::string& keyPath, double y) {
        auto field = std::make_shared<UITextField>(CGRectMake(20, y, 280, 31));
        content->addSubview(field);
        auto binding = std::make_shared<Binding>(controller);
        binding->setModel(model, keyPath);
        binding->setTextField(field);
        // Every binding made here shares one bar, so a move between fields can be checked to leave
        // it in place.
        binding->accessory = bar;
        return binding;
    }
    // The log keeps growing, so a test clears it before the step it wants to look at.
    bool animated(const std::string& name) const {
        for (const auto& a : UIView::animationLog())
            if (a.name == name) return true;
        return false;
    }
    std::shared_ptr<ZDRInputScrollViewController> controller;
    std::shared_ptr<UIView> content;
    std::shared_ptr<FormModel> model = std::make_shared<FormModel>();
    std::shared_ptr<UIToolbar> bar = std::make_shared<UIToolbar>();
};

TEST_F(InputScrollViewControllerTest, TheKeyboardInsetsTheFormAndMovingOnKeepsTheAccessoryBar) {
    auto first = bind<AccessoryFieldBinding>("name", 40);
    auto second = bind<AccessoryFieldBinding>("email", 600);
    first->setNextBinding(second);
    auto scroll = controller->scrollView();
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(320, 900));
    ASSERT_TRUE(first->beginEditing());
    turn();
    EXPECT_EQ(controller->currentBinding(), first);
    EXPECT_EQ(controller->keyboardSize().height, 216);
    EXPECT_DOUBLE_EQ(controller->inputViewAnimationDuration(), 0.25);  // taken from the keyboard
    EXPECT_EQ(controller->shownInputAccessoryView(), bar);
    auto root = controller->inputRootView();
    EXPECT_EQ(bar->superview(), root);
    // The bar sits directly on the keyboard: its top is at 480 - 216 - 44 = 220.
    EXPECT_EQ(bar->frame(), CGRectMake(0, 480 - 216 - 44, 320, 44));
    // The form's bottom is inset by what the keyboard and the bar cover of the scroll view.
    CGRect frame = scroll->frame();
    // Measured from the scroll view's own bottom edge: if that were at 480, the inset would be 480
    // - 220 = 260.
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, CGRectGetMaxY(frame) - (480 - 216 - 44));
    EXPECT_DOUBLE_EQ(scroll->scrollIndicatorInsets().bottom, scroll->contentInset().bottom);

    // Return: the next field; a will-hide followed at once by a will-show changes nothing.
    first->textField()->insertText("\n");
    EXPECT_EQ(controller->currentBinding(), second);
    // Called without running the main loop before the show notice that follows, so the hide is
    // still pending when the show arrives. A turn in between would let the hide go ahead.
    controller->keyboardWillHide();
    NotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification, nullptr,
                                             Value(Value::Dictionary{{UIKeyboardFrameEndUserInfoKey,
                                                                      Value(Value::Dictionary{{"x", Value(0)},
                                                                                              {"y", Value(264)},
                                                                                              {"width", Value(320)},
                                                                                              {"height", Value(216)}})},
                                                                     {UIKeyboardAnimationDurationUserInfoKey, Value(0.25)}}));
    advance(1);
    EXPECT_EQ(controller->keyboardSize().height, 216);
    EXPECT_EQ(bar->superview(), root);
    // After 0.2 s the field being edited is scrolled into view, 8 points of room below.
    EXPECT_GE(scroll->contentOffset().y + scroll->bounds().size.height, 600 + 31 + 8 - 0.5);

    // The last return ends the editing: the keyboard goes with the bar and the inset.
    second->textField()->insertText("\n");
    advance(1);
    EXPECT_EQ(controller->keyboardSize().height, 0);
    EXPECT_FALSE(controller->shownInputAccessoryView());
    EXPECT_FALSE(bar->superview());
    EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 0);
}

TEST_F(InputScrollViewControllerTest, APickerGivesWayToTheKeyboardOnlyWhenCovered) {
    auto picker = bind<PickerBinding>("country", 40);
    auto name = bind<AccessoryFieldBinding>("name", 100);
    ASSERT_TRUE(picker->beginEditing());
    advance(1);
    auto root = controller->inputRootView();
    EXPECT_EQ(controller->shownInputView(), picker->picker);
    EXPECT_EQ(picker->picker->superview(), root);
    // The picker takes the keyboard's place at the bottom, with its top at 300 and the bar above
    // it at 256.
    EXPECT_EQ(picker->picker->frame(), CGRectMake(0, 480 - 180, 320, 180));
    EXPECT_EQ(bar->frame(), CGRectMake(0, 480 - 180 - 44, 320, 44));
    EXPECT_FALSE(UIApplication::shared().isKeyboardShown());

    UIView::clearAnimationLog();
    ASSERT_TRUE(name->beginEditing());  // ends the picker; the keyboard comes
    EXPECT_FALSE(picker->isEditing());
    EXPECT_EQ(controller->keyboardSize().height, 216);
    // The controller lets go of the picker at once, but its view stays until the keyboard has
    // covered it; removing it earlier would open a gap below the bar.
    EXPECT_FALSE(controller->shownInputView());
    EXPECT_EQ(picker->picker->superview(), root);  // still there under the arriving keyboard
    EXPECT_TRUE(animated("IV"));
    advance(1);
    EXPECT_FALSE(picker->picker->superview());  // covered: removed
    EXPECT_EQ(bar->frame(), CGRectMake(0, 480 - 216 - 44, 320, 44));
    // The bar moved after a delay of 0.25 × 180 / 216 s, for the rest of the duration.
    bool found = false;
    for (const auto& a : UIView::animationLog())
        if (a.name == "IAV") {
            found = true;
            // In numbers: at an even speed the keyboard rises past the picker's 180 points after
            // about 0.208 s, and the bar then goes up the last 36 points with it in the remaining
            // 0.042 s.
            EXPECT_NEAR(a.duration, 0.25 - 0.25 * 180 / 216, 1e-9);
        }
    // Without this the loop would also pass on a log that has no such animation.
    EXPECT_TRUE(found);
}

TEST_F(InputScrollViewControllerTest, EndingAPickerSlidesItAndTheBarAwayAndRemovesThem) {
    auto picker = bind<PickerBinding>("country", 40);
    ASSERT_TRUE(picker->beginEditing());
    advance(1);
    UIView::clearAnimationLog();
    ASSERT_TRUE(picker->endEditing());
    turn();  // the hide waits one turn
    // Half its height below the window's edge and a further 44 for the bar, so both slide as one
    // block: the bar ends up at 480 to 524 and the picker starts at 524.
    EXPECT_EQ(picker->picker->center(), CGPointMake(160, 480 + 90 + 44));
    EXPECT_EQ(bar->center(), CGPointMake(160, 480 + 22));
    EXPECT_TRUE(animated("IV"));
    EXPECT_TRUE(animated("IAV"));
    // Already forgotten while the views are still sliding; they leave the root view only when the
    // animation is over.
    EXPECT_FALSE(controller->shownInputView());
    advance(1);
    EXPECT_FALSE(picker->picker->superview());
    EXPECT_FALSE(bar->superview());
    EXPECT_DOUBLE_EQ(controller->scrollView()->contentInset().bottom, 0);
}

TEST_F(InputScrollViewControllerTest, OneAlertForTheFirstInvalidBindingThenItIsEdited) {
    model->values["email"] = Value("kim");
    model->values["email2"] = Value("nobody");
    auto name = bind<AccessoryFieldBinding>("name", 40);
    auto email = bind<AccessoryFieldBinding>("email", 100);
    auto other = bind<AccessoryFieldBinding>("email", 160);
    name->setNextBinding(email);
    email->setNextBinding(other);
    // Validation starts at this binding and follows the next links.
    controller->setFirstBinding(name);
    EXPECT_FALSE(controller->validate());
    // Both bindings to "email" are invalid at this point, yet one alert appears: the walk stops at
    // the first failure.
    ASSERT_EQ(UIAlertBase::shownAlerts().size(), 1u);
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_TRUE(alert);
    // The title is the error's message, and the text below it is the recovery suggestion from the
    // error's user info.
    EXPECT_EQ(alert->title(), "E-mail address missing");
    EXPECT_EQ(alert->message(), "Type an address with @.");
    // Dismissing the alert is what starts the editing of the binding that failed.
    alert->pressButton(0);
    EXPECT_TRUE(email->isEditing());
    // Typed after the "kim" already there, which completes a valid address.
    email->textField()->insertText("@example.org");
    settle();
    other->setHidden(true);  // hidden bindings are not checked
    EXPECT_TRUE(controller->validate());
}

TEST_F(InputScrollViewControllerTest, RotatingOrLeavingEndsTheEditing) {
    auto name = bind<AccessoryFieldBinding>("name", 40);
    ASSERT_TRUE(name->beginEditing());
    // Called directly, so only the controller's reaction is tested and the window keeps its size
    // for the second part.
    controller->willRotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft, 0.3);
    EXPECT_FALSE(name->isEditing());
    ASSERT_TRUE(name->beginEditing());
    // Replacing the root controller takes the form off the screen while the fixture still holds
    // it, so the editing ends by leaving and not by destruction.
    window->setRootViewController(make("other"));
    settle();
    EXPECT_FALSE(name->isEditing());
}

TEST_F(InputScrollViewControllerTest, ProgrammingErrorsAreReported) {
    auto plain = std::make_shared<ZDRInputScrollViewController>();
    plain->setView(std::make_shared<UIView>());
    // A plain view was set where a scroll view is needed; the accessor throws instead of returning
    // null.
    EXPECT_THROW(plain->scrollView(), Exception);
    // A binding with its own input view must not bring the keyboard too.
    auto picker = bind<PickerBinding>("country", 40);
    ASSERT_TRUE(picker->beginEditing());
    // The picker is still being shown, so a keyboard notice now contradicts it and is reported.
    EXPECT_THROW(controller->keyboardWillShow(Value()), Exception);
    // The root view lets touches on itself through.
    auto root = controller->inputRootView();
    // The picker covers y 300 to 480. A point at y 10 hits nothing and so reaches the form
    // beneath, while y 400 lands on the picker.
    EXPECT_FALSE(root->hitTest(CGPointMake(10, 10), nullptr));
    EXPECT_EQ(root->hitTest(CGPointMake(10, 400), nullptr), picker->picker);
}

}  // namespace
