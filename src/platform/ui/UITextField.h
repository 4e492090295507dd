#pragma once
#include <functional>
#include <memory>
#include <string>
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

class UITextField;
class UITextView;

// A range of characters (code points) of a text.
struct NSRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

// What a keyboard (a test, the driver) types into: the first responder answers this when it takes text.
class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    // "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
};

enum class UIKeyboardType : int {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
};
enum class UIReturnKeyType : int {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9,
    EmergencyCall = 10,
};
enum class UITextAutocapitalizationType : int { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class UITextAutocorrectionType : int { Default = 0, No = 1, Yes = 2 };
enum class UITextBorderStyle : int { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class UITextFieldViewMode : int { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

// Text notifications, posted on the default centre with the field (view) as sender.
inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// The text field's delegate; every message is optional and the defaults allow everything.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    virtual bool shouldChangeCharactersInRange(UITextField&, NSRange, const std::string& /*replacement*/) { return true; }
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

// The input traits shared by the text field, the text view and the search bar.
struct UITextInputTraits {
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationType::Sentences;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionType::Default;
    bool secureTextEntry = false;
    bool enablesReturnKeyAutomatically = false;
};

// The editing of a text field or a text view, from its begin to its one end however the focus goes, and the
// resigning both do: the delegate is asked whether editing may end (not when the end is forced, never twice at
// once), and the end is told once, with the text as typed.
class TextEditingSession {
public:
    bool isEditing() const { return editing_; }
    void begin() { editing_ = true; }
    // The owner's resign: `resign` is the responder's own, `mayEnd` the delegate's question, `finish` the
    // owner's end of editing. True when the owner is no longer first responder.
    bool resign(const UIResponder& owner, const std::function<bool()>& mayEnd, const std::function<bool()>& resign,
                const std::function<void()>& finish);
    // The owner's forced resign: `resign` is the responder's own, run without the delegate's question.
    void forceResign(const std::function<void()>& resign);
    // Takes the editing under way off; false when there was none (the owner then tells nobody).
    bool end();

private:
    bool editing_ = false;
    bool asking_ = false;   // inside a should-end question (no second resign)
    bool forcing_ = false;  // a forced resign: the delegate is not asked
};

// A one-line editable text. Tapping it makes it first responder (asking the delegate); typing goes in at the end
// (the caret stays there), each change asked of the delegate's shouldChangeCharactersInRange, then reported by
// editing-changed and the did-change notification; the return key asks textFieldShouldReturn and sends
// editing-did-end-on-exit. A secure field draws bullets. The clear button (by its mode) empties the field after
// asking textFieldShouldClear; the left and right views show by their modes. The order of messages when editing
// begins: should-begin, first responder, did-begin, editing-did-begin, notification; when it ends: should-end,
// resign, did-end, editing-did-end, notification. Editing ends however the focus goes (another responder takes it,
// the keyboard is dismissed, the field leaves the window with its screen or tab), unasked when forced; the field
// then draws no caret. Main thread only.
class UITextField : public UIControl, public UIKeyInput {
public:
    explicit UITextField(const CGRect& frame = CGRectZero);

    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

    const std::string& text() const { return text_; }
    // Programmatic changes ask nobody and send nothing.
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    const UIFontPtr& font() const { return font_; }
    void setFont(UIFontPtr font);
    const UIColorPtr& textColor() const { return textColor_; }
    void setTextColor(UIColorPtr color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    const UIImagePtr& background() const { return background_; }
    void setBackground(UIImagePtr image);
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBegin_ = clears; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) { minimumFontSize_ = size; }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode);
    const std::shared_ptr<UIView>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode mode);
    const std::shared_ptr<UIView>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<UIView> view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode mode);
    // Shown above the keyboard while the field edits (the keyboard's owner reads it).
    const std::shared_ptr<UIView>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { inputAccessoryView_ = std::move(view); }
    const std::shared_ptr<UIView>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<UIView> view) { inputView_ = std::move(view); }

    UITextInputTraits& traits() { return traits_; }
    const UITextInputTraits& traits() const { return traits_; }
    bool isSecureTextEntry() const { return traits_.secureTextEntry; }
    void setSecureTextEntry(bool secure);
    UIKeyboardType keyboardType() const { return traits_.keyboardType; }
    void setKeyboardType(UIKeyboardType type) { traits_.keyboardType = type; }
    UIReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { traits_.returnKeyType = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return traits_.autocapitalizationType; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { traits_.autocapitalizationType = type; }
    UITextAutocorrectionType autocorrectionType() const { return traits_.autocorrectionType; }
    void setAutocorrectionType(UITextAutocorrectionType type) { traits_.autocorrectionType = type; }

    bool isEditing() const { return editing_.isEditing(); }
    // What the field draws (bullets for a secure field).
    std::string displayedText() const;
    bool isClearButtonShown() const;
    // What a tap on the clear button does.
    void clearButtonTapped();

    virtual CGRect borderRectForBounds(const CGRect& bounds) const { return bounds; }
    virtual CGRect textRectForBounds(const CGRect& bounds) const;
    virtual CGRect placeholderRectForBounds(const CGRect& bounds) const { return textRectForBounds(bounds); }
    virtual CGRect editingRectForBounds(const CGRect& bounds) const { return textRectForBounds(bounds); }
    virtual CGRect clearButtonRectForBounds(const CGRect& bounds) const;
    virtual CGRect leftViewRectForBounds(const CGRect& bounds) const;
    virtual CGRect rightViewRectForBounds(const CGRect& bounds) const;

    // UIKeyInput.
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    // The keyboard shows while the field is first responder, unless it has an input view of its own.
    bool wantsKeyboard() const override { return !inputView_; }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool resignFirstResponder() override;
    void forceResignFirstResponder() override;

    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    void endTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    CGSize sizeThatFits(CGSize size) const override;

protected:
    void firstResponderDropped() override;

private:
    // Ends the editing under way (flag, redraw, did-end, editing-did-end, notification); nothing when none is.
    void finishEditing();
    bool shows(UITextFieldViewMode mode) const;
    // Replaces the range after asking the delegate; true when it changed.
    bool replace(NSRange range, const std::string& replacement);

    std::weak_ptr<UITextFieldDelegate> delegate_;
    std::string text_, placeholder_;
    UIFontPtr font_;
    UIColorPtr textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::Left;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
    UIImagePtr background_;
    bool clearsOnBegin_ = false, adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> leftView_, rightView_, inputAccessoryView_, inputView_;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewMode::Never, rightViewMode_ = UITextFieldViewMode::Never;
    UITextInputTraits traits_;
    TextEditingSession editing_;
};

