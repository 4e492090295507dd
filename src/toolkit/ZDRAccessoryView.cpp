/*
 * Paints a small arrow as one stroked path, on a disc for one accessory type, and turns the start
 * of a touch into an action event. Unset colours stay null in the fields and get their fallback
 * when read, so a colour set later takes effect at the next drawing.
 */
#include "toolkit/ZDRAccessoryView.h"
#include "platform/ui/CGContext.h"

using platform::CGRect;
using platform::CGRectGetMidX;
using platform::CGRectGetMidY;
using platform::CGRectInset;
using platform::CGRectMake;
using platform::UIColor;
using platform::UIColorPtr;

namespace {
constexpr int kAccessoryDetailDisclosure = 2;
}

ZDRAccessoryView::ZDRAccessoryView(const CGRect& frame) : UIControl(frame) {
    // The drawing leaves much of the bounds unpainted, so the view has to be transparent for the
    // cell behind it to show through.
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

std::shared_ptr<ZDRAccessoryView> ZDRAccessoryView::accessoryWithColor(UIColorPtr color, UIColorPtr strokeColor,
                                                                       UIColorPtr arrowColor) {
    auto view = std::make_shared<ZDRAccessoryView>(CGRectMake(0, 0, 25, 25));
    view->accessoryColor_ = std::move(color);
    view->strokeColor_ = std::move(strokeColor);
    view->arrowColor_ = std::move(arrowColor);
    return view;
}

UIColorPtr ZDRAccessoryView::accessoryColor() const { return accessoryColor_ ? accessoryColor_ : UIColor::blackColor(); }

UIColorPtr ZDRAccessoryView::strokeColor() const { return strokeColor_ ? strokeColor_ : UIColor::blueColor(); }

void ZDRAccessoryView::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    setNeedsDisplay();
}

// The actions fire as soon as the touch begins; the control's own tracking is not run.
void ZDRAccessoryView::touchesBegan(const platform::UITouchSet&, const platform::UIEvent* event) {
    sendActionsForControlEvents(platform::UIControlEventTouchUpInside, event);
}

void ZDRAccessoryView::drawRect(const CGRect&) {
    platform::CGContext* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    // The outline is centred on the ellipse's edge, so half its width falls outside r; the inset
    // keeps that half within the bounds.
    CGRect r = CGRectInset(bounds(), 2, 2);
    bool detail = accessoryType_ == kAccessoryDetailDisclosure;
    if (detail) {
        context->setFillColor(accessoryColor());
        context->fillEllipseInRect(r);
        context->setStrokeColor(strokeColor());
        context->setLineWidth(1);
        context->strokeEllipseInRect(r);
    }
    // (x, y) is the arrow's tip, moved 3 right so that the shape looks centred. In a 25 × 25 view
    // the middle is 12.5, the tip (15.5, 12.5), and the arms start at x 11, at y 8 and 17.
    double x = CGRectGetMidX(r) + 3;
    double y = CGRectGetMidY(r);
    // arrowColor falls back to the raw stroke field and not to strokeColor(), so with no colours
    // set a black arrow sits in a blue outline.
    UIColorPtr arrow = arrowColor();
    context->setStrokeColor(arrow ? arrow : UIColor::blackColor());
    context->setLineCap(platform::CGLineCap::Square);
    context->setLineJoin(platform::CGLineJoin::Miter);
    context->setLineWidth(detail ? 2 : 3);
    context->beginPath();
    context->moveToPoint(x - 4.5, y - 4.5);
    context->addLineToPoint(x, y);
    context->addLineToPoint(x - 4.5, y + 4.5);
    context->strokePath();
}
