/*
 * Ties a text control to one key path of an observable model, in both directions. An edit in the
 * control goes through setValue, which validates and writes it; a change in the model comes
 * through the observer to valueDidChange, which validates the value and has
 * updateValueRepresentation redraw the control. Bindings link into a chain, along which editing
 * moves past hidden ones. The delegate is asked before editing begins or ends and then told of it.
 * Bindings must be owned by a shared_ptr, since observing, linking and attaching a control all
 * rely on it.
 */
#include "toolkit/ZDRInputBinding.h"
#include "platform/Exception.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// A missing view adds nothing to the result. A field at (10, 40) of 200 by 30 and a label at (10,
// 10) of 200 by 20 give (10, 10) with 200 by 60.
CGRect bindingFramesUnion(const std::shared_ptr<UIView>& field, const std::shared_ptr<UIView>& label) {
    if (field && label) return CGRectUnion(field->frame(), label->frame());
    if (field) return field->frame();
    if (label) return label->frame();
    return CGRectZero;
}

// The red dot that marks an invalid value: the field's left view while there is a validation error.
void markBindingError(UITextField& field, bool invalid) {
    if (invalid) {
        // The view mode serves as the record that the dot is there, so typing on with an invalid
        // value does not build a new dot for each character.
        if (field.leftViewMode() == UITextFieldViewMode::Always) return;
        field.setLeftViewMode(UITextFieldViewMode::Always);
        // Centred on the field's height at this moment: a field 30 high puts the dot at y = 12.
        // The radius is half the side, which makes the square a circle.
        auto dot = std::make_shared<UIView>(CGRectMake(6, field.frame().size.height / 2 - 3, 6, 6));
        dot->layer()->setCornerRadius(3);
        dot->setBackgroundColor(UIColor::redColor());
        dot->setAlpha(0.5);
        dot->setOpaque(false);
        field.setLeftView(dot);
    } else if (field.leftViewMode() != UITextFieldViewMode::Never) {
        // This clears whatever left view the field has, so a field given to a binding cannot keep
        // one of its own.
        field.setLeftViewMode(UITextFieldViewMode::Never);
        field.setLeftView(nullptr);
    }
}

}  // namespace

// ---- ZDRInputBinding

ZDRInputBinding::~ZDRInputBinding() { stopObserving(); }

void ZDRInputBinding::stopObserving() {
    observation_.reset();
}

// Observation of the old model ends before the members change; otherwise a late notification would
// fail the check in observeValueForKeyPath. A null model is allowed and leaves the binding with an
// empty value and no error.
void ZDRInputBinding::setModel(const std::shared_ptr<KeyValueObservable>& model, const std::string& keyPath) {
    SC_ASSERT_MAIN_THREAD();
    stopObserving();
    model_ = model;
    keyPath_ = keyPath;
    if (model_) {
        // The observer holds the binding weakly, so the model does not keep it alive. For a
        // binding not owned by a shared_ptr this reference is empty and changes in the model go
        // unheard.
        std::weak_ptr<Object> weakSelf = weak_from_this();
        observation_ = model_->addObserver(keyPath_, kContext, [weakSelf](const std::string& path,
                                                                         const KeyValueObservable& object,
                                                                         const std::string& context) {
            if (auto self = std::static_pointer_cast<ZDRInputBinding>(weakSelf.lock()))
                self->observeValueForKeyPath(path, object, context);
        });
    }
    // Brings the control in line with the new model at once, without waiting for its first change.
    valueDidChange();
}

Value ZDRInputBinding::value() const { return model_ ? model_->valueForKeyPath(keyPath_) : Value(); }

// Null means valid. A model that rejects a value without giving a reason gets a general error,
// because the controls decide on their mark by whether an error exists.
ErrorPtr ZDRInputBinding::validate(Value& value) const {
    if (noValidation_ || !model_) return nullptr;
    ErrorPtr error;
    if (model_->validateValueForKeyPath(value, keyPath_, error)) return nullptr;
    return error ? error : makeError("ZDRInputBinding", 0, "invalid value");
}

// With suppressUpdate the notification raised by this write does not redraw the control, so the
// text is not replaced under the user's typing. The caller then has to refresh the error mark
// itself.
void ZDRInputBinding::setValue(const Value& value, bool suppressUpdate) {
    SC_ASSERT_MAIN_THREAD();
    suppressUpdate_ = suppressUpdate;
    Value written = value;
    ErrorPtr error = validate(written);
    // An invalid value is written too, and the error is only remembered beside it. What is written
    // is the copy that went through the validator, which may have altered it.
    if (model_) model_->setValueForKeyPath(written, keyPath_);
    validationError_ = error;
    suppressUpdate_ = false;
}

