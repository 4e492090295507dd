/*
 * Arranges grid tiles in a paging scroll view and keeps a page indicator in step with it. The work
 * is in layoutSubviews, which goes on only when gridNeedsLayout says so: it counts tiles, reads
 * their size, works out rows, columns and gaps, places shelves and tiles, and ends in pageChanged.
 * From then on a touch on the indicator moves the scroll view through pageChanged, and a drag
 * comes back through ScrollForwarder to scrollViewDidScroll, which moves the indicator. The flag
 * scrollUsed_ keeps the second path from answering the first.
 */
#include "screens/catalog/ContainerSwipeView.h"
#include <algorithm>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

UIInterfaceOrientation statusBarOrientation() { return UIScreen::mainScreen()->statusBarOrientation(); }

}  // namespace

// The container answers its scroll view's messages through this object, which the container owns.
class ContainerSwipeView::ScrollForwarder : public UIScrollViewDelegate {
public:
    explicit ScrollForwarder(ContainerSwipeView& owner) : owner_(owner) {}
    void scrollViewDidScroll(UIScrollView&) override { owner_.scrollViewDidScroll(); }
    void scrollViewWillBeginDragging(UIScrollView&) override { owner_.scrollViewWillBeginDragging(); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { owner_.scrollViewDidEndDecelerating(); }

private:
    // A plain reference, as the container owns this object; a shared pointer back would keep both
    // alive for good.
    ContainerSwipeView& owner_;
};

ContainerSwipeView::ContainerSwipeView(const CGRect& frame) : UIView(frame) {
    if (auto color = config::ConfigLook().color(config::kScopeCatalog, "containerBackgroundColor")) setBackgroundColor(color);
    forwarder_ = std::make_shared<ScrollForwarder>(*this);
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollEnabled(true);
    scrollView_->setDelegate(forwarder_);
    scrollView_->setBackgroundColor(UIColor::clearColor());
    addSubview(scrollView_);
    pageControl_ = std::make_shared<UIPageControl>(CGRectMake(0, 0, frame.size.width, kPageControlHeight));
    pageControl_->valueChangedHandler = [this](UIPageControl&) { pageChanged(); };
    pageControl_->setCurrentPage(0);
    pageControl_->setBackgroundColor(UIColor::clearColor());
    addSubview(pageControl_);
}

ContainerSwipeView::~ContainerSwipeView() {
    // The indicator is handed out as a shared pointer and may outlive the container, while its
    // handler holds a bare this.
    if (pageControl_) pageControl_->valueChangedHandler = nullptr;
}

long ContainerSwipeView::tilesPerIndicatorPage(UIInterfaceOrientation orientation) {
    return UIInterfaceOrientationIsPortrait(orientation) ? 4 : 3;
}

int ContainerSwipeView::configuredContentMode() const {
    SC_ASSERT_MAIN_THREAD();
    return configuredContainerContentMode();
}

CGSize ContainerSwipeView::subviewSize() {
    // A size of zero means not read yet. The result is kept until layoutSubviews clears it, and
    // w_, h_ and margin_ are filled in the same step, so tile frames rely on this having run.
    if (subViewSize_.width == 0 && subViewSize_.height == 0) {
        auto metrics = ContainerCellMetrics::configured();
        w_ = metrics.width;
        h_ = metrics.height;
        margin_ = metrics.margin;
        subViewSize_ = metrics.pitch();
    }
    return subViewSize_;
}

std::vector<std::shared_ptr<UIView>> ContainerSwipeView::childViews() const {
    return scrollView_ ? scrollView_->subviews() : std::vector<std::shared_ptr<UIView>>();
}

void ContainerSwipeView::insertChildview(const std::shared_ptr<UIView>& view, long index) {
    if (!view || !scrollView_) return;
    // A negative index becomes 0; cast to size_t unclamped it would turn into a huge one.
    scrollView_->insertSubviewAtIndex(view, size_t(std::max(0L, index)));
}

long ContainerSwipeView::countTiles() const {
    long tiles = 0;
    for (const auto& view : childViews())
        if (ContainerView::isGridCell(*view)) ++tiles;
    return tiles;
}

bool ContainerSwipeView::gridNeedsLayout() const {
    // The stored orientation starts at -1, so the first layout is due even without tiles. Later a
    // change of orientation or of the tile count makes one due; a new frame alone does not.
    return static_cast<int>(statusBarOrientation()) != orientationOfLayoutedSubviews_ || countTiles() != numberOfLayoutedSubviews_;
}

void ContainerSwipeView::removeAllSubviews() {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& view : childViews()) view->removeFromSuperview();
    // Works on a copy of the list, since removing a view changes the container's own.
    auto own = subviews();
    for (const auto& view : own) view->removeFromSuperview();
}

