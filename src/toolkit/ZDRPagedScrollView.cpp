/*
 * Shows a delegate's pages side by side in a scroll view and recycles those that move away. The
 * work is centred on layoutSubviews: it carries out a pending reload, derives the current page
 * from the scroll offset, unloads distant pages, loads the current one and tells the delegate what
 * changed. Unloading moves a page with an identifier from pageLookup_ to unusedPages_, where the
 * delegate can fetch it back while it answers pageForIndex.
 */
#include "toolkit/ZDRPagedScrollView.h"
#include "platform/ThreadChecker.h"
#include <cmath>

using platform::CGRect;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIScrollView;

ZDRPagedScrollViewCell::ZDRPagedScrollViewCell(const CGRect& frame, std::string reuseIdentifier)
    : UIView(frame), reuseIdentifier_(std::move(reuseIdentifier)) {}

class ZDRPagedScrollView::ScrollEvents : public platform::UIScrollViewDelegate {
public:
    explicit ScrollEvents(ZDRPagedScrollView& owner) : owner_(owner) {}
    void scrollViewWillBeginDragging(UIScrollView&) override {
        if (auto d = owner_.delegate()) d->pagedScrollViewDidBeginScrolling(owner_);
    }
    void scrollViewDidScroll(UIScrollView&) override {
        if (auto d = owner_.delegate()) d->pageViewDidScroll(owner_);
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override {
        if (auto d = owner_.delegate()) d->pagedScrollViewDidEndScrolling(owner_);
    }

private:
    ZDRPagedScrollView& owner_;
};

ZDRPagedScrollView::ZDRPagedScrollView(const CGRect& frame) : UIScrollView(frame) {
    scrollEvents_ = std::make_shared<ScrollEvents>(*this);
    // Qualified with the base class because this class's own setDelegate, which takes the page
    // delegate, hides it.
    UIScrollView::setDelegate(scrollEvents_);
    setOpaque(true);
    setBackgroundColor(platform::UIColor::whiteColor());
    setPagingEnabled(true);
    setScrollsToTop(false);
    setBounces(true);
    setAlwaysBounceVertical(false);
    setAlwaysBounceHorizontal(false);
    setShowsHorizontalScrollIndicator(true);
    setShowsVerticalScrollIndicator(false);
    unusedPages_.reserve(10);
    setNeedsReload();
}

void ZDRPagedScrollView::setNeedsReload() {
    SC_ASSERT_MAIN_THREAD();
    needsReload_ = true;
    setNeedsLayout();
}

void ZDRPagedScrollView::reloadPageAtIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    unloadPageAtIndex(index);
    setNeedsLayout();
}

void ZDRPagedScrollView::scrollToPageAtIndex(long index, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    CGSize size = frame().size;
    // The size is set before the offset so that the target lies within the content even if the
    // frame has changed since the last layout. With width 320, index 2 gives offset 640.
    setContentSize({size.width * double(pageCount_), size.height});
    setContentOffset({size.width * double(index), 0}, animated);
}

ZDRPagedScrollViewCellPtr ZDRPagedScrollView::dequeueReusablePageWithIdentifier(const std::string& identifier) {
    SC_ASSERT_MAIN_THREAD();
    for (auto it = unusedPages_.rbegin(); it != unusedPages_.rend(); ++it) {
        if ((*it)->reuseIdentifier() != identifier) continue;
        auto page = *it;
        // A reverse iterator's base() is one element past the one it names, so it is advanced
        // first to erase the very page just found.
        unusedPages_.erase(std::next(it).base());
        return page;
    }
    return nullptr;
}

ZDRPagedScrollViewCellPtr ZDRPagedScrollView::loadPageAtIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    auto found = pageLookup_.find(index);
    if (found != pageLookup_.end()) return found->second;
    if (index < 0 || index >= pageCount_) return nullptr;
    auto d = delegate();
    if (!d) return nullptr;
    auto page = d->pageForIndex(*this, index);
    // A null page is not stored, so the delegate is asked again the next time this index is
    // needed.
    if (!page) return nullptr;
    pageLookup_[index] = page;
    addSubview(page);
    return page;
}

void ZDRPagedScrollView::unloadPageAtIndex(long index) {
    SC_ASSERT_MAIN_THREAD();
    auto found = pageLookup_.find(index);
    if (found == pageLookup_.end() || !found->second || found->second->reuseIdentifier().empty()) return;
    auto page = found->second;
    unusedPages_.push_back(page);
    page->removeFromSuperview();
    // The entry goes before the delegate is told, so a delegate that calls back finds the index
    // unloaded and the page in the pool.
    pageLookup_.erase(found);
    page->prepareForReuse();
    if (auto d = delegate()) d->didUnloadPageAtIndex(*this, index);
}

void ZDRPagedScrollView::reloadIfNeeded() {
    if (needsReload_) {
        // Unloading erases from pageLookup_, so the indexes are copied first; erasing during the
        // walk would invalidate its iterator.
        std::vector<long> loaded;
        for (const auto& [index, page] : pageLookup_) loaded.push_back(index);
        for (long index : loaded) unloadPageAtIndex(index);
        // Pages without identifier cannot be pooled; they leave the view with the old content all the same.
        for (const auto& [index, page] : pageLookup_)
            if (page) page->removeFromSuperview();
        // Zeroing the size makes the comparison at the end of layoutSubviews report the page size
        // again after a reload.
        pageSize_ = {};
        auto d = delegate();
        pageCount_ = d ? std::max(0L, d->numberOfPagesInPagedScrollView(*this)) : 0;
        pageLookup_.clear();
    }
    needsReload_ = false;
}

void ZDRPagedScrollView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    reloadIfNeeded();
    CGSize size = frame().size;
    double w = size.width, h = size.height;
    setContentSize({w * double(pageCount_), h});

    if (pageCount_ <= 0) {
        std::vector<long> loaded;
        for (const auto& [index, page] : pageLookup_) loaded.push_back(index);
        for (long index : loaded) unloadPageAtIndex(index);
        currentPageIndex_ = kNoPage;
    } else {
        long i = 0;
        // Rounds to the nearest page: with width 320, offset 150 gives floor(-0.03) + 1 = 0 and
        // offset 170 gives floor(0.03) + 1 = 1. The clamps below cover offsets beyond either end,
        // as during a bounce.
        if (w > 0) i = static_cast<long>(double(std::floor(float((contentOffset().x - w * 0.5) / w))) + 1.0);
        if (pageCount_ <= i) i = pageCount_ - 1;
        if (i < 0) i = 0;
        std::vector<long> outside;
        for (const auto& [index, page] : pageLookup_)
            if (index < i - padding_ || index > i + padding_) outside.push_back(index);
        // Unloading comes before loading, so a page that has just left is already in the pool when
        // the delegate is asked for the current one.
        for (long index : outside) unloadPageAtIndex(index);
        if (auto page = loadPageAtIndex(i)) page->setFrame(CGRectMake(w * double(i), 0, w, h));
        if (i != currentPageIndex_) {
            currentPageIndex_ = i;
            if (auto d = delegate()) d->didChangeCurrentPageIndex(*this, i);
        }
    }
    if (std::fabs(w - pageSize_.width) > 0.01 || std::fabs(h - pageSize_.height) > 0.01) {
        pageSize_ = {w, h};
        if (auto d = delegate()) d->didChangePageSize(*this, pageSize_);
    }
}
