/*
 * Turns bar button items into views and lays those views out on a toolbar. An item makes its
 * button the first time view() is asked for one and keeps it; the title, image, style and enabled
 * setters store the value and then copy the item's state to that button through updateButton(). A
 * tap goes back from the button to activate(), which runs the action. UIToolbar adds the items'
 * views as subviews in setItems() and gives them frames in layoutSubviews(), using naturalWidth()
 * for items that are not flexible spaces.
 */
#include "platform/ui/UIBarButtonItem.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/UIButton.h"

namespace platform {

namespace {

// In points: the padding at each end of the toolbar, the gap between neighbouring items, and the
// height of items without a custom view.
constexpr double kEndPadding = 6, kGap = 10, kItemHeight = 30;

// The spaces fall out of the switch and get an empty title. The byte length of these strings
// matters: updateButton() chooses the font size by it.
std::string systemTitle(UIBarButtonSystemItem item) {
    switch (item) {
        case UIBarButtonSystemItem::Done: return "Done";
        case UIBarButtonSystemItem::Cancel: return "Cancel";
        case UIBarButtonSystemItem::Edit: return "Edit";
        case UIBarButtonSystemItem::Save: return "Save";
        case UIBarButtonSystemItem::Undo: return "Undo";
        case UIBarButtonSystemItem::Redo: return "Redo";
        case UIBarButtonSystemItem::Add: return "+";
        case UIBarButtonSystemItem::Compose: return "\u270E";
        case UIBarButtonSystemItem::Reply: return "\u21A9";
        case UIBarButtonSystemItem::Action: return "\u21AA";
        case UIBarButtonSystemItem::Organize: return "\u25A4";
        case UIBarButtonSystemItem::Bookmarks: return "\u2630";
        case UIBarButtonSystemItem::Search: return "\u2315";
        case UIBarButtonSystemItem::Refresh: return "\u21BB";
        case UIBarButtonSystemItem::Stop: return "\u2715";
        case UIBarButtonSystemItem::Camera: return "\u25C9";
        case UIBarButtonSystemItem::Trash: return "\u2716";
        case UIBarButtonSystemItem::Play: return "\u25B6";
        case UIBarButtonSystemItem::Pause: return "\u2016";
        case UIBarButtonSystemItem::Rewind: return "\u25C0\u25C0";
        case UIBarButtonSystemItem::FastForward: return "\u25B6\u25B6";
        case UIBarButtonSystemItem::FlexibleSpace:
        case UIBarButtonSystemItem::FixedSpace: break;
    }
    return {};
}

// The button of an item: a bordered box (filled blue for done), or the bare title for the plain style.
class BarItemButton : public UIButton {
public:
    UIBarButtonItemStyle style = UIBarButtonItemStyle::Bordered;
    // Plain buttons, and calls without a current context, go to the base class. The boxed styles
    // do not call it, so a background image set on such a button is not painted.
    void drawRect(const CGRect& rect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c || style == UIBarButtonItemStyle::Plain) return UIButton::drawRect(rect);
        // A 1-point stroke lies half on each side of its path, so the half-point inset keeps the
        // border whole inside the bounds.
        CGRect box = CGRectInset(bounds(), 0.5, 0.5);
        double r = 5;
        CGPath path;
        // The corners go round from the top left, each arc ending where the next straight edge
        // starts. For a button 60 wide the top edge runs from x = 5.5 to 54.5.
        path.arc(CGRectGetMinX(box) + r, CGRectGetMinY(box) + r, r, M_PI, 1.5 * M_PI, false);
        path.arc(CGRectGetMaxX(box) - r, CGRectGetMinY(box) + r, r, 1.5 * M_PI, 2 * M_PI, false);
        path.arc(CGRectGetMaxX(box) - r, CGRectGetMaxY(box) - r, r, 0, 0.5 * M_PI, false);
        path.arc(CGRectGetMinX(box) + r, CGRectGetMaxY(box) - r, r, 0.5 * M_PI, M_PI, false);
        path.close();
        UIColorPtr fill = style == UIBarButtonItemStyle::Done ? UIColor::colorWithRed(0.2, 0.42, 0.86)
                                                              : UIColor::colorWithWhite(1, 0.15);
        // The pressed fill replaces both the blue of Done and the faint white of Bordered.
        if (isHighlighted()) fill = UIColor::colorWithWhite(0, 0.3);
        c->beginPath();
        c->addPath(path);
        c->setFillColor(fill);
        c->setStrokeColor(UIColor::colorWithWhite(0, 0.45));
        c->setLineWidth(1);
        c->drawPath(CGPathDrawingMode::FillStroke);
    }
};

}  // namespace

