/*
 * Keeps the delegate's cells as subviews and derives their frames from one value, expandedIndex_.
 * Expanding or collapsing changes that index and forces a layout at once; in the animated form
 * this happens between beginAnimations and commitAnimations, so the frame changes themselves are
 * animated. The delegate hears of an expansion before the index changes, and again after the
 * layout or from animationDidStop.
 */
#include "toolkit/ZDRStretchView.h"
#include "platform/ThreadChecker.h"
#include <cmath>

using platform::CGRect;
using platform::CGRectMake;
using platform::UIView;

ZDRStretchView::ZDRStretchView(const CGRect& frame) : UIView(frame) {}

void ZDRStretchView::setDelegate(const std::shared_ptr<ZDRStretchViewDelegate>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    if (delegate == delegate_.lock()) return;
    delegate_ = delegate;
    reloadCells();
}

// A null cell from the delegate keeps its place in cells_, so positions here stay equal to the
// delegate's indexes; this is why the loops test each cell. Without a living delegate the view
// ends up empty.
void ZDRStretchView::reloadCells() {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& cell : cells_)
        if (cell) cell->removeFromSuperview();
    cells_.clear();
    if (auto d = delegate()) {
        long count = d->cellCountForStretchView(*this);
        for (long i = 0; i < count; ++i) {
            auto cell = d->resizableViewForCellAtIndex(*this, i);
            cells_.push_back(cell);
            if (cell) addSubview(cell);
        }
    }
    setNeedsLayout();
}

std::shared_ptr<UIView> ZDRStretchView::cellAtIndex(long index) const {
    SC_ASSERT_MAIN_THREAD();
    if (index < 0 || index >= cellCount()) return nullptr;
    return cells_[static_cast<size_t>(index)];
}

void ZDRStretchView::expandCellAtIndex(long index, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    // Brought to the front so that it covers its neighbours while it grows. An index outside the
    // cells skips only this step: it is still stored and reported, and the layout handles it.
    if (auto cell = cellAtIndex(index)) bringSubviewToFront(cell);
    if (!animated) {
        willExpandCellAtIndex(index);
        expandedIndex_ = index;
        setNeedsLayout();
        layoutIfNeeded();
        didExpandCellAtIndex(index);
        return;
    }
    // Each expansion gets its own heap value because its address is the animation's context: it
    // must not move when the vector grows, and it tells overlapping expansions apart even when
    // they have the same index.
    expansions_.push_back(std::make_unique<long>(index));
    UIView::beginAnimations("expandCell", expansions_.back().get());
    UIView::setAnimationCurve(platform::UIViewAnimationCurve::EaseInOut);
    UIView::setAnimationBeginsFromCurrentState(true);
    UIView::setAnimationDuration(animationDuration_);
    // The animated form needs the view to be owned by a shared_ptr, since shared_from_this throws
    // otherwise.
    UIView::setAnimationDelegate(std::static_pointer_cast<ZDRStretchView>(shared_from_this()));
    willExpandCellAtIndex(index);
    expandedIndex_ = index;
    setNeedsLayout();
    layoutIfNeeded();
    UIView::commitAnimations();
}

void ZDRStretchView::animationDidStop(const std::string&, bool finished, void* context) {
    long index = 0;
    bool known = false;
    for (auto it = expansions_.begin(); it != expansions_.end(); ++it) {
        if (it->get() != context) continue;
        // The index is copied before the erase, which frees the value. The entry goes whether or
        // not the animation finished, so an interrupted one leaves nothing behind.
        index = **it;
        known = true;
        expansions_.erase(it);
        break;
    }
    if (known && finished) didExpandCellAtIndex(index);
}

void ZDRStretchView::unexpandCellsAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (animated) {
        UIView::beginAnimations("unexpandCells");
        UIView::setAnimationCurve(platform::UIViewAnimationCurve::EaseInOut);
        UIView::setAnimationBeginsFromCurrentState(true);
        UIView::setAnimationDuration(animationDuration_);
    }
    expandedIndex_ = kNoExpandedCell;
    setNeedsLayout();
    layoutIfNeeded();
    if (animated) UIView::commitAnimations();
}

void ZDRStretchView::willExpandCellAtIndex(long index) {
    if (auto d = delegate()) d->willExpandCellAtIndex(*this, index);
}

void ZDRStretchView::didExpandCellAtIndex(long index) {
    if (auto d = delegate()) d->didExpandCellAtIndex(*this, index);
}

void ZDRStretchView::layoutSubviews() {
    CGRect b = bounds();
    auto d = delegate();
    bool vertical = d ? d->stretchViewShouldTileVertically(*this) : true;
    size_t n = cells_.size();
    if (expandedIndex_ == kNoExpandedCell) {
        if (n == 0) return;
        // Three cells in a height of 100 give strips of 33: the first two start at 0 and 33, and
        // the last takes what is left, 34 from 66.
        double strip = std::floor((vertical ? b.size.height : b.size.width) / double(n));
        CGRect rest = b;
        for (size_t i = 0; i < n; ++i) {
            CGRect frame = rest;
            if (i + 1 < n) {
                if (vertical) {
                    frame.size.height = strip;
                    rest.origin.y += strip;
                    rest.size.height -= strip;
                } else {
                    frame.size.width = strip;
                    rest.origin.x += strip;
                    rest.size.width -= strip;
                }
            }
            if (cells_[i]) cells_[i]->setFrame(frame);
        }
        return;
    }
    // Collapsed cells keep the full cross size but have no thickness, so cells before the expanded
    // one lie on the leading edge and later ones on the trailing edge.
    CGRect leading = vertical ? CGRectMake(b.origin.x, b.origin.y, b.size.width, 0)
                              : CGRectMake(b.origin.x, b.origin.y, 0, b.size.height);
    CGRect trailing = vertical ? CGRectMake(b.origin.x, b.origin.y + b.size.height, b.size.width, 0)
                               : CGRectMake(b.origin.x + b.size.width, b.origin.y, 0, b.size.height);
    // A reload keeps the index, so it can lie past a shorter list: index 5 with three cells puts
    // them all on the leading edge.
    bool beyond = expandedIndex_ < 0 || expandedIndex_ >= cellCount();
    for (size_t i = 0; i < n; ++i) {
        if (!cells_[i]) continue;
        long index = static_cast<long>(i);
        if (beyond || index < expandedIndex_) cells_[i]->setFrame(leading);
        else if (index == expandedIndex_) cells_[i]->setFrame(b);
        else cells_[i]->setFrame(trailing);
    }
}
