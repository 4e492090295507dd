#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "platform/Error.h"
#include "platform/KeyValueObserving.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

class ZDRInputBinding;

// Told of a binding's editing; the two should-questions answer yes unless a delegate says otherwise. Held weakly.
class ZDRInputBindingDelegate {
public:
    virtual ~ZDRInputBindingDelegate() = default;
    virtual void inputBindingWillBeginEditing(ZDRInputBinding& binding) = 0;
    virtual void inputBindingDidBeginEditing(ZDRInputBinding& binding) = 0;
    virtual void inputBindingWillEndEditing(ZDRInputBinding& binding) = 0;
    virtual void inputBindingDidEndEditing(ZDRInputBinding& binding) = 0;
    virtual bool inputBindingShouldBeginEditing(ZDRInputBinding&) { return true; }
    virtual bool inputBindingShouldEndEditing(ZDRInputBinding&) { return true; }
};

// A small form framework: a binding ties one input control to a key path of a model. It shows the model's value
// in the control, writes edits back (also invalid ones: the model keeps what the user typed), validates values
// with the model's validation and keeps the error, and links the bindings of a form into a next/previous chain
// (each binding owns its next one and knows its previous one weakly). Its own writes are not reported back to it
// (suppressUpdate); writes by others refresh the control.
//
// Programming errors (a report for another model or key path, a subclass without its editing operations) raise
// NSInternalInconsistencyException with a fixed message. Bindings live in shared pointers. Main thread only; the
// model reports its changes on the main thread.
class ZDRInputBinding : public platform::Object {
public:
    static constexpr const char* kContext = "ZDRInputBindingContext";

    explicit ZDRInputBinding(std::weak_ptr<ZDRInputBindingDelegate> delegate = {}) : delegate_(std::move(delegate)) {}
    ~ZDRInputBinding() override;

    // Stops observing the previous model, observes the new one at the key path and shows its value.
    void setModel(const std::shared_ptr<platform::KeyValueObservable>& model, const std::string& keyPath);
    const std::shared_ptr<platform::KeyValueObservable>& model() const { return model_; }
    const std::string& keyPath() const { return keyPath_; }
    platform::Value value() const;
    void setValue(const platform::Value& value) { setValue(value, false); }
    // Validates (unless noValidation; the model may coerce the value), writes the value even when invalid, and
    // keeps the validation error. With suppressUpdate the change report of this write is ignored.
    void setValue(const platform::Value& value, bool suppressUpdate);
    // Reads and validates the model's value and shows it.
    void valueDidChange();
    // A change report of the model.
    void observeValueForKeyPath(const std::string& keyPath, const platform::KeyValueObservable& object,
                                const std::string& context);
    virtual void updateValueRepresentation() {}

    const platform::ErrorPtr& validationError() const { return validationError_; }
    std::shared_ptr<ZDRInputBindingDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZDRInputBindingDelegate> delegate) { delegate_ = std::move(delegate); }

    // Setting either direction links both.
    const std::shared_ptr<ZDRInputBinding>& nextBinding() const { return next_; }
    void setNextBinding(const std::shared_ptr<ZDRInputBinding>& binding);
    std::shared_ptr<ZDRInputBinding> previousBinding() const { return previous_.lock(); }
    void setPreviousBinding(const std::shared_ptr<ZDRInputBinding>& binding);
    // Editing moves to the next (previous) binding that is not hidden; with none, this binding ends editing.
    bool continueEditingNext();
    bool continueEditingPrevious();

    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }
    bool noValidation() const { return noValidation_; }
    void setNoValidation(bool noValidation) { noValidation_ = noValidation; }
    bool suppressUpdate() const { return suppressUpdate_; }

    bool shouldBeginEditing();
    bool shouldEndEditing();
    virtual bool beginEditing();
    virtual bool isEditing() const;
    virtual bool endEditing();
    virtual std::shared_ptr<platform::UIView> inputField() const;
    virtual platform::CGRect frameOfInterest() const;
    // A custom input view (a picker) instead of the keyboard, and an accessory bar; none in the base.
    virtual std::shared_ptr<platform::UIView> inputView() const { return nullptr; }
    virtual std::shared_ptr<platform::UIView> inputAccessoryView() const { return nullptr; }
    virtual std::optional<std::string> localizedValidationError() const { return std::nullopt; }
    virtual bool addToViewInsteadOfWindow() const { return false; }
    virtual bool supportsFirstResponderChain() const { return true; }

protected:
    [[noreturn]] static void mustBeImplemented();
    std::weak_ptr<ZDRInputBindingDelegate> delegate_;