void ZDRInputBinding::valueDidChange() {
    SC_ASSERT_MAIN_THREAD();
    if (model_) {
        // The validator works on a local copy, so here a change it makes reaches neither the model
        // nor the control.
        Value current = value();
        validationError_ = validate(current);
    } else {
        validationError_ = nullptr;
    }
    updateValueRepresentation();
}

void ZDRInputBinding::observeValueForKeyPath(const std::string& keyPath, const KeyValueObservable& object,
                                             const std::string& context) {
    SC_ASSERT_MAIN_THREAD();
    // Notifications with another context are ignored; one with this context but another object or
    // path means the registration is broken, and it throws.
    if (context != kContext) return;
    if (&object != model_.get() || keyPath != keyPath_)
        throw Exception(kInternalInconsistencyException, "We only observe one model/object.");
    if (!suppressUpdate_) valueDidChange();
}

// Linking one side links the other. For a and b, a stores b, b stores a as its previous, and the
// call back into a stops at the equality check. The next link owns its binding while the previous
// one is weak, so two neighbours do not keep each other alive.
void ZDRInputBinding::setNextBinding(const std::shared_ptr<ZDRInputBinding>& binding) {
    SC_ASSERT_MAIN_THREAD();
    if (binding == next_) return;
    next_ = binding;
    if (binding) binding->setPreviousBinding(std::static_pointer_cast<ZDRInputBinding>(shared_from_this()));
}

void ZDRInputBinding::setPreviousBinding(const std::shared_ptr<ZDRInputBinding>& binding) {
    SC_ASSERT_MAIN_THREAD();
    if (binding == previous_.lock()) return;
    previous_ = binding;
    if (binding) binding->setNextBinding(std::static_pointer_cast<ZDRInputBinding>(shared_from_this()));
}

// Only the first binding that is not hidden is tried, and its answer is returned even when it
// refuses. With none left, editing ends on this binding.
bool ZDRInputBinding::continueEditingNext() {
    SC_ASSERT_MAIN_THREAD();
    for (auto b = next_; b; b = b->next_)
        if (!b->isHidden()) return b->beginEditing();
    return endEditing();
}

bool ZDRInputBinding::continueEditingPrevious() {
    SC_ASSERT_MAIN_THREAD();
    for (auto b = previousBinding(); b; b = b->previousBinding())
        if (!b->isHidden()) return b->beginEditing();
    return endEditing();
}

bool ZDRInputBinding::shouldBeginEditing() {
    SC_ASSERT_MAIN_THREAD();
    // Without a delegate editing is allowed.
    auto d = delegate();
    return d ? d->inputBindingShouldBeginEditing(*this) : true;
}

bool ZDRInputBinding::shouldEndEditing() {
    SC_ASSERT_MAIN_THREAD();
    auto d = delegate();
    return d ? d->inputBindingShouldEndEditing(*this) : true;
}

void ZDRInputBinding::mustBeImplemented() {
    throw Exception(kInternalInconsistencyException, "This function must be implemented.");
}

// These four have to be overridden before use. They need no return value, because
// mustBeImplemented always throws.
bool ZDRInputBinding::beginEditing() { mustBeImplemented(); }
bool ZDRInputBinding::isEditing() const { mustBeImplemented(); }
bool ZDRInputBinding::endEditing() { mustBeImplemented(); }
std::shared_ptr<UIView> ZDRInputBinding::inputField() const { mustBeImplemented(); }

CGRect ZDRInputBinding::frameOfInterest() const {
    SC_ASSERT_MAIN_THREAD();
    auto field = inputField();
    return field ? field->frame() : CGRectZero;
}

// ---- ZDRTextFieldBinding

ZDRTextFieldBinding::~ZDRTextFieldBinding() {
    // The target's handler captures a plain this, so it must be off the field before the binding
    // is destroyed.
    if (textField_) textField_->removeTarget(this, UIControlEventAllEvents);
}

// The former field loses its target first, or its edits would still be written to the model. The
// new one takes over the value, hidden state and error mark at once; null just detaches.
void ZDRTextFieldBinding::setTextField(std::shared_ptr<UITextField> field) {
    if (textField_) textField_->removeTarget(this, UIControlEventAllEvents);
    textField_ = std::move(field);
    if (!textField_) return;
    textField_->setDelegate(std::static_pointer_cast<ZDRTextFieldBinding>(shared_from_this()));
    textField_->setText(value().toString());
    textField_->setHidden(isHidden());
    textField_->addTarget(this, [this](UIControl&, const UIEvent*) { textFieldChanged(); },
                          UIControlEventEditingChanged);
    updateTextFieldDecoration();
}

