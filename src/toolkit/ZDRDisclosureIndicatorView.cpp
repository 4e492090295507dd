/*
 * Strokes two joined segments, from the top centre through the middle of the right edge to the
 * bottom centre, which makes a chevron pointing right. initWithIndicatorColor puts the colour in
 * place before the view is handed out; later setIndicatorColor asks for a redraw, and drawRect
 * reads the colour and line width afresh.
 */
#include "toolkit/ZDRDisclosureIndicatorView.h"
#include "platform/ui/CGContext.h"
#include "platform/ThreadChecker.h"

using platform::UIGraphicsGetCurrentContext;
using platform::CGContext;
using platform::CGLineCap;
using platform::CGLineJoin;
using platform::CGRect;
using platform::CGRectGetMaxX;
using platform::CGRectGetMaxY;
using platform::CGRectGetMidX;
using platform::CGRectGetMidY;
using platform::CGRectGetMinY;
using platform::CGRectInset;
using platform::CGRectMake;
using platform::UIColorPtr;
using platform::UIView;
using platform::sameColor;

ZDRDisclosureIndicatorView::ZDRDisclosureIndicatorView(const CGRect& frame) : UIView(frame) {}

std::shared_ptr<ZDRDisclosureIndicatorView> ZDRDisclosureIndicatorView::initWithIndicatorColor(UIColorPtr color) {
    auto view = std::make_shared<ZDRDisclosureIndicatorView>(CGRectMake(0, 0, 15, 15));
    view->color_ = std::move(color);
    return view;
}

void ZDRDisclosureIndicatorView::setIndicatorColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (sameColor(color_, color)) return;
    color_ = std::move(color);
    setNeedsDisplay();
}

void ZDRDisclosureIndicatorView::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // Inset by a full line width, the 15 by 15 view with width 3 gives the points (7.5, 3), (12,
    // 7.5) and (7.5, 12). The mitred tip then reaches about 14.1, still inside the view.
    CGRect r = CGRectInset(bounds(), lineWidth_, lineWidth_);
    context->setStrokeColor(color_);
    context->setLineWidth(lineWidth_);
    context->setLineCap(CGLineCap::Square);
    context->setLineJoin(CGLineJoin::Miter);
    context->beginPath();
    context->moveToPoint(CGRectGetMidX(r), CGRectGetMinY(r));
    context->addLineToPoint(CGRectGetMaxX(r), CGRectGetMidY(r));
    context->addLineToPoint(CGRectGetMidX(r), CGRectGetMaxY(r));
    context->strokePath();
}
