/*
 * Records what has changed and does the work in layoutSubviews, in a fixed order: refill
 * cellLookup_ from the delegate, derive columns, rows and padding, make or drop cells near the
 * view, place the cells, then move the shadow strips. Later steps read what earlier ones left,
 * such as cellCount_ for the rows and columnCount_ for the range near the view. madeFirst_ and
 * madeEnd_ bound the slots that may hold a cell; removing and placing cells walk that half-open
 * range.
 */
#include "toolkit/ZDRGridView.h"
#include <algorithm>
#include <cmath>
#include "platform/Log.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectIntegral;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIView;

ZDRGridView::ZDRGridView(const CGRect& frame) : UIScrollView(frame) {
    cellLookup_.reserve(10);
    setNeedsReload();
}

void ZDRGridView::setCellSize(CGSize size) {
    SC_ASSERT_MAIN_THREAD();
    cellSize_ = size;
    setNeedsGridRecalculation();
}

void ZDRGridView::setMinimalPadding(const platform::UIEdgeInsets& padding) {
    SC_ASSERT_MAIN_THREAD();
    minimalPadding_ = padding;
    setNeedsGridRecalculation();
}

void ZDRGridView::setNeedsReload() {
    SC_ASSERT_MAIN_THREAD();
    needsReload_ = true;
    setNeedsGridRecalculation();
}

void ZDRGridView::setNeedsGridRecalculation() {
    SC_ASSERT_MAIN_THREAD();
    // Clearing the remembered size makes real bounds differ from it by more than 0.1 at the next
    // pass, which forces the recalculation.
    boundsSize_ = {};
    setNeedsLayout();
}

void ZDRGridView::reloadCellAtIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    if (index < 0 || size_t(index) >= cellLookup_.size()) return;
    // Far from the view a cell is not made: it is asked for when it scrolls near.
    if (index < madeFirst_ || index >= madeEnd_) return;
    auto d = gridViewDelegate();
    if (!d) return;
    auto& slot = cellLookup_[size_t(index)];
    if (slot) slot->removeFromSuperview();
    slot = d->viewForCellAtIndex(*this, index);
    if (slot) addSubview(slot);
    // The new cell gets its place in the grid only in the layout pass.
    setNeedsLayout();
}

void ZDRGridView::setMakesCellsNearViewOnly(bool on) {
    SC_ASSERT_MAIN_THREAD();
    if (on == nearViewOnly_) return;
    nearViewOnly_ = on;
    // The two modes fill cellLookup_ differently, so a switch starts again from an empty grid.
    setNeedsReload();
}

void ZDRGridView::contentOffsetDidChange() {
    // Scrolling leaves the bounds size alone, so this pass skips the recalculation and just makes,
    // drops and places cells.
    if (nearViewOnly_) setNeedsLayout();
}

void ZDRGridView::makeCellsNearView() {
    auto d = gridViewDelegate();
    // The column count is 0 until a recalculation has succeeded, and no range can be worked out
    // before that.
    if (!d || columnCount_ <= 0 || cellSize_.height <= 0) return;
    // The rows in view and a screenful above and below.
    const CGRect shown = bounds();
    // With offset 1000, height 500, rows of 100 and no padding, top is 500, so rows 5 to 20 are
    // kept; with 4 columns those are cells 20 to 83.
    const double top = shown.origin.y - shown.size.height - adjustedPadding_.top;
    const long firstRow = std::max(0L, static_cast<long>(std::floor(top / cellSize_.height)));
    const long endRow = static_cast<long>(std::ceil((top + 3 * shown.size.height) / cellSize_.height)) + 1;
    const long first = std::min(cellCount_, firstRow * columnCount_);
    // Pulled far above the content, endRow can be negative; the inner maximum then makes the range
    // empty instead of reversed.
    const long end = std::min(cellCount_, std::max(first, endRow * columnCount_));
    // Only the cells made before and those near now are looked at, however many cells the grid has.
    for (long i = madeFirst_; i < madeEnd_; ++i) {
        ++slotsVisited_;
        // Cells in both the old and the new range stay as they are, so a small scroll asks the
        // delegate only for the rows that came near.
        if (i >= first && i < end) continue;
        auto& cell = cellLookup_[size_t(i)];
        if (!cell) continue;
        cell->removeFromSuperview();
        cell.reset();
        d->didDropCellAtIndex(*this, i);
    }
    for (long i = first; i < end; ++i) {
        ++slotsVisited_;
        auto& cell = cellLookup_[size_t(i)];
        if (cell) continue;
        cell = d->viewForCellAtIndex(*this, i);
        if (cell) addSubview(cell);
    }
    madeFirst_ = first;
    madeEnd_ = end;
}

void ZDRGridView::setScrollShadowColor(platform::UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (color == scrollShadowColor_) return;
    scrollShadowColor_ = std::move(color);
    if (topShadowLayer_) topShadowLayer_->removeFromSuperlayer();
    if (bottomShadowLayer_) bottomShadowLayer_->removeFromSuperlayer();
    topShadowLayer_.reset();
    bottomShadowLayer_.reset();
    if (!scrollShadowColor_) return;
    // Darkest at the edge, fading quadratically into the content.
    std::vector<platform::UIColorPtr> colors;
    double alpha = scrollShadowColor_->alpha();
    for (int i = 0; i <= 10; ++i) {
        // The alpha runs from 0 to the colour's own; halfway it is a quarter of that.
        double t = i / 10.0;
        colors.push_back(scrollShadowColor_->colorWithAlphaComponent(alpha * t * t));
    }
    topShadowLayer_ = platform::CAGradientLayer::layer();
    topShadowLayer_->setColors(colors);
    // The colours run from clear to dark, so the top strip is turned round to be darkest at its
    // upper edge.
    topShadowLayer_->setStartPoint({0.5, 1});
    topShadowLayer_->setEndPoint({0.5, 0});
    bottomShadowLayer_ = platform::CAGradientLayer::layer();
    bottomShadowLayer_->setColors(colors);
    // Index 0 alone would put the strips behind the cells; the higher z position draws them over
    // cells with a lower one.
    double z = layer()->zPosition() + 1;
    topShadowLayer_->setZPosition(z);
    bottomShadowLayer_->setZPosition(z);
    setNeedsLayout();
    layer()->insertSublayerAtIndex(topShadowLayer_, 0);
    layer()->insertSublayerAtIndex(bottomShadowLayer_, 0);
}