void ZDRTextFieldBinding::setLabel(std::shared_ptr<UILabel> label) {
    label_ = std::move(label);
    if (label_) label_->setHidden(isHidden());
}

void ZDRTextFieldBinding::setHidden(bool hidden) {
    ZDRInputBinding::setHidden(hidden);
    if (label_) label_->setHidden(hidden);
    if (textField_) textField_->setHidden(hidden);
}

// Since the write suppresses the redraw, the error mark is refreshed here by hand.
void ZDRTextFieldBinding::textFieldChanged() {
    setValue(Value(textField_->text()), true);
    updateTextFieldDecoration();
}

void ZDRTextFieldBinding::updateTextFieldDecoration() {
    if (textField_) markBindingError(*textField_, validationError() != nullptr);
}

// The way from model to control: the text is set directly and does not pass through setValue.
void ZDRTextFieldBinding::updateValueRepresentation() {
    ZDRInputBinding::updateValueRepresentation();
    if (!textField_) return;
    textField_->setText(value().toString());
    updateTextFieldDecoration();
}

bool ZDRTextFieldBinding::beginEditing() { return textField_ && textField_->becomeFirstResponder(); }
bool ZDRTextFieldBinding::isEditing() const { return textField_ && textField_->isFirstResponder(); }
bool ZDRTextFieldBinding::endEditing() { return textField_ && textField_->resignFirstResponder(); }
CGRect ZDRTextFieldBinding::frameOfInterest() const { return bindingFramesUnion(textField_, label_); }

// The delegate hears that editing will begin only after permission is given; that it did begin
// follows in a callback of its own.
bool ZDRTextFieldBinding::textFieldShouldBeginEditing(UITextField&) {
    if (!shouldBeginEditing()) return false;
    if (auto d = delegate()) d->inputBindingWillBeginEditing(*this);
    return true;
}

void ZDRTextFieldBinding::textFieldDidBeginEditing(UITextField&) {
    if (auto d = delegate()) d->inputBindingDidBeginEditing(*this);
}

bool ZDRTextFieldBinding::textFieldShouldEndEditing(UITextField&) {
    if (!shouldEndEditing()) return false;
    if (auto d = delegate()) d->inputBindingWillEndEditing(*this);
    return true;
}

void ZDRTextFieldBinding::textFieldDidEndEditing(UITextField&) {
    if (auto d = delegate()) d->inputBindingDidEndEditing(*this);
}

// The return key moves on to the next visible binding, or ends editing at the end of the chain.
bool ZDRTextFieldBinding::textFieldShouldReturn(UITextField&) {
    continueEditingNext();
    return true;
}

// ---- ZDRPassiveTextFieldBinding

ZDRPassiveTextFieldBinding::~ZDRPassiveTextFieldBinding() = default;

void ZDRPassiveTextFieldBinding::setTextField(std::shared_ptr<UITextField> field) {
    textField_ = std::move(field);
    if (!textField_) return;
    textField_->setDelegate(std::static_pointer_cast<ZDRPassiveTextFieldBinding>(shared_from_this()));
    updateValueRepresentation();
}

void ZDRPassiveTextFieldBinding::setLabel(std::shared_ptr<UILabel> label) {
    label_ = std::move(label);
    if (label_) label_->setHidden(isHidden());
}

void ZDRPassiveTextFieldBinding::setHidden(bool hidden) {
    ZDRInputBinding::setHidden(hidden);
    if (label_) label_->setHidden(hidden);
    if (textField_) textField_->setHidden(hidden);
}

std::string ZDRPassiveTextFieldBinding::localizedDescription() const { return value().toString(); }

void ZDRPassiveTextFieldBinding::updateValueRepresentation() {
    ZDRInputBinding::updateValueRepresentation();
    std::string text = localizedDescription();
    if (textField_) textField_->setText(text);
    // The same text is also stored in the model when a description path is set. Keep that path
    // apart from the observed one, as a notification from this write would lead back into this
    // method.
    if (!descriptionKeyPath_.empty() && model()) model()->setValueForKeyPath(Value(text), descriptionKeyPath_);
    updateTextFieldDecoration();
}

void ZDRPassiveTextFieldBinding::updateTextFieldDecoration() {
    if (!textField_) return;
    markBindingError(*textField_, validationError() != nullptr);
    // The field does not become first responder, so a narrow bar at its right stands in for the
    // cursor. As with the dot, the view mode records whether it is there.
    if (editing_) {
        if (textField_->rightViewMode() == UITextFieldViewMode::Always) return;
        textField_->setRightViewMode(UITextFieldViewMode::Always);
        // The bar is 4 points taller than the font: 21 for size 17, which is also assumed when the
        // field has no font.
        double size = textField_->font() ? textField_->font()->pointSize() : 17;
        auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 3, size + 4));
        bar->setBackgroundColor(UIColor::colorWithRed(66 / 255.0, 107 / 255.0, 242 / 255.0, 1));
        bar->setOpaque(false);
        textField_->setRightView(bar);
    } else if (textField_->rightViewMode() != UITextFieldViewMode::Never) {
        textField_->setRightViewMode(UITextFieldViewMode::Never);
        textField_->setRightView(nullptr);
    }
}

