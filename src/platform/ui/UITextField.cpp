/*
 * Implements a one-line text field and a scrolling text view over UTF-8 strings, with ranges
 * counted in code points and converted to byte offsets just before an edit. Typing and backspace
 * in both go through replace(), which clamps the range, asks the delegate, changes the text and
 * then reports the change. A TextEditingSession in each holds the editing flag: becoming first
 * responder sets it, and finishEditing clears it and sends the end messages once, whichever way
 * focus was lost. The flag also decides which side views, clear button, caret and truncation the
 * field shows, so a change to it is followed by a request for layout or redraw.
 */
#include "platform/ui/UITextField.h"
#include <algorithm>
#include <cmath>
#include "platform/NotificationCenter.h"
#include "platform/ui/CGContext.h"
#include "platform/ThreadChecker.h"

namespace platform {

size_t utf8Length(std::string_view text) { return utf8Characters(text).size(); }

// Adds up the byte sizes of the characters before the index: in "aéb" index 2 gives 1 + 2 = 3. An
// index past the end gives the size of the text.
size_t utf8Offset(std::string_view text, size_t characters) {
    size_t offset = 0, count = 0;
    for (auto ch : utf8Characters(text)) {
        if (count++ == characters) break;
        offset += ch.size();
    }
    return std::min(offset, text.size());
}

namespace {

constexpr double kClearButtonSize = 19;

// The characters (code points) that what reads as the last character of the first `characters` takes: a
// backspace removes a flag or an emoji with its skin tone whole, not half of it.
size_t lastClusterLength(std::string_view text, size_t characters) {
    // The text is cut at the caret before it is split, so characters after the caret cannot join
    // the cluster being measured. The result is in code points, as ranges are, and is 0 at the
    // start of the text.
    auto clusters = textClusters(text.substr(0, utf8Offset(text, characters)));
    return clusters.empty() ? 0 : utf8Length(clusters.back());
}

void post(const char* name, Object* sender) { NotificationCenter::defaultCenter().post(name, sender); }

// Replaces a range of characters of UTF-8 text.
void replaceCharacters(std::string& text, NSRange range, const std::string& replacement) {
    // Both offsets are taken from the text before it changes. The end is converted separately
    // because characters differ in byte size, so a length in characters cannot be added to a byte
    // offset.
    size_t from = utf8Offset(text, range.location);
    size_t to = utf8Offset(text, range.location + range.length);
    text.replace(from, to - from, replacement);
}

// The range clamped to the text.
NSRange clampRange(std::string_view text, NSRange range) {
    size_t length = utf8Length(text);
    // The location is clamped first, so that the subtraction below cannot wrap around zero. With 5
    // characters, {3, 10} becomes {3, 2} and {9, 4} becomes {5, 0}.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    return range;
}

}  // namespace

// ---- the editing both keep ----

bool TextEditingSession::resign(const UIResponder& owner, const std::function<bool()>& mayEnd,
                                const std::function<bool()>& resign, const std::function<void()>& finish) {
    // No longer first responder (dropped, or never), an editing still under way ends here.
    if (!owner.isFirstResponder()) {
        finish();
        return true;
    }
    // A delegate that resigns the owner from inside its should-end question arrives here again;
    // answering false stops the question from being asked within itself.
    if (asking_) return false;
    if (!forcing_) {
        asking_ = true;
        bool may = mayEnd();
        asking_ = false;
        if (!may) return false;
    }
    // The responder's own resign may still refuse, and then the editing goes on. If losing focus
    // has already run finish through firstResponderDropped, the call below finds the editing ended
    // and sends nothing more.
    if (!resign()) return false;
    finish();
    return true;
}

// The flag is up only while the given call runs, so a resign() reached from inside it skips
// mayEnd, and later ones ask again.
void TextEditingSession::forceResign(const std::function<void()>& resign) {
    forcing_ = true;
    resign();
    forcing_ = false;
}

bool TextEditingSession::end() {
    if (!editing_) return false;
    // The flag is cleared before the owner tells anyone, so a delegate that ends the editing again
    // from its did-end message gets false here and no second round of messages goes out.
    editing_ = false;
    return true;
}

// ---- text field ----

UITextField::UITextField(const CGRect& frame) : UIControl(frame) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    font_ = UIFont::systemFontOfSize(UIFont::kLabelFontSize);
    textColor_ = UIColor::blackColor();
    setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
}

