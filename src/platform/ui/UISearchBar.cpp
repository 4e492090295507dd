/*
 * Combines a text field, an optional cancel button and an optional row of scope segments into one
 * bar, and turns their events into messages. Field events come in through FieldBridge, taps and
 * segment changes through targets; the delegate hears first and the display hook, where it is told
 * too, second. The button and the segments are made once and only added or removed as they are
 * shown or hidden, after which layoutSubviews() shares out the room. The background is painted in
 * drawRect() from the tint or the bar style.
 */
#include "platform/ui/UISearchBar.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIWords.h"
#include <algorithm>
#include <cmath>

namespace platform {

// Passes the field's delegate messages on to the bar's delegate.
class UISearchBar::FieldBridge : public UITextFieldDelegate {
public:
    explicit FieldBridge(UISearchBar& bar) : bar_(bar) {}
    bool textFieldShouldBeginEditing(UITextField&) override {
        auto d = bar_.delegate();
        // Without a delegate the answer is yes, here and in the other two questions, so a bar on
        // its own can be edited freely.
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(UITextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
        if (auto h = bar_.displayHook()) h->searchBarDidBeginEditing(bar_);
    }
    bool textFieldShouldEndEditing(UITextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldEndEditing(bar_);
    }
    void textFieldDidEndEditing(UITextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
    }
    bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& replacement) override {
        auto d = bar_.delegate();
        return !d || d->shouldChangeTextInRange(bar_, range, replacement);
    }
    bool textFieldShouldReturn(UITextField&) override {
        // The keyboard's return key counts as the search button. The bar runs no search itself;
        // that is left to the delegate.
        if (auto d = bar_.delegate()) d->searchBarSearchButtonClicked(bar_);
        return true;
    }

private:
    // A plain reference: the bridge must not be used once its bar is gone.
    UISearchBar& bar_;
};

UISearchBar::UISearchBar(const CGRect& frame) : UIView(frame) {
    // A frame without height gets the standard one, and then a missing width becomes 320. A frame
    // with a height is taken as it is, even if its width is 0.
    if (frame.size.height == 0) setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width > 0 ? frame.size.width : 320, kHeight));
    field_ = std::make_shared<UITextField>();
    field_->setBorderStyle(UITextBorderStyle::RoundedRect);
    field_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field_->setReturnKeyType(UIReturnKeyType::Search);
    field_->setFont(UIFont::systemFontOfSize(15));
    field_->traits().autocapitalizationType = UITextAutocapitalizationType::None;
    bridge_ = std::make_shared<FieldBridge>(*this);
    field_->setDelegate(bridge_);
    // Typing is reported through this event, while setText() calls tellTextChanged() itself.
    field_->addTarget(
        this,
        [this](UIControl&, const UIEvent*) { tellTextChanged(); }, UIControlEventEditingChanged);
    addSubview(field_);
    // The bar and its field draw their own ground and border to their width: when the bar takes another width
    // (a turned device, a table that grew) both draw again, else the old picture would keep the old width.
    setContentMode(UIViewContentMode::Redraw);
    field_->setContentMode(UIViewContentMode::Redraw);

    // Made here but not yet a subview, so that its title and target are ready whenever
    // setShowsCancelButton() adds it.
    cancel_ = std::make_shared<UIButton>();
    cancel_->setTitle(uiWord("cancel", "Cancel"), UIControlStateNormal);
    cancel_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
    cancel_->setContentEdgeInsets(UIEdgeInsetsMake(0, 8, 0, 8));
    cancel_->addTarget(
        this,
        [this](UIControl&, const UIEvent*) {
            if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
            if (auto h = displayHook()) h->searchBarCancelClicked(*this);
        },
        UIControlEventTouchUpInside);

    scope_ = std::make_shared<UISegmentedControl>();
    scope_->setSegmentedControlStyle(UISegmentedControlStyle::Bar);
    scope_->addTarget(
        this,
        [this](UIControl&, const UIEvent*) {
            if (auto d = delegate()) d->selectedScopeButtonIndexDidChange(*this, scope_->selectedSegmentIndex());
            if (auto h = displayHook()) h->searchBarScopeDidChange(*this, scope_->selectedSegmentIndex());
        },
        UIControlEventValueChanged);
}

void UISearchBar::setText(const std::string& text) {
    // Text that is already there sends no message, so a delegate that writes the same text back
    // from textDidChange doesn't loop.
    if (text == field_->text()) return;
    field_->setText(text);
    tellTextChanged();
}