UIBarButtonItem::UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(UIImagePtr image, UIBarButtonItemStyle style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

// Spaces get the Bordered style too, but it has no effect, as view() makes no button for them.
UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, Action action)
    : title_(systemTitle(systemItem)),
      style_(systemItem == UIBarButtonSystemItem::Done ? UIBarButtonItemStyle::Done : UIBarButtonItemStyle::Bordered),
      systemItem_(systemItem),
      action_(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}

void UIBarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    updateButton();
}

void UIBarButtonItem::setImage(UIImagePtr image) {
    image_ = std::move(image);
    updateButton();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    style_ = style;
    updateButton();
}

void UIBarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    updateButton();
}

// Dropping the button means that a later null custom view makes view() build a fresh one from the
// current title, image and style.
void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view) {
    customView_ = std::move(view);
    button_.reset();
}

void UIBarButtonItem::activate() {
    if (!enabled_ || !action_) return;
    // The action may release the last other reference to this item or call setAction(). The strong
    // reference and the copied function keep both alive until the call returns.
    auto keep = std::static_pointer_cast<UIBarButtonItem>(weak_from_this().lock());
    Action action = action_;
    action(*this);
}

// A custom view wins over everything else, then spaces give null, and otherwise the one cached
// button is returned.
std::shared_ptr<UIView> UIBarButtonItem::view() {
    if (customView_) return customView_;
    if (isSpace()) return nullptr;
    if (!button_) {
        auto button = std::make_shared<BarItemButton>();
        // The item owns the button and the button owns this closure, so a strong pointer here
        // would be a cycle that is never freed. The item must already be held by a shared_ptr, or
        // the weak pointer is empty and taps do nothing.
        std::weak_ptr<UIBarButtonItem> weak = std::static_pointer_cast<UIBarButtonItem>(weak_from_this().lock());
        button->addTarget(
            this,
            [weak](UIControl&, const UIEvent*) {
                if (auto item = weak.lock()) item->activate();
            },
            UIControlEventTouchUpInside);
        // Must come before updateButton(), which works on button_ and returns early while it is
        // null.
        button_ = button;
        updateButton();
    }
    return button_;
}

void UIBarButtonItem::updateButton() {
    auto button = std::dynamic_pointer_cast<BarItemButton>(button_);
    if (!button) return;
    button->style = style_;
    button->setTitle(title_, UIControlStateNormal);
    button->setImage(image_, UIControlStateNormal);
    // size() counts bytes, not characters. On a system item "+" (1 byte) or a single symbol (3
    // bytes in UTF-8) gets 18 points, while "Done" (4) and the doubled arrows (6) get 12.
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(systemItem_ && title_.size() <= 3 ? 18 : 12));
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithWhite(1, 0.4), UIControlStateDisabled);
    button->setContentEdgeInsets(UIEdgeInsetsMake(0, 8, 0, 8));
    button->setEnabled(enabled_);
    button->setNeedsDisplay();
}

// A positive width_ beats the measured size, for custom views as well. A button is rounded up to
// whole points: a title 30.2 wide plus insets of 8 and 8 gives 46.2, so 47.
double UIBarButtonItem::naturalWidth() {
    if (isFlexibleSpace()) return 0;
    if (isFixedSpace()) return width_;
    if (width_ > 0) return width_;
    auto v = view();
    if (customView_) return customView_->frame().size.width;
    return v ? std::ceil(v->sizeThatFits({0, 0}).width) : 0;
}