void UITextField::setText(std::string text) {
    SC_ASSERT_MAIN_THREAD();
    // One line: line breaks become spaces.
    std::replace(text.begin(), text.end(), '\n', ' ');
    text_ = std::move(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::setPlaceholder(std::string placeholder) {
    SC_ASSERT_MAIN_THREAD();
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void UITextField::setFont(UIFontPtr font) {
    SC_ASSERT_MAIN_THREAD();
    // A null font selects the default, since drawRect and sizeThatFits use font_ without checking
    // it.
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::kLabelFontSize);
    setNeedsDisplay();
}

void UITextField::setTextColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void UITextField::setTextAlignment(NSTextAlignment alignment) {
    SC_ASSERT_MAIN_THREAD();
    alignment_ = alignment;
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    SC_ASSERT_MAIN_THREAD();
    borderStyle_ = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::setBackground(UIImagePtr image) {
    SC_ASSERT_MAIN_THREAD();
    background_ = std::move(image);
    setNeedsDisplay();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    SC_ASSERT_MAIN_THREAD();
    clearButtonMode_ = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    // The old view has to leave the field first, or it would stay on as a subview that
    // layoutSubviews no longer places or hides. The new view's visibility and position come from
    // the next layout.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    SC_ASSERT_MAIN_THREAD();
    leftViewMode_ = mode;
    setNeedsLayout();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_) addSubview(rightView_);
    setNeedsLayout();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    SC_ASSERT_MAIN_THREAD();
    rightViewMode_ = mode;
    setNeedsLayout();
}

void UITextField::setSecureTextEntry(bool secure) {
    SC_ASSERT_MAIN_THREAD();
    traits_.secureTextEntry = secure;
    setNeedsDisplay();
}

// Two of the modes depend on the editing flag, which is why both the beginning and the end of
// editing ask for layout and redraw.
bool UITextField::shows(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewMode::Never: return false;
        case UITextFieldViewMode::WhileEditing: return editing_.isEditing();
        case UITextFieldViewMode::UnlessEditing: return !editing_.isEditing();
        case UITextFieldViewMode::Always: return true;
    }
    return false;
}

bool UITextField::isClearButtonShown() const {
    SC_ASSERT_MAIN_THREAD();
    // The clear button shows only over text, and gives way to a right view that shows.
    if (text_.empty() || !shows(clearButtonMode_)) return false;
    return !(rightView_ && shows(rightViewMode_));
}

std::string UITextField::displayedText() const {
    SC_ASSERT_MAIN_THREAD();
    if (!traits_.secureTextEntry) return text_;
    std::string bullets;
    // One bullet stands for one code point, not one byte: "é1" takes three bytes and shows two
    // bullets.
    for (size_t i = utf8Length(text_); i > 0; --i) bullets += "\u2022";
    return bullets;
}

CGRect UITextField::leftViewRectForBounds(const CGRect& b) const {
    SC_ASSERT_MAIN_THREAD();
    if (!leftView_) return CGRectZero;
    // The view keeps the size it already has and is only moved: a view 30 high in a field 44 high
    // is placed 7 down.
    CGSize s = leftView_->frame().size;
    return CGRectMake(b.origin.x, b.origin.y + std::round((b.size.height - s.height) / 2), s.width, s.height);
}

CGRect UITextField::rightViewRectForBounds(const CGRect& b) const {
    SC_ASSERT_MAIN_THREAD();
    if (!rightView_) return CGRectZero;
    CGSize s = rightView_->frame().size;
    return CGRectMake(CGRectGetMaxX(b) - s.width, b.origin.y + std::round((b.size.height - s.height) / 2), s.width,
                      s.height);
}

CGRect UITextField::clearButtonRectForBounds(const CGRect& b) const {
    SC_ASSERT_MAIN_THREAD();
    // The button ends 5 points short of the right edge: in a field 200 wide it spans 176 to 195.
    return CGRectMake(CGRectGetMaxX(b) - kClearButtonSize - 5, b.origin.y + std::round((b.size.height - kClearButtonSize) / 2),
                      kClearButtonSize, kClearButtonSize);
}

// Starts from the bounds less the border's inset and then gives up room to whatever shows at
// either side. In a bordered field 200 wide with a left view 30 wide and the clear button showing,
// the text runs from 30 to 176.
CGRect UITextField::textRectForBounds(const CGRect& b) const {
    SC_ASSERT_MAIN_THREAD();
    double inset = borderStyle_ == UITextBorderStyle::None ? 0 : 7;
    CGRect r = CGRectInset(b, inset, std::min(inset, 4.0));
    if (leftView_ && shows(leftViewMode_)) {
        double right = CGRectGetMaxX(leftViewRectForBounds(b));
        // The width shrinks by the same amount as the origin moves on the next line, so the right
        // edge stays put; it must come first because it reads the old origin. In the 200 wide
        // field the origin goes from 7 to 30 and the width from 186 to 163. A left view narrower
        // than the inset changes nothing.
        r.size.width -= std::max(0.0, right - r.origin.x);
        r.origin.x = std::max(r.origin.x, right);
    }
    double limit = CGRectGetMaxX(r);
    // Only one thing limits the right side, as the clear button gives way to a right view that
    // shows. The limit can fall left of the origin in a narrow field, so the width below stops at
    // 0.
    if (rightView_ && shows(rightViewMode_)) limit = std::min(limit, CGRectGetMinX(rightViewRectForBounds(b)));
    else if (isClearButtonShown()) limit = std::min(limit, CGRectGetMinX(clearButtonRectForBounds(b)));
    r.size.width = std::max(0.0, limit - r.origin.x);
    return r;
}

CGSize UITextField::sizeThatFits(CGSize size) const {
    double inset = borderStyle_ == UITextBorderStyle::None ? 0 : 8;
    // The width is passed through and only the height is fitted: a line height of 20.4 gives 21,
    // plus 16 when there is a border.
    return {size.width, std::ceil(font_->lineHeight()) + 2 * inset};
}

// Visibility is worked out afresh from the modes on each pass, so whatever changes a mode or the
// editing flag must call setNeedsLayout. Hidden views are still given a frame; the default
// rectangles read the size back from it, so repeated passes do not change it.
void UITextField::layoutSubviews() {
    CGRect b = bounds();
    if (leftView_) {
        leftView_->setHidden(!shows(leftViewMode_));
        leftView_->setFrame(leftViewRectForBounds(b));
    }
    if (rightView_) {
        rightView_->setHidden(!shows(rightViewMode_));
        rightView_->setFrame(rightViewRectForBounds(b));
    }
}

bool UITextField::becomeFirstResponder() {
    // A field that already has focus says yes without asking the delegate or sending the begin
    // messages again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!UIControl::becomeFirstResponder()) return false;
    // Editing begins only once the focus is really taken, and before the delegate hears of it, so
    // isEditing() is already true inside textFieldDidBeginEditing.
    editing_.begin();
    // This empties the text directly, not through replace(), so no should-change question is asked
    // and no editing-changed is sent.
    if (clearsOnBegin_) text_.clear();
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    post(UITextFieldTextDidBeginEditingNotification, this);
    return true;
}

bool UITextField::canResignFirstResponder() const { return true; }

void UITextField::forceResignFirstResponder() {
    editing_.forceResign([this] { UIResponder::forceResignFirstResponder(); });
}

bool UITextField::resignFirstResponder() {
    // The session decides the order and the field supplies the steps; without a delegate the
    // editing may end. The call to UIControl's version must stay qualified, since a plain
    // resignFirstResponder() would come straight back here.
    return editing_.resign(
        *this, [this] { auto d = delegate(); return !d || d->textFieldShouldEndEditing(*this); },
        [this] { return UIControl::resignFirstResponder(); }, [this] { finishEditing(); });
}

// Focus is already gone at this point, so the should-end question is skipped and only the end is
// reported.
void UITextField::firstResponderDropped() { finishEditing(); }

void UITextField::finishEditing() {
    // The caret, the clear button and the side views drawn while editing go with the editing.
    if (!editing_.end()) return;
    // The delegate or an action target may let go of the last reference to the field; this one
    // keeps it alive until the notification has been posted.
    auto keep = weak_from_this().lock();
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    post(UITextFieldTextDidEndEditingNotification, this);
}

bool UITextField::replace(NSRange range, const std::string& replacement) {
    // Clamping comes before the question, so the delegate is shown the range that will really be
    // replaced.
    range = clampRange(text_, range);
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    replaceCharacters(text_, range, replacement);
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    post(UITextFieldTextDidChangeNotification, this);
    return true;
}

// Splits the text at line breaks and treats each break as a press of the return key: "ab\ncd"
// appends "ab", runs the return key, then appends "cd".
void UITextField::insertText(const std::string& text) {
    size_t start = 0;
    // The start may equal the size: after the break in "ab\n" it is 3, the remaining part is empty
    // and the loop ends there.
    while (start <= text.size()) {
        size_t newline = text.find('\n', start);
        std::string part = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // Empty parts are skipped, so a lone "\n" does not ask the delegate about a change. The
        // length is counted anew for each part because the text may have changed since the last
        // one.
        if (!part.empty()) replace({utf8Length(text_), 0}, part);
        if (newline == std::string::npos) break;
        // The return key.
        auto keep = std::static_pointer_cast<UIControl>(weak_from_this().lock());
        // The delegate may release the field here; keep holds it until the action below has been
        // sent.
        if (auto d = delegate()) d->textFieldShouldReturn(*this);
        sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        start = newline + 1;
    }
}

void UITextField::deleteBackward() {
    size_t length = utf8Length(text_);
    size_t last = lastClusterLength(text_, length);
    // Going through replace() asks the delegate about a deletion too, as an empty replacement. For
    // "ab" followed by a flag of two code points, the length is 4 and the range is {2, 2}. An
    // empty field asks nothing.
    if (length > 0) replace({length - last, last}, "");
}

void UITextField::clearButtonTapped() {
    SC_ASSERT_MAIN_THREAD();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    // Checked after the question because the delegate may have emptied the text itself, in which
    // case there is no change left to report.
    if (text_.empty()) return;
    text_.clear();
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    post(UITextFieldTextDidChangeNotification, this);
}

void UITextField::endTrackingWithTouch(const UITouch& touch, const UIEvent*) {
    CGPoint p = touch.locationInView(this);
    // A finger lifted outside the field cancels the tap: it neither clears nor takes focus.
    if (!CGRectContainsPoint(bounds(), p)) return;
    // The target is 5 points larger on each side than the drawn button, 29 points square instead
    // of 19. A tap on it returns before the focus is taken, so clearing a field at rest does not
    // start editing.
    if (isClearButtonShown() && CGRectContainsPoint(CGRectInset(clearButtonRectForBounds(bounds()), -5, -5), p)) {
        clearButtonTapped();
        return;
    }
    becomeFirstResponder();
}

void UITextField::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = borderRectForBounds(bounds());
    // A background image takes the place of the drawn border, though the border style still sets
    // the text's inset.
    if (background_) {
        background_->drawInRect(*c, b);
    } else if (borderStyle_ != UITextBorderStyle::None) {
        // A stroke lies half on each side of its path, so the half point inset keeps the 1 point
        // line inside the bounds.
        CGRect box = CGRectInset(b, 0.5, 0.5);
        c->setFillColor(UIColor::whiteColor());
        c->setLineWidth(1);
        if (borderStyle_ == UITextBorderStyle::RoundedRect) {
            double r = 6;
            CGPath path;
            // The corners go round from the top left to the bottom left. With y growing downwards,
            // the angle 1.5 pi points up, so this first arc runs from the left side to the top.
            path.arc(CGRectGetMinX(box) + r, CGRectGetMinY(box) + r, r, M_PI, 1.5 * M_PI, false);
            path.arc(CGRectGetMaxX(box) - r, CGRectGetMinY(box) + r, r, 1.5 * M_PI, 2 * M_PI, false);
            path.arc(CGRectGetMaxX(box) - r, CGRectGetMaxY(box) - r, r, 0, 0.5 * M_PI, false);
            path.arc(CGRectGetMinX(box) + r, CGRectGetMaxY(box) - r, r, 0.5 * M_PI, M_PI, false);
            path.close();
            c->beginPath();
            c->addPath(path);
            c->setStrokeColor(UIColor::colorWithWhite(0.7));
            c->drawPath(CGPathDrawingMode::FillStroke);
        } else {
            c->fillRect(box);
            c->setStrokeColor(borderStyle_ == UITextBorderStyle::Line ? UIColor::blackColor() : UIColor::colorWithWhite(0.5));
            c->strokeRect(box);
        }
    }
    bool placeholder = text_.empty();
    // An empty field uses the placeholder's rectangle even while it is being edited.
    CGRect r = placeholder ? placeholderRectForBounds(bounds()) : isEditing() ? editingRectForBounds(bounds())
                                                                            : textRectForBounds(bounds());
    // A field that shrinks its text to fit (a quantity between its buttons) shows a large number whole in a
    // smaller font, down to its smallest size, rather than cutting its digits.
    UIFontPtr font = font_;
    if (adjustsFontSize_ && !placeholder) {
        const std::string shown = displayedText();
        // The floor of 1 matters when no minimum is set, as minimumFontSize_ is then 0 and the
        // loop could otherwise reach a font of no size.
        const double minimum = std::max(1.0, minimumFontSize_);
        // Steps down a point at a time and checks the next size before taking it: 17 with a
        // minimum of 10 can go down to 10 but not below. Text still too wide at that size is
        // truncated when drawn.
        while (sizeWithFont(shown, font).width > r.size.width && font->pointSize() - 1 >= minimum)
            font = font->fontWithSize(font->pointSize() - 1);
    }
    double h = font->lineHeight();
    CGRect line = CGRectMake(r.origin.x, r.origin.y + std::round((r.size.height - h) / 2), r.size.width, h);
    // A disabled field keeps its text colour: forms disable fields that show a choice made elsewhere (a country,
    // a date), and greyed that choice would read as the pale placeholder of a field left empty.
    c->setFillColor(placeholder ? UIColor::colorWithWhite(0.7) : textColor_);
    // Typing goes on at the end: a text wider than the field is cut at its head while edited, so the characters
    // just typed stay in sight beside the caret; at rest it reads from its start.
    NSLineBreakMode cut = isEditing() && !placeholder ? NSLineBreakMode::TruncateHead : NSLineBreakMode::TruncateTail;
    c->drawText(placeholder ? placeholder_ : displayedText(), line, font, cut, alignment_);
    if (isEditing()) {
        // The caret after the text.
        double width = placeholder ? 0 : std::min(r.size.width, sizeWithFont(displayedText(), font).width);
        // The text width above is capped at the rectangle, so the caret stays at the edge of a
        // truncated text. For a rectangle from 7 to 193 and a text 60 wide, x is 67 when left
        // aligned, 193 when right aligned and 100 + 30 = 130 when centred.
        double x = alignment_ == NSTextAlignment::Left ? r.origin.x + width
                   : alignment_ == NSTextAlignment::Right ? CGRectGetMaxX(r)
                                                          : CGRectGetMidX(r) + width / 2;
        c->setFillColor(UIColor::colorWithRed(0.26, 0.42, 0.95));
        c->fillRect(CGRectMake(x + 1, line.origin.y, 2, h));
    }
    if (isClearButtonShown()) {
        CGRect cb = clearButtonRectForBounds(bounds());
        c->setFillColor(UIColor::colorWithWhite(0.7));
        c->fillEllipseInRect(cb);
        c->setStrokeColor(UIColor::whiteColor());
        c->setLineWidth(2);
        double mx = CGRectGetMidX(cb), my = CGRectGetMidY(cb);
        c->beginPath();
        c->moveToPoint(mx - 4, my - 4);
        c->addLineToPoint(mx + 4, my + 4);
        // Moving without drawing starts the second stroke of the cross, so the two diagonals are
        // not joined by a line.
        c->moveToPoint(mx + 4, my - 4);
        c->addLineToPoint(mx - 4, my + 4);
        c->strokePath();
    }
}

