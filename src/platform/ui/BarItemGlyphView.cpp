#include "platform/ui/BarItemGlyphView.h"
#include <cmath>
#include <numbers>
#include "platform/ui/CGContext.h"
#include "platform/ui/UINavigationBar.h"

namespace platform {

BarItemGlyphView::BarItemGlyphView(UIBarButtonSystemItem item) : UIView(CGRectZero), item_(item) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
    // Made with no size inside a button with none yet: flexible in both directions it takes the button's size.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

std::shared_ptr<BarItemGlyphView> makeBarItemGlyphView(const UIBarButtonItem* item) {
    if (!item || item->customView() || !isGlyphSystemItem(item->systemItem())) return nullptr;
    return std::make_shared<BarItemGlyphView>(item->systemItem());
}

std::string barItemGlyphName(UIBarButtonSystemItem item) {
    switch (item) {
        case UIBarButtonSystemItem::Compose: return "compose";
        case UIBarButtonSystemItem::Action: return "action";
        case UIBarButtonSystemItem::Search: return "search";
        case UIBarButtonSystemItem::Refresh: return "refresh";
        case UIBarButtonSystemItem::Trash: return "trash";
        default: return {};
    }
}

void BarItemGlyphView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // The button's title colour, so the glyph reads on the bar as its neighbours' titles do.
    UIColorPtr ink = UIColor::whiteColor();
    if (auto button = std::dynamic_pointer_cast<UIBarButtonView>(superview()); button && button->label())
        if (auto colour = button->label()->textColor()) ink = colour;
    CGRect b = bounds();
    // A 20-point box in the middle; coordinates below are within it.
    double x0 = std::round(CGRectGetMidX(b) - 10), y0 = std::round(CGRectGetMidY(b) - 10);
    auto move = [&](double x, double y) { c->moveToPoint(x0 + x, y0 + y); };
    auto line = [&](double x, double y) { c->addLineToPoint(x0 + x, y0 + y); };
    c->setStrokeColor(ink);
    c->setFillColor(ink);
    c->setLineWidth(2);
    c->setLineCap(CGLineCap::Round);
    c->setLineJoin(CGLineJoin::Round);
    c->beginPath();
    switch (item_) {
        case UIBarButtonSystemItem::Action:
            // A tray open at the top with an arrow rising out of it.
            move(6, 8), line(2, 8), line(2, 19), line(18, 19), line(18, 8), line(14, 8);
            move(10, 14), line(10, 1);
            move(6, 5), line(10, 1), line(14, 5);
            break;
        case UIBarButtonSystemItem::Trash:
            // A lid with its handle over a can narrowing to the bottom, with three ribs.
            move(2, 4), line(18, 4);
            move(7, 4), line(7, 1), line(13, 1), line(13, 4);
            move(4, 4), line(5, 19), line(15, 19), line(16, 4);
            move(8, 8), line(8, 16);
            move(10, 8), line(10, 16);
            move(12, 8), line(12, 16);
            break;
        case UIBarButtonSystemItem::Compose:
            // A sheet open at the top right with a pencil writing into it.
            move(11, 3), line(2, 3), line(2, 19), line(17, 19), line(17, 10);
            move(8, 14), line(9, 10), line(18, 1), line(20, 3), line(11, 12), line(8, 14);
            break;
        case UIBarButtonSystemItem::Refresh: {
            // Most of a circle with an arrowhead at its open end.
            const double pi = std::numbers::pi;
            c->addArc(x0 + 10, y0 + 11, 7.5, -pi / 2 + 0.5, -pi / 2 + 2 * pi - 0.2, false);
            c->strokePath();
            c->beginPath();
            double ex = 10 + 7.5 * std::cos(-pi / 2 - 0.2), ey = 11 + 7.5 * std::sin(-pi / 2 - 0.2);
            move(ex - 1, ey - 4.5), line(ex + 4, ey), line(ex - 1, ey + 4.5);
            c->closePath();
            c->fillPath();
            return;
        }
        case UIBarButtonSystemItem::Search:
            // A lens and its handle.
            c->addEllipseInRect(CGRectMake(x0 + 2, y0 + 1, 12, 12));
            c->strokePath();
            c->setLineWidth(3);
            c->beginPath();
            move(12.5, 11.5), line(18.5, 18.5);
            break;
        default:
            return;
    }
    c->strokePath();
}

}  // namespace platform