// ---- toolbar ----

void drawBarBackground(const CGRect& b, const UIColorPtr& tint, UIBarStyle style) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // A tint takes precedence over the style; without one, both black styles share the same dark
    // grey.
    UIColorPtr base = tint ? tint : style == UIBarStyle::Default ? UIColor::colorWithRed(0.43, 0.52, 0.64)
                                                                : UIColor::colorWithWhite(0.1);
    double r = 0, g = 0, bl = 0, a = 0;
    base->getRed(&r, &g, &bl, &a);
    CGGradient gradient;
    // The top colour is the base with 0.2 added to each channel, capped at 1: 0.43, 0.52, 0.64
    // becomes 0.63, 0.72, 0.84.
    gradient.colors = {UIColor::colorWithRed(std::min(1.0, r + 0.2), std::min(1.0, g + 0.2), std::min(1.0, bl + 0.2), a),
                       base};
    c->saveGState();
    c->clipToRect(b);
    c->drawLinearGradient(gradient, {0, CGRectGetMinY(b)}, {0, CGRectGetMaxY(b)});
    c->restoreGState();
    c->setFillColor(UIColor::colorWithWhite(0, 0.35));
    c->fillRect(CGRectMake(b.origin.x, CGRectGetMaxY(b) - 1, b.size.width, 1));
}

UIToolbar::UIToolbar(const CGRect& frame) : UIView(frame) {}

void UIToolbar::setItems(std::vector<UIBarButtonItemPtr> items, bool animated) {
    // Old views are detached before the new ones are added, so an item present in both lists ends
    // up attached, in its new order.
    for (auto& item : items_)
        if (item && item->view()) item->view()->removeFromSuperview();
    items_ = std::move(items);
    for (auto& item : items_)
        if (item && item->view()) addSubview(item->view());
    if (animated) UIView::animateWithDuration(0.2, [&] { noteAnimatedChange(); });
    setNeedsLayout();
}

void UIToolbar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    setNeedsDisplay();
}

void UIToolbar::setTintColor(UIColorPtr color) {
    tint_ = std::move(color);
    setNeedsDisplay();
}

// Measures first, then places. With a width of 320 and a flexible space between two 60-point
// buttons, used is 12 + 120 + 20 = 152 and the space gets 168, so the buttons start at 6 and 254
// and the last ends at 314.
void UIToolbar::layoutSubviews() {
    CGRect b = bounds();
    double used = 2 * kEndPadding;
    int flexible = 0;
    size_t shown = 0;
    for (auto& item : items_) {
        if (!item) continue;
        if (item->isFlexibleSpace()) ++flexible;
        else used += item->naturalWidth();
        // Spaces count here as well, so a space has a gap on both sides; null entries take no room
        // at all.
        ++shown;
    }
    if (shown > 1) used += kGap * double(shown - 1);
    // When the items already overfill the bar, flexible spaces shrink to 0 rather than go
    // negative.
    double share = flexible > 0 ? std::max(0.0, b.size.width - used) / flexible : 0;
    double x = b.origin.x + kEndPadding;
    // Without flexible space the items are centred.
    if (flexible == 0) x += std::max(0.0, (b.size.width - used) / 2);
    for (auto& item : items_) {
        if (!item) continue;
        double w = item->isFlexibleSpace() ? share : item->naturalWidth();
        if (auto v = item->view()) {
            double h = item->customView() ? std::min(v->frame().size.height, b.size.height) : kItemHeight;
            // Only the frame is rounded. The running x keeps its fraction, so rounding errors do
            // not add up along the bar.
            v->setFrame(CGRectMake(std::round(x), b.origin.y + std::round((b.size.height - h) / 2), w, h));
        }
        x += w + kGap;
    }
}

void UIToolbar::drawRect(const CGRect&) { drawBarBackground(bounds(), tint_, barStyle_); }

}  // namespace platform
