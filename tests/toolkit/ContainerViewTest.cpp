#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>
#include "ToolkitTestSupport.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIApplication.h"
#include "toolkit/ContainerView.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIView;

namespace {

// Stand-ins for the catalogue's grid cells and shelves, recognised by their class names.
class ContainerGridView : public UIView {
public:
    std::string className() const override { return "DepartmentGridView"; }
};
class CustomArticleCell : public UIView {
public:
    std::string className() const override { return "CustomArticleCell"; }
};
class ContainerShelfImageView : public UIView {
public:
    using UIView::UIView;
    std::string className() const override { return "ShelfImageView"; }
};

class ContainerShelves : public ContainerShelfSource {
public:
    bool isImageAvailable() override { return true; }
    double shelfOffset() override { return 7; }
    std::shared_ptr<UIView> shelf() override { return std::make_shared<ContainerShelfImageView>(CGRectMake(0, 0, 320, 20)); }
};

class ContainerViewTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // A customer's cell class derived from one the container knows.
        platform::ClassRegistry::shared().registerClass("CustomArticleCell", [] { return nullptr; }, "ArticleGridView");
    }
    void TearDown() override {
        ContainerShelfSource::setCurrent(nullptr);
        platform::ClassRegistry::shared().unregisterClass("CustomArticleCell");
        platform::UIApplication::shared().setStatusBarOrientation(platform::UIInterfaceOrientation::Portrait);
        ToolkitTest::TearDown();
    }
    // Cells of 90 × 120 with margins of 5 on every side.
    void configureCells(double width = 90, double height = 120, double margin = 5) {
        auto f = [](const char* name, double v) {
            return "<float name=\"" + std::string(name) + "\" value=\"" + std::to_string(v) + "\"/>";
        };
        loadBody("<catalog>" + f("containerViewWidth", width) + f("containerViewHeight", height) +
                 f("containerViewMarginTop", margin) + f("containerViewMarginRight", margin) +
                 f("containerViewMarginBottom", margin) + f("containerViewMarginLeft", margin) +
                 "<integer name=\"containerViewContentMode\" value=\"4\"/></catalog>");
    }
    std::shared_ptr<ContainerView> container(double width = 320) {
        return std::make_shared<ContainerView>(CGRectMake(0, 0, width, 480));
    }
    static std::vector<std::shared_ptr<UIView>> addCells(ContainerView& view, int count) {
        std::vector<std::shared_ptr<UIView>> cells;
        for (int i = 0; i < count; ++i) {
            cells.push_back(std::make_shared<ContainerGridView>());
            view.insertChildview(cells.back(), long(view.childViews().size()));
        }
        return cells;
    }
    static void layout(ContainerView& view) {
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }
    static std::vector<std::shared_ptr<UIView>> shelvesOf(const ContainerView& view) {
        std::vector<std::shared_ptr<UIView>> out;
        for (const auto& v : view.childViews())
            if (ContainerView::isShelf(*v)) out.push_back(v);
        return out;
    }
};

struct ContainerGridCase {
    const char* name;
    double width;
    int cells;
    long columns;
    double gap;
    std::vector<CGRect> frames;  // of the first cells
    double contentHeight;
};

TEST_F(ContainerViewTest, PlacesCellsInRowsAndColumnsWithEqualGaps) {
    configureCells();
    const ContainerGridCase cases[] = {
        // Pitch 100 × 130: three columns, (320 − 300) / 4 = 5 between and around them.
        {"phone, four cells", 320, 4, 3, 5,
         {CGRectMake(10, 10, 90, 120), CGRectMake(115, 10, 90, 120), CGRectMake(220, 10, 90, 120), CGRectMake(10, 145, 90, 120)},
         5 + 145 + 130 + 5},
        // Four columns in 480: gaps of 16.
        {"landscape width", 480, 5, 4, 16,
         {CGRectMake(21, 21, 90, 120), CGRectMake(137, 21, 90, 120), CGRectMake(253, 21, 90, 120), CGRectMake(369, 21, 90, 120),
          CGRectMake(21, 167, 90, 120)},
         16 + 167 + 130 + 5},
        // No cells: the content is one gap, one pitch and the bottom margin high.
        {"no cells", 320, 0, 3, 5, {}, 5 + 130 + 5},
        // Narrower than one pitch: still one column, no negative gap.
        {"narrower than a cell", 80, 2, 1, 0, {CGRectMake(5, 5, 90, 120), CGRectMake(5, 135, 90, 120)}, 0 + 135 + 130 + 5},
    };
    for (const auto& c : cases) {
        auto view = container(c.width);
        auto cells = addCells(*view, c.cells);
        layout(*view);
        EXPECT_EQ(view->columns(), c.columns) << c.name;
        EXPECT_DOUBLE_EQ(view->gap(), c.gap) << c.name;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(cells[i]->frame(), c.frames[i]) << c.name << ", cell " << i;
            EXPECT_EQ(cells[i]->tag(), long(i)) << c.name;
        }
        EXPECT_DOUBLE_EQ(view->contentSize().height, c.contentHeight) << c.name;
        EXPECT_DOUBLE_EQ(view->contentSize().width, c.width) << c.name;
    }
    EXPECT_EQ(container()->configuredContentMode(), 4);
}

