/*
 * A control for choosing a whole number with a minus button, a text field and a plus button.
 * Button presses, typed numbers and changed limits all go through setQuantity, which snaps the
 * number to a grid that starts at lowest_ and advances by step_, then refreshes the field and the
 * buttons. During typing just the layout follows the text; the number is taken when editing ends.
 * Value-changed events come from plus, minus and an end of editing that yields a number, not from
 * setQuantity, so code that calls a setter gets no event.
 */
#include "toolkit/ZDRQuantityChangeControl.h"
#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/ZDRQuantityIconFactory.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// A whole number at the start of the text after blanks, with an optional sign; none when there is no digit.
// Numbers beyond the 32-bit range are held at its ends.
std::optional<int64_t> scanQuantityText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    int64_t value = 0;
    // The cap is one above INT_MAX so that a minus sign can still reach INT_MIN, and it keeps
    // value * 10 within 64 bits however long the text is. "12abc" gives 12, and "99999999999" ends
    // as 2147483647.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT_MAX) + 1);
    value = negative ? -value : value;
    return std::clamp<int64_t>(value, INT_MIN, INT_MAX);
}

std::shared_ptr<UIButton> quantityStepButton(int type) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setShowsTouchWhenHighlighted(true);
    // sizeThatFits and layoutSubviews take the button's width and height from these bounds.
    button->setBounds(CGRectMake(0, 0, 40, 40));
    button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    ZDRQuantityIconFactory icons;
    icons.setThickness(4);
    button->setImage(icons.imageForType(type, CGSizeMake(20, 20)), UIControlStateNormal);
    return button;
}

}  // namespace

// The field's delegate: an object of its own, since the field holds its delegate weakly through a shared pointer
// that the control cannot give out of its constructor.
class ZDRQuantityChangeControl::FieldDelegate : public UITextFieldDelegate {
public:
    explicit FieldDelegate(ZDRQuantityChangeControl& control) : control_(control) {}
    bool shouldChangeCharactersInRange(UITextField&, NSRange, const std::string&) override {
        std::weak_ptr<bool> alive = control_.alive_;
        ZDRQuantityChangeControl* control = &control_;
        // The field asks before its text changes, so measuring is posted to the main loop, to run
        // once the new text is in place. The weak pointer expires with the control, so a call
        // still queued by then does nothing.
        MainLoop::post([alive, control] {
            if (alive.lock()) control->textFieldDidChange();
        });
        return true;
    }
    void textFieldDidBeginEditing(UITextField&) override { control_.textFieldDidChange(); }
    void textFieldDidEndEditing(UITextField&) override { control_.textFieldDidEndEditing(); }
    bool textFieldShouldReturn(UITextField& field) override {
        field.resignFirstResponder();
        return true;
    }

private:
    ZDRQuantityChangeControl& control_;
};

ZDRQuantityChangeControl::ZDRQuantityChangeControl(const CGRect& frame)
    : UIControl(frame), fieldDelegate_(std::make_shared<FieldDelegate>(*this)) {
    buildParts();
}

ZDRQuantityChangeControl::~ZDRQuantityChangeControl() {
    *alive_ = false;
    // The delegate refers to the control by plain reference, so a field that is kept alive
    // elsewhere must be detached here.
    if (field_) field_->setDelegate(nullptr);
}

void ZDRQuantityChangeControl::buildParts() {
    // Parts from an earlier call are removed first, so building again does not leave two sets in
    // the view.
    if (field_) field_->removeFromSuperview();
    if (decButton_) decButton_->removeFromSuperview();
    if (incButton_) incButton_->removeFromSuperview();
    if (backgroundView_) backgroundView_->removeFromSuperview();

    field_ = newDefaultTextField();
    field_->setDelegate(fieldDelegate_);
    // This field takes an accessory view: the number pad with a bar whose "Done" ends the editing.
    field_->setKeyboardType(UIKeyboardType::NumberPad);
    toolbar_ = std::make_shared<UIToolbar>();
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Weak, because the field holds the toolbar, the toolbar the item and the item this closure; a
    // strong pointer would close a cycle that keeps them all alive.
    auto field = std::weak_ptr<UITextField>(field_);
    auto done = std::make_shared<UIBarButtonItem>("Done", UIBarButtonItemStyle::Done, [field](UIBarButtonItem&) {
        if (auto f = field.lock()) f->resignFirstResponder();
    });
    toolbar_->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace), done});
    // Sized to fit: the screen's width, a bar's height.
    toolbar_->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 44));
    field_->setInputAccessoryView(toolbar_);
    addSubview(field_);

    decButton_ = newDefaultDecButton();
    decButton_->addTarget(this, [this](UIControl&, const UIEvent*) { minus(); }, UIControlEventTouchUpInside);
    addSubview(decButton_);
    incButton_ = newDefaultIncButton();
    incButton_->addTarget(this, [this](UIControl&, const UIEvent*) { plus(); }, UIControlEventTouchUpInside);
    addSubview(incButton_);

    backgroundView_ = newDefaultBackgroundView();
    insertSubviewAtIndex(backgroundView_, 0);

    setNeedsLayout();
    updateUI();
}

