/*
 * Computes a bubble rectangle from the view's bounds, the text and the arrow's side, then draws
 * the outline with its arrow and the text into it. Both drawing steps ask innerBounds for the
 * rectangle, so they agree as long as no setting changes between them. Drawing the outline also
 * writes one coordinate of the arrow point back, the one innerBounds does not read for that side,
 * so drawing again gives the same bubble.
 */
#include "toolkit/ZDRBubbleView.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/TextMeasurer.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// The upper limitBubbleEdge first, then the lower one.
double limitBubbleEdge(double value, double low, double high) { return std::max(std::min(value, high), low); }

}  // namespace

ZDRBubbleView::ZDRBubbleView(const CGRect& frame)
    : UIView(frame),
      textColor_(UIColor::blackColor()),
      borderColor_(UIColor::darkGrayColor()),
      bubbleBackgroundColor_(UIColor::whiteColor()),
      font_(UIFont::systemFontOfSize(12)) {
    // The bubble does not fill the view, so whatever lies behind must show through around it.
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

CGRect ZDRBubbleView::innerBounds() const {
    SC_ASSERT_MAIN_THREAD();
    CGRect r = bounds();
    const double s = arrowSize_;
    // The strip the arrow needs is taken off the room first, on the arrow's side only.
    switch (arrowPosition_) {
    case Top: r.origin.y += s, r.size.height -= s; break;
    case Left: r.origin.x += s, r.size.width -= s; break;
    case Right: r.size.width -= s; break;
    case Bottom: r.size.height -= s; break;
    default: break;
    }
    // Without a text the bubble keeps this whole room.
    CGRect b = r;
    if (text_) {
        // The text is drawn inset by the padding, so it is measured within the padded room and the padding is
        // added around it; measured in the whole room, a text that wraps would be cut off when drawn.
        CGSize room = CGSizeMake(std::max(0.0, r.size.width - 2 * paddingWidth_),
                                 std::max(0.0, r.size.height - 2 * paddingHeight_));
        // The extra letter makes the measured string longer than the drawn one, which leaves the
        // text some slack.
        CGSize size = sizeWithFont(*text_ + "x", font_, room, NSLineBreakMode::WordWrap);
        size.width += 2 * paddingWidth_;
        size.height += 2 * paddingHeight_;
        b = CGRectMake(r.origin.x + (r.size.width - size.width) / 2, r.origin.y + (r.size.height - size.height) / 2,
                       size.width, size.height);
    }
    // Smallest side that holds both corners, the stroke and an arrow: with the defaults 2 * (8 +
    // 2) + 10 + 14 = 44.
    double m = 2 * (borderRadius_ + strokeWidth_) + arrowOffset_ + arrowSize_;
    b.size.width = std::max(b.size.width, m);
    b.size.height = std::max(b.size.height, m);
    // Centres the bubble on the arrow point but keeps it in the room: with 200 points of room, a
    // bubble 80 wide and the arrow at 190, 150 is cut to 120. If the bubble is larger than the
    // room, the upper limit is negative and the lower one, applied last, gives 0.
    double acrossX = limitBubbleEdge(arrowPoint_.x - b.size.width / 2, 0, r.size.width - b.size.width);
    double acrossY = limitBubbleEdge(arrowPoint_.y - b.size.height / 2, 0, r.size.height - b.size.height);
    switch (arrowPosition_) {
    // The centred place gives way to the arrow's side. In a view 100 high, a bubble 44 high is
    // centred at 14 + (86 - 44) / 2 = 35 and moves up to 14, just leaving room for the arrow.
    case Top: b.origin.y = std::min(b.origin.y, s), b.origin.x = acrossX; break;
    case Left: b.origin.x = std::min(b.origin.x, s), b.origin.y = acrossY; break;
    case Right: b.origin.x = r.size.width - b.size.width - std::min(b.origin.x, s), b.origin.y = acrossY; break;
    case Bottom: b.origin.y = r.size.height - b.size.height - std::min(b.origin.y, s), b.origin.x = acrossX; break;
    default: break;
    }
    // Rounds outwards, so the rectangle never gets smaller than the measured text needs.
    return CGRectIntegral(b);
}

void ZDRBubbleView::drawRect(const CGRect& rect) {
    UIView::drawRect(rect);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The outline comes first, because its fill would cover the text.
    drawOutlineInContext(*context);
    drawTextInContext(*context);
}

// With y growing downwards, rising angles run clockwise on screen: this arc goes from the left
// side to the top. Each arc is joined to the previous point by a straight line, which draws the
// sides.
void ZDRBubbleView::drawTopLeftArc(CGPoint p, CGContext& c) const {
    SC_ASSERT_MAIN_THREAD();
    c.addArc(p.x + borderRadius_, p.y + borderRadius_, borderRadius_, M_PI, 3 * M_PI / 2, false);
}

void ZDRBubbleView::drawTopRightArc(CGPoint p, CGContext& c) const {
    SC_ASSERT_MAIN_THREAD();
    // The end angle 0 counts as a full turn here, so the sweep is a quarter and not three quarters
    // back.
    c.addArc(p.x - borderRadius_, p.y + borderRadius_, borderRadius_, 3 * M_PI / 2, 0, false);
}

void ZDRBubbleView::drawBottomRightArc(CGPoint p, CGContext& c) const {
    SC_ASSERT_MAIN_THREAD();
    c.addArc(p.x - borderRadius_, p.y - borderRadius_, borderRadius_, 0, M_PI / 2, false);
}

void ZDRBubbleView::drawBottomLeftArc(CGPoint p, CGContext& c) const {
    SC_ASSERT_MAIN_THREAD();
    c.addArc(p.x + borderRadius_, p.y - borderRadius_, borderRadius_, M_PI / 2, M_PI, false);
}

void ZDRBubbleView::drawOutlineInContext(CGContext& c) {
    SC_ASSERT_MAIN_THREAD();
    if (arrowPosition_ < Top || arrowPosition_ > Bottom) return;
    // A stroke lies half on each side of its path, so the inset keeps it within the bubble
    // rectangle.
    CGRect o = CGRectInset(innerBounds(), strokeWidth_ / 2, strokeWidth_ / 2);
    const double left = CGRectGetMinX(o), top = CGRectGetMinY(o), right = CGRectGetMaxX(o), bottom = CGRectGetMaxY(o);
    const double r = borderRadius_, s = arrowSize_;
    const CGPoint topLeft{left, top}, topRight{right, top}, bottomRight{right, bottom}, bottomLeft{left, bottom};

    c.beginPath();
    c.setLineWidth(strokeWidth_);
    c.setStrokeColor(borderColor_);
    c.setFillColor(bubbleBackgroundColor_);

    // The base ends along the side (first and second from the low coordinate) and the tip between them.
    const bool horizontal = arrowPosition_ == Top || arrowPosition_ == Bottom;
    const double low = horizontal ? left : top, high = horizontal ? right : bottom;
    const double along = horizontal ? arrowPoint_.x : arrowPoint_.y;
    // Each base end stays off the corners and at least one arrow size away from the far limit of
    // the other. With low 1, high 43, radius 8 and size 14, an arrow at 0 gives base ends 9 and 23
    // and the tip at 9; at 22 they are 9 and 35 with the tip at 22.
    const double base1 = std::max(low + r, std::min(along - s, high - r - s));
    const double base2 = std::max(low + r + s, std::min(along + s, high - r));
    const double tip = std::clamp(along, base1, std::max(base1, base2));
    switch (arrowPosition_) {
    case Top:
        // Set directly, since the setter would request another drawing from within this one.
        arrowPoint_.y = top - s;
        c.moveToPoint(base1, top), c.addLineToPoint(tip, top - s), c.addLineToPoint(base2, top);
        drawTopRightArc(topRight, c), drawBottomRightArc(bottomRight, c), drawBottomLeftArc(bottomLeft, c);
        drawTopLeftArc(topLeft, c);
        break;
    case Left:
        arrowPoint_.x = left - s;
        // All four outlines run clockwise, so on the left and bottom sides the base is passed from
        // its high end to its low end, and the corners start with the one that follows the arrow.
        c.moveToPoint(left, base2), c.addLineToPoint(left - s, tip), c.addLineToPoint(left, base1);
        drawTopLeftArc(topLeft, c), drawTopRightArc(topRight, c), drawBottomRightArc(bottomRight, c);
        drawBottomLeftArc(bottomLeft, c);
        break;
    case Right:
        arrowPoint_.x = right + s;
        c.moveToPoint(right, base1), c.addLineToPoint(right + s, tip), c.addLineToPoint(right, base2);
        drawBottomRightArc(bottomRight, c), drawBottomLeftArc(bottomLeft, c), drawTopLeftArc(topLeft, c);
        drawTopRightArc(topRight, c);
        break;
    case Bottom:
        arrowPoint_.y = bottom + s;
        c.moveToPoint(base2, bottom), c.addLineToPoint(tip, bottom + s), c.addLineToPoint(base1, bottom);
        drawBottomLeftArc(bottomLeft, c), drawTopLeftArc(topLeft, c), drawTopRightArc(topRight, c);
        drawBottomRightArc(bottomRight, c);
        break;
    }
    c.closePath();
    c.drawPath(CGPathDrawingMode::FillStroke);
}

void ZDRBubbleView::drawTextInContext(CGContext& c) const {
    SC_ASSERT_MAIN_THREAD();
    if (!text_) return;
    c.setFillColor(textColor_);
    // The inset equals the padding innerBounds added around the measured text, so the two must
    // change together.
    c.drawText(*text_, CGRectInset(innerBounds(), paddingWidth_, paddingHeight_), font_, NSLineBreakMode::WordWrap,
               NSTextAlignment::Left);
}
