/*
 * Draws laid-out HTML text in a view and reports taps on its links to a handler. Drawing, sizing
 * and hit testing all go through layoutForWidth, which keeps one layout for the last width asked.
 * Setters that change the geometry drop that layout, and the visible setters ask for a redraw.
 */
#include "platform/ui/HTMLTextView.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"

namespace platform {

HTMLTextView::HTMLTextView(const CGRect& frame)
    : UIView(frame),
      font_(UIFont::systemFontOfSize(UIFont::kSystemFontSize)),
      textColor_(UIColor::blackColor()),
      linkColor_(UIColor::colorWithRed(0, 0.33, 0.8)) {
    setBackgroundColor(UIColor::clearColor());
}

void HTMLTextView::setAttributedText(HTMLAttributedText text) {
    SC_ASSERT_MAIN_THREAD();
    text_ = std::move(text);
    laidOut_.reset();
    setNeedsDisplay();
}

void HTMLTextView::setFont(UIFontPtr font) {
    SC_ASSERT_MAIN_THREAD();
    // A null font is ignored, so the previous one stays for layout to use.
    if (!font) return;
    font_ = std::move(font);
    laidOut_.reset();
    setNeedsDisplay();
}

void HTMLTextView::setTextColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (!color) return;
    textColor_ = std::move(color);
    // The kept layout holds no colours, so a redraw is enough.
    setNeedsDisplay();
}

void HTMLTextView::setLinkColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (!color) return;
    linkColor_ = std::move(color);
    setNeedsDisplay();
}

void HTMLTextView::setTextAlignment(NSTextAlignment alignment) {
    SC_ASSERT_MAIN_THREAD();
    alignment_ = alignment;
    laidOut_.reset();
    setNeedsDisplay();
}

void HTMLTextView::setDebugFrames(bool on) {
    SC_ASSERT_MAIN_THREAD();
    debugFrames_ = on;
    setNeedsDisplay();
}

HTMLAttributedText::Layout HTMLTextView::layoutForWidth(double width) const {
    SC_ASSERT_MAIN_THREAD();
    // Only one width is kept: sizing for a width other than the bounds' replaces the layout, and
    // the next drawing computes it again. Callers get a copy.
    if (!laidOut_ || laidOut_->first != width) laidOut_.emplace(width, text_.layout(font_, width, alignment_));
    return laidOut_->second;
}

CGSize HTMLTextView::sizeThatFits(CGSize size) const { return layoutForWidth(size.width).size; }

std::string HTMLTextView::linkAtPoint(CGPoint point) const {
    SC_ASSERT_MAIN_THREAD();
    return HTMLAttributedText::linkAtPoint(layoutForWidth(bounds().size.width), point);
}

void HTMLTextView::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto layout = layoutForWidth(bounds().size.width);
    for (const auto& fragment : layout.fragments) {
        bool link = !fragment.link.empty();
        context->setFillColor(link ? linkColor_ : textColor_);
        context->drawTextAtPoint(fragment.text, fragment.frame.origin, fragment.font);
        if (link) {
            // The underline is the last point of the line's height: for a line at y 20 with a font
            // 16 high, it covers 35 to 36. It reuses the fill colour set for the text.
            double baseline = fragment.frame.origin.y + fragment.font->lineHeight() - 1;
            context->fillRect(CGRectMake(fragment.frame.origin.x, baseline, fragment.frame.size.width, 1));
        }
        if (debugFrames_) {
            context->setStrokeColor(UIColor::redColor());
            context->setLineWidth(1);
            context->strokeRect(fragment.frame);
        }
    }
}

void HTMLTextView::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (!touches.empty() && linkHandler_) {
        // Only the first touch counts. A link that is hit ends the handling here; without a
        // handler or a link the touch goes on to UIView.
        std::string link = linkAtPoint(touches.front()->locationInView(this));
        if (!link.empty()) {
            linkHandler_(link);
            return;
        }
    }
    UIView::touchesEnded(touches, event);
}

}  // namespace platform