void ContainerSwipeView::layoutSubviews() {
    SC_ASSERT_MAIN_THREAD();
    UIView::layoutSubviews();
    if (!scrollView_ || !gridNeedsLayout()) return;
    // The scroll view covers the container (its own coordinates), the page indicator its bottom.
    CGRect area = bounds();
    double width = area.size.width, height = area.size.height;
    scrollView_->setFrame(CGRectMake(0, 0, width, height));
    pageControl_->setFrame(CGRectMake(0, height - kPageControlHeight, width, kPageControlHeight));

    long tiles = 0;
    for (const auto& view : childViews()) {
        if (ContainerView::isGridCell(*view)) ++tiles;
        else if (ContainerView::isShelf(*view)) view->removeFromSuperview();
    }
    // Shelves of the previous layout sit in the container itself. They go before new ones are
    // added, or they would pile up with each layout.
    auto own = subviews();
    for (const auto& view : own)
        if (ContainerView::isShelf(*view)) view->removeFromSuperview();
    // Count and orientation are recorded together, as gridNeedsLayout compares both; from here on
    // the layout counts as done, even if no tile finds room.
    numberOfLayoutedSubviews_ = tiles;
    UIInterfaceOrientation orientation = statusBarOrientation();
    orientationOfLayoutedSubviews_ = static_cast<int>(orientation);

    long perPage = tilesPerIndicatorPage(orientation);
    // Rounded up: 9 tiles at 4 a page give (9 + 3) / 4 = 3 pages.
    totalPages_ = (tiles + perPage - 1) / perPage;
    pageControl_->setNumberOfPages(totalPages_);

    // Clearing the size makes subviewSize read the configuration again.
    subViewSize_ = {};
    CGSize tile = subviewSize();
    double usable = height - kPageControlHeight;
    long rows = tile.height > 0 ? std::max(0L, long(std::floor(usable / tile.height))) : 0;
    long columns = tile.width > 0 ? std::max(0L, long(std::floor(width / tile.width))) : 0;
    rows_ = rows;
    columns_ = columns;
    bool roomForTiles = rows > 0 && columns > 0;
    // The space left over is shared among the gaps before, between and after the columns: a width
    // of 1024 with tiles of 300 has 3 columns, and 124 / 4 = 31 points a gap. Rows work the same
    // way with the height above the indicator.
    double gapX = roomForTiles ? (width - double(columns) * tile.width) / double(columns + 1) : 0;
    double gapY = roomForTiles ? (usable - double(rows) * tile.height) / double(rows + 1) : 0;

    if (roomForTiles) {
        auto source = ContainerShelfSource::current();
        bool shelves = source && source->isImageAvailable();
        long shelvesLaid = 0;
        long i = 0;
        for (const auto& view : childViews()) {
            // The first column has one tile a row, so i is also the row number there. Comparing it
            // with shelvesLaid stops a second shelf for the same row when a child that is no tile
            // leaves i unchanged.
            if (shelves && i < rows && i == shelvesLaid) {
                if (auto shelf = source->shelf()) {
                    // Added to the container and not to the scroll view, so shelves stay in place
                    // while the tiles page across them.
                    addSubview(shelf);
                    double y = double(i) * tile.height + margin_.top + gapY * double(i + 1) + source->shelfOffset();
                    CGSize size = shelf->frame().size;
                    shelf->setFrame(CGRectIntegral(CGRectMake(0, y, size.width, size.height)));
                }
                ++shelvesLaid;
            }
            if (!ContainerView::isGridCell(*view)) continue;
            // With 3 rows, tile 7 goes to column 2, row 1. The column number runs on past the
            // visible columns, which puts later tiles to the right of the first page.
            long column = i / rows, row = i % rows;
            view->setFrame(CGRectMake(std::ceil(double(column) * tile.width + margin_.left + gapX * double(column + 1)),
                                      std::ceil(double(row) * tile.height + margin_.top + gapY * double(row + 1)), w_, h_));
            view->setTag(i);
            ++i;
        }
    }
    // Here a page is what fits on the screen: 13 tiles in 3 columns and 2 rows give (13 + 5) / 6 =
    // 3. One page remains when there are no tiles.
    long pages = roomForTiles ? std::max(1L, (tiles + columns * rows - 1) / (columns * rows)) : 1;
    scrollView_->setContentSize({width * double(pages), height});
    // The order matters: the scroll view has to cover the shelves just added, and the indicator
    // has to end above the scroll view to be seen and touched.
    bringSubviewToFront(scrollView_);
    bringSubviewToFront(pageControl_);
    // Page width and page count may have changed, so the offset is set anew for the indicator's
    // page. This needs totalPages_ and the scroll view's frame from above.
    pageChanged();
}

void ContainerSwipeView::pageChanged() {
    SC_ASSERT_MAIN_THREAD();
    long page = pageControl_->currentPage();
    if (page < 0 || page >= totalPages_) return;
    scrollView_->setContentOffset({scrollView_->bounds().size.width * double(page), 0}, true);
}

void ContainerSwipeView::scrollViewDidScroll() {
    SC_ASSERT_MAIN_THREAD();
    // Scrolling started by pageChanged also reports here. Following it would set the indicator
    // back to the pages passed on the way.
    if (!scrollUsed_) return;
    double width = scrollView_->bounds().size.width;
    if (width <= 0) return;
    // The page changes at the halfway point: for a width of 1000, offset 499 gives page 0, 500
    // gives page 1 and 1400 still page 1.
    long page = long(std::floor((scrollView_->contentOffset().x - width / 2) / width)) + 1;
    pageControl_->setCurrentPage(page);
}
