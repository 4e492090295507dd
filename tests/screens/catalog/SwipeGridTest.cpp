// The swipe grid's rows and headers: the two swipe rules (a grid row: at least 12 points sideways and more than
// five times the vertical move, once per touch; the table: more than 12 and more than twice, start to end), grid
// rows of at most six departments or five articles, the headers' slide with the scroll ratio, and the data
// source's icon cache (bounded, emptied by a memory warning) and root section.
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIWindow.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/ArticleHeaderCellView.h"
#include "screens/catalog/AsyncGridViewCell.h"
#include "screens/catalog/AsynchronousSwipeDatasource.h"
#include "screens/catalog/HeaderCellView.h"
#include "screens/catalog/SwipeTableView.h"

using namespace platform;

namespace {

// Counts the notifications of the names while it lives.
class Heard {
public:
    explicit Heard(std::vector<std::string> names) {
        for (const auto& name : names)
            tokens_.push_back(NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this, name](const Notification&) { heard.push_back(name); }));
    }
    std::vector<std::string> heard;

private:
    std::vector<Subscription> tokens_;
};

class SwipeGridTest : public screenstest::ScreensTest {};

TEST_F(SwipeGridTest, SwipeThresholds) {
    struct Case {
        double dx, dy;
        bool gridRow, table;
    };
    const Case cases[] = {
        {12, 3, false, false},  // 12 is not more than 5 × 3
        {16, 3, true, true},    {12, 0, true, false},  // the row takes 12, the table needs more
        {13, 0, true, true},    {-20, 3, true, true},  {20, 4, false, true},  // 20 > 2 × 4 but not > 5 × 4
        {20, 10, false, false}, {11, 0, false, false}, {-13, -6, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AsyncGridViewCell::isSwipe(c.dx, c.dy), c.gridRow) << c.dx << ", " << c.dy;
        EXPECT_EQ(SwipeDetector::isSwipe(c.dx, c.dy), c.table) << c.dx << ", " << c.dy;
    }
}

TEST_F(SwipeGridTest, AGridRowTellsOneSwipePerTouch) {
    makeWindow();
    auto cell = std::make_shared<AsyncGridViewCell>(UITableViewCellStyle::Default, "grid");
    cell->setFrame(CGRectMake(0, 100, 320, 80));
    window->addSubview(cell);
    Heard heard({AsyncGridViewCell::kSwipeLeft, AsyncGridViewCell::kSwipeRight});
    auto touch = window->touchDown({100, 140});
    window->touchMove(touch, {112, 143});  // 12 sideways, 3 down: no swipe
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_TRUE(cell->fingerIsMoving());
    window->touchMove(touch, {116, 143});  // 16 and 3: a swipe to the right
    window->touchMove(touch, {160, 143});  // a second sideways move in the same touch: nothing more
    window->touchUp(touch);
    EXPECT_EQ(heard.heard, std::vector<std::string>{AsyncGridViewCell::kSwipeRight});
    EXPECT_TRUE(cell->hasSwipedRight());
    EXPECT_FALSE(cell->isSelected());

    touch = window->touchDown({200, 140});  // a new touch may swipe again
    window->touchMove(touch, {170, 141});
    window->touchUp(touch);
    EXPECT_EQ(heard.heard.back(), AsyncGridViewCell::kSwipeLeft);
    EXPECT_TRUE(cell->hasSwipedLeft());
}

TEST_F(SwipeGridTest, TheTableTellsASwipeBetweenTouchStartAndEnd) {
    makeWindow();
    auto table = std::make_shared<SwipeTableView>(CGRectMake(0, 0, 320, 480));
    window->addSubview(table);
    Heard heard({SwipeDetector::kSwipeLeft, SwipeDetector::kSwipeRight});
    auto touch = window->touchDown({200, 200});
    window->touchMove(touch, {150, 205});
    window->touchUp(touch);  // 50 left, 5 down
    touch = window->touchDown({100, 200});
    window->touchMove(touch, {110, 200});
    window->touchUp(touch);  // 10: too short
    EXPECT_EQ(heard.heard, std::vector<std::string>{SwipeDetector::kSwipeLeft});
}

TEST_F(SwipeGridTest, GridRowsHoldAtMostSixDepartmentsOrFiveArticles) {
    struct Case {
        int departments, articles;
        std::vector<std::vector<long>> rows;
    };
    const Case cases[] = {
        {6, 0, {{0, 1, 2, 3, 4, 5}}},
        {7, 0, {{0, 1, 2, 3, 4, 5}, {6}}},
        {0, 5, {{0, 1, 2, 3, 4}}},
        {0, 12, {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11}}},
        {0, 0, {}},
        // Mixed (departments first in the list): the departments' rows, then the articles', by list index.
        {2, 6, {{0, 1}, {2, 3, 4, 5, 6}, {7}}},
    };
    for (const auto& c : cases) {
        std::vector<DatasourceElementPtr> list;
        for (int i = 0; i < c.departments; ++i) list.push_back(AggregateDepartment::makeWithDepartmentId(100 + uint32_t(i)));
        for (int i = 0; i < c.articles; ++i) list.push_back(AggregateArticle::make(200 + uint32_t(i)));
        EXPECT_EQ(AsynchronousSwipeDatasource::indicesInGrid(list), c.rows)
            << c.departments << " departments, " << c.articles << " articles";
    }
}

