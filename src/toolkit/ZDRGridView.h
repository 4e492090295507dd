#pragma once
#include <memory>
#include <vector>
#include "platform/ui/CALayer.h"
#include "platform/ui/UIScrollView.h"

class ZDRGridView;

// Supplies the cells of a grid view. Held weakly.
class ZDRGridViewDelegate {
public:
    virtual ~ZDRGridViewDelegate() = default;
    virtual long numberOfCellsInGridView(ZDRGridView&) = 0;
    // A view for every index asked.
    virtual std::shared_ptr<platform::UIView> viewForCellAtIndex(ZDRGridView&, long index) = 0;
    // The grid let the cell of the index go (only with setMakesCellsNearViewOnly).
    virtual void didDropCellAtIndex(ZDRGridView&, long) {}
};

// A vertically scrolling grid of fixed-size cells from a delegate, centred horizontally: as many columns as
// fit in the width less the padding (at least one), the spare width shared between left and right padding.
// Optional shadow strips at the top and bottom edge fade in while there is content beyond that edge.
//
// Reloads and recalculations are requested and done at the next layout pass; the grid is recalculated only when
// the bounds size changed by more than 0.1 point or a recalculation was asked for. A grid of very many cells
// may make only those in view and a screenful above and below (setMakesCellsNearViewOnly): the others are asked
// for as they scroll near and let go (didDropCellAtIndex) as they scroll away. Main thread only.
class ZDRGridView : public platform::UIScrollView {
public:
    explicit ZDRGridView(const platform::CGRect& frame = platform::CGRectZero);

    std::shared_ptr<ZDRGridViewDelegate> gridViewDelegate() const { return gridViewDelegate_.lock(); }
    void setGridViewDelegate(const std::shared_ptr<ZDRGridViewDelegate>& delegate) { gridViewDelegate_ = delegate; }

    platform::CGSize cellSize() const { return cellSize_; }
    // A zero size is a programming error: it is reported and the grid keeps its last layout.
    void setCellSize(platform::CGSize size);
    platform::UIEdgeInsets minimalPadding() const { return minimalPadding_; }
    void setMinimalPadding(const platform::UIEdgeInsets& padding);
    // The padding in use: the minimal one with the spare width shared between left and right.
    platform::UIEdgeInsets adjustedPadding() const { return adjustedPadding_; }
    double scrollShadowHeight() const { return scrollShadowHeight_; }
    // Takes effect at the next layout.
    void setScrollShadowHeight(double height) { scrollShadowHeight_ = height; }
    const platform::UIColorPtr& scrollShadowColor() const { return scrollShadowColor_; }
    // None (the default) removes the shadows.
    void setScrollShadowColor(platform::UIColorPtr color);
    const std::shared_ptr<platform::CAGradientLayer>& topShadowLayer() const { return topShadowLayer_; }
    const std::shared_ptr<platform::CAGradientLayer>& bottomShadowLayer() const { return bottomShadowLayer_; }

    long rowCount() const { return rowCount_; }
    long columnCount() const { return columnCount_; }
    long cellCount() const { return cellCount_; }
    const std::vector<std::shared_ptr<platform::UIView>>& cells() const { return cellLookup_; }

    void reloadCells() { setNeedsReload(); }
    void setNeedsReload();
    void setNeedsGridRecalculation();
    // Asks the delegate for that one cell again.
    void reloadCellAtIndex(long index);
    // Off (the default): every cell is made at a reload. On: only the cells near the view (see above); asking
    // again for a cell far from the view (reloadCellAtIndex) does nothing then.
    void setMakesCellsNearViewOnly(bool on);
    bool makesCellsNearViewOnly() const { return nearViewOnly_; }
    // How many cell slots the last layout pass looked at: near the view only, those near it before and now,
    // however many cells the grid has (tests).
    long slotsVisitedByLastLayout() const { return slotsVisited_; }

    void layoutSubviews() override;
    std::string className() const override { return "ZDRGridView"; }

private:
    void reloadCellsIfNeeded();
    void recalculateGridIfNeeded();
    void adjustShadowLayers();
    // With nearViewOnly_: makes the cells near the view that are missing and lets the others go.
    void makeCellsNearView();
    void contentOffsetDidChange() override;

    std::weak_ptr<ZDRGridViewDelegate> gridViewDelegate_;
    long cellCount_ = 0;
    long rowCount_ = 0;
    long columnCount_ = 0;
    std::vector<std::shared_ptr<platform::UIView>> cellLookup_;
    platform::CGSize boundsSize_;
    platform::CGSize cellSize_{50, 50};
    platform::UIEdgeInsets minimalPadding_;
    platform::UIEdgeInsets adjustedPadding_;
    double scrollShadowHeight_ = 50;
    platform::UIColorPtr scrollShadowColor_;
    std::shared_ptr<platform::CAGradientLayer> topShadowLayer_, bottomShadowLayer_;
    bool needsReload_ = false;
    bool nearViewOnly_ = false;
    // The slots that may hold a cell: all of them, or near the view only those made by makeCellsNearView.
    long madeFirst_ = 0, madeEnd_ = 0;
    long slotsVisited_ = 0;
};
