#pragma once
#include <memory>
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "toolkit/ContainerView.h"

// The paged variant of the catalogue's grid container: grid tiles (the classes ContainerView recognises) in
// columns on horizontally paged screens, with a page indicator 50 points high at the bottom and a shelf under
// each row of tiles, behind the paging scroll view. Tiles fill a column top to bottom, then the next column;
// columns beyond the width lie on the following pages. The page indicator counts 4 tiles a page upright and 3
// across, apart from the scrollable pages (columns × rows a page).
//
// The tile count is kept whole (any number of tiles), and a page with room for no column or no row places no
// tile and scrolls over one page. Tile size and margins come from the catalogue scope as for ContainerView,
// read again at every due layout. The scroll view's delegate is a small object of the container's own. Main
// thread only.
class ContainerSwipeView : public platform::UIView, public ContainerViewProtocol {
public:
    static constexpr double kPageControlHeight = 50;

    explicit ContainerSwipeView(const platform::CGRect& frame);
    ~ContainerSwipeView() override;

    // ---- ContainerViewProtocol
    platform::CGSize subviewSize() override;
    bool gridNeedsLayout() const override;
    std::vector<std::shared_ptr<platform::UIView>> childViews() const override;
    void insertChildview(const std::shared_ptr<platform::UIView>& view, long index) override;
    bool searchActive() const override { return searchActive_; }
    void setSearchActive(bool active) override { searchActive_ = active; }

    // The configured "containerViewContentMode", 1 when absent.
    int configuredContentMode() const;
    void layoutSubviews() override;
    // The scroll view's tiles, then the container's own subviews (scroll view and page indicator too).
    void removeAllSubviews();

    // The page indicator was touched: scrolls to its page when that page exists.
    void pageChanged();
    // The scroll view's messages.
    void scrollViewWillBeginDragging() { scrollUsed_ = true; }
    void scrollViewDidEndDecelerating() { scrollUsed_ = false; }
    void scrollViewDidScroll();

    // Tiles per page as the page indicator counts them, for an orientation of the status bar.
    static long tilesPerIndicatorPage(platform::UIInterfaceOrientation orientation);

    const std::shared_ptr<platform::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::UIPageControl>& pageControl() const { return pageControl_; }
    long totalPages() const { return totalPages_; }
    long numberOfLayoutedSubviews() const { return numberOfLayoutedSubviews_; }
    // Rows and columns a page of the last due layout.
    long rows() const { return rows_; }
    long columns() const { return columns_; }

    std::string className() const override { return "ContainerSwipeView"; }

private:
    class ScrollForwarder;
    long countTiles() const;

    std::shared_ptr<platform::UIScrollView> scrollView_;
    std::shared_ptr<platform::UIPageControl> pageControl_;
    std::shared_ptr<ScrollForwarder> forwarder_;
    long totalPages_ = 0;
    bool searchActive_ = false;
    bool scrollUsed_ = false;
    long numberOfLayoutedSubviews_ = 0;
    int orientationOfLayoutedSubviews_ = -1;
    long rows_ = 0, columns_ = 0;
    double w_ = 0, h_ = 0;
    platform::CGSize subViewSize_{};
    platform::UIEdgeInsets margin_{};
};