private:
    platform::ErrorPtr validate(platform::Value& value) const;
    void stopObserving();

    std::string keyPath_;
    std::shared_ptr<platform::KeyValueObservable> model_;
    platform::Subscription observation_;
    platform::ErrorPtr validationError_;
    std::shared_ptr<ZDRInputBinding> next_;
    std::weak_ptr<ZDRInputBinding> previous_;
    bool suppressUpdate_ = false;
    bool hidden_ = false;
    bool noValidation_ = false;
};

// A binding of a text field: typing writes each change to the model; an invalid value marks the field with a
// small red dot as its left view until a valid value arrives; return moves on to the next binding.
class ZDRTextFieldBinding : public ZDRInputBinding, public platform::UITextFieldDelegate {
public:
    using ZDRInputBinding::ZDRInputBinding;
    ~ZDRTextFieldBinding() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    void setLabel(std::shared_ptr<platform::UILabel> label);
    const std::shared_ptr<platform::UITextField>& textField() const { return textField_; }
    void setTextField(std::shared_ptr<platform::UITextField> field);
    void setHidden(bool hidden) override;
    void updateTextFieldDecoration();
    void updateValueRepresentation() override;

    bool beginEditing() override;
    bool isEditing() const override;
    bool endEditing() override;
    std::shared_ptr<platform::UIView> inputField() const override { return textField_; }
    platform::CGRect frameOfInterest() const override;

    bool textFieldShouldBeginEditing(platform::UITextField&) override;
    void textFieldDidBeginEditing(platform::UITextField&) override;
    bool textFieldShouldEndEditing(platform::UITextField&) override;
    void textFieldDidEndEditing(platform::UITextField&) override;
    bool textFieldShouldReturn(platform::UITextField&) override;

private:
    void textFieldChanged();
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UITextField> textField_;
};

// A field that only displays the value (a picker or another screen changes it) and never shows the keyboard:
// starting it marks the field with a blue bar as its right view, ending it removes the bar. The displayed text can
// also be written into the model at localizedDescriptionKeyPath.
class ZDRPassiveTextFieldBinding : public ZDRInputBinding, public platform::UITextFieldDelegate {
public:
    using ZDRInputBinding::ZDRInputBinding;
    ~ZDRPassiveTextFieldBinding() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    void setLabel(std::shared_ptr<platform::UILabel> label);
    const std::shared_ptr<platform::UITextField>& textField() const { return textField_; }
    void setTextField(std::shared_ptr<platform::UITextField> field);
    const std::string& localizedDescriptionKeyPath() const { return descriptionKeyPath_; }
    void setLocalizedDescriptionKeyPath(std::string keyPath) { descriptionKeyPath_ = std::move(keyPath); }
    void setHidden(bool hidden) override;
    virtual std::string localizedDescription() const;
    void updateTextFieldDecoration();
    void updateValueRepresentation() override;

    bool supportsFirstResponderChain() const override { return false; }
    bool beginEditing() override;
    bool isEditing() const override { return editing_; }
    bool endEditing() override;
    std::shared_ptr<platform::UIView> inputField() const override { return textField_; }
    platform::CGRect frameOfInterest() const override;

    bool textFieldShouldBeginEditing(platform::UITextField&) override;

private:
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UITextField> textField_;
    std::string descriptionKeyPath_;
    bool editing_ = false;
};

// A binding of a text view, as the text-field binding without decoration.
class ZDRTextViewBinding : public ZDRInputBinding, public platform::UITextViewDelegate {
public:
    using ZDRInputBinding::ZDRInputBinding;
    ~ZDRTextViewBinding() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    void setLabel(std::shared_ptr<platform::UILabel> label);
    const std::shared_ptr<platform::UITextView>& textView() const { return textView_; }
    void setTextView(std::shared_ptr<platform::UITextView> view);
    void setHidden(bool hidden) override;
    void updateTextViewDecoration() {}
    void updateValueRepresentation() override;

    bool beginEditing() override;
    bool isEditing() const override;
    bool endEditing() override;
    std::shared_ptr<platform::UIView> inputField() const override { return textView_; }
    platform::CGRect frameOfInterest() const override;

    bool textViewShouldBeginEditing(platform::UITextView&) override;
    void textViewDidBeginEditing(platform::UITextView&) override;
    bool textViewShouldEndEditing(platform::UITextView&) override;
    void textViewDidEndEditing(platform::UITextView&) override;
    void textViewDidChange(platform::UITextView&) override;

private:
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UITextView> textView_;
};
