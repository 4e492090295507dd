/*
 * Draws an icon button and a triangular scroll indicator, both by hand in drawRect. Setters store
 * a value and mark the view for redrawing; the drawing later reads the stored fields, so nothing
 * is painted at the time of the call. The button's icon placement is worked out afresh at each
 * drawing from the current bounds, padding and image size.
 */
#include "toolkit/ZDRIconButton.h"
#include "platform/ui/CGContext.h"
#include "toolkit/ZDRColorAdditions.h"
#include "platform/ThreadChecker.h"

using platform::CGBlendMode;
using platform::CGContext;
using platform::CGRect;
using platform::CGRectGetMaxX;
using platform::CGRectGetMaxY;
using platform::CGRectGetMidY;
using platform::CGRectGetMinX;
using platform::CGRectGetMinY;
using platform::CGRectInset;
using platform::CGRectMake;
using platform::UIColor;
using platform::UIColorPtr;
using platform::UIGraphicsGetCurrentContext;

ZDRIconButton::ZDRIconButton(const CGRect& frame) : UIControl(frame) {
    highlightedColor_ = UIColorFromHexString("F50");
    setBackgroundColor(UIColor::clearColor());
    // The layer's corner radius rounds what is drawn only with clipping on, as drawRect fills
    // plain rectangles.
    setClipsToBounds(true);
    setOpaque(false);
    layer()->setCornerRadius(10);
}

void ZDRIconButton::setImage(platform::UIImagePtr image) {
    SC_ASSERT_MAIN_THREAD();
    // Compares pointers, not pixels: an equal picture in another object is stored and redrawn.
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
}

void ZDRIconButton::setHighlightedColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (color == highlightedColor_) return;
    highlightedColor_ = std::move(color);
    setNeedsDisplay();
}

void ZDRIconButton::setShadowColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (color == shadowColor_) return;
    shadowColor_ = std::move(color);
    setNeedsDisplay();
}

void ZDRIconButton::setPadding(const platform::UIEdgeInsets& padding) {
    SC_ASSERT_MAIN_THREAD();
    padding_ = padding;
    setNeedsDisplay();
}

void ZDRIconButton::setShadowOffset(platform::CGSize offset) {
    SC_ASSERT_MAIN_THREAD();
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void ZDRIconButton::setShadowRadiusAndRedraw(double radius) {
    SC_ASSERT_MAIN_THREAD();
    shadowRadius_ = radius;
    setNeedsDisplay();
}

// The base class stores the state first, since drawRect picks its branch by isHighlighted.
void ZDRIconButton::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    setNeedsDisplay();
}

CGRect ZDRIconButton::iconRect() const {
    SC_ASSERT_MAIN_THREAD();
    if (!image_) return CGRectMake(0, 0, 0, 0);
    CGRect b = bounds();
    CGRect content = CGRectMake(b.origin.x + padding_.left, b.origin.y + padding_.top,
                                b.size.width - (padding_.left + padding_.right),
                                b.size.height - (padding_.top + padding_.bottom));
    platform::CGSize size = image_->size();
    // Half the spare room goes on each side. Bounds 44 wide with left padding 10 leave 34; an icon
    // 20 wide starts at 10 + 7 = 17. An icon larger than the room gets a negative offset and
    // overhangs evenly.
    return CGRectMake(content.origin.x + (content.size.width - size.width) * 0.5,
                      content.origin.y + (content.size.height - size.height) * 0.5, size.width, size.height);
}

void ZDRIconButton::drawRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    CGRect icon = iconRect();
    context->saveGState();
    if (isHighlighted()) {
        context->setFillColor(highlightedColor_);
        context->fillRect(rect);
        // Set after the fill, so only the icon is multiplied: its white parts take the highlight
        // colour and its black parts stay black.
        context->setBlendMode(CGBlendMode::Multiply);
    } else {
        context->setFillColor(backgroundColor() ? backgroundColor() : UIColor::clearColor());
        context->fillRect(rect);
        // Also set after the fill, so that the icon casts the shadow and the background does not.
        if (shadowColor_) context->setShadow(shadowOffset_, shadowRadius_, shadowColor_);
        context->setBlendMode(CGBlendMode::Normal);
    }
    context->setAlpha(1);
    if (image_) context->drawImage(icon, image_);
    context->restoreGState();
}

ZDRScrollIndicatorView::ZDRScrollIndicatorView(const CGRect& frame) : UIView(frame) {}

void ZDRScrollIndicatorView::setDirection(int direction) {
    SC_ASSERT_MAIN_THREAD();
    if (direction == direction_) return;
    direction_ = direction;
    setNeedsDisplay();
}

void ZDRScrollIndicatorView::setIndicatorColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (platform::sameColor(color, indicatorColor_)) return;
    indicatorColor_ = std::move(color);
    setNeedsDisplay();
}

void ZDRScrollIndicatorView::drawRect(const CGRect&) {
    if (direction_ != kLeft && direction_ != kRight) return;
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The stroke is twice the corner radius wide and so reaches one radius beyond the path; the
    // inset makes up for it. With radius 1 and bounds 10 by 20 pointing right, the base lies at x
    // 1 and the tip at x 9, and the stroke ends at 0 and 10.
    CGRect r = CGRectInset(bounds(), cornerRadius_, cornerRadius_);
    // The base of the triangle and its tip.
    double base = direction_ == kRight ? CGRectGetMinX(r) : CGRectGetMaxX(r);
    double tip = direction_ == kRight ? CGRectGetMaxX(r) : CGRectGetMinX(r);
    context->saveGState();
    context->setLineWidth(2 * cornerRadius_);
    context->setLineJoin(platform::CGLineJoin::Round);
    context->setStrokeColor(indicatorColor_);
    context->setFillColor(indicatorColor_);
    context->beginPath();
    // Starts and ends halfway along the base, so that all three corners are joins within the path
    // and get rounded; the open ends meet on a straight edge.
    context->moveToPoint(base, CGRectGetMidY(r));
    context->addLineToPoint(base, CGRectGetMinY(r));
    context->addLineToPoint(tip, CGRectGetMidY(r));
    context->addLineToPoint(base, CGRectGetMaxY(r));
    context->addLineToPoint(base, CGRectGetMidY(r));
    context->drawPath(platform::CGPathDrawingMode::FillStroke);
    context->restoreGState();
}
