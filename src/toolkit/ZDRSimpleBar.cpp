/*
 * Items carry a fixed width, a share and perhaps a view; the bar turns them into frames. setItems
 * only exchanges the subviews and then forces a layout, while layoutSubviews computes every
 * position afresh from the items and the current bounds. Misuse of views or indexes is logged and
 * skipped.
 */
#include "toolkit/ZDRSimpleBar.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectIntegral;
using platform::CGRectMake;
using platform::UIView;

std::shared_ptr<ZDRSimpleBarItem> ZDRSimpleBarItem::initWithContentView(std::shared_ptr<UIView> view) {
    std::shared_ptr<ZDRSimpleBarItem> item(new ZDRSimpleBarItem());
    // Read before the move below empties `view`. The width is kept in the item because layout
    // later overwrites the view's frame with a rounded one.
    if (view) item->absoluteSpacing_ = view->frame().size.width;
    item->contentView_ = std::move(view);
    return item;
}

std::shared_ptr<ZDRSimpleBarItem> ZDRSimpleBarItem::initWithRelativeSpacing(double share) {
    std::shared_ptr<ZDRSimpleBarItem> item(new ZDRSimpleBarItem());
    item->relativeSpacing_ = share;
    return item;
}

std::shared_ptr<ZDRSimpleBarItem> ZDRSimpleBarItem::initWithAbsoluteSpacing(double width) {
    std::shared_ptr<ZDRSimpleBarItem> item(new ZDRSimpleBarItem());
    item->absoluteSpacing_ = width;
    return item;
}

ZDRSimpleBar::ZDRSimpleBar(const CGRect& frame) : UIView(frame) {}

void ZDRSimpleBar::setItems(const ZDRSimpleBarItems& items, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    // Items are compared by pointer, so passing the same objects after changing their spacing does
    // not trigger a layout.
    if (items == items_) return;
    if (animated) UIView::beginAnimations("setItems");
    // Old views leave before the new ones are checked; a view in both lists would otherwise still
    // have a superview and be refused below.
    for (const auto& item : items_) {
        const auto& view = item ? item->contentView() : nullptr;
        if (!view) continue;
        if (view->superview().get() != this) SC_LOG_ERR("Item view should have self as superview.");
        else view->removeFromSuperview();
    }
    items_ = items;
    for (const auto& item : items_) {
        const auto& view = item ? item->contentView() : nullptr;
        if (!view) continue;
        // A view that lies elsewhere stays where it is rather than being taken from its owner.
        if (view->superview()) SC_LOG_ERR("Item view can not be subview yet.");
        else addSubview(view);
    }
    // The layout runs at once so that the frame changes fall inside the animation block; a
    // deferred one would come after the commit.
    setNeedsLayout();
    layoutIfNeeded();
    if (animated) UIView::commitAnimations();
}

void ZDRSimpleBar::setItemHiddenAtIndex(bool hidden, size_t index, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (index >= items_.size()) {
        SC_LOG_ERR("Item index " + std::to_string(index) + " beyond the " + std::to_string(items_.size()) + " items.");
        return;
    }
    const auto& view = items_[index] ? items_[index]->contentView() : nullptr;
    if (!view) return;
    if (animated) UIView::beginAnimations("setItemHidden");
    // Only the alpha changes: the item keeps its width, and its neighbours do not move.
    view->setAlpha(hidden ? 0 : 1);
    if (animated) UIView::commitAnimations();
}

void ZDRSimpleBar::setBackgroundView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (view == backgroundView_) return;
    if (backgroundView_) {
        if (backgroundView_->superview().get() != this) SC_LOG_ERR("Background view must have self as superview.");
        else backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    // This puts the view above the items for the moment; the layout requested next sends it to the
    // back and sizes it.
    if (backgroundView_) addSubview(backgroundView_);
    setNeedsLayout();
}

void ZDRSimpleBar::layoutSubviews() {
    CGRect b = bounds();
    double fixed = 0, shares = 0;
    for (const auto& item : items_) {
        if (!item) continue;
        fixed += item->absoluteSpacing();
        shares += item->relativeSpacing();
    }
    // For a bar 320 wide with fixed widths 60 and 40 and shares 1 and 3, the factor is 220 / 4 =
    // 55, giving the spacers 55 and 165.
    double factor = shares > 0 ? (b.size.width - fixed) / shares : 0;
    double x = b.origin.x;
    for (const auto& item : items_) {
        if (!item) continue;
        double width = item->absoluteSpacing() + factor * item->relativeSpacing();
        if (const auto& view = item->contentView()) {
            double height = view->frame().size.height;
            // Rounding moves the left edge down and the right edge up to whole points: x 10.5 with
            // width 20.25 becomes 10 to 31. `x` itself advances by the unrounded width, so
            // rounding does not add up along the row.
            view->setFrame(CGRectIntegral(CGRectMake(x, b.origin.y + (b.size.height - height) * 0.5, width, height)));
        }
        x += width;
    }
    if (backgroundView_) {
        sendSubviewToBack(backgroundView_);
        backgroundView_->setFrame(b);
    }
}
