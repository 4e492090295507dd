// The department grid over a department too large to hold whole: a cell for each of its article rows after its
// sub-departments, tiles only for the rows near the view, taken over by the rows that scroll in; a department
// under the limit keeps its plain grid.
#include <span>
#include "foundation/ZDRData.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "model/RImage.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/PictureDecodeWait.h"
#include "platform/ui/UIScreen.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/AsyncGridView.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/DepartmentGridController.h"
#include "screens/catalog/ShelfImageView.h"
#include "LackingArticleLoads.h"

namespace {

class DepartmentGridWindowTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        ShelfImageView::resetClassState();
        AggregateDepartment::setWindowedArticleLimit(100);
        // Cells 100 x 120 points without margins: three columns in 320 points with gaps of 5, rows 125 apart.
        useConfigBody(R"(<float name="gridIconArgWidth" value="50"/><float name="gridIconArgHeight" value="50"/>
            <catalog><float name="containerViewWidth" value="100"/><float name="containerViewHeight" value="120"/></catalog>)");
    }
    void TearDown() override {
        AggregateDepartment::setWindowedArticleLimit(10000);
        ShelfImageView::resetClassState();
        ScreensTest::TearDown();
    }
    std::shared_ptr<DepartmentGridController> gridOpenedOn(const std::shared_ptr<AggregateDepartment>& department) {
        auto screen = std::make_shared<DepartmentGridController>();
        screen->setServices(ScreenServices().withClasses(platform::ClassRegistry::shared()));
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {},
                                                      {{"department", platform::Value(std::shared_ptr<platform::Object>(department))}}));
        makeWindow()->setRootViewController(screen);
        screen->view()->setFrame(platform::CGRectMake(0, 0, 320, 460));
        screen->viewWillAppear(false);
        window->layoutIfNeeded();
        return screen;
    }
};

// The article id a tile shows; 0 for none.
uint32_t gridWindowArticleId(const std::shared_ptr<AsyncGridView>& tile) {
    auto* article = tile ? dynamic_cast<AggregateArticle*>(tile->aggregateObject().get()) : nullptr;
    return article ? article->articleId() : 0;
}

}  // namespace