// Editing is a flag of the binding here. The delegate's first call finds it still false and the
// second finds it true. The answer is the resulting state, so a binding already editing returns
// true even if the delegate now refuses.
bool ZDRPassiveTextFieldBinding::beginEditing() {
    if (shouldBeginEditing() && !editing_) {
        auto d = delegate();
        if (d) d->inputBindingWillBeginEditing(*this);
        editing_ = true;
        if (d) d->inputBindingDidBeginEditing(*this);
        updateTextFieldDecoration();
    }
    return editing_;
}

// Returns true when editing is over, also if it had not begun; a refusal while editing gives
// false.
bool ZDRPassiveTextFieldBinding::endEditing() {
    if (shouldEndEditing() && editing_) {
        auto d = delegate();
        if (d) d->inputBindingWillEndEditing(*this);
        editing_ = false;
        if (d) d->inputBindingDidEndEditing(*this);
        updateTextFieldDecoration();
    }
    return !editing_;
}

CGRect ZDRPassiveTextFieldBinding::frameOfInterest() const {
    return CGRectUnion(textField_ ? textField_->frame() : CGRectZero, label_ ? label_->frame() : CGRectZero);
}

// A tap starts the binding's own editing state, and false keeps the field from taking the
// keyboard.
bool ZDRPassiveTextFieldBinding::textFieldShouldBeginEditing(UITextField&) {
    beginEditing();
    return false;
}

// ---- ZDRTextViewBinding

ZDRTextViewBinding::~ZDRTextViewBinding() = default;

// Edits arrive through the delegate call textViewDidChange, so no target is added and none has to
// be removed on replacement.
void ZDRTextViewBinding::setTextView(std::shared_ptr<UITextView> view) {
    textView_ = std::move(view);
    if (!textView_) return;
    textView_->setTextViewDelegate(std::static_pointer_cast<ZDRTextViewBinding>(shared_from_this()));
    textView_->setText(value().toString());
    textView_->setHidden(isHidden());
    updateTextViewDecoration();
}

void ZDRTextViewBinding::setLabel(std::shared_ptr<UILabel> label) {
    label_ = std::move(label);
    if (label_) label_->setHidden(isHidden());
}

void ZDRTextViewBinding::setHidden(bool hidden) {
    ZDRInputBinding::setHidden(hidden);
    if (label_) label_->setHidden(hidden);
    if (textView_) textView_->setHidden(hidden);
}

void ZDRTextViewBinding::updateValueRepresentation() {
    ZDRInputBinding::updateValueRepresentation();
    if (!textView_) return;
    textView_->setText(value().toString());
    updateTextViewDecoration();
}

bool ZDRTextViewBinding::beginEditing() { return textView_ && textView_->becomeFirstResponder(); }
bool ZDRTextViewBinding::isEditing() const { return textView_ && textView_->isFirstResponder(); }
bool ZDRTextViewBinding::endEditing() { return textView_ && textView_->resignFirstResponder(); }
CGRect ZDRTextViewBinding::frameOfInterest() const { return bindingFramesUnion(textView_, label_); }

bool ZDRTextViewBinding::textViewShouldBeginEditing(UITextView&) {
    if (!shouldBeginEditing()) return false;
    if (auto d = delegate()) d->inputBindingWillBeginEditing(*this);
    return true;
}

void ZDRTextViewBinding::textViewDidBeginEditing(UITextView&) {
    if (auto d = delegate()) d->inputBindingDidBeginEditing(*this);
}

// A refusal keeps the text view editing, and the delegate is not told that editing will end.
bool ZDRTextViewBinding::textViewShouldEndEditing(UITextView&) {
    if (!shouldEndEditing()) return false;
    if (auto d = delegate()) d->inputBindingWillEndEditing(*this);
    return true;
}

void ZDRTextViewBinding::textViewDidEndEditing(UITextView&) {
    if (auto d = delegate()) d->inputBindingDidEndEditing(*this);
}

// Takes the same suppressed way as the text field: the model gets the text, the view is not
// rewritten, and the mark is brought up to date afterwards.
void ZDRTextViewBinding::textViewDidChange(UITextView&) {
    setValue(Value(textView_->text()), true);
    updateTextViewDecoration();
}