// ---- text view ----

UITextView::UITextView(const CGRect& frame) : UIScrollView(frame) {
    font_ = UIFont::systemFontOfSize(UIFont::kSystemFontSize + 3);
    textColor_ = UIColor::blackColor();
    setBackgroundColor(UIColor::whiteColor());
    setContentMode(UIViewContentMode::Redraw);
    // The font must be set before this, because measuring the content uses its line height.
    updateContentSize();
}

void UITextView::setTextViewDelegate(const std::shared_ptr<UITextViewDelegate>& delegate) {
    // The delegate is held here as well as in the scroll view, because the scroll view's delegate
    // type has no text messages.
    textDelegate_ = delegate;
    setDelegate(delegate);
}

void UITextView::setText(std::string text) {
    text_ = std::move(text);
    // A selection must stay inside the new text: {8, 2} becomes {5, 0} when only 5 characters
    // remain.
    if (selectionSet_) selected_ = clampRange(text_, selected_);
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setFont(UIFontPtr font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::kSystemFontSize + 3);
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setTextColor(UIColorPtr color) {
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    // The delegate may refuse to end the editing and leave the view first responder, so insertText
    // and deleteBackward check editable_ for themselves.
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void UITextView::setSelectedRange(NSRange range) {
    selected_ = clampRange(text_, range);
    // Nothing sets this back, so from the first call on typing follows selected_ and no longer
    // goes to the end by default.
    selectionSet_ = true;
    if (auto d = textViewDelegate()) d->textViewDidChangeSelection(*this);
}

void UITextView::setFrame(const CGRect& frame) {
    UIScrollView::setFrame(frame);
    // A new width wraps the text differently and so changes the content height.
    updateContentSize();
}

CGSize UITextView::sizeThatFits(CGSize size) const {
    double width = size.width > 0 ? size.width : bounds().size.width;
    // The width is kept to at least 1, as a view made with the default empty frame would otherwise
    // measure its text at -16.
    double textWidth = std::max(1.0, width - 2 * kInset);
    CGSize text = sizeWithFont(text_, font_, CGSize{textWidth, 0}, NSLineBreakMode::WordWrap);
    // An empty text still takes one line: with a line height of 20 the result is 20 + 16 = 36.
    double height = std::max(text.height, font_->lineHeight());
    return {width, std::ceil(height + 2 * kInset)};
}

void UITextView::updateContentSize() { setContentSize(sizeThatFits({bounds().size.width, 0})); }

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!editable_ || !window()) return false;
    if (auto d = textViewDelegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!UIScrollView::becomeFirstResponder()) return false;
    // As in the text field, the flag goes up only after the focus is taken and before the delegate
    // is told.
    editing_.begin();
    setNeedsDisplay();
    if (auto d = textViewDelegate()) d->textViewDidBeginEditing(*this);
    post(UITextViewTextDidBeginEditingNotification, this);
    return true;
}

