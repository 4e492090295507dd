/*
 * Draws the background of one grouped row so that adjoining rows read as a single bordered block.
 * positionWithTableView turns an index path into a position, and drawRect chooses the outline for
 * it: sides shared with a neighbour are left open and closed by a separator line instead.
 */
#include "toolkit/ColoredBackgroundView.h"
#include <cmath>
#include "platform/ui/CGContext.h"

using namespace platform;

ColoredBackgroundView::ColoredBackgroundView(UIColorPtr cellBackgroundColor, int32_t position)
    : cellBackgroundColor_(std::move(cellBackgroundColor)),
      borderColor_(UIColor::grayColor()),
      separatorColor_(UIColor::grayColor()),
      position_(position) {
    setClearsContextBeforeDrawing(false);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    // Redraw makes a change of size draw the outline afresh; scaling the old picture would distort
    // the round corners and the one-point lines.
    setContentMode(UIViewContentMode::Redraw);
}

int32_t ColoredBackgroundView::positionWithTableView(UITableView& tableView, const NSIndexPath& indexPath) {
    long rows = tableView.numberOfRowsInSection(indexPath.section);
    // Tested first because a section's only row is both first and last. With three rows, row 0
    // gives kTop, 1 kMiddle and 2 kBottom.
    if (rows == 1) return kSingle;
    if (indexPath.row == 0) return kTop;
    if (indexPath.row == rows - 1) return kBottom;
    return kMiddle;
}

void ColoredBackgroundView::drawRect(const CGRect& r) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const double R = kRadius;
    double x0 = CGRectGetMinX(r), x1 = CGRectGetMaxX(r), y0 = CGRectGetMinY(r), y1 = CGRectGetMaxY(r);
    // A line one point wide reaches half a point to either side of its path, so the path is inset
    // by 0.5. For a rect from 0 to 44, maxy is 43.5 and the line covers 43 to 44.
    double minx = x0 + 0.5, maxx = x1 - 0.5, miny = y0 + 0.5, maxy = y1 - 0.5;
    double midx = (minx + maxx) / 2, midy = (miny + maxy) / 2;
    c->setFillColor(cellBackgroundColor_);
    c->setStrokeColor(borderColor_);
    c->setLineWidth(1);
    c->setLineCap(CGLineCap::Square);
    // The square cap lengthens the line by 0.5 at each end, so starting at x0 + 1.5 it covers from
    // x0 + 1, just beside the side border. The border colour is put back for the strokes that
    // follow.
    auto separator = [&](double y) {
        c->setStrokeColor(separatorColor_);
        c->beginPath();
        c->moveToPoint(x0 + 1.5, y);
        c->addLineToPoint(x1 - 1.5, y);
        c->strokePath();
        c->setStrokeColor(borderColor_);
    };
    switch (position_) {
        // The path is not closed: filling joins its ends, but stroking leaves the bottom edge to
        // the separator.
        case kTop:
            c->beginPath();
            c->moveToPoint(minx, maxy);
            c->addLineToPoint(minx, miny + R);
            c->addArc(minx + R, miny + R, R, M_PI, 1.5 * M_PI, false);
            c->addLineToPoint(midx, miny);
            c->addArc(maxx - R, miny + R, R, 1.5 * M_PI, 2 * M_PI, false);
            c->addLineToPoint(maxx, maxy);
            c->drawPath(CGPathDrawingMode::FillStroke);
            separator(maxy);
            break;
        case kMiddle:
            // The fill starts at y0 - 0.5, the height of the bottom line of an adjoining row
            // above. If that row ends at 44, its maxy is 43.5, which is also 44 - 0.5 here.
            c->fillRect(CGRectMake(minx, y0 - 0.5, maxx - minx, maxy - (y0 - 0.5)));
            c->beginPath();
            c->moveToPoint(minx, y0 - 0.5);
            c->addLineToPoint(minx, maxy);
            c->moveToPoint(maxx, y0 - 0.5);
            c->addLineToPoint(maxx, maxy);
            c->strokePath();
            separator(y0 - 0.5);
            separator(maxy);
            break;
        // Mirrors the top case: down the left side, round both lower corners and up the right,
        // with the top edge left to the separator.
        case kBottom:
            c->beginPath();
            c->moveToPoint(minx, y0 - 0.5);
            c->addLineToPoint(minx, maxy - R);
            c->addArc(minx + R, maxy - R, R, M_PI, 0.5 * M_PI, true);
            c->addLineToPoint(midx, maxy);
            c->addArc(maxx - R, maxy - R, R, 0.5 * M_PI, 0, true);
            c->addLineToPoint(maxx, y0 - 0.5);
            c->drawPath(CGPathDrawingMode::FillStroke);
            separator(y0 - 0.5);
            break;
        case kSingle:
            // Starts halfway up the left side, so closePath ends on a straight stretch and the
            // border runs all the way round.
            c->beginPath();
            c->moveToPoint(minx, midy);
            c->addLineToPoint(minx, miny + R);
            c->addArc(minx + R, miny + R, R, M_PI, 1.5 * M_PI, false);
            c->addLineToPoint(maxx - R, miny);
            c->addArc(maxx - R, miny + R, R, 1.5 * M_PI, 2 * M_PI, false);
            c->addLineToPoint(maxx, maxy - R);
            c->addArc(maxx - R, maxy - R, R, 0, 0.5 * M_PI, false);
            c->addLineToPoint(minx + R, maxy);
            c->addArc(minx + R, maxy - R, R, 0.5 * M_PI, M_PI, false);
            c->closePath();
            c->drawPath(CGPathDrawingMode::FillStroke);
            break;
        // A position outside the four values draws nothing.
        default:
            break;
    }
}