std::shared_ptr<UITextField> ZDRQuantityChangeControl::newDefaultTextField() {
    auto field = std::make_shared<UITextField>();
    field->setBorderStyle(UITextBorderStyle::None);
    field->setFont(UIFont::boldSystemFontOfSize(24));
    field->setTextColor(UIColor::blackColor());
    field->setAdjustsFontSizeToFitWidth(true);
    field->setMinimumFontSize(8);
    field->setTextAlignment(NSTextAlignment::Center);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    field->traits().autocorrectionType = UITextAutocorrectionType::No;
    field->traits().autocapitalizationType = UITextAutocapitalizationType::None;
    // Editing starts with an empty field; if it is left empty, textFieldDidEndEditing puts the old
    // quantity back.
    field->setClearsOnBeginEditing(true);
    return field;
}

std::shared_ptr<UIView> ZDRQuantityChangeControl::newDefaultBackgroundView() {
    auto view = std::make_shared<UIView>();
    view->setBackgroundColor(UIColor::lightGrayColor());
    return view;
}

std::shared_ptr<UIButton> ZDRQuantityChangeControl::newDefaultDecButton() {
    return quantityStepButton(ZDRQuantityIconFactory::Minus);
}

std::shared_ptr<UIButton> ZDRQuantityChangeControl::newDefaultIncButton() {
    return quantityStepButton(ZDRQuantityIconFactory::Plus);
}

// Rounds up to the next grid point, but holds the sum at highest first, so near the top it falls
// back to the last point that fits. With lowest 1, step 5 and highest 20, 7 becomes 11 (7 + 4 =
// 11, which is on the grid), while 18 becomes 16 (22 is held at 20, 19 above lowest, less the
// remainder 4). Lowest is applied last: it wins if the limits cross, and the remainder is not
// taken of a negative number.
int32_t ZDRQuantityChangeControl::snapToGrid(int64_t q, int32_t lowest, int32_t step, int32_t highest) {
    int64_t s = std::max<int32_t>(step, 1);
    int64_t v = std::min<int64_t>(highest, q + s - 1);
    v = std::max<int64_t>(v, lowest);
    int64_t d = v - lowest;
    return static_cast<int32_t>(lowest + d - d % s);
}

void ZDRQuantityChangeControl::setQuantity(int64_t quantity) {
    SC_ASSERT_MAIN_THREAD();
    quantity_ = snapToGrid(quantity, lowest_, step_, highest_);
    setNeedsLayout();
    updateUI();
}

void ZDRQuantityChangeControl::setStep(int32_t step) {
    SC_ASSERT_MAIN_THREAD();
    step = std::max<int32_t>(step, 1);
    if (step == step_) return;
    step_ = step;
    // The quantity may be off the new grid: with lowest 0 and highest 20, 7 becomes 10 when the
    // step goes from 1 to 5.
    setQuantity(quantity_);
}

void ZDRQuantityChangeControl::setLowest(int32_t lowest) {
    SC_ASSERT_MAIN_THREAD();
    if (lowest == lowest_) return;
    lowest_ = lowest;
    // The grid starts at lowest_, so a quantity still in range can move too: with step 5 and
    // highest 20, 10 becomes 11 when lowest goes from 0 to 1.
    setQuantity(quantity_);
}

void ZDRQuantityChangeControl::setHighest(int32_t highest) {
    SC_ASSERT_MAIN_THREAD();
    if (highest == highest_) return;
    highest_ = highest;
    setQuantity(quantity_);
}

void ZDRQuantityChangeControl::setBackgroundView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (view == backgroundView_) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 keeps the background behind the field and buttons. A null view leaves the control
    // without one, which layoutSubviews allows for.
    if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
    setNeedsLayout();
}

void ZDRQuantityChangeControl::updateUI() {
    SC_ASSERT_MAIN_THREAD();
    // Replaces what was typed with the number in force, which may differ after snapping.
    field_->setText(std::to_string(quantity_));
    decButton_->setEnabled(lowest_ < quantity_);
    incButton_->setEnabled(quantity_ < highest_);
}

