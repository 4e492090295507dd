#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIScrollView.h"

class ZDRPagedScrollView;

// The base of the pages of a paged scroll view: a reuse identifier fixed at creation, and the hook by which a
// page clears its content before it is reused. A page without identifier is never recycled.
class ZDRPagedScrollViewCell : public platform::UIView {
public:
    ZDRPagedScrollViewCell(const platform::CGRect& frame, std::string reuseIdentifier);
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse() {}
    std::string className() const override { return "ZDRPagedScrollViewCell"; }

private:
    std::string reuseIdentifier_;
};

using ZDRPagedScrollViewCellPtr = std::shared_ptr<ZDRPagedScrollViewCell>;

// Supplies the pages of a paged scroll view and hears about its paging. Held weakly. The last three are
// optional.
class ZDRPagedScrollViewDelegate {
public:
    virtual ~ZDRPagedScrollViewDelegate() = default;
    virtual long numberOfPagesInPagedScrollView(ZDRPagedScrollView&) = 0;
    // A page for every index asked (only indices below the page count are asked).
    virtual ZDRPagedScrollViewCellPtr pageForIndex(ZDRPagedScrollView&, long index) = 0;
    virtual void didUnloadPageAtIndex(ZDRPagedScrollView&, long index) = 0;
    virtual void didChangeCurrentPageIndex(ZDRPagedScrollView&, long index) = 0;
    virtual void didChangePageSize(ZDRPagedScrollView&, platform::CGSize size) = 0;
    virtual void pageViewDidScroll(ZDRPagedScrollView&) {}
    virtual void pagedScrollViewDidBeginScrolling(ZDRPagedScrollView&) {}
    virtual void pagedScrollViewDidEndScrolling(ZDRPagedScrollView&) {}
};

// One page at a time in a horizontally paging scroll view. A layout pass loads the page in view (the current
// page changes when the offset passes the middle between two pages), keeps `padding` pages on each side loaded
// as far as they were loaded before, and unloads the rest into a reuse pool by identifier, from which the
// delegate takes pages again with dequeueReusablePageWithIdentifier. Reloads are requested and done at the next
// layout pass.
//
// With no pages nothing is loaded (the delegate is never asked for a page that does not exist) and the current
// page index is kNoPage; the delegate hears of the current page again once there are pages. Main thread only.
class ZDRPagedScrollView : public platform::UIScrollView {
public:
    static constexpr long kNoPage = 2147483647;

    explicit ZDRPagedScrollView(const platform::CGRect& frame = platform::CGRectZero);

    std::shared_ptr<ZDRPagedScrollViewDelegate> delegate() const { return pageDelegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZDRPagedScrollViewDelegate>& delegate) { pageDelegate_ = delegate; }
    long padding() const { return padding_; }
    void setPadding(long padding) { padding_ = padding; }

    void reloadPages() { setNeedsReload(); }
    void setNeedsReload();
    // Unloads that page; the next layout loads it again if it is the current one.
    void reloadPageAtIndex(long index);
    void scrollToPageAtIndex(long index, bool animated);
    long currentPageIndex() const { return currentPageIndex_; }
    void setCurrentPageIndex(long index) { scrollToPageAtIndex(index, false); }
    long pageCount() const { return pageCount_; }
    platform::CGSize pageSize() const { return pageSize_; }

    // The last pooled page with that identifier, taken out of the pool; none when none matches.
    ZDRPagedScrollViewCellPtr dequeueReusablePageWithIdentifier(const std::string& identifier);
    // The loaded page for the index, else the delegate's (kept and added); none for an index outside the pages.
    ZDRPagedScrollViewCellPtr loadPageAtIndex(long index);
    void unloadPageAtIndex(long index);
    // The loaded pages by index, and the pool (for the screens' and tests' eyes).
    const std::map<long, ZDRPagedScrollViewCellPtr>& loadedPages() const { return pageLookup_; }
    const std::vector<ZDRPagedScrollViewCellPtr>& reusePool() const { return unusedPages_; }

    void layoutSubviews() override;
    std::string className() const override { return "ZDRPagedScrollView"; }

private:
    class ScrollEvents;
    void reloadIfNeeded();

    std::weak_ptr<ZDRPagedScrollViewDelegate> pageDelegate_;
    long pageCount_ = 0;
    long currentPageIndex_ = kNoPage;
    std::map<long, ZDRPagedScrollViewCellPtr> pageLookup_;
    std::vector<ZDRPagedScrollViewCellPtr> unusedPages_;
    platform::CGSize pageSize_;
    bool needsReload_ = false;
    long padding_ = 1;
    // The scroll view's own delegate, forwarding its events to the page delegate.
    std::shared_ptr<ScrollEvents> scrollEvents_;
};