bool UITextView::canResignFirstResponder() const { return true; }

void UITextView::forceResignFirstResponder() {
    editing_.forceResign([this] { UIResponder::forceResignFirstResponder(); });
}

bool UITextView::resignFirstResponder() {
    return editing_.resign(
        *this, [this] { auto d = textViewDelegate(); return !d || d->textViewShouldEndEditing(*this); },
        [this] { return UIScrollView::resignFirstResponder(); }, [this] { finishEditing(); });
}

void UITextView::firstResponderDropped() { finishEditing(); }

void UITextView::finishEditing() {
    if (!editing_.end()) return;
    // Keeps the view alive should the delegate release it in textViewDidEndEditing, since the
    // notification still needs it as sender.
    auto keep = weak_from_this().lock();
    setNeedsDisplay();
    if (auto d = textViewDelegate()) d->textViewDidEndEditing(*this);
    post(UITextViewTextDidEndEditingNotification, this);
}

bool UITextView::replace(NSRange range, const std::string& replacement) {
    range = clampRange(text_, range);
    if (auto d = textViewDelegate(); d && !d->shouldChangeTextInRange(*this, range, replacement)) return false;
    replaceCharacters(text_, range, replacement);
    // The caret moves to just after the new text: replacing {3, 2} with "abc" leaves {6, 0}.
    if (selectionSet_) selected_ = {range.location + utf8Length(replacement), 0};
    // The content size is brought up to date before the delegate is told, so a view that grows
    // with its text can read the new height in textViewDidChange.
    updateContentSize();
    setNeedsDisplay();
    if (auto d = textViewDelegate()) d->textViewDidChange(*this);
    post(UITextViewTextDidChangeNotification, this);
    return true;
}

