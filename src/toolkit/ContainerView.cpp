/*
 * Arranges the cells of a scrolling grid in as many whole columns as fit, shares the left-over
 * width out as gaps and lays a shelf image behind the rows. Sizes come from the catalogue
 * configuration through subviewSize, which layoutSubviews makes read them afresh for each new
 * grid. With a cell count set, cells go to the index in their tag; with a count of zero they are
 * placed in subview order and tagged on the way. cellIndicesInRect turns the same geometry round
 * to tell which indices a rect touches.
 */
#include "toolkit/ContainerView.h"
#include <algorithm>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIApplication.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectIntegral;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIView;

namespace {
// A static inside the function is created on first use, so it can be called during start-up in any
// order. It holds null until setCurrent is called.
std::shared_ptr<ContainerShelfSource>& containerShelfSource() {
    static std::shared_ptr<ContainerShelfSource> source;
    return source;
}

int containerOrientation() { return static_cast<int>(platform::UIApplication::shared().statusBarOrientation()); }
}  // namespace

std::shared_ptr<ContainerShelfSource> ContainerShelfSource::current() { return containerShelfSource(); }
void ContainerShelfSource::setCurrent(std::shared_ptr<ContainerShelfSource> source) { containerShelfSource() = std::move(source); }

ContainerView::ContainerView(const CGRect& frame) : UIScrollView(frame) {
    if (auto color = config::ConfigLook().color(config::kScopeCatalog, "containerBackgroundColor")) setBackgroundColor(color);
}

bool ContainerView::isKindOfClass(const UIView& view, const std::string& name) {
    std::string own = view.className();
    // The name is compared first, so a class counts as its own kind whatever the registry answers.
    return own == name || platform::ClassRegistry::shared().isSubclass(own, name);
}

// Subviews of other kinds are neither counted nor moved by the layout.
bool ContainerView::isGridCell(const UIView& view) {
    for (const char* name : {"DepartmentGridView", "ArticleGridView", "TeaserGridView", "ConfiguratorGridView"})
        if (isKindOfClass(view, name)) return true;
    return false;
}

bool ContainerView::isShelf(const UIView& view) { return isKindOfClass(view, "ShelfImageView"); }

void ContainerView::insertChildview(const std::shared_ptr<UIView>& view, long index) {
    if (!view) return;
    // Clamped before the cast, since a negative index would become a huge unsigned one.
    insertSubviewAtIndex(view, static_cast<size_t>(std::max(0L, index)));
}

ContainerCellMetrics ContainerCellMetrics::configured() {
    config::ConfigLook look;
    // A size or margin that is not configured counts as 0.
    auto value = [&look](const char* name) { return double(look.floatValue(config::kScopeCatalog, name).value_or(0)); };
    ContainerCellMetrics metrics;
    metrics.width = value("containerViewWidth");
    metrics.height = value("containerViewHeight");
    metrics.margin = {value("containerViewMarginTop"), value("containerViewMarginLeft"), value("containerViewMarginBottom"),
                      value("containerViewMarginRight")};
    return metrics;
}

int configuredContainerContentMode() {
    return config::ConfigLook().integer(config::kScopeCatalog, "containerViewContentMode").value_or(1);
}

int ContainerView::configuredContentMode() const { return configuredContainerContentMode(); }

CGSize ContainerView::subviewSize() {
    // A zero size means not read yet. Reading also fills w_, h_ and margin_, so code that uses
    // those must call this first.
    if (subViewSize_.width == 0 && subViewSize_.height == 0) {
        auto metrics = ContainerCellMetrics::configured();
        w_ = metrics.width;
        h_ = metrics.height;
        margin_ = metrics.margin;
        subViewSize_ = metrics.pitch();
    }
    return subViewSize_;
}

bool ContainerView::gridNeedsLayout() const {
    if (containerOrientation() != orientationOfLayoutedSubviews_) return true;
    int cells = 0;
    // Only cells are counted, so adding shelves does not ask for another layout.
    for (const auto& view : subviews())
        if (isGridCell(*view)) ++cells;
    return cells != numberOfLayoutedSubviews_;
}

void ContainerView::setCellCount(long count) {
    SC_ASSERT_MAIN_THREAD();
    // A negative count becomes 0, which selects placement in subview order.
    cellCount_ = std::max(0L, count);
    setGridNeedsLayout();
    setNeedsLayout();
}

// Gaps stand between the columns and at both sides, one more than there are columns. A width of
// 320 with a pitch of 100 gives 3 columns and a gap of (320 - 300) / 4 = 5; a pitch of 400 gives 1
// column and a gap of 0.
std::pair<long, double> ContainerView::columnsAndGap() {
    CGSize pitch = subviewSize();
    double width = bounds().size.width;
    // At least one column, even when the pitch is 0 or wider than the container; no negative gaps.
    long columns = pitch.width > 0 ? static_cast<long>(width / pitch.width) : 1;
    columns = std::max(1L, columns);
    double gap = std::max(0.0, (width - pitch.width * double(columns)) / double(columns + 1));
    return {columns, gap};
}

