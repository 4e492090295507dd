/*
 * Draws the selected background of a table row as one closed path, filled and stroked in a single
 * step. The row's index and count are turned into a position once, at creation, and drawRect picks
 * the outline from it. RoundedOutline feeds the path to the context and remembers the last point
 * itself, because the geometry of a rounded corner depends on where the previous segment ended.
 */
#include "toolkit/ZDRColoredSelectedBackgroundView.h"
#include <cmath>
#include "platform/ui/CGContext.h"

using platform::UIGraphicsGetCurrentContext;
using platform::CGContext;
using platform::CGPathDrawingMode;
using platform::CGPoint;
using platform::CGRect;
using platform::CGRectGetMaxX;
using platform::CGRectGetMaxY;
using platform::CGRectGetMidX;
using platform::CGRectGetMidY;
using platform::CGRectGetMinX;
using platform::CGRectGetMinY;
using platform::UIColor;
using platform::UIColorPtr;

namespace {

// Builds an outline in a context while keeping its current point, so that corners can be rounded the way
// "arc to point" does: a line to where the arc touches the first side, then the arc to the second side.
class RoundedOutline {
public:
    // Holds a reference, so the context must outlive the outline. moveTo has to come first, as the
    // other two continue from the current point.
    explicit RoundedOutline(CGContext& context) : context_(context) {}
    void moveTo(double x, double y) {
        context_.moveToPoint(x, y);
        current_ = {x, y};
    }
    void lineTo(double x, double y) {
        context_.addLineToPoint(x, y);
        current_ = {x, y};
    }
    // The arc of the radius that touches the line from the current point to the corner and the line from the
    // corner to the target; the current point becomes the second tangent point.
    void arcThrough(CGPoint corner, CGPoint target, double radius) {
        double ax = current_.x - corner.x, ay = current_.y - corner.y;
        double bx = target.x - corner.x, by = target.y - corner.y;
        double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        // A side without length has no direction, and dividing by it below would fail; the corner
        // is then drawn sharp.
        if (la == 0 || lb == 0) {
            lineTo(corner.x, corner.y);
            return;
        }
        ax /= la, ay /= la, bx /= lb, by /= lb;
        // Rounding can push the product of two unit vectors slightly past 1 or -1, where acos
        // gives no number.
        double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, ax * bx + ay * by)));
        if (angle <= 1e-9 || std::fabs(angle - M_PI) <= 1e-9) {  // the sides are in line: no corner to round
            lineTo(corner.x, corner.y);
            return;
        }
        // From (0.5, 43.5) round corner (0.5, 0.5) towards (160, 0.5) with radius 10: the angle is
        // 90 degrees, the tangent length 10, the centre (10.5, 10.5), and the arc runs from (0.5,
        // 10.5) to (10.5, 0.5). Both sides must be at least the tangent length for the arc to
        // start and end on them.
        double tangent = radius / std::tan(angle / 2);
        double mx = ax + bx, my = ay + by, lm = std::hypot(mx, my);
        double toCentre = radius / std::sin(angle / 2);
        CGPoint centre{corner.x + mx / lm * toCentre, corner.y + my / lm * toCentre};
        CGPoint t1{corner.x + ax * tangent, corner.y + ay * tangent};
        CGPoint t2{corner.x + bx * tangent, corner.y + by * tangent};
        double start = std::atan2(t1.y - centre.y, t1.x - centre.x);
        double end = std::atan2(t2.y - centre.y, t2.x - centre.x);
        // Takes the short way round: in the example above, 180 to -90 degrees is a difference of
        // -270, which becomes 90. The sign then gives addArc its direction.
        double sweep = std::remainder(end - start, 2 * M_PI);
        lineTo(t1.x, t1.y);
        context_.addArc(centre.x, centre.y, radius, start, start + sweep, sweep < 0);
        current_ = t2;
    }

private:
    CGContext& context_;
    CGPoint current_;
};

}  // namespace

ZDRColoredSelectedBackgroundView::ZDRColoredSelectedBackgroundView(UIColorPtr cellBackgroundColor, int32_t position)
    : color_(std::move(cellBackgroundColor)), position_(position) {
    setClearsContextBeforeDrawing(false);
    // With a clear background, the area outside the rounded corners is not filled by the view's
    // own colour.
    setBackgroundColor(UIColor::clearColor());
}

std::shared_ptr<ZDRColoredSelectedBackgroundView> ZDRColoredSelectedBackgroundView::initWithCellBackgroundColor(
    UIColorPtr color, long rowIndex, long rowCount) {
    // The count is tested first, or an only row would be taken for a top one. With three rows, 0,
    // 1 and 2 give top, middle and bottom; with two there is no middle.
    int32_t position = rowCount == 1 ? kSingle : rowIndex == 0 ? kTop : rowIndex < rowCount - 1 ? kMiddle : kBottom;
    return std::make_shared<ZDRColoredSelectedBackgroundView>(std::move(color), position);
}

void ZDRColoredSelectedBackgroundView::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // The range test relies on the positions being numbered 0 to 3 without gaps; the switch below
    // has no default.
    if (!context || position_ < kTop || position_ > kSingle) return;
    const CGRect b = bounds();
    const double minY = CGRectGetMinY(b), midY = CGRectGetMidY(b), maxY = CGRectGetMaxY(b);
    const double midX = CGRectGetMidX(b);
    const double L = CGRectGetMinX(b) + 0.5, R = CGRectGetMaxX(b) - 0.5;
    const double radius = 10;
    context->setFillColor(color_);
    context->setStrokeColor(UIColor::lightGrayColor());
    context->setLineWidth(1);
    context->beginPath();
    RoundedOutline outline(*context);
    switch (position_) {
    case kTop:
        outline.moveTo(L, maxY - 0.5);
        // The target only gives the direction of the second side; midX serves as any other point
        // along the top edge would.
        outline.arcThrough({L, minY + 0.5}, {midX, minY + 0.5}, radius);
        outline.arcThrough({R, minY + 0.5}, {R, maxY - 0.5}, radius);
        outline.lineTo(R, maxY - 0.5);
        break;
    case kMiddle:
        // Half a point above the bounds is where an adjoining row above draws its bottom line, so
        // the two strokes fall together.
        outline.moveTo(L, minY - 0.5);
        outline.lineTo(R, minY - 0.5);
        outline.lineTo(R, maxY - 0.5);
        outline.lineTo(L, maxY - 0.5);
        break;
    case kBottom:
        outline.moveTo(L, minY - 0.5);
        outline.arcThrough({L, maxY - 0.5}, {midX, maxY - 0.5}, radius);
        outline.arcThrough({R, maxY - 0.5}, {R, minY - 0.5}, radius);
        outline.lineTo(R, minY - 0.5);
        break;
    case kSingle:
        // Starting halfway up the left side lets all four corners be arcs; closePath adds the rest
        // of that side.
        outline.moveTo(L, midY);
        outline.arcThrough({L, minY + 0.5}, {midX, minY + 0.5}, radius);
        outline.arcThrough({R, minY + 0.5}, {R, midY}, radius);
        outline.arcThrough({R, maxY - 0.5}, {midX, maxY - 0.5}, radius);
        outline.arcThrough({L, maxY - 0.5}, {L, midY}, radius);
        break;
    }
    context->closePath();
    context->drawPath(CGPathDrawingMode::FillStroke);
}
