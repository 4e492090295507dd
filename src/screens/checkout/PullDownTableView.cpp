/*
 * Builds a table that is its own delegate, so that it can hear its own scrolling and still serve a
 * screen's delegate. Scroll events go to the pull-down view while pulling is on; row and header
 * messages go to the delegate held weakly in forward_. That pointer is locked anew for each
 * message, so once the screen has gone the table falls back to its defaults. layoutSubviews keeps
 * the pull-down view at a negative y, above the content.
 */
#include "screens/checkout/PullDownTableView.h"
#include "platform/ThreadChecker.h"

using namespace platform;

std::shared_ptr<PullDownTableView> PullDownTableView::make(std::shared_ptr<PullDownView> pullDownView, const CGRect& frame,
                                                           UITableViewStyle style) {
    auto table = std::make_shared<PullDownTableView>(frame, style);
    // This has to follow make_shared, because it takes a shared pointer to the table itself; the
    // bare constructor does not make the table its own delegate.
    table->setTableDelegate(table);
    table->pullDownView_ = std::move(pullDownView);
    if (table->pullDownView_) {
        table->pullDownView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Hidden to match pullDownEnabled_, which starts false; setPullDownEnabled keeps the two
        // in step from then on.
        table->pullDownView_->setHidden(true);
        table->addSubview(table->pullDownView_);
    }
    return table;
}

void PullDownTableView::setPullDownEnabled(bool enabled) {
    SC_ASSERT_MAIN_THREAD();
    pullDownEnabled_ = enabled;
    if (pullDownView_) pullDownView_->setHidden(!enabled);
}

void PullDownTableView::layoutSubviews() {
    UITableView::layoutSubviews();
    if (!pullDownView_) return;
    auto size = bounds().size;
    // The bottom edge meets y 0 of the content: with bounds of 320 by 400 the frame runs from y
    // -400 to 0, out of sight until the content is pulled down.
    pullDownView_->setFrame(CGRectMake(0, -size.height, size.width, size.height));
}

void PullDownTableView::scrollViewDidScroll(UIScrollView& scrollView) {
    if (pullDownEnabled_ && pullDownView_) pullDownView_->didScroll(scrollView);
}

void PullDownTableView::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
    if (pullDownEnabled_ && pullDownView_) pullDownView_->didEndDragging(scrollView);
}

void PullDownTableView::willDisplayCell(UITableView& table, UITableViewCell& cell, const NSIndexPath& path) {
    if (auto target = forward_.lock()) target->willDisplayCell(table, cell, path);
}

std::optional<double> PullDownTableView::heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    // Two cases reach the fallback: no delegate, or a delegate that returns no height of its own.
    // The header height below works the same way.
    if (auto target = forward_.lock())
        if (auto height = target->heightForRowAtIndexPath(table, path)) return height;
    return rowHeight();
}

std::optional<double> PullDownTableView::heightForHeaderInSection(UITableView& table, long section) {
    if (auto target = forward_.lock())
        if (auto height = target->heightForHeaderInSection(table, section)) return height;
    return 0.0;
}

std::shared_ptr<UIView> PullDownTableView::viewForHeaderInSection(UITableView& table, long section) {
    auto target = forward_.lock();
    return target ? target->viewForHeaderInSection(table, section) : nullptr;
}

void PullDownTableView::accessoryButtonTappedForRowWithIndexPath(UITableView& table, const NSIndexPath& path) {
    if (auto target = forward_.lock()) target->accessoryButtonTappedForRowWithIndexPath(table, path);
}

void PullDownTableView::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    if (auto target = forward_.lock()) target->didSelectRowAtIndexPath(table, path);
}

std::optional<UITableViewCellEditingStyle> PullDownTableView::editingStyleForRowAtIndexPath(UITableView& table,
                                                                                           const NSIndexPath& path) {
    // Unlike the heights, an empty answer from the delegate is passed on as it is; None is given
    // only when there is no delegate.
    if (auto target = forward_.lock()) return target->editingStyleForRowAtIndexPath(table, path);
    return UITableViewCellEditingStyle::None;
}

bool PullDownTableView::shouldIndentWhileEditingRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    if (auto target = forward_.lock()) return target->shouldIndentWhileEditingRowAtIndexPath(table, path);
    return true;
}