// Returns a half-open range, first index and one past the last, in whole rows. With 3 columns, 20
// cells, a row pitch of 105, a gap of 5 and no top margin, a rect from y 200 to 400 touches rows 1
// to 3 and gives {3, 12}.
std::pair<long, long> ContainerView::cellIndicesInRect(CGRect rect) {
    SC_ASSERT_MAIN_THREAD();
    // Must come before margin_ is used below, as it loads the margins.
    auto [columns, gap] = columnsAndGap();
    const double rowPitch = subviewSize().height + gap;
    // Without a usable row height no row can be told from another, so the whole count is returned.
    if (rowPitch <= 0) return {0, cellCount_};
    // Row r spans from r * rowPitch + margin.top + gap to one pitch further.
    const double top = rect.origin.y - margin_.top - gap;
    const long first = std::max(0L, static_cast<long>(std::floor(top / rowPitch)));
    const long last = std::max(first, static_cast<long>(std::floor((top + rect.size.height) / rowPitch)));
    long end = (last + 1) * columns;
    if (cellCount_ > 0) end = std::min(end, cellCount_);
    // For a rect below the last row the start is pulled back to the end, which gives an empty
    // range.
    return {std::min(first * columns, end), end};
}

void ContainerView::layoutSubviews() {
    if (gridNeedsLayout()) {
        int cells = 0;
        // Iterates over its own copy of the list, because removing shelves changes the container's
        // subviews.
        auto children = subviews();
        for (const auto& view : children) {
            if (isGridCell(*view)) ++cells;
            else if (isShelf(*view)) view->removeFromSuperview();
        }
        numberOfLayoutedSubviews_ = cells;
        orientationOfLayoutedSubviews_ = containerOrientation();
        // Forgets the cached size so that the next line reads the configuration again.
        subViewSize_ = {};
        CGSize pitch = subviewSize();
        double width = bounds().size.width;
        // Plain variables, not a structured binding: the lambdas below capture them.
        const auto columnsGap = columnsAndGap();
        const long columns = columnsGap.first;
        const double gap = columnsGap.second;
        columns_ = columns;
        gap_ = gap;

        auto source = ContainerShelfSource::current();
        bool shelves = source && source->isImageAvailable();
        long lastShelfRow = -1;
        double lastRowY = 0;
        // Expects rows in ascending order: a row at or below the last one handled is ignored, so
        // calling it for each cell still lays one shelf per row. The row is noted even when the
        // source returns no shelf, so it is asked once.
        auto layShelf = [&](long row) {
            if (!shelves || row <= lastShelfRow) return;
            if (auto shelf = source->shelf()) {
                addSubview(shelf);
                double y = double(row) * pitch.height + margin_.top + gap * double(row + 1) + source->shelfOffset();
                CGSize size = shelf->frame().size;
                shelf->setFrame(CGRectIntegral(CGRectMake(0, y, size.width, size.height)));
            }
            lastShelfRow = row;
        };
        // With 3 columns, a pitch of 100 by 120, a gap of 5 and no margins, index 4 is row 1,
        // column 1, and lands at x 110, y 130. The frame is rounded up to whole points, while the
        // returned y stays unrounded for the content height.
        auto place = [&](UIView& view, long i) {
            long row = i / columns;
            long column = i % columns;
            double x = std::ceil(double(column) * pitch.width + margin_.left + gap * double(column + 1));
            double y = double(row) * pitch.height + margin_.top + gap * double(row + 1);
            view.setFrame(CGRectMake(x, std::ceil(y), w_, h_));
            return y;
        };
        children = subviews();
        if (cellCount_ > 0) {
            // Each cell at the index its tag holds, in index order so that each row's shelf is laid once.
            std::vector<std::shared_ptr<UIView>> placed;
            for (const auto& view : children)
                if (isGridCell(*view)) placed.push_back(view);
            // layShelf needs ascending rows. Cells with equal tags keep their subview order.
            std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a->tag() < b->tag(); });
            for (const auto& view : placed) {
                const long i = view->tag();
                // Cells whose tag falls outside the count are hidden and left where they are; they
                // show again once a layout finds the tag in range.
                view->setHidden(i < 0 || i >= cellCount_);
                if (view->isHidden()) continue;
                layShelf(i / columns);
                place(*view, i);
                bringSubviewToFront(view);
            }
            // Rounded up: 20 cells in 3 columns make 22 / 3 = 7 rows. The height follows from the
            // count, so it also covers indices that have no view at present.
            const long rows = (cellCount_ + columns - 1) / columns;
            lastRowY = double(rows - 1) * pitch.height + margin_.top + gap * double(rows);
        } else {
            long i = 0;
            for (const auto& view : children) {
                // Laid before the row's first cell, which is then brought in front of it. The test
                // against the count avoids a shelf for an empty row: after 6 cells in 3 columns, i
                // is 6 and row 2 gets none.
                if (i < numberOfLayoutedSubviews_ && i % columns == 0) layShelf(i / columns);
                if (!isGridCell(*view)) continue;
                lastRowY = place(*view, i);
                view->setTag(i);
                bringSubviewToFront(view);
                ++i;
            }
        }
        // lastRowY is the top of the last row, so one pitch is added for the row itself. Without
        // cells it is 0, and the content is still one pitch high plus the gap and bottom margin.
        setContentSize({width, gap + lastRowY + pitch.height + margin_.bottom});
    }
    // Switching the indicators off and on again keeps them above the cells.
    setShowsVerticalScrollIndicator(!showsVerticalScrollIndicator());
    setShowsVerticalScrollIndicator(!showsVerticalScrollIndicator());
    setShowsHorizontalScrollIndicator(!showsHorizontalScrollIndicator());
    setShowsHorizontalScrollIndicator(!showsHorizontalScrollIndicator());
}