void ZDRGridView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    slotsVisited_ = 0;
    // The reload comes first because the row count and content size depend on the new cell count.
    reloadCellsIfNeeded();
    recalculateGridIfNeeded();
    if (nearViewOnly_) makeCellsNearView();
    const auto& pad = adjustedPadding_;
    // Keeps the division below valid while no column count has been worked out.
    const long columns = std::max(1L, columnCount_);
    for (long i = madeFirst_; i < madeEnd_; ++i) {
        ++slotsVisited_;
        const auto& cell = cellLookup_[size_t(i)];
        if (!cell) continue;
        // A cell keeps its own size and is centred in its slot. With left padding 10, 3 columns
        // and width 50, cell 4 is in column 1 and its centre is at 85.
        double cx = pad.left + (double(i % columns) + 0.5) * cellSize_.width;
        double cy = pad.top + (double(i / columns) + 0.5) * cellSize_.height;
        CGSize size = cell->frame().size;
        cell->setFrame(CGRectIntegral(CGRectMake(cx - size.width / 2, cy - size.height / 2, size.width, size.height)));
    }
    adjustShadowLayers();
}

void ZDRGridView::reloadCellsIfNeeded() {
    if (needsReload_) {
        for (long i = madeFirst_; i < madeEnd_; ++i)
            if (const auto& cell = cellLookup_[size_t(i)]) cell->removeFromSuperview();
        auto d = gridViewDelegate();
        cellCount_ = d ? std::max(0L, d->numberOfCellsInGridView(*this)) : 0;
        cellLookup_.clear();
        if (nearViewOnly_) cellLookup_.assign(size_t(cellCount_), nullptr);  // made in view by makeCellsNearView
        for (long i = 0; d && !nearViewOnly_ && i < cellCount_; ++i) {
            auto cell = d->viewForCellAtIndex(*this, i);
            // A null view is stored too, so that slot numbers stay equal to cell indexes.
            cellLookup_.push_back(cell);
            if (cell) addSubview(cell);
        }
        // Every slot may hold a cell; near the view only, none does until makeCellsNearView.
        madeFirst_ = 0;
        madeEnd_ = nearViewOnly_ ? 0 : long(cellLookup_.size());
    }
    needsReload_ = false;
}

void ZDRGridView::recalculateGridIfNeeded() {
    CGSize b = bounds().size;
    if (std::fabs(b.width - boundsSize_.width) <= 0.1 && std::fabs(b.height - boundsSize_.height) <= 0.1) return;
    if (cellSize_.width <= 0 || cellSize_.height <= 0) {
        SC_LOG_ERR("Cell size cannot be zero.");
        // boundsSize_ stays as it was, so the next layout pass tries again.
        return;
    }
    // Starting from the minimal padding keeps the spare width of earlier passes from adding up.
    adjustedPadding_ = minimalPadding_;
    double inner = b.width - adjustedPadding_.left - adjustedPadding_.right;
    columnCount_ = cellSize_.width < inner ? static_cast<long>(std::floor(inner / cellSize_.width)) : 1;
    columnCount_ = std::max(1L, columnCount_);
    rowCount_ = (columnCount_ + cellCount_ - 1) / columnCount_;
    if (cellCount_ == 0) {
        setContentSize({0, 0});
    } else {
        // Width 320 without padding and cells of 75 give 4 columns and 10 extra on each side; 10
        // cells then take 3 rows. The content width always comes out as the bounds width.
        double extra = (inner - cellSize_.width * double(columnCount_)) * 0.5;
        adjustedPadding_.left += extra;
        adjustedPadding_.right += extra;
        setContentSize({adjustedPadding_.left + cellSize_.width * double(columnCount_) + adjustedPadding_.right,
                        adjustedPadding_.top + cellSize_.height * double(rowCount_) + adjustedPadding_.bottom});
    }
    boundsSize_ = b;
}

void ZDRGridView::adjustShadowLayers() {
    if (!scrollShadowColor_ || !topShadowLayer_ || !bottomShadowLayer_) return;
    CGRect b = bounds();
    double height = scrollShadowHeight_;
    topShadowLayer_->setFrame(CGRectMake(b.origin.x, b.origin.y, b.size.width, height));
    bottomShadowLayer_->setFrame(CGRectMake(b.origin.x, b.origin.y + b.size.height - height, b.size.width, height));
    // With height 50, 20 points of content beyond the edge give opacity 0.4. A height of 0 would
    // divide by zero, so it switches between 0 and 1 instead.
    auto opacity = [height](double beyond) { return height > 0 ? std::clamp(beyond / height, 0.0, 1.0) : (beyond > 0 ? 1.0 : 0.0); };
    topShadowLayer_->setOpacity(opacity(b.origin.y));
    bottomShadowLayer_->setOpacity(opacity(contentSize().height - (b.origin.y + b.size.height)));
}
