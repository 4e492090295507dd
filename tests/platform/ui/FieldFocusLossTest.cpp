// A field that loses its focus ends its editing however the focus goes: another field takes it, the keyboard is
// dismissed, the field leaves the window alone (removed, or moved into a view outside it) or with its screen or
// tab. It draws no caret afterwards (its picture is drawn again, not kept from the editing), and its delegate hears
// the end once, with the text as typed, so a screen that keeps what was typed when editing ends loses nothing.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "ControllerTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"

using namespace platform;

namespace {

// What the field's delegate hears; it may take the field out of the window while asked whether editing may end.
class FocusLossDelegate : public UITextFieldDelegate {
public:
    std::vector<std::string> heard;
    bool removeWhenAsked = false;
    bool textFieldShouldEndEditing(UITextField& field) override {
        if (!removeWhenAsked) return true;
        field.removeFromSuperview();
        return false;
    }
    void textFieldDidEndEditing(UITextField& field) override { heard.push_back("didEnd " + field.text()); }
};

// A screen that lets go of its field as it disappears, as the search screens do (after the view left the window).
class FocusLossScreen : public UIViewController {
public:
    std::shared_ptr<UITextField> resignsAsItGoes;
    void viewWillDisappear(bool) override {
        if (resignsAsItGoes) resignsAsItGoes->resignFirstResponder();
    }
};

// True when the caret's blue is among the view's pixels.
bool focusLossCaretDrawn(UIView& view) {
    auto picture = view.snapshotImage(1);
    const auto& bitmap = picture->bitmap();
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            auto p = bitmap.rgbaAt(x, y);
            if (p.b > 200 && p.r < 120 && p.g < 160) return true;
        }
    return false;
}

class FieldFocusLossTest : public uitest::ControllerTest {};

TEST_F(FieldFocusLossTest, AFieldThatLosesItsFocusEndsItsEditingOnceAndDrawsNoCaret) {
    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UITextField> field, other;
    std::shared_ptr<FocusLossDelegate> delegate;
    auto elsewhere = std::make_shared<UIView>(CGRectMake(0, 0, 320, 100));
    struct Case {
        const char* name;
        std::function<void()> loseFocus;
    };
    const Case cases[] = {
        {"another field takes the focus", [&] { other->becomeFirstResponder(); }},
        {"the keyboard dismissed", [&] { window->endEditing(true); }},
        {"the field removed from the window", [&] { field->removeFromSuperview(); }},
        {"the field moved into a view outside the window", [&] { elsewhere->addSubview(field); }},
        {"its delegate takes it out of the window while asked",
         [&] {
             delegate->removeWhenAsked = true;
             field->resignFirstResponder();
         }},
        {"a screen opened over its screen", [&] { nav->pushViewController(std::make_shared<UIViewController>(), false); }},
        {"its screen popped", [&] { nav->popViewControllerAnimated(false); }},
        {"another tab chosen", [&] { tabs->setSelectedIndex(1); }},
    };
    for (const auto& k : cases)
        for (bool screenResigns : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (screenResigns ? ", the screen resigning it as it goes" : ""));
            auto screen = std::make_shared<FocusLossScreen>();
            nav = UINavigationController::withRoot(std::make_shared<UIViewController>());
            nav->pushViewController(screen, false);
            tabs = std::make_shared<UITabBarController>();
            tabs->setViewControllers({nav, std::make_shared<UIViewController>()});
            window->setRootViewController(tabs);
            settle();
            field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 31));
            field->setBorderStyle(UITextBorderStyle::RoundedRect);
            other = std::make_shared<UITextField>(CGRectMake(10, 50, 200, 31));
            screen->view()->addSubview(field);
            screen->view()->addSubview(other);
            if (screenResigns) screen->resignsAsItGoes = field;
            delegate = std::make_shared<FocusLossDelegate>();
            field->setDelegate(delegate);
            int controlEnds = 0, notices = 0;
            field->addTarget(this, [&](UIControl&, const UIEvent*) { ++controlEnds; }, UIControlEventEditingDidEnd);
            auto token = NotificationCenter::defaultCenter().addObserver(
                UITextFieldTextDidEndEditingNotification, field.get(), [&](const Notification&) { ++notices; });

            ASSERT_TRUE(field->becomeFirstResponder());
            field->insertText("akku");
            settle();
            ASSERT_TRUE(focusLossCaretDrawn(*field));  // the check sees a caret where there is one

            k.loseFocus();
            settle();
            EXPECT_FALSE(field->isFirstResponder());
            EXPECT_FALSE(field->isEditing());
            EXPECT_EQ(delegate->heard, std::vector<std::string>{"didEnd akku"});
            EXPECT_EQ(controlEnds, 1);
            EXPECT_EQ(notices, 1);
            EXPECT_FALSE(focusLossCaretDrawn(*field));
            EXPECT_FALSE(field->isClearButtonShown());
            EXPECT_EQ(UIApplication::shared().isKeyboardShown(), other->isFirstResponder());

            token.reset();
            window->endEditing(true);
            field->removeTarget(this, field->allControlEvents());
            window->setRootViewController(nullptr);
        }
}

TEST_F(FieldFocusLossTest, ATextViewThatLeavesTheWindowEndsItsEditingOnce) {
    struct Heard : UITextViewDelegate {
        std::vector<std::string> ends;
        void textViewDidEndEditing(UITextView& view) override { ends.push_back(view.text()); }
    };
    auto heard = std::make_shared<Heard>();
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 80));
    view->setTextViewDelegate(heard);
    window->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    view->insertText("Bitte klingeln");
    view->removeFromSuperview();
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(view->resignFirstResponder(), true);  // nothing left to end
    EXPECT_EQ(heard->ends, std::vector<std::string>{"Bitte klingeln"});
}

}  // namespace
