/*
 * Keeps the spinner's style, colour and running flag, and draws it from them. The style fixes the
 * side length and the fallback colour; starting and stopping change only the flag and the hidden
 * state, so drawing never depends on whether it runs.
 */
#include "platform/ui/UIActivityIndicatorView.h"
#include <cmath>
#include "platform/ui/CGContext.h"

namespace platform {

namespace {
double sideOf(UIActivityIndicatorViewStyle style) { return style == UIActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectMake(0, 0, sideOf(style), sideOf(style))), style_(style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    // Matches the initial fields: stopped, and hiding when stopped.
    setHidden(true);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    CGRect b = bounds();
    b.size = {sideOf(style), sideOf(style)};
    setBounds(b);
    setNeedsDisplay();
}

UIColorPtr UIActivityIndicatorView::color() const {
    // A set colour outlives style changes; setting null brings back the style's own.
    if (color_) return color_;
    return style_ == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor() : UIColor::whiteColor();
}

void UIActivityIndicatorView::setColor(UIColorPtr color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While running, the choice is only stored; stopAnimating applies it later.
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const { return {sideOf(style_), sideOf(style_)}; }

void UIActivityIndicatorView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    double side = std::min(b.size.width, b.size.height);
    double outer = side / 2, inner = outer * 0.45;
    c->saveGState();
    c->translateCTM(CGRectGetMidX(b), CGRectGetMidY(b));
    // Side 20 gives a width of about 1.67; the 1.5 floor takes over below side 18.
    c->setLineWidth(std::max(1.5, side / 12));
    c->setLineCap(CGLineCap::Round);
    auto base = color();
    for (int i = 0; i < 12; ++i) {
        double angle = -M_PI / 2 + i * M_PI / 6;
        // The fade scales the colour's own alpha: at alpha 1 the first spoke gets 1.0 and the last
        // (i = 11) 0.3125.
        c->setStrokeColor(base->colorWithAlphaComponent(base->alpha() * (0.25 + 0.75 * (12 - i) / 12.0)));
        c->beginPath();
        c->moveToPoint(std::cos(angle) * inner, std::sin(angle) * inner);
        c->addLineToPoint(std::cos(angle) * (outer - 1), std::sin(angle) * (outer - 1));
        c->strokePath();
    }
    c->restoreGState();
}

}  // namespace platform