void UISearchBar::tellTextChanged() {
    if (auto d = delegate()) d->textDidChange(*this, field_->text());
    // The text is read again, as the delegate may have changed it a moment before.
    if (auto h = displayHook()) h->searchBarTextDidChange(*this, field_->text());
}

// The button is added or removed at once, animated or not; the field takes up or gives back the
// room at the next layout.
void UISearchBar::setShowsCancelButton(bool shows, bool animated) {
    showsCancel_ = shows;
    if (shows) addSubview(cancel_);
    else cancel_->removeFromSuperview();
    if (animated) UIView::animateWithDuration(0.25, [&] { noteAnimatedChange(); });
    setNeedsLayout();
}

// The bar's own frame is not changed here: whoever shows the scope row must give the bar the extra
// height.
void UISearchBar::setShowsScopeBar(bool shows) {
    showsScope_ = shows;
    if (shows) addSubview(scope_);
    else scope_->removeFromSuperview();
    setNeedsLayout();
}

void UISearchBar::setScopeButtonTitles(std::vector<std::string> titles) {
    scopeTitles_ = std::move(titles);
    scope_->removeAllSegments();
    for (size_t i = 0; i < scopeTitles_.size(); ++i) scope_->insertSegmentWithTitle(scopeTitles_[i], long(i));
    // Selected after the insertion, since the segment has to exist first. An empty list leaves no
    // segment to select.
    if (!scopeTitles_.empty()) scope_->setSelectedSegmentIndex(0);
    setNeedsLayout();
}

void UISearchBar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    setNeedsDisplay();
}

void UISearchBar::setTintColor(UIColorPtr color) {
    // A null colour brings back the colour of the bar style. The scope segments are given the same
    // tint.
    tint_ = std::move(color);
    scope_->setTintColor(tint_);
    setNeedsDisplay();
}

void UISearchBar::layoutSubviews() {
    CGRect b = bounds();
    // Room is handed out from the right edge inwards. At a width of 320 without the button the
    // field runs from 6 to 314; a button 60 wide takes 254 to 314 and leaves the field 6 to 248.
    double right = CGRectGetMaxX(b) - 6;
    if (showsCancel_) {
        double w = std::ceil(cancel_->sizeThatFits({0, 0}).width);
        cancel_->setFrame(CGRectMake(right - w, b.origin.y + 7, w, 30));
        right -= w + 6;
    }
    // A bar too narrow for the button and the margins gives the field a width of 0 rather than a
    // negative one.
    field_->setFrame(CGRectMake(b.origin.x + 6, b.origin.y + 7, std::max(0.0, right - b.origin.x - 6), 30));
    // The row lies below the normal bar, from 7 to 37 points past kHeight.
    if (showsScope_) scope_->setFrame(CGRectMake(b.origin.x + 6, b.origin.y + kHeight + 7, b.size.width - 12, 30));
}

namespace {
// The bar's background: a vertical gradient of the tint, or of the style's colour.
void drawBarBackground(const CGRect& b, const UIColorPtr& tint, UIBarStyle style) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // A tint wins over the style; without one, Default is grey-blue and the other styles are
    // nearly black.
    UIColorPtr base = tint ? tint : style == UIBarStyle::Default ? UIColor::colorWithRed(0.43, 0.52, 0.64)
                                                                : UIColor::colorWithWhite(0.1);
    double r = 0, g = 0, bl = 0, a = 0;
    base->getRed(&r, &g, &bl, &a);
    CGGradient gradient;
    // The top is the base colour with 0.2 added to each channel, capped at 1: (0.43, 0.52, 0.64)
    // starts as (0.63, 0.72, 0.84) and darkens to the base at the bottom. The alpha is kept.
    gradient.colors = {UIColor::colorWithRed(std::min(1.0, r + 0.2), std::min(1.0, g + 0.2), std::min(1.0, bl + 0.2), a),
                       base};
    c->saveGState();
    c->clipToRect(b);
    c->drawLinearGradient(gradient, {0, CGRectGetMinY(b)}, {0, CGRectGetMaxY(b)});
    c->restoreGState();
    // A translucent line one point high closes the bar off along its bottom edge, drawn last to
    // lie over the gradient.
    c->setFillColor(UIColor::colorWithWhite(0, 0.35));
    c->fillRect(CGRectMake(b.origin.x, CGRectGetMaxY(b) - 1, b.size.width, 1));
}
}  // namespace

// Paints the whole bounds whatever part was asked for, because the gradient depends on the full
// height, including a scope row.
void UISearchBar::drawRect(const CGRect&) { drawBarBackground(bounds(), tint_, barStyle_); }

}  // namespace platform