void ZDRQuantityChangeControl::plus() {
    SC_ASSERT_MAIN_THREAD();
    // Ending the editing first commits a typed number, so the step is added to that and not to the
    // older quantity. That commit sends its own value-changed event.
    field_->endEditing(false);
    // Widened before adding, so a quantity near INT_MAX cannot overflow before snapToGrid limits
    // it.
    setQuantity(int64_t(quantity_) + step_);
    layoutIfNeededAnimated(true);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void ZDRQuantityChangeControl::minus() {
    SC_ASSERT_MAIN_THREAD();
    field_->endEditing(false);
    // Rounding up does not swallow the step: from 11 with lowest 1 and step 5, the target 6
    // becomes 10 and is cut back to 6.
    setQuantity(int64_t(quantity_) - step_);
    layoutIfNeededAnimated(true);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void ZDRQuantityChangeControl::layoutIfNeededAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!animated) {
        layoutIfNeeded();
        return;
    }
    UIView::beginAnimations("quantity layout");
    UIView::setAnimationBeginsFromCurrentState(true);
    // Frames set inside the animation block are the ones animated, so the layout must run here.
    // Callers mark the layout as needed beforehand; otherwise nothing moves.
    layoutIfNeeded();
    UIView::commitAnimations();
}

CGSize ZDRQuantityChangeControl::fieldSizeForText(const std::string* text) const {
    SC_ASSERT_MAIN_THREAD();
    const UIFontPtr& font = field_->font();
    // The smallest field has room for three digits and a bar, so the buttons stay put while short
    // numbers change. Longer text gets its own width plus a bar.
    CGSize minimum = sizeWithFont("123|", font);
    if (!text) return minimum;
    CGSize size = sizeWithFont(*text, font);
    return CGSizeMake(std::max(size.width + sizeWithFont("|", font).width, minimum.width),
                      std::max(size.height, minimum.height));
}

CGSize ZDRQuantityChangeControl::sizeThatFits(CGSize) const {
    // Measured with the highest value, not the current one, so the fitting size stays the same as
    // the quantity changes. The size offered by the caller is ignored.
    std::string text = std::to_string(highest_);
    CGSize field = fieldSizeForText(&text);
    CGSize dec = decButton_->bounds().size, inc = incButton_->bounds().size;
    return CGSizeMake(field.width + dec.width + inc.width, std::max({field.height, dec.height, inc.height}));
}

void ZDRQuantityChangeControl::layoutSubviews() {
    UIControl::layoutSubviews();
    double W = bounds().size.width, H = bounds().size.height;
    CGSize dec = decButton_->bounds().size, inc = incButton_->bounds().size;
    // Measured from the field's text and not from quantity_, so the field grows and shrinks during
    // typing.
    double f = fieldSizeForText(&field_->text()).width;
    // With width 120, two buttons of 40 and a text width of 60, the field is cut to 40 and
    // everything fits. An expandable control keeps 60, and when centred it runs from -10 to 130,
    // past both edges.
    if (!expandable_ && f + dec.width + inc.width > W) f = W - dec.width - inc.width;
    double minusX = 0, fieldX = 0, plusX = 0, fieldWidth = f;
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignment::Center:
        fieldX = (W - f) / 2, minusX = fieldX - dec.width, plusX = fieldX + f;
        break;
    case UIControlContentHorizontalAlignment::Left:
        minusX = 0, fieldX = dec.width, plusX = dec.width + f;
        break;
    case UIControlContentHorizontalAlignment::Right:
        plusX = W - inc.width, fieldX = plusX - f, minusX = fieldX - dec.width;
        break;
    case UIControlContentHorizontalAlignment::Fill:
        // Fill pins the buttons to the edges and gives the field all the space between, whatever
        // its text measures.
        minusX = 0, fieldX = dec.width, plusX = W - inc.width, fieldWidth = W - dec.width - inc.width;
        break;
    }
    decButton_->setFrame(CGRectMake(minusX, 0, dec.width, dec.height));
    field_->setFrame(CGRectMake(fieldX, 0, fieldWidth, H));
    incButton_->setFrame(CGRectMake(plusX, 0, inc.width, inc.height));
    // The background covers just the area of the three parts, so it is placed after them and
    // follows them beyond the bounds.
    if (backgroundView_)
        backgroundView_->setFrame(CGRectUnion(CGRectUnion(decButton_->frame(), field_->frame()), incButton_->frame()));
}

void ZDRQuantityChangeControl::textFieldDidChange() {
    setNeedsLayout();
    layoutIfNeededAnimated(true);
}

void ZDRQuantityChangeControl::textFieldDidEndEditing() {
    if (auto number = scanQuantityText(field_->text())) {
        setQuantity(*number);
        sendActionsForControlEvents(UIControlEventValueChanged);
    } else {
        // Text without a number leaves the quantity as it was: the field shows it again and no
        // event is sent.
        setNeedsLayout();
        updateUI();
    }
    layoutIfNeededAnimated(true);
}
