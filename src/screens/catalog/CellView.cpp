/*
 * Holds the model cell of a content page view and decides when its layout is out of date. setCell
 * takes a new cell, sets the accessory and invalidates the layout; layoutSubviews or
 * heightForCellWidth then calls the subclass's layoutCellForWidth, which does the actual
 * arranging.
 */
#include "screens/catalog/CellView.h"
#include <cmath>
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/ArticleDetailLook.h"
#include "toolkit/ZDRAccessoryView.h"

using namespace platform;

CellView::CellView(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {}

void CellView::setCell(RCellPtr cell) {
    SC_ASSERT_MAIN_THREAD();
    if (cell == cell_) {
        needsCellLayout_ = false;
        return;
    }
    cell_ = std::move(cell);
    // Reads the member, since the parameter has just been moved from.
    setDisclosureIndicatorVisible(cell_ && cell_->action());
    needsCellLayout_ = true;
    // No real width equals -1, so the old cell's layout can't pass for a current one when the
    // width is unchanged.
    widthForCurrentLayout_ = -1;
    setNeedsLayout();
}

std::string CellView::cellClass() const { return cell_ ? cell_->className() : "RCell"; }

void CellView::setDisclosureIndicatorVisible(bool visible) {
    SC_ASSERT_MAIN_THREAD();
    if (!visible) {
        setAccessoryType(UITableViewCellAccessoryType::None);
        // A custom accessory view takes precedence over the accessory type, so resetting the type
        // alone would leave a coloured arrow on a reused view.
        setAccessoryView(nullptr);
        return;
    }
    setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    auto arrow = detaillook::colorIfPresent(detaillook::kShop, "accessoryArrowColor");
    if (!arrow) return;
    if (!disclosure_) {
        disclosure_ = ZDRAccessoryView::accessoryWithColor(UIColor::clearColor(), UIColor::clearColor(), arrow);
        disclosure_->setAccessoryType(int(UITableViewCellAccessoryType::DisclosureIndicator));
    }
    setAccessoryView(disclosure_);
}

double CellView::tableViewMarginForGroupedTableView(double x) {
    auto screen = UIScreen::mainScreen();
    if (screen->bounds().size.width * screen->scale() == 320 || x <= 400) return 10;
    if (x <= 546) return 31;
    if (x >= 720) return 45;
    // Grows by a point for each 13 points of width, rounded up: a table 600 wide gives ceil(53 /
    // 13) + 31 = 36.
    return std::ceil((x - 547) / 13) + 31;
}

// A table 768 wide has margins of 45, which leaves 768 - 90 - 10 = 668.
double CellView::cellWidthForGroupedTableView(double x) { return x - 2 * tableViewMarginForGroupedTableView(x) - 10; }

double CellView::heightForCellWidth(double width) {
    SC_ASSERT_MAIN_THREAD();
    // The layout has to run first: the height answered is the one the subclass stores while
    // arranging.
    layoutCellForWidth(width);
    return heightForCurrentLayout_;
}

void CellView::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Laid out for the content's width, so nothing reaches under the accessory.
    double width = contentView()->bounds().size.width;
    layoutCellForWidth(width);  // a view that needs no new layout for the width returns at once
}