void UITextView::insertText(const std::string& text) {
    if (!editable_) return;
    // A line break goes in like any other character, and a selection that is not empty is replaced
    // by the typed text.
    replace(selectionSet_ ? selected_ : NSRange{utf8Length(text_), 0}, text);
}

void UITextView::deleteBackward() {
    if (!editable_) return;
    NSRange at = selectionSet_ ? selected_ : NSRange{utf8Length(text_), 0};
    // A selected range is deleted as it is; a bare caret takes the whole cluster before it, and at
    // the start of the text there is nothing to delete.
    if (at.length == 0) {
        if (at.location == 0) return;
        size_t last = lastClusterLength(text_, at.location);
        at = {at.location - last, last};
    }
    replace(at, "");
}

void UITextView::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    // Only a touch that did not scroll starts editing. The end of a drag goes to the scroll view,
    // as do touches on a text that cannot be edited.
    if (editable_ && !isDragging()) becomeFirstResponder();
    else UIScrollView::touchesEnded(touches, event);
}

void UITextView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGSize content = contentSize();
    c->setFillColor(textColor_);
    // The width less both insets is the one sizeThatFits measured with, so the lines break where
    // the content height assumes they do.
    c->drawText(text_, CGRectMake(kInset, kInset, content.width - 2 * kInset, content.height), font_,
                NSLineBreakMode::WordWrap, alignment_);
}

}  // namespace platform
