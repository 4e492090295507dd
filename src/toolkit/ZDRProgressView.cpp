/*
 * Draws a progress bar as one filled rectangle whose width follows the progress; the colour is
 * read at drawing time.
 */
#include "toolkit/ZDRProgressView.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"

using platform::CGRect;
using platform::UIColorPtr;
using platform::UIProgressView;
using platform::UIProgressViewStyle;

ZDRProgressView::ZDRProgressView(UIProgressViewStyle style, UIColorPtr barColor)
    : UIProgressView(style), barColor_(std::move(barColor)) {}

std::shared_ptr<UIProgressView> ZDRProgressView::initWithProgressViewStyle(UIProgressViewStyle style,
                                                                           UIColorPtr barColor) {
    SC_ASSERT_MAIN_THREAD();
    if (!barColor) return std::make_shared<UIProgressView>(style);
    return std::make_shared<ZDRProgressView>(style, std::move(barColor));
}

void ZDRProgressView::setBarColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    barColor_ = std::move(color);
    // Storing the colour changes nothing on screen by itself; the redraw requested here makes
    // drawRect use it.
    setNeedsDisplay();
}

void ZDRProgressView::drawRect(const CGRect& rect) {
    platform::CGContext* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    // The drawing starts with an empty path; the clip of the context (the view's bounds) is the one in force.
    CGRect filled = platform::CGRectMake(rect.origin.x, rect.origin.y, rect.size.width * progress(), rect.size.height);
    // A rectangle 200 wide at progress 0.25 is filled for 50; at progress 0 nothing is painted.
    if (filled.size.width <= 0) return;
    context->setFillColor(barColor_);
    context->fillRect(filled);
}
