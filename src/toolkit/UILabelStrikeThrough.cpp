/*
 * Strokes the line first and hands over to the base class last, so the glyphs cover it; without a
 * current context just the line is skipped.
 */
#include "toolkit/UILabelStrikeThrough.h"
#include "platform/ui/CGContext.h"

void UILabelStrikeThrough::drawRect(const platform::CGRect& rect) {
    if (auto* c = platform::UIGraphicsGetCurrentContext()) {
        platform::CGRect b = bounds();
        c->setStrokeColor(textColor());
        c->setLineWidth(1);
        c->beginPath();
        c->moveToPoint(b.origin.x, b.origin.y + b.size.height / 2);
        c->addLineToPoint(b.origin.x + b.size.width, b.origin.y + b.size.height / 2);
        c->strokePath();
    }
    platform::UILabel::drawRect(rect);
}
