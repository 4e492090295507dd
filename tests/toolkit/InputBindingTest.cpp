/*
 * Drives text bindings between a key path of a model and a text field or text view, and checks the
 * flow in both directions. The fixture puts a field into the window and attaches the model and the
 * field to a binding; a test then types or writes the model and reads the other side. The form
 * model notifies its observers of writes and the recording delegate logs the editing messages, so
 * values, refreshes and message order can all be compared.
 */
#include <gtest/gtest.h>
#include "InputFormTestSupport.h"
#include "platform/Exception.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UITextField.h"
#include "toolkit/ZDRInputBinding.h"

using namespace platform;
using namespace inputtest;

namespace {

// Counts how often the binding puts the model's value into its field.
class CountingFieldBinding : public ZDRTextFieldBinding {
public:
    using ZDRTextFieldBinding::ZDRTextFieldBinding;
    // Compared only against a count taken after binding, so refreshes made while the model and
    // field are attached do not matter.
    int refreshes = 0;
    void updateValueRepresentation() override {
        ++refreshes;
        ZDRTextFieldBinding::updateValueRepresentation();
    }
};

class InputBindingTest : public uitest::ControllerTest {
protected:
    // The bindings of a test body are already gone here, but the window still holds their fields
    // and one may still be first responder. Editing is therefore ended before the base teardown
    // runs.
    void TearDown() override {
        window->endEditing(true);
        ControllerTest::TearDown();
    }
    // The caller gets the only lasting reference to the binding, while the window keeps the field.
    // The first test depends on this: dropping its pointer must destroy the binding and end the
    // observation.
    template <class Binding = ZDRTextFieldBinding>
    std::shared_ptr<Binding> bind(const std::string& keyPath, double y) {
        auto field = std::make_shared<UITextField>(CGRectMake(20, y, 200, 31));
        window->addSubview(field);
        auto binding = std::make_shared<Binding>(delegate);
        binding->setModel(model, keyPath);
        binding->setTextField(field);
        return binding;
    }
    std::shared_ptr<FormModel> model = std::make_shared<FormModel>();
    std::shared_ptr<RecordingBindingDelegate> delegate = std::make_shared<RecordingBindingDelegate>();
};

TEST_F(InputBindingTest, TypingWritesTheModelAndChangesByOthersRefreshTheField) {
    model->values["name"] = Value("Kim");
    auto binding = bind<CountingFieldBinding>("name", 40);
    auto field = binding->textField();
    EXPECT_EQ(field->text(), "Kim");
    int refreshes = binding->refreshes;
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"willBegin name", "didBegin name"}));
    field->insertText(" L");
    field->insertText("ee");
    EXPECT_EQ(model->values["name"], Value("Kim Lee"));
    // One write per insertText call, not per character: " L" and "ee" give 2.
    EXPECT_EQ(model->writes, 2);
    EXPECT_EQ(binding->refreshes, refreshes);  // its own writes do not come back to the field
    // Another writer: the field follows.
    model->setValueForKeyPath(Value("Sam"), "name");
    EXPECT_EQ(field->text(), "Sam");
    EXPECT_EQ(binding->refreshes, refreshes + 1);
    // A new model is observed instead of the old one.
    auto other = std::make_shared<FormModel>();
    // Put straight into the map, so no notice is sent: setModel itself has to read the value for
    // the field to show it.
    other->values["name"] = Value("Alex");
    binding->setModel(other, "name");
    EXPECT_EQ(field->text(), "Alex");
    EXPECT_EQ(model->observerCount(), 0u);
    model->setValueForKeyPath(Value("ignored"), "name");
    EXPECT_EQ(field->text(), "Alex");
    EXPECT_EQ(other->observerCount(), 1u);
    binding.reset();  // a binding that goes stops observing
    EXPECT_EQ(other->observerCount(), 0u);
    // The field outlives its binding here, held by the window and the local pointer, so typing
    // checks that no handler of the destroyed binding is left behind in it.
    field->insertText("!");  // and the field no longer reaches it
}

TEST_F(InputBindingTest, AnInvalidValueIsKeptAndMarkedUntilCorrected) {
    auto binding = bind("email", 40);
    auto field = binding->textField();
    // The model has no entry for "email" and returns an empty value, in which no "@" is found.
    ASSERT_TRUE(binding->validationError());  // the empty start value is invalid already
    EXPECT_EQ(field->leftViewMode(), UITextFieldViewMode::Always);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("kim");
    EXPECT_EQ(model->values["email"], Value("kim"));  // stored all the same
    ASSERT_TRUE(binding->validationError());
    EXPECT_EQ(binding->validationError()->message(), "E-mail address missing");
    auto dot = field->leftView();
    ASSERT_TRUE(dot);
    // Centred in the field's height of 31: the dot starts at 15.5 - 3 = 12.5 and ends at 18.5.
    // With a radius of 3 on a 6 point square it is a circle.
    EXPECT_EQ(dot->frame(), CGRectMake(6, 31 / 2.0 - 3, 6, 6));
    EXPECT_DOUBLE_EQ(dot->alpha(), 0.5);
    EXPECT_EQ(dot->layer()->cornerRadius(), 3);
    EXPECT_TRUE(dot->backgroundColor()->isEqual(*UIColor::redColor()));
    field->insertText("@example.org");
    EXPECT_FALSE(binding->validationError());
    EXPECT_EQ(field->leftViewMode(), UITextFieldViewMode::Never);
    EXPECT_FALSE(field->leftView());
    // The model may coerce what is written; with validation off nothing is checked.
    auto code = bind("code", 90);
    // Validation gets the value by reference and may change it, so "ab1" is stored as "AB1".
    code->setValue(Value("ab1"));
    EXPECT_EQ(model->values["code"], Value("AB1"));
    auto unchecked = bind("email", 140);
    // Has to come before the write; with validation on, "no address" would fail for its missing
    // "@".
    unchecked->setNoValidation(true);
    unchecked->setValue(Value("no address"));
    EXPECT_FALSE(unchecked->validationError());
}

