// The department table over a department too large to hold whole: its article rows come from the department,
// between its sub-departments and what is added after them, and only the rows shown make aggregates.
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/ClassRegistry.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/DepartmentResultsController.h"
#include "screens/catalog/DepartmentTableController.h"
#include "screens/catalog/DepartmentTableControllerIPad.h"
#include "LackingArticleLoads.h"

namespace {

class DepartmentWindowTableTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        AggregateDepartment::setWindowedArticleLimit(100);
    }
    // The department's table screen, shown in a window; none when it does not open.
    std::shared_ptr<DepartmentTableController> openedOn(const std::shared_ptr<AggregateDepartment>& department) {
        auto screen = std::make_shared<DepartmentTableController>();
        if (!screen->initWithNavigatorSelector("initWithDepartment:query:", {},
                                               {{"department", platform::Value(std::shared_ptr<platform::Object>(department))}}))
            return nullptr;
        makeWindow()->setRootViewController(screen);
        screen->viewWillAppear(false);
        turn();
        return screen;
    }
    void TearDown() override {
        AggregateDepartment::setWindowedArticleLimit(10000);
        ScreensTest::TearDown();
    }
};

// Ids of what the table's results hold at each row asked for: "A<id>" for an article, "D<id>" for a department.
std::string rowName(const DatasourceElementPtr& element) {
    if (auto* article = dynamic_cast<AggregateArticle*>(element.get())) return "A" + std::to_string(article->articleId());
    if (element && dynamic_cast<AggregateDepartment*>(element.get())) return "D" + element->ident()->description();
    return element ? "?" : "none";
}

}  // namespace

TEST_F(DepartmentWindowTableTest, TheArticleRowsFollowTheSubDepartmentsAndComeFromTheDepartment) {
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 300; ++id) ids.push_back(id);
    auto record = std::make_shared<RDepartment>("Large", std::move(ids));
    record->setChildrenIds({20});
    auto large = AggregateDepartment::makeWithDepartmentId(10, record);

    auto screen = openedOn(large);
    ASSERT_TRUE(screen);

    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.numberOfRowsInSection(0), 301);
    auto results = screen->fetchedResultsController();
    auto at = [&](long row) { return rowName(results->objectAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0))); };
    EXPECT_EQ(at(0), "D20");
    EXPECT_EQ(at(1), "A1");
    EXPECT_EQ(at(300), "A300");
    EXPECT_EQ(at(301), "none");
    auto row150 = results->objectAtIndexPath(platform::NSIndexPath::indexPathForRow(150, 0));
    ASSERT_TRUE(results->indexPathForObject(row150));
    EXPECT_EQ(results->indexPathForObject(row150)->row, 150);
    // Only the rows asked for (and the ring behind them) were made, not the department's 300.
    EXPECT_LT(large->madeArticleRows().size(), 300u);

    // Rows added after the list (the longtail's) come after the article rows.
    auto extra = AggregateArticle::make(999);
    results->addObject(extra);
    EXPECT_EQ(results->numberOfRowsInSection(0), 302);
    EXPECT_EQ(at(301), "A999");
    EXPECT_EQ(results->indexPathForObject(extra)->row, 301);
}

TEST_F(DepartmentWindowTableTest, LayingTheTableOutMakesOnlyTheRowsShown) {
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 5000; ++id) ids.push_back(id);
    auto large = AggregateDepartment::makeWithDepartmentId(10, std::make_shared<RDepartment>("Large", std::move(ids)));

    auto screen = openedOn(large);
    ASSERT_TRUE(screen);

    // Every row's height was asked for while laying the table out; that made none of the rows out of sight.
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 5000);
    EXPECT_LT(large->madeArticleRows().size(), 64u);
}

TEST_F(DepartmentWindowTableTest, TheTabletPageFindsTheRowOfAnArticleFarDownWithoutMakingTheRowsBefore) {
    useTablet();
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 5000; ++id) ids.push_back(id);
    auto record = std::make_shared<RDepartment>("Large", std::move(ids));
    record->setChildrenIds({20});
    auto large = AggregateDepartment::makeWithDepartmentId(10, record);
    auto page = std::make_shared<DepartmentTableControllerIPad>();
    ASSERT_TRUE(page->initWithNavigatorSelector("initWithDepartment:query:", {},
                                                {{"department", platform::Value(std::shared_ptr<platform::Object>(large))}}));
    makeWindow()->setRootViewController(page);
    page->viewWillAppear(false);
    turn();

    // The shell names an article page by its place in childrenIds (the sub-department, then the articles).
    auto row = page->rowForChildPosition(platform::NSIndexPath::indexPathForRow(4001, 0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->row, 4001);
    EXPECT_EQ(rowName(page->fetchedResultsController()->objectAtIndexPath(*row)), "A4001");
    EXPECT_EQ(page->rowForChildPosition(platform::NSIndexPath::indexPathForRow(0, 0))->row, 0);
    // Highlighting scrolls the row into view: the blocks of rows shown there are made (two of 64), not every
    // row before it.
    page->setHighlightedForIndexPath(platform::NSIndexPath::indexPathForRow(4001, 0));
    EXPECT_LE(large->madeArticleRows().size(), 128u);
}

TEST_F(DepartmentWindowTableTest, AnArticleTheCatalogueLacksLeavesNoRowAndTheCountFollows) {
    ScopedLackingArticleLoads loads({3, 250});
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 300; ++id) ids.push_back(id);
    auto record = std::make_shared<RDepartment>("Large", std::move(ids));
    record->setChildrenIds({20});
    auto screen = openedOn(AggregateDepartment::makeWithDepartmentId(10, record));
    ASSERT_TRUE(screen);
    auto& table = *screen->tableView();
    auto results = screen->fetchedResultsController();
    auto at = [&](long row) { return rowName(results->objectAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0))); };

    // A row is there for article 3 until its block answers that the catalogue lacks it; then the rows after it
    // move up and the table counts one row fewer.
    EXPECT_EQ(table.numberOfRowsInSection(0), 301);
    EXPECT_EQ(at(3), "A3");
    turn();
    EXPECT_EQ(table.numberOfRowsInSection(0), 300);
    EXPECT_EQ(at(2), "A2");
    EXPECT_EQ(at(3), "A4");
    // Far down, the block of article 250 answers once its rows are asked for.
    at(250);
    turn();
    EXPECT_EQ(table.numberOfRowsInSection(0), 299);
    EXPECT_EQ(at(248), "A249");
    EXPECT_EQ(at(249), "A251");
    EXPECT_EQ(at(298), "A300");
    EXPECT_EQ(at(299), "none");
}
