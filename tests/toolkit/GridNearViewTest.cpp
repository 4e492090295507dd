// A grid of very many cells that makes only those near its view: asked for as they scroll near, let go as they
// scroll away, placed where the full grid would place them.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "platform/ui/UiTestSupport.h"
#include "toolkit/ZDRGridView.h"

namespace {

class NearViewCells : public ZDRGridViewDelegate {
public:
    long numberOfCellsInGridView(ZDRGridView&) override { return 100000; }
    std::shared_ptr<platform::UIView> viewForCellAtIndex(ZDRGridView&, long index) override {
        ++made;
        auto cell = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 80, 80));
        cell->setTag(index);
        return cell;
    }
    void didDropCellAtIndex(ZDRGridView&, long) override { ++dropped; }
    long made = 0, dropped = 0;
};

class GridNearViewTest : public uitest::UiTest {};

}  // namespace

TEST_F(GridNearViewTest, OnlyTheCellsNearTheViewAreMadeAndTheyFollowTheScroll) {
    auto cells = std::make_shared<NearViewCells>();
    auto grid = std::make_shared<ZDRGridView>(platform::CGRectMake(0, 0, 320, 400));
    grid->setGridViewDelegate(cells);
    grid->setCellSize({100, 100});
    grid->setMakesCellsNearViewOnly(true);
    grid->layoutIfNeeded();

    // Three columns; the content as tall as every row; cells for the rows in view and a screenful below.
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_DOUBLE_EQ(grid->contentSize().height, 100 * 33334.0);
    auto live = [&] {
        long n = 0;
        for (const auto& cell : grid->cells()) n += cell != nullptr;
        return n;
    };
    EXPECT_LE(live(), 3 * 14);
    ASSERT_TRUE(grid->cells()[0]);
    EXPECT_EQ(grid->cells()[0]->frame(), platform::CGRectMake(20, 10, 80, 80));
    EXPECT_FALSE(grid->cells()[3000]);

    // Far down: the cells there are made and placed at their rows, those at the top let go.
    grid->setContentOffset(platform::CGPointMake(0, 100 * 1000));
    grid->layoutIfNeeded();
    ASSERT_TRUE(grid->cells()[3001]);
    EXPECT_EQ(grid->cells()[3001]->frame(), platform::CGRectMake(120, 100010, 80, 80));
    EXPECT_FALSE(grid->cells()[0]);
    EXPECT_LE(live(), 3 * 14);
    EXPECT_EQ(cells->made - cells->dropped, live());
    EXPECT_LT(cells->made, 100);
}