TEST_F(DepartmentGridWindowTest, AWindowedDepartmentListsItsArticlesWithTilesOnlyNearTheView) {
    std::vector<uint32_t> ids;
    for (uint32_t n = 1; n <= 5000; ++n) ids.push_back(1000 + n);
    auto record = std::make_shared<RDepartment>("Large", std::move(ids));
    record->setChildrenIds({20});
    auto large = AggregateDepartment::makeWithDepartmentId(1, record);

    auto screen = gridOpenedOn(large);
    auto& container = *screen->containerView();

    // The sub-department's tile, then a cell per article; the content is as tall as 1,667 rows of three.
    EXPECT_EQ(screen->cellCount(), 5001);
    ASSERT_FALSE(screen->tiles().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<DepartmentGridView>(screen->tiles().front()));
    EXPECT_DOUBLE_EQ(container.contentSize().height, 5 + 1666 * 120.0 + 5 * 1667 + 120);
    auto first = screen->tileOfArticleRow(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(gridWindowArticleId(first), 1001u);
    EXPECT_EQ(first->frame(), platform::CGRectMake(110, 5, 100, 120));
    // Tiles for the rows in view and a screenful below (at most three screenfuls of about four rows of three),
    // not for 5,000 articles; aggregates for their blocks only.
    EXPECT_LE(screen->tiles().size(), 40u);
    EXPECT_LE(large->madeArticleRows().size(), 256u);

    // Far down, the tiles show the rows there, each at its own cell.
    container.setContentOffset(platform::CGPointMake(0, 125 * 1000));
    window->layoutIfNeeded();
    auto farDown = screen->tileOfArticleRow(2999);  // cell 3000: the first of grid row 1000
    ASSERT_TRUE(farDown);
    EXPECT_EQ(gridWindowArticleId(farDown), 4000u);
    EXPECT_FALSE(farDown->isHidden());
    EXPECT_EQ(farDown->frame(), platform::CGRectMake(5, 125005, 100, 120));
    EXPECT_EQ(screen->tileOfArticleRow(0), nullptr);
    EXPECT_LE(screen->tiles().size(), 40u);

    // At the end: the last article has its tile.
    container.setContentOffset(platform::CGPointMake(0, container.contentSize().height - 460));
    window->layoutIfNeeded();
    EXPECT_EQ(gridWindowArticleId(screen->tileOfArticleRow(4999)), 6000u);
    EXPECT_LE(large->madeArticleRows().size(), 256u + screen->tiles().size());
}

TEST_F(DepartmentGridWindowTest, ADepartmentUnderTheLimitKeepsItsPlainGrid) {
    auto record = std::make_shared<RDepartment>("Small", std::vector<uint32_t>{});
    auto small = AggregateDepartment::makeWithDepartmentId(1, record);
    AggregateDepartment::Children children{AggregateDepartment::makeWithDepartmentId(20), AggregateArticle::make(501),
                                           AggregateArticle::make(502)};
    small->setChildrenList(children);

    auto screen = gridOpenedOn(small);

    EXPECT_EQ(screen->containerView()->cellCount(), 0);
    ASSERT_EQ(screen->tiles().size(), 3u);
    EXPECT_EQ(screen->cellCount(), 3);
    EXPECT_EQ(gridWindowArticleId(screen->tiles()[2]), 502u);
    EXPECT_EQ(screen->tiles()[2]->frame(), platform::CGRectMake(215, 5, 100, 120));
    EXPECT_EQ(screen->tileOfArticleRow(0), nullptr);
}

TEST_F(DepartmentGridWindowTest, ATilesPictureIsDecodedAtTheIconSizeOffTheMainThread) {
    platform::UIImage::clearDecodedCache();
    platform::Bitmap bitmap{1000, 1000, std::vector<uint32_t>(1000u * 1000u, 0xFF336699u)};
    auto png = platform::UIImagePNGRepresentation(platform::UIImage::imageWithBitmap(std::move(bitmap)));
    auto icon = std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(png)));
    auto department = AggregateDepartment::makeWithDepartmentId(20, std::make_shared<RDepartment>("Drills", std::vector<uint32_t>{}));
    department->setIcon(icon, 7, false);

    auto tile = std::make_shared<DepartmentGridView>(platform::CGRectMake(0, 0, 100, 120));
    tile->setAggregateObject(department);
    // Not decoded while the tile is being set up; shown once the picture workers are done.
    EXPECT_EQ(tile->imageView()->image(), nullptr);
    ASSERT_TRUE(uitest::awaitPictureDecodes());
    auto shown = tile->imageView()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bitmap().width, int(50 * platform::UIScreen::mainScreen()->scale()))
        << "the 50-point icon size, not the picture's 1000 pixels";

    // Given another department, the tile drops the last one's picture.
    tile->setAggregateObject(AggregateDepartment::makeWithDepartmentId(21, std::make_shared<RDepartment>("Saws", std::vector<uint32_t>{})));
    EXPECT_EQ(tile->imageView()->image(), nullptr);
}

TEST_F(DepartmentGridWindowTest, AnArticleTheCatalogueLacksLeavesNoCellAndTheTilesAfterItMoveUp) {
    ScopedLackingArticleLoads loads({1003});
    std::vector<uint32_t> ids;
    for (uint32_t n = 1; n <= 300; ++n) ids.push_back(1000 + n);
    auto record = std::make_shared<RDepartment>("Large", std::move(ids));
    record->setChildrenIds({20});
    auto screen = gridOpenedOn(AggregateDepartment::makeWithDepartmentId(1, record));
    EXPECT_EQ(screen->cellCount(), 301);

    // The block shown answered: article 1003 is not in the catalogue.
    turn();
    window->layoutIfNeeded();
    EXPECT_EQ(screen->cellCount(), 300);
    EXPECT_EQ(gridWindowArticleId(screen->tileOfArticleRow(1)), 1002u);
    auto moved = screen->tileOfArticleRow(2);
    EXPECT_EQ(gridWindowArticleId(moved), 1004u);
    ASSERT_TRUE(moved);
    // Cell 3 (after the sub-department and two articles): the first of the second grid row.
    EXPECT_EQ(moved->frame(), platform::CGRectMake(5, 130, 100, 120));
}