TEST_F(ContainerViewTest, WithoutConfigurationThePitchIsZeroAndOneColumnIsUsed) {
    auto view = container();
    auto cells = addCells(*view, 2);
    layout(*view);
    EXPECT_EQ(view->columns(), 1);
    EXPECT_EQ(view->configuredContentMode(), 1);
    // Width 320 with a pitch of 0: the spare width is shared before and after the one column.
    EXPECT_EQ(cells[1]->frame(), CGRectMake(160, 320, 0, 0));
    EXPECT_TRUE(std::isfinite(view->contentSize().height));
}

TEST_F(ContainerViewTest, OnlyAChangeOfCountOrOrientationPlacesCellsAgain) {
    configureCells();
    auto view = container();
    auto cells = addCells(*view, 3);
    auto other = std::make_shared<UIView>(CGRectMake(1, 2, 3, 4));
    view->insertChildview(other, 1);
    layout(*view);
    EXPECT_EQ(cells[2]->frame(), CGRectMake(220, 10, 90, 120));
    EXPECT_EQ(other->frame(), CGRectMake(1, 2, 3, 4));  // other views keep their frames and take no index
    EXPECT_EQ(view->numberOfLayoutedSubviews(), 3);
    EXPECT_FALSE(view->gridNeedsLayout());

    // Reordered and moved, but as many cells in the same orientation: nothing moves.
    cells[0]->setFrame(CGRectMake(0, 0, 1, 1));
    view->exchangeSubviewAtIndex(0, 2);
    layout(*view);
    EXPECT_EQ(cells[0]->frame(), CGRectMake(0, 0, 1, 1));

    // A new cell (a customer's class derived from a known one) places all of them again, in subview order.
    auto custom = std::make_shared<CustomArticleCell>();
    view->insertChildview(custom, 0);
    EXPECT_TRUE(view->gridNeedsLayout());
    layout(*view);
    EXPECT_EQ(custom->frame(), CGRectMake(10, 10, 90, 120));
    EXPECT_EQ(view->numberOfLayoutedSubviews(), 4);

    // Rotation re-reads the configuration: bigger cells now.
    configureCells(140, 100, 10);
    platform::UIApplication::shared().setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeLeft);
    view->setFrame(CGRectMake(0, 0, 480, 320));
    layout(*view);
    // Pitch 160 × 120: three columns, no spare width.
    EXPECT_EQ(view->columns(), 3);
    EXPECT_EQ(custom->frame(), CGRectMake(10, 10, 140, 100));
}

TEST_F(ContainerViewTest, EveryRowGetsExactlyOneShelf) {
    configureCells();
    ContainerShelfSource::setCurrent(std::make_shared<ContainerShelves>());
    auto view = container();
    addCells(*view, 4);
    layout(*view);
    auto shelves = shelvesOf(*view);
    ASSERT_EQ(shelves.size(), 2u);
    // At the row's top plus the offset 7: row 0 at 10 + 7, row 1 at 145 + 7.
    EXPECT_EQ(shelves[0]->frame(), CGRectMake(0, 17, 320, 20));
    EXPECT_EQ(shelves[1]->frame(), CGRectMake(0, 152, 320, 20));
    // Shelves lie under the cells.
    EXPECT_TRUE(ContainerView::isShelf(*view->childViews().front()));

    // A new layout replaces the shelves: none stays behind.
    addCells(*view, 3);
    layout(*view);
    EXPECT_EQ(shelvesOf(*view).size(), 3u);
    EXPECT_EQ(shelves[0]->superview(), nullptr);
}

}  // namespace
