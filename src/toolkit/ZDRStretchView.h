#pragma once
#include <memory>
#include <vector>
#include "platform/ui/UIView.h"

class ZDRStretchView;

// The owner of an accordion: supplies the cells and decides the direction. Held weakly.
class ZDRStretchViewDelegate {
public:
    virtual ~ZDRStretchViewDelegate() = default;
    // True stacks the cells from top to bottom, false puts them side by side; asked at every layout.
    virtual bool stretchViewShouldTileVertically(ZDRStretchView&) = 0;
    virtual long cellCountForStretchView(ZDRStretchView&) = 0;
    virtual std::shared_ptr<platform::UIView> resizableViewForCellAtIndex(ZDRStretchView&, long index) = 0;
    virtual void willExpandCellAtIndex(ZDRStretchView&, long /*index*/) {}
    virtual void didExpandCellAtIndex(ZDRStretchView&, long /*index*/) {}
};

// An accordion: the cells share the view in equal strips (the last one takes the rounding), stacked or side by
// side as the delegate says; one cell can be expanded over the whole view while the others shrink to nothing at
// the leading and trailing edges, with an animation of animationDuration. Main thread only.
class ZDRStretchView : public platform::UIView, public platform::UIViewAnimationDelegate {
public:
    // The expanded index while no cell is expanded.
    static constexpr long kNoExpandedCell = 2147483647;

    explicit ZDRStretchView(const platform::CGRect& frame = platform::CGRectZero);

    std::shared_ptr<ZDRStretchViewDelegate> delegate() const { return delegate_.lock(); }
    // Another delegate reloads the cells (the expanded state stays); the same one again does nothing.
    void setDelegate(const std::shared_ptr<ZDRStretchViewDelegate>& delegate);
    // Drops the cells and asks the delegate for them again.
    void reloadCells();
    long cellCount() const { return static_cast<long>(cells_.size()); }
    // None for an index outside the cells.
    std::shared_ptr<platform::UIView> cellAtIndex(long index) const;

    // The delegate hears will-expand at once and did-expand when the expansion is done (after the animation,
    // and only when it was not cut short).
    void expandCellAtIndex(long index, bool animated);
    // Back to the equal strips; the delegate is not told.
    void unexpandCellsAnimated(bool animated);
    long expandedIndex() const { return expandedIndex_; }

    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }

    void layoutSubviews() override;
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;
    std::string className() const override { return "ZDRStretchView"; }

private:
    void willExpandCellAtIndex(long index);
    void didExpandCellAtIndex(long index);

    std::weak_ptr<ZDRStretchViewDelegate> delegate_;
    std::vector<std::shared_ptr<platform::UIView>> cells_;
    long expandedIndex_ = kNoExpandedCell;
    double animationDuration_ = 0.5;
    // The index each running expansion was started for (its animation's context points here).
    std::vector<std::unique_ptr<long>> expansions_;
};