TEST_F(SwipeGridTest, HeadersSlideWithTheScrollRatio) {
    useConfigBody(R"(<integer name="sectionHeight" value="30"/>)");
    struct Case {
        double ratio, subtitleX, titleX;
    };
    const Case cases[] = {{0, 42, 37}, {1, 250, 500}, {-0.5, 146, 268.5}, {-1, 42, 37}, {0.5, 146, 268.5}};
    for (bool article : {false, true}) {
        std::shared_ptr<HeaderCellView> header =
            article ? std::make_shared<ArticleHeaderCellView>(CGRectMake(0, 0, 320, 93), "Tools", "Drills", false)
                    : std::make_shared<HeaderCellView>(CGRectMake(0, 0, 320, 93), "Tools", "Drills", false);
        for (const auto& c : cases) {
            header->updateLabelPositionWithScrollRatio(c.ratio);
            EXPECT_DOUBLE_EQ(header->subTitleLabel()->frame().origin.x, c.subtitleX) << c.ratio;
            EXPECT_DOUBLE_EQ(header->titleLabel()->frame().origin.x, c.titleX) << c.ratio;
        }
    }
    auto label = std::make_shared<LabelCellView>(CGRectMake(0, 0, 320, 40), "Drills", "label");
    label->updateLabelPositionWithScrollRatio(1);
    EXPECT_DOUBLE_EQ(label->subTitleLabel()->frame().origin.x, 250);
}

TEST_F(SwipeGridTest, AnAnimatedHeaderShowsItsTitleAboveTheCellUntilItHasSlidDown) {
    auto header = std::make_shared<HeaderCellView>(CGRectMake(0, 0, 320, 93), "Tools", "Drills", true);
    EXPECT_DOUBLE_EQ(header->titleLabel()->frame().origin.y, -154);
    header->startSlideDownAnimation();
    EXPECT_EQ(header->titleLabel()->frame(), CGRectMake(37, -68, 1024, 181));  // the end state at once
    advance(1);  // 0.2 s delay and 0.5 s: the completion puts the title back in line
    EXPECT_DOUBLE_EQ(header->titleLabel()->frame().origin.x, 37);
}

TEST_F(SwipeGridTest, TheIconCacheIsBoundedAndEmptiedByAMemoryWarning) {
    auto source = AsynchronousSwipeDatasource::make(std::weak_ptr<TableModelDelegate>(), false, nullptr);
    std::vector<std::shared_ptr<AggregateObject>> articles;
    for (uint32_t i = 0; i < AsynchronousSwipeDatasource::kIconCacheCapacity + 50; ++i)
        articles.push_back(AggregateArticle::make(1000 + i));
    auto first = source->imageForObject(articles[0]);
    EXPECT_EQ(source->imageForObject(articles[0]), first);  // cached
    for (const auto& article : articles) source->imageForObject(article);
    EXPECT_EQ(source->iconCacheSize(), AsynchronousSwipeDatasource::kIconCacheCapacity);
    source->didReceiveMemoryWarning();
    EXPECT_EQ(source->iconCacheSize(), 0u);
    EXPECT_NE(source->imageForObject(articles.back()), nullptr);  // a new loader
    EXPECT_EQ(source->iconCacheSize(), 1u);
}

TEST_F(SwipeGridTest, PublishedObjectsFormGridRowsPerSection) {
    auto source = AsynchronousSwipeDatasource::make(std::weak_ptr<TableModelDelegate>(), true, nullptr);
    std::vector<DatasourceElementPtr> articles;
    for (uint32_t i = 0; i < 7; ++i) articles.push_back(AggregateArticle::make(300 + i));
    source->updateWithObjectList(articles, std::string("Drills"));
    ASSERT_EQ(source->numberOfSections(), 1);
    EXPECT_EQ(source->numberOfGridRowsInSection(0), 2);
    EXPECT_EQ(source->objectsAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size(), 5u);
    EXPECT_EQ(source->objectsAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size(), 2u);
    EXPECT_EQ(source->objectsWithSectionIndex(0).size(), 7u);
    source->removeObjectList(articles);
    EXPECT_EQ(source->numberOfGridRowsInSection(0), 0);
}

}  // namespace
