/*
 * Fills a table cell's background with one colour and keeps the cell's position within its
 * section. The position is derived from the table's row count or given directly, and passes
 * through setTableViewPosition, which also settles whether the view is opaque. Setters that
 * receive a value equal to the stored one return early; otherwise they store it and ask for a
 * redraw, which drawRect answers from the stored fill colour.
 */
#include "toolkit/ZDRGroupedTableViewCellBackground.h"
#include "platform/ui/CGContext.h"
#include "platform/ThreadChecker.h"

using platform::UIGraphicsGetCurrentContext;
using platform::CGContext;
using platform::CGRect;
using platform::CGRectZero;
using platform::NSIndexPath;
using platform::UIColor;
using platform::UIColorPtr;
using platform::UITableView;
using platform::UIView;
using platform::UIViewContentMode;
using platform::sameColor;

ZDRGroupedTableViewCellBackground::ZDRGroupedTableViewCellBackground(const CGRect& frame)
    : UIView(frame),
      fill_(UIColor::purpleColor()),
      border_(UIColor::lightGrayColor()),
      separator_(UIColor::lightGrayColor()) {
    setBackgroundColor(UIColor::clearColor());
    // UIKit then redraws the view when its bounds change, where other modes would stretch or move
    // the old picture.
    setContentMode(UIViewContentMode::Redraw);
    setClearsContextBeforeDrawing(true);
}

std::shared_ptr<ZDRGroupedTableViewCellBackground> ZDRGroupedTableViewCellBackground::initWithTableViewCellPosition(
    int32_t position) {
    auto view = std::make_shared<ZDRGroupedTableViewCellBackground>(CGRectZero);
    view->setTableViewPosition(position);
    return view;
}

std::shared_ptr<ZDRGroupedTableViewCellBackground> ZDRGroupedTableViewCellBackground::initForTableView(
    UITableView& table, const NSIndexPath& path) {
    return initWithTableViewCellPosition(positionWithTableView(table, path));
}

int32_t ZDRGroupedTableViewCellBackground::positionWithTableView(UITableView& table, const NSIndexPath& path) {
    long rows = table.numberOfRowsInSection(path.section);
    // Tested first, because the only row of a section is its first and its last at once. With 3
    // rows, row 0 is top, row 1 middle and row 2 bottom.
    if (rows == 1) return kSingle;
    if (path.row == 0) return kTop;
    if (path.row == rows - 1) return kBottom;
    return kMiddle;
}

void ZDRGroupedTableViewCellBackground::setFillColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (sameColor(fill_, color)) return;
    fill_ = std::move(color);
    setNeedsDisplay();
}

void ZDRGroupedTableViewCellBackground::setBorderColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (sameColor(border_, color)) return;
    border_ = std::move(color);
    setNeedsDisplay();
}

void ZDRGroupedTableViewCellBackground::setSeparatorColor(UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (sameColor(separator_, color)) return;
    separator_ = std::move(color);
    setNeedsDisplay();
}

void ZDRGroupedTableViewCellBackground::setTableViewPosition(int32_t position) {
    SC_ASSERT_MAIN_THREAD();
    if (position == position_) return;
    position_ = position;
    // Opaque tells UIKit that nothing behind the view shows through, so only the middle position
    // claims it; the others are blended with what lies behind.
    setOpaque(position == kMiddle);
    setNeedsDisplay();
}

void ZDRGroupedTableViewCellBackground::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setLineWidth(borderWidth_);
    context->setFillColor(fill_);
    context->fillRect(bounds());
}
