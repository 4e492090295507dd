#pragma once
#include <memory>
#include <utility>
#include <vector>
#include "platform/ui/UIScrollView.h"

// What the grid container needs of the catalogue's shelf images (drawn under every row), which live in a
// higher library: the catalogue installs its source; without one no shelf is laid. Main thread only.
class ContainerShelfSource {
public:
    virtual ~ContainerShelfSource() = default;
    // Whether the shop configures a shelf image that the bundle holds.
    virtual bool isImageAvailable() = 0;
    // How far below its row's top a shelf lies.
    virtual double shelfOffset() = 0;
    // A new shelf view (a "ShelfImageView"); none when no image is available.
    virtual std::shared_ptr<platform::UIView> shelf() = 0;

    static std::shared_ptr<ContainerShelfSource> current();
    static void setCurrent(std::shared_ptr<ContainerShelfSource> source);
};

// What the grid screens ask of their grid container.
class ContainerViewProtocol {
public:
    virtual ~ContainerViewProtocol() = default;
    virtual platform::CGSize subviewSize() = 0;
    virtual bool gridNeedsLayout() const = 0;
    virtual std::vector<std::shared_ptr<platform::UIView>> childViews() const = 0;
    virtual void insertChildview(const std::shared_ptr<platform::UIView>& view, long index) = 0;
    virtual bool searchActive() const = 0;
    virtual void setSearchActive(bool active) = 0;
};

// The grid cells' size and margins as the shop configuration gives them (catalogue scope "containerViewWidth",
// "containerViewHeight", "containerViewMargin{Top,Right,Bottom,Left}"; 0 where unset), and the pitch: a cell
// with its margins.
struct ContainerCellMetrics {
    double width = 0, height = 0;
    platform::UIEdgeInsets margin{};
    platform::CGSize pitch() const { return {margin.left + width + margin.right, margin.top + height + margin.bottom}; }
    static ContainerCellMetrics configured();
};

// How the grid's pictures fill their cells ("containerViewContentMode", 1 when unset).
int configuredContainerContentMode();

// The scrolling grid behind the catalogue's grid screens. It places the grid cells among its subviews (views of
// the classes "DepartmentGridView", "ArticleGridView", "TeaserGridView" and "ConfiguratorGridView" or derived
// from them; other views keep their frames and take no cell index) in equal rows and columns. The cell size and
// the margins around each cell come from the catalogue scope of the shop configuration ("containerViewWidth",
// "containerViewHeight", "containerViewMargin{Top,Right,Bottom,Left}"), read again at every due layout; the pitch
// is cell plus margins, and the width the columns leave is shared out as equal gaps before, between and after
// them. With a shelf image configured every row gets one shelf. The content height follows the rows.
//
// A layout is due only when the status-bar orientation or the number of grid cells changed since the last one;
// any other pass moves nothing. A pitch of 0 (nothing configured) or one wider than the container still gives
// one column, and the gaps never go below 0, so a cell is never placed off the left edge. Created through the
// class registry ("ContainerView") so that a customer class may take its place. Main thread only.
class ContainerView : public platform::UIScrollView, public ContainerViewProtocol {
public:
    explicit ContainerView(const platform::CGRect& frame = platform::CGRectZero);

    // The subviews in order, cells and shelves alike.
    std::vector<std::shared_ptr<platform::UIView>> childViews() const override { return subviews(); }
    // Inserts among the subviews (a negative index inserts first, one beyond the end last).
    void insertChildview(const std::shared_ptr<platform::UIView>& view, long index) override;
    // The configured "containerViewContentMode" (catalogue scope), 1 when absent; read at every call.
    int configuredContentMode() const;
    // The cell pitch: computed from the configuration on first use after a layout reset, then kept.
    platform::CGSize subviewSize() override;
    // Whether the next layout pass must place the cells again.
    bool gridNeedsLayout() const override;
    bool searchActive() const override { return searchActive_; }
    void setSearchActive(bool active) override { searchActive_ = active; }

    int numberOfLayoutedSubviews() const { return numberOfLayoutedSubviews_; }

    // A grid with more cells than its subviews hold (a screen that makes cells only for the part in view): the
    // number of cells the grid has. 0, the default, is the plain grid: its cells are the grid cells among the
    // subviews, in their order. With a count, each grid cell subview is placed at the index its tag holds (the
    // screen sets it; one out of range is hidden), the content covers all `count` cells, and shelves lie under
    // the rows that hold a cell.
    void setCellCount(long count);
    long cellCount() const { return cellCount_; }
    // Places the cells again at the next layout (the screen gave cells other indices).
    void setGridNeedsLayout() { numberOfLayoutedSubviews_ = -1; }
    // The cell indices [first, end) of the rows a rectangle of the content reaches, for the container's width
    // now; end is at most cellCount() when one is set.
    std::pair<long, long> cellIndicesInRect(platform::CGRect rect);
    // The columns and the gap of the last due layout.
    long columns() const { return columns_; }
    double gap() const { return gap_; }

    void layoutSubviews() override;
    std::string className() const override { return "ContainerView"; }

    // Whether the view is of the named class or one registered as derived from it.
    static bool isKindOfClass(const platform::UIView& view, const std::string& name);
    static bool isGridCell(const platform::UIView& view);
    static bool isShelf(const platform::UIView& view);

private:
    // The columns and the gap between them for the container's width now.
    std::pair<long, double> columnsAndGap();

    bool searchActive_ = false;
    long cellCount_ = 0;
    int numberOfLayoutedSubviews_ = 0;
    int orientationOfLayoutedSubviews_ = 0;
    double w_ = 0, h_ = 0;
    platform::CGSize subViewSize_;
    platform::UIEdgeInsets margin_;
    long columns_ = 0;
    double gap_ = 0;
};
