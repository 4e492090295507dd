// The swipe grid's data source over a department too large to hold whole: its articles are grid rows made on
// request, and a swipe from an article reaches its neighbours across the department's blocks of rows, up to
// its first and last article; a department under the limit is published as before.
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RStock.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/AsynchronousSwipeDatasource.h"
#include "LackingArticleLoads.h"

namespace {

class SwipeWindowTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        AggregateDepartment::setWindowedArticleLimit(100);
    }
    void TearDown() override {
        AggregateDepartment::setWindowedArticleLimit(10000);
        ScreensTest::TearDown();
    }
};

// A department record of `count` articles, ids 1001 on.
std::shared_ptr<AggregateDepartment> swipeWindowDepartment(uint32_t id, const std::string& name, uint32_t count) {
    std::vector<uint32_t> ids;
    for (uint32_t n = 1; n <= count; ++n) ids.push_back(1000 + n);
    return AggregateDepartment::makeWithDepartmentId(id, std::make_shared<RDepartment>(name, std::move(ids)));
}

// The article id of an element; 0 for none or another kind.
uint32_t swipeIdOf(const DatasourceElementPtr& element) {
    auto* article = dynamic_cast<const AggregateArticle*>(element.get());
    return article ? article->articleId() : 0;
}

}  // namespace

TEST_F(SwipeWindowTest, ASwipeReachesEveryNeighbourAcrossTheBlocksAndStopsAtTheEnds) {
    auto large = swipeWindowDepartment(10, "Large", 300);
    auto source = AsynchronousSwipeDatasource::make(std::weak_ptr<TableModelDelegate>(), false, large);

    // The department of articles only is a section with nothing put in: 300 rows in grid rows of five.
    ASSERT_EQ(source->numberOfGridSections(), 1);
    EXPECT_EQ(source->numberOfGridRowsInSection(0), 60);
    std::vector<uint32_t> gridRow;
    for (const auto& element : source->objectsAtIndexPath(platform::NSIndexPath::indexPathForRow(12, 0)))
        gridRow.push_back(swipeIdOf(element));
    EXPECT_EQ(gridRow, (std::vector<uint32_t>{1061, 1062, 1063, 1064, 1065}));
    EXPECT_TRUE(source->objectsAtIndexPath(platform::NSIndexPath::indexPathForRow(60, 0)).empty());

    // From an article opened far down, one step or several, both ways; blocks are 64 rows.
    struct Step {
        size_t from;
        long step;
        uint32_t to;  // 0: no neighbour
    };
    const Step steps[] = {
        {200, 1, 1202}, {200, -1, 1200}, {63, 1, 1065},  {64, -1, 1064}, {127, 1, 1129}, {128, -1, 1128},
        {200, -200, 1001}, {1, -1, 1001}, {298, 1, 1300}, {0, -1, 0},     {299, 1, 0},    {10, 290, 0},
    };
    for (const auto& s : steps) {
        auto opened = large->articleAtRow(s.from);
        EXPECT_EQ(swipeIdOf(source->neighbourOf(opened, s.step)), s.to) << "row " << s.from << " step " << s.step;
    }

    // Swiped one by one from the last article to the first and back: every article once, in order, and only
    // the rows near the swipe are held, not the department's 300.
    auto current = large->articleAtRow(299);
    uint32_t expected = 1300;
    while (auto previous = source->neighbourOf(current, -1)) {
        ASSERT_EQ(swipeIdOf(previous), --expected);
        current = std::dynamic_pointer_cast<AggregateArticle>(previous);
    }
    EXPECT_EQ(expected, 1001u);
    while (auto next = source->neighbourOf(current, 1)) {
        ASSERT_EQ(swipeIdOf(next), ++expected);
        current = std::dynamic_pointer_cast<AggregateArticle>(next);
    }
    EXPECT_EQ(expected, 1300u);
    EXPECT_LE(large->madeArticleRows().size(), 257u);
}

TEST_F(SwipeWindowTest, ASmallSubDepartmentIsPublishedAsBeforeBesideAWindowedOne) {
    RArticle::Fields fields;
    fields.name = "Drill";
    const auto record = std::make_shared<const RArticle>(fields);
    const auto stock = std::make_shared<const RStock>(1);
    AggregateDepartment::Children articles;
    for (uint32_t id : {501u, 502u, 503u}) articles.push_back(AggregateArticle::make(id, record, stock));
    auto small = swipeWindowDepartment(11, "Small", 3);
    small->setChildrenList(articles);
    auto large = swipeWindowDepartment(10, "Large", 300);
    auto parent = AggregateDepartment::makeWithDepartmentId(1, std::make_shared<RDepartment>("Parent", std::vector<uint32_t>{}));
    parent->setChildrenList(AggregateDepartment::Children{small, large});

    auto source = AsynchronousSwipeDatasource::make(std::weak_ptr<TableModelDelegate>(), false, parent);

    // The small department's articles are put in, one grid row of three, as before; the windowed one follows.
    ASSERT_EQ(source->numberOfSections(), 1);
    ASSERT_EQ(source->numberOfGridSections(), 2);
    EXPECT_EQ(source->numberOfGridRowsInSection(0), 1);
    EXPECT_EQ(source->objectsWithSectionIndex(0).size(), 3u);
    EXPECT_EQ(source->neighbourObjects().size(), 3u);
    EXPECT_EQ(source->numberOfGridRowsInSection(1), 60);
    EXPECT_EQ(swipeIdOf(source->representativeItemAtIndexPath(platform::NSIndexPath::indexPathForRow(59, 1))), 1296u);

    // A swipe stays within its department: from the small one's last article there is no next.
    EXPECT_EQ(swipeIdOf(source->neighbourOf(articles[0], 1)), 502u);
    EXPECT_EQ(swipeIdOf(source->neighbourOf(articles[2], -2)), 501u);
    EXPECT_EQ(source->neighbourOf(articles[2], 1), nullptr);
    EXPECT_EQ(swipeIdOf(source->neighbourOf(large->articleAtRow(0), 1)), 1002u);
}

namespace {

class ReloadCounter : public TableModelDelegate {
public:
    int reloads = 0;
    void reloadTableforSender(AsynchronousSwipeDatasource&) override { ++reloads; }
};

}  // namespace

TEST_F(SwipeWindowTest, AnArticleTheCatalogueLacksLeavesTheGridAndTheGridIsReloaded) {
    ScopedLackingArticleLoads loads({1003});
    auto large = swipeWindowDepartment(10, "Large", 300);
    auto grid = std::make_shared<ReloadCounter>();
    auto source = AsynchronousSwipeDatasource::make(grid, false, large);
    const int reloadsBefore = grid->reloads;
    auto gridRow = [&](long row) {
        std::vector<uint32_t> ids;
        for (const auto& element : source->objectsAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)))
            ids.push_back(swipeIdOf(element));
        return ids;
    };
    EXPECT_EQ(gridRow(0), (std::vector<uint32_t>{1001, 1002, 1003, 1004, 1005}));
    turn();
    EXPECT_EQ(grid->reloads, reloadsBefore + 1);
    EXPECT_EQ(gridRow(0), (std::vector<uint32_t>{1001, 1002, 1004, 1005, 1006}));
    // A swipe passes over it.
    EXPECT_EQ(swipeIdOf(source->neighbourOf(large->articleAtRow(1), 1)), 1004u);
}