// The text view's delegate; every message is optional.
class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidEndEditing(UITextView&) {}
    virtual bool shouldChangeTextInRange(UITextView&, NSRange, const std::string& /*replacement*/) { return true; }
    virtual void textViewDidChange(UITextView&) {}
    virtual void textViewDidChangeSelection(UITextView&) {}
};

// A scrolling, wrapping, optionally editable text. Its content height is the height of the text laid out within
// its width less 8 points on each side (with the text metric in force), plus 8 above and below. Typing goes in at
// the selected range (at the end by default); "\n" is a line break, not the end of editing.
class UITextView : public UIScrollView, public UIKeyInput {
public:
    explicit UITextView(const CGRect& frame = CGRectZero);

    std::shared_ptr<UITextViewDelegate> textViewDelegate() const { return textDelegate_.lock(); }
    // Not owned; also the scroll view delegate.
    void setTextViewDelegate(const std::shared_ptr<UITextViewDelegate>& delegate);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const UIFontPtr& font() const { return font_; }
    void setFont(UIFontPtr font);
    const UIColorPtr& textColor() const { return textColor_; }
    void setTextColor(UIColorPtr color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    NSRange selectedRange() const { return selected_; }
    void setSelectedRange(NSRange range);
    unsigned dataDetectorTypes() const { return dataDetectors_; }
    void setDataDetectorTypes(unsigned types) { dataDetectors_ = types; }
    UITextInputTraits& traits() { return traits_; }
    const UITextInputTraits& traits() const { return traits_; }
    UIReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { traits_.returnKeyType = type; }
    void setAutocorrectionType(UITextAutocorrectionType type) { traits_.autocorrectionType = type; }
    const std::shared_ptr<UIView>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { inputAccessoryView_ = std::move(view); }
    bool isEditing() const { return editing_.isEditing(); }

    static constexpr double kInset = 8;

    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool canBecomeFirstResponder() const override { return editable_; }
    bool wantsKeyboard() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool resignFirstResponder() override;
    void forceResignFirstResponder() override;

    void setFrame(const CGRect& frame) override;
    void drawRect(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    CGSize sizeThatFits(CGSize size) const override;

protected:
    void firstResponderDropped() override;

private:
    // Ends the editing under way (flag, redraw, did-end, notification); nothing when none is.
    void finishEditing();
    void updateContentSize();
    bool replace(NSRange range, const std::string& replacement);

    std::weak_ptr<UITextViewDelegate> textDelegate_;
    std::string text_;
    UIFontPtr font_;
    UIColorPtr textColor_;
    NSTextAlignment alignment_ = NSTextAlignment::Left;
    bool editable_ = true;
    TextEditingSession editing_;
    NSRange selected_;
    bool selectionSet_ = false;  // without a selection typing goes to the end
    unsigned dataDetectors_ = 0;
    UITextInputTraits traits_;
    std::shared_ptr<UIView> inputAccessoryView_;
};

// The number of characters (code points) of UTF-8 text, and the byte offset of a character index.
size_t utf8Length(std::string_view text);
size_t utf8Offset(std::string_view text, size_t characters);

}  // namespace platform
