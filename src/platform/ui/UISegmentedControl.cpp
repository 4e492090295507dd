/*
 * Draws and tracks two controls: a row of segments with at most one selected, and an on/off switch
 * of fixed size. For the segments, rectForSegment supplies the geometry to both hit testing and
 * drawing, so what is touched matches what is seen. A touch is remembered in touched_ from begin
 * to end or cancel, and selected_ follows only if the finger lifts over the segment where it went
 * down. Setting the selection or the switch from code sends no event; UIControlEventValueChanged
 * comes from a finished touch.
 */
#include "platform/ui/UISegmentedControl.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"

namespace platform {

namespace {
// The minimum width counts only when sizeThatFits measures; rectForSegment may hand out narrower
// segments.
constexpr double kSegmentHeight = 44, kBarHeight = 30, kMinimumSegmentWidth = 44;

// Leaves the outline as the context's current path, for the caller to clip, fill or stroke. The
// radius is held to half the shorter side, so a 20 by 6 box asked for radius 5 gets 3 and the
// corner arcs cannot overlap. With y growing downwards, the angle 1.5 pi points at the top edge.
void roundedRect(CGContext& c, const CGRect& box, double r) {
    CGPath path;
    r = std::min(r, std::min(box.size.width, box.size.height) / 2);
    path.arc(CGRectGetMinX(box) + r, CGRectGetMinY(box) + r, r, M_PI, 1.5 * M_PI, false);
    path.arc(CGRectGetMaxX(box) - r, CGRectGetMinY(box) + r, r, 1.5 * M_PI, 2 * M_PI, false);
    path.arc(CGRectGetMaxX(box) - r, CGRectGetMaxY(box) - r, r, 0, 0.5 * M_PI, false);
    path.arc(CGRectGetMinX(box) + r, CGRectGetMaxY(box) - r, r, 0.5 * M_PI, M_PI, false);
    path.close();
    c.beginPath();
    c.addPath(path);
}
}  // namespace

UISegmentedControl::UISegmentedControl(std::vector<std::string> titles) : UIControl(CGRectZero) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    for (auto& t : titles) segments_.push_back({std::move(t), nullptr, 0, true});
    // Must follow the loop, because the fitted size depends on the segments. Segments inserted
    // later do not resize the control; they are laid out in the width it has.
    sizeToFit();
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, long index, bool) {
    // With three segments, index 9 appends and index -2 inserts at the front.
    index = std::clamp(index, 0L, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{title, nullptr, 0, true});
    // Keeps the same segment selected after the shift: with 1 selected, an insert at 1 moves the
    // selection to 2. With nothing selected it stays so, as kNoSegment is below every valid index.
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void UISegmentedControl::insertSegmentWithImage(UIImagePtr image, long index, bool) {
    index = std::clamp(index, 0L, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{{}, std::move(image), 0, true});
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void UISegmentedControl::removeSegmentAtIndex(long index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection; removing one before it moves the index
    // down, so 2 becomes 1. No event is sent either way.
    if (selected_ == index) selected_ = kNoSegment;
    else if (selected_ > index) --selected_;
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setTitle(const std::string& title, long segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[size_t(segment)].title = title;
    // A segment shows a title or an image, and both measuring and drawing prefer the image, so a
    // leftover one would hide the new title.
    segments_[size_t(segment)].image.reset();
    setNeedsDisplay();
}

std::string UISegmentedControl::titleForSegmentAtIndex(long segment) const {
    return segment >= 0 && segment < numberOfSegments() ? segments_[size_t(segment)].title : std::string();
}

void UISegmentedControl::setImage(UIImagePtr image, long segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[size_t(segment)].image = std::move(image);
    // The title goes even when the image is null, which leaves the segment blank.
    segments_[size_t(segment)].title.clear();
    setNeedsDisplay();
}

UIImagePtr UISegmentedControl::imageForSegmentAtIndex(long segment) const {
    return segment >= 0 && segment < numberOfSegments() ? segments_[size_t(segment)].image : nullptr;
}

void UISegmentedControl::setWidth(double width, long segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    // Zero means no fixed width: the segment takes an equal share of what the others leave.
    // Negative widths count as zero.
    segments_[size_t(segment)].width = std::max(0.0, width);
    setNeedsDisplay();
}

double UISegmentedControl::widthForSegmentAtIndex(long segment) const {
    return segment >= 0 && segment < numberOfSegments() ? segments_[size_t(segment)].width : 0;
}

void UISegmentedControl::setEnabled(bool enabled, long segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    // Disabling fades the segment and refuses new touches on it, but a selection already there
    // stays, and code may still select it.
    segments_[size_t(segment)].enabled = enabled;
    setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(long segment) const {
    return segment >= 0 && segment < numberOfSegments() && segments_[size_t(segment)].enabled;
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    // An index out of range clears the selection instead of being clamped.
    selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setSegmentedControlStyle(UISegmentedControlStyle style) {
    style_ = style;
    setNeedsDisplay();
}

// The control's own tint wins, then the shared appearance's, then a built-in blue.
UIColorPtr UISegmentedControl::tintColor() const {
    if (tint_) return tint_;
    if (auto shared = appearance().tintColor) return shared;
    return UIColor::colorWithRed(0.02, 0.45, 0.93);
}

UISegmentedControlAppearance& UISegmentedControl::appearance() {
    static UISegmentedControlAppearance shared;
    return shared;
}

// Assigns into the one shared object, so references obtained from appearance() stay valid and see
// the defaults.
void UISegmentedControl::resetAppearance() { appearance() = UISegmentedControlAppearance(); }

void UISegmentedControl::setTintColor(UIColorPtr color) {
    tint_ = std::move(color);
    setNeedsDisplay();
}

// Fixed widths are taken first and the rest is split evenly. In bounds 320 wide with widths 120, 0
// and 0, the share is (320 - 120) / 2 = 100 and segment 2 starts at x = 220. If the fixed widths
// use up the bounds, the share is 0 and those segments have no width.
CGRect UISegmentedControl::rectForSegment(long segment) const {
    CGRect b = bounds();
    if (segment < 0 || segment >= numberOfSegments()) return CGRectZero;
    double fixed = 0;
    long shares = 0;
    for (const auto& s : segments_) {
        if (s.width > 0) fixed += s.width;
        else ++shares;
    }
    double share = shares > 0 ? std::max(0.0, b.size.width - fixed) / double(shares) : 0;
    double x = b.origin.x;
    for (long i = 0; i < segment; ++i) x += segments_[size_t(i)].width > 0 ? segments_[size_t(i)].width : share;
    double w = segments_[size_t(segment)].width > 0 ? segments_[size_t(segment)].width : share;
    return CGRectMake(x, b.origin.y, w, b.size.height);
}

// A rectangle does not contain its right edge, so a point on the line between two segments belongs
// to the right one.
long UISegmentedControl::segmentAtPoint(CGPoint point) const {
    for (long i = 0; i < numberOfSegments(); ++i)
        if (CGRectContainsPoint(rectForSegment(i), point)) return i;
    return kNoSegment;
}

// Every segment is given the width of the widest. Contents 20 and 61.2 wide need 36 and 62 + 16 =
// 78, so two segments measure 156. Widths given by setWidth play no part here.
CGSize UISegmentedControl::sizeThatFits(CGSize) const {
    double widest = kMinimumSegmentWidth;
    auto font = UIFont::boldSystemFontOfSize(13);
    for (const auto& s : segments_) {
        double w = s.image ? s.image->size().width : sizeWithFont(s.title, font).width;
        widest = std::max(widest, std::ceil(w) + 16);
    }
    double height = style_ == UISegmentedControlStyle::Bar ? kBarHeight : kSegmentHeight;
    return {widest * double(segments_.size()), height};
}

bool UISegmentedControl::beginTrackingWithTouch(const UITouch& touch, const UIEvent*) {
    touched_ = segmentAtPoint(touch.locationInView(this));
    // The first test guards the lookup, since kNoSegment is no valid index. A touch on a disabled
    // segment then counts as a touch on none, and returning false declines the tracking.
    if (touched_ != kNoSegment && !segments_[size_t(touched_)].enabled) touched_ = kNoSegment;
    setNeedsDisplay();
    return touched_ != kNoSegment;
}

// touched_ stays on the first segment however far the finger slides. Tracking goes on, so the
// finger may leave and come back before it lifts.
bool UISegmentedControl::continueTrackingWithTouch(const UITouch& touch, const UIEvent*) {
    long now = segmentAtPoint(touch.locationInView(this));
    if (now != touched_) setNeedsDisplay();
    return true;
}

void UISegmentedControl::endTrackingWithTouch(const UITouch& touch, const UIEvent* event) {
    // Copied and cleared first, so the pressed look ends on each path below and handlers run with
    // no touch pending.
    long segment = touched_;
    touched_ = kNoSegment;
    setNeedsDisplay();
    if (segment == kNoSegment || segmentAtPoint(touch.locationInView(this)) != segment) return;
    if (momentary_) {
        // A momentary control holds the index only while the actions run, so that handlers can
        // read it, and then returns to no selection.
        selected_ = segment;
        sendActionsForControlEvents(UIControlEventValueChanged, event);
        selected_ = kNoSegment;
        return;
    }
    // Touching the segment already selected is no change and sends nothing.
    if (segment == selected_) return;
    selected_ = segment;
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}

void UISegmentedControl::cancelTrackingWithEvent(const UIEvent*) {
    touched_ = kNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // The half-point inset centres the 1-point border on the path, so at the left edge it covers 0
    // to 1 and is not cut by the bounds.
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    bool bar = style_ == UISegmentedControlStyle::Bar;
    UIColorPtr tint = tintColor();
    UIColorPtr border = bar ? tint : UIColor::colorWithWhite(0.55);
    // The appearance's normal-state text: its colour for segments that are not lit (which then lie on the
    // tint, as on a bar, so that light text stays readable) and its font for every title.
    const auto& shared = appearance();
    UIColorPtr normalInk = shared.normalTextColor;
    bool onTint = bar || normalInk;
    c->saveGState();
    roundedRect(*c, b, bar ? 4 : 8);
    // Clipping lets the segments be filled as plain rectangles while the outer corners stay round.
    c->clip();
    for (long i = 0; i < numberOfSegments(); ++i) {
        const auto& s = segments_[size_t(i)];
        CGRect r = rectForSegment(i);
        bool lit = i == selected_ || i == touched_;
        c->setFillColor(lit ? tint : (onTint ? tint->colorWithAlphaComponent(0.6) : UIColor::whiteColor()));
        c->fillRect(r);
        if (i > 0) {
            c->setFillColor(border);
            c->fillRect(CGRectMake(r.origin.x, r.origin.y, 1, r.size.height));
        }
        UIColorPtr ink = lit || bar ? UIColor::whiteColor() : UIColor::colorWithWhite(0.3);
        if (!lit && normalInk) ink = normalInk;
        // Applied last, so it fades whichever ink was chosen above, for a disabled segment or a
        // disabled control.
        if (!s.enabled || !isEnabled()) ink = ink->colorWithAlphaComponent(0.4);
        if (s.image) {
            CGSize is = s.image->size();
            s.image->drawInRect(*c, CGRectMake(CGRectGetMidX(r) - is.width / 2, CGRectGetMidY(r) - is.height / 2,
                                               is.width, is.height));
        } else {
            auto font = shared.normalFont ? shared.normalFont : UIFont::boldSystemFontOfSize(bar ? 12 : 13);
            double h = font->lineHeight();
            c->setFillColor(ink);
            c->drawText(s.title, CGRectMake(r.origin.x + 4, CGRectGetMidY(r) - h / 2, r.size.width - 8, h), font,
                        NSLineBreakMode::TruncateTail, NSTextAlignment::Center);
        }
    }
    // The clip must go before the border is stroked, or the outer half of the line would be lost.
    // Clipping also used up the path, so it is built again.
    c->restoreGState();
    c->setStrokeColor(border);
    c->setLineWidth(1);
    roundedRect(*c, b, bar ? 4 : 8);
    c->strokePath();
}

// ---- switch ----

UISwitch::UISwitch(const CGRect& frame) : UIControl(CGRectMake(frame.origin.x, frame.origin.y, kWidth, kHeight)) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

// Only the origin is taken, as in the constructor; the requested size is ignored.
void UISwitch::setFrame(const CGRect& frame) { UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, kWidth, kHeight)); }

void UISwitch::setOn(bool on, bool animated) {
    if (on == on_) return;
    if (animated) {
        // The block captures by reference, which relies on it running before animateWithDuration
        // returns.
        UIView::animateWithDuration(0.2, [&] {
            on_ = on;
            noteAnimatedChange();
        });
    } else {
        on_ = on;
    }
    setNeedsDisplay();
}

UIColorPtr UISwitch::onTintColor() const { return onTint_ ? onTint_ : UIColor::colorWithRed(0.02, 0.45, 0.93); }

void UISwitch::setOnTintColor(UIColorPtr color) {
    onTint_ = std::move(color);
    setNeedsDisplay();
}

void UISwitch::endTrackingWithTouch(const UITouch& touch, const UIEvent* event) {
    if (!touchIsInside(touch)) return;
    // The state changes before the actions are sent, so handlers read the new value. A finger
    // lifted outside changes nothing.
    setOn(!on_, true);
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}

void UISwitch::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    roundedRect(*c, b, 5);
    c->setFillColor(on_ ? onTintColor() : UIColor::colorWithWhite(0.93));
    c->setStrokeColor(UIColor::colorWithWhite(0.6));
    c->setLineWidth(1);
    c->drawPath(CGPathDrawingMode::FillStroke);
    auto font = UIFont::boldSystemFontOfSize(15);
    double h = font->lineHeight();
    double half = b.size.width / 2;
    // The label lies on the side away from the knob, left for ON and right for OFF, and reaches 2
    // points past the middle.
    CGRect label = on_ ? CGRectMake(b.origin.x, CGRectGetMidY(b) - h / 2, half + 2, h)
                       : CGRectMake(b.origin.x + half - 2, CGRectGetMidY(b) - h / 2, half + 2, h);
    c->setFillColor(on_ ? UIColor::whiteColor() : UIColor::colorWithWhite(0.45));
    c->drawText(on_ ? "ON" : "OFF", label, font, NSLineBreakMode::Clip, NSTextAlignment::Center);
    CGRect knob = on_ ? CGRectMake(CGRectGetMaxX(b) - 38, b.origin.y, 38, b.size.height)
                      : CGRectMake(b.origin.x, b.origin.y, 38, b.size.height);
    // Drawn after the label, so the knob covers whatever part of it reaches underneath. Its
    // outline reuses the stroke colour and line width set for the track.
    roundedRect(*c, knob, 5);
    c->setFillColor(isHighlighted() ? UIColor::colorWithWhite(0.85) : UIColor::colorWithWhite(0.98));
    c->drawPath(CGPathDrawingMode::FillStroke);
}

}  // namespace platform
