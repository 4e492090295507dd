/*
 * Fills its area with the background colour and draws an image at its own size, centred on the
 * window rather than on the view.
 */
#include "toolkit/ZDRCenteredBackgroundView.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

using platform::CGPoint;
using platform::CGRect;
using platform::CGRectMake;

ZDRCenteredBackgroundView::ZDRCenteredBackgroundView(const CGRect& frame, bool statusBar)
    : UIView(frame), statusBar_(statusBar) {
    // The window's centre in view coordinates depends on the view's frame, so a resize needs a new
    // drawing instead of stretched old content.
    setContentMode(platform::UIViewContentMode::Redraw);
    setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
}

void ZDRCenteredBackgroundView::setBackgroundImage(platform::UIImagePtr image) {
    SC_ASSERT_MAIN_THREAD();
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
}

void ZDRCenteredBackgroundView::drawRect(const CGRect& rect) {
    platform::CGContext* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setFillColor(backgroundColor());
    context->fillRect(rect);
    platform::CGSize size = image_ ? image_->size() : platform::CGSize{0, 0};
    auto window = this->window();
    CGPoint centre{0, 0};
    if (window) {
        CGRect b = window->bounds();
        centre = CGPoint{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    }
    centre = convertPointFromView(centre, window.get());
    if (!image_) return;
    // In a window of 320 by 480, a view starting at y 20 sees the centre at y 220; an image 100
    // high starts at 170, or 180 with statusBar_.
    double y = centre.y - size.height * 0.5 + (statusBar_ ? 10 : 0);
    context->drawImage(CGRectMake(centre.x - size.width * 0.5, y, size.width, size.height), image_);
}