TEST_F(InputBindingTest, ReturnMovesToTheNextVisibleBindingAndEndsAtTheLast) {
    auto a = bind("a", 40), b = bind("b", 90), c = bind("c", 140);
    a->setNextBinding(b);
    c->setPreviousBinding(b);
    EXPECT_EQ(b->previousBinding(), a);  // either direction links both
    EXPECT_EQ(b->nextBinding(), c);
    b->setHidden(true);
    EXPECT_TRUE(b->textField()->isHidden());
    ASSERT_TRUE(a->beginEditing());
    // A typed newline acts as the Return key: it moves the editing on instead of becoming part of
    // the text.
    a->textField()->insertText("\n");
    EXPECT_TRUE(c->isEditing());  // b is hidden and skipped
    EXPECT_FALSE(a->isEditing());
    // Going back skips the hidden b as well, so c leads straight to a.
    c->continueEditingPrevious();
    EXPECT_TRUE(a->isEditing());
    a->endEditing();
    c->beginEditing();
    c->textField()->insertText("\n");
    EXPECT_FALSE(c->isEditing());
    EXPECT_EQ(a->frameOfInterest(), CGRectMake(20, 40, 200, 31));
    auto label = std::make_shared<UILabel>(CGRectMake(20, 20, 100, 20));
    a->setLabel(label);
    // The union of label and field: the label covers y 20 to 40 and the field 40 to 71, which
    // gives a height of 51. The field is the wider one, so the width stays 200.
    EXPECT_EQ(a->frameOfInterest(), CGRectMake(20, 20, 200, 51));
}

TEST_F(InputBindingTest, APassiveBindingNeverShowsTheKeyboardAndMarksItsFieldWhileEditing) {
    model->values["country"] = Value("CH");
    auto binding = bind<ZDRPassiveTextFieldBinding>("country", 40);
    binding->setLocalizedDescriptionKeyPath("countryText");
    binding->valueDidChange();
    // The description goes to a key path of its own; in this binding it is the same text as the
    // value.
    EXPECT_EQ(model->values["countryText"], Value("CH"));
    auto field = binding->textField();
    EXPECT_FALSE(binding->supportsFirstResponderChain());
    EXPECT_FALSE(field->becomeFirstResponder());  // a tap starts the binding instead
    EXPECT_FALSE(UIApplication::shared().isKeyboardShown());
    // The refusal above still began the editing: false says only that the field did not become
    // first responder, which is what keeps the keyboard away.
    EXPECT_TRUE(binding->isEditing());
    auto bar = field->rightView();
    ASSERT_TRUE(bar);
    EXPECT_EQ(field->rightViewMode(), UITextFieldViewMode::Always);
    double pointSize = field->font()->pointSize();
    // The height follows the font: 17 point text would give a bar of 21.
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 3, pointSize + 4));
    EXPECT_TRUE(bar->backgroundColor()->isEqual(*UIColor::colorWithRed(66 / 255.0, 107 / 255.0, 242 / 255.0, 1)));
    EXPECT_TRUE(binding->endEditing());
    EXPECT_EQ(field->rightViewMode(), UITextFieldViewMode::Never);
    EXPECT_FALSE(field->rightView());
    // Exactly four messages, so neither the refused first responder nor the end of editing reports
    // twice.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"willBegin country", "didBegin country", "willEnd country",
                                                       "didEnd country"}));
    // A delegate that refuses keeps it from starting.
    delegate->allowBegin = false;
    // The earlier editing has ended, so only the delegate's answer can cause this refusal.
    EXPECT_FALSE(binding->beginEditing());
}

TEST_F(InputBindingTest, TextViewsBindLikeFields) {
    model->values["note"] = Value("Leave at the door");
    auto view = std::make_shared<UITextView>(CGRectMake(20, 40, 280, 100));
    window->addSubview(view);
    auto binding = std::make_shared<ZDRTextViewBinding>(delegate);
    binding->setModel(model, "note");
    binding->setTextView(view);
    EXPECT_EQ(view->text(), "Leave at the door");
    ASSERT_TRUE(binding->beginEditing());
    view->insertText(".");
    EXPECT_EQ(model->values["note"], Value("Leave at the door."));
    EXPECT_TRUE(binding->endEditing());
    // Only the first and last messages are compared; what typing reports in between is left open.
    EXPECT_EQ(delegate->log.front(), "willBegin note");
    EXPECT_EQ(delegate->log.back(), "didEnd note");
}

TEST_F(InputBindingTest, ProgrammingErrorsAreReported) {
    auto binding = bind("name", 40);
    // Same type and key path as the bound model, but another object: the binding must tell models
    // apart by identity.
    FormModel stranger;
    try {
        binding->observeValueForKeyPath("name", stranger, ZDRInputBinding::kContext);
        // Reached only when nothing was thrown. The try block is there because the reason is
        // compared too, which EXPECT_THROW cannot do.
        FAIL() << "a report of another model was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.reason(), "We only observe one model/object.");
    }
    // The same foreign model raises nothing here, so the context is checked before the model.
    binding->observeValueForKeyPath("name", stranger, "another context");  // not ours: ignored
    auto base = std::make_shared<ZDRInputBinding>();
    // Without a field to edit, the base class throws rather than returning false, which stands for
    // a refusal.
    EXPECT_THROW(base->beginEditing(), Exception);
}

}  // namespace
