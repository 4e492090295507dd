/*
 * Draws the pin that marks an annotation and the bubble that names it. The base view holds the
 * annotation and the selected flag, the pin view adds a size, an offset and drawing, and the
 * callout copies its texts and accessory views from an annotation view when it is constructed. A
 * callout's owner asks for preferredSize first and sets the frame; layoutSubviews then divides
 * that width by the same padding rules. Drawing leaves the rest of each view's bounds clear.
 */
#include "platform/ui/MKAnnotationView.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ThreadChecker.h"

namespace platform {

MKAnnotationView::MKAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 20, 20)), annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

void MKAnnotationView::setSelected(bool selected) {
    SC_ASSERT_MAIN_THREAD();
    // Setting the same state again costs no redraw.
    if (selected == selected_) return;
    selected_ = selected;
    setNeedsDisplay();
}

// ---- pin

MKPinAnnotationView::MKPinAnnotationView(std::shared_ptr<MKAnnotation> annotation, std::string reuseIdentifier)
    : MKAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    // The map puts the view's centre at the point plus the offset. With a height of 34 the bottom
    // edge lies 17 below the centre, so an offset of -17 brings that edge, where the needle ends,
    // back onto the point.
    setFrame(CGRectMake(0, 0, 20, 34));
    // The needle's tip on the coordinate.
    setCenterOffset({0, -17});
}

void MKPinAnnotationView::setPinColor(MKPinAnnotationColor color) {
    color_ = color;
    setNeedsDisplay();
}

void MKPinAnnotationView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    double mx = CGRectGetMidX(b);
    // The needle is drawn first and starts at y = 14, while the head reaches down to y = 15, so
    // the head covers the joint.
    c->setStrokeColor(UIColor::colorWithWhite(0.35));
    c->setLineWidth(2);
    c->beginPath();
    c->moveToPoint(mx, 14);
    c->addLineToPoint(mx, CGRectGetMaxY(b));
    c->strokePath();
    UIColorPtr head = color_ == MKPinAnnotationColor::Green    ? UIColor::colorWithRed(0.2, 0.7, 0.25)
                      : color_ == MKPinAnnotationColor::Purple ? UIColor::colorWithRed(0.55, 0.25, 0.75)
                                                               : UIColor::colorWithRed(0.85, 0.15, 0.15);
    c->setFillColor(head);
    // Selection shows only in the head's outline, which goes from 0.35 to 0.8 opacity; setSelected
    // asks for the redraw.
    c->setStrokeColor(UIColor::colorWithWhite(0, isSelected() ? 0.8 : 0.35));
    c->setLineWidth(1);
    c->beginPath();
    c->addEllipseInRect(CGRectMake(mx - 7, 1, 14, 14));
    c->drawPath(CGPathDrawingMode::FillStroke);
    // A small translucent white spot up and to the left of the head's centre serves as a
    // highlight.
    c->setFillColor(UIColor::colorWithWhite(1, 0.7));
    c->fillEllipseInRect(CGRectMake(mx - 4, 4, 4, 4));
}

// ---- callout

namespace {
UIFontPtr calloutTitleFont() { return UIFont::boldSystemFontOfSize(15); }
UIFontPtr calloutSubtitleFont() { return UIFont::systemFontOfSize(12); }
constexpr double kCalloutPad = 8;
}  // namespace

MKCalloutView::MKCalloutView(MKAnnotationView& view) : UIView(CGRectZero), left_(view.leftCalloutAccessoryView()),
                                                       right_(view.rightCalloutAccessoryView()) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    auto label = [this](const std::string& text, UIFontPtr font, UIColorPtr colour) {
        auto l = std::make_shared<UILabel>();
        l->setText(text);
        l->setFont(std::move(font));
        l->setTextColor(std::move(colour));
        l->setBackgroundColor(UIColor::clearColor());
        l->setOpaque(false);
        addSubview(l);
        return l;
    };
    // The texts are read once, here. A title changed afterwards appears only in a callout made
    // anew.
    auto annotation = view.annotation();
    title_ = label(annotation ? annotation->title() : "", calloutTitleFont(), UIColor::whiteColor());
    // The callout has one line for the subtitle: the lines of an address go on it one after another.
    std::string subtitle = annotation ? annotation->subtitle() : "";
    // "1 Main St\nTown" becomes "1 Main St, Town". The replacement contains no newline, so the
    // loop ends.
    for (size_t at; (at = subtitle.find('\n')) != std::string::npos;) subtitle.replace(at, 1, ", ");
    subtitle_ = label(subtitle, calloutSubtitleFont(), UIColor::colorWithWhite(0.9));
    if (left_) addSubview(left_);
    if (right_) addSubview(right_);
}

CGSize MKCalloutView::preferredSize() const {
    // The wider of the two texts decides. Text of 100.2 with one accessory 29 wide gives 100.2 +
    // 37 + 16 = 153.2, rounded up to 154; the result is capped at 300, and longer text gets only
    // the room that remains.
    double text = std::max(sizeWithFont(title_->text(), title_->font()).width,
                           sizeWithFont(subtitle_->text(), subtitle_->font()).width);
    double accessories = (left_ ? left_->frame().size.width + kCalloutPad : 0) +
                         (right_ ? right_->frame().size.width + kCalloutPad : 0);
    return {std::min(300.0, std::ceil(text + accessories + 2 * kCalloutPad)), kHeight + kArrowHeight};
}

void MKCalloutView::layoutSubviews() {
    CGRect b = bounds();
    // x and right close in on the text area from both sides. At a width of 154 with a right
    // accessory of 29, the accessory starts at 117 and the text runs from 8 to 109, enough for the
    // 100.2 that preferredSize measured.
    double x = kCalloutPad, right = b.size.width - kCalloutPad;
    auto centre = [&](const std::shared_ptr<UIView>& v, double left) {
        // Accessories keep their own size and are centred in kHeight, which leaves out the arrow
        // below.
        CGSize s = v->frame().size;
        v->setFrame(CGRectMake(left, std::round((kHeight - s.height) / 2), s.width, s.height));
    };
    if (left_) {
        centre(left_, x);
        x += left_->frame().size.width + kCalloutPad;
    }
    if (right_) {
        right -= right_->frame().size.width;
        centre(right_, right);
        right -= kCalloutPad;
    }
    // Without a subtitle its height counts as zero, which centres the title alone. Line heights of
    // 18 and 14 give a top of 6, and 18 alone gives 13.
    bool two = !subtitle_->text().empty();
    double h1 = title_->font()->lineHeight(), h2 = two ? subtitle_->font()->lineHeight() : 0;
    double top = std::round((kHeight - h1 - h2) / 2);
    title_->setFrame(CGRectMake(x, top, std::max(0.0, right - x), h1));
    subtitle_->setFrame(CGRectMake(x, top + h1, std::max(0.0, right - x), h2));
}

void MKCalloutView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    double mx = CGRectGetMidX(b);
    // Opaque: the pins below a callout must not show through its text.
    c->setFillColor(UIColor::colorWithWhite(0.1, 1));
    c->beginPath();
    c->addRect(CGRectMake(0, 0, b.size.width, kHeight));
    c->fillPath();
    c->beginPath();
    // The arrow is a triangle 20 wide and 10 high, hanging from the middle of the body with its
    // tip at y = 54, the full preferred height.
    c->moveToPoint(mx - kArrowHeight, kHeight);
    c->addLineToPoint(mx, kHeight + kArrowHeight);
    c->addLineToPoint(mx + kArrowHeight, kHeight);
    c->closePath();
    c->fillPath();
}

}  // namespace platform
