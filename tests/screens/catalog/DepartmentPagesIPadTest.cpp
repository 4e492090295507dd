// The tablet's department list page: what it tells the page shell, and the row it highlights for the page on
// its right when the rows on screen are not the list of children the shell counts in (a teaser first, a hidden
// sub-department and an article out of stock left out).
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateTeaser.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RTeaser.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/CatalogDataSource.h"
#include "screens/catalog/CatalogDelegateIPad.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/DepartmentTableControllerIPad.h"

using namespace platform;

namespace {

// The shell's side: records the pages it is asked to drop.
class RecordingSwipeNavigation : public SwipeNavigationDelegateIPad {
public:
    void popToController(const std::shared_ptr<UIViewController>& controller) override { popped.push_back(controller); }
    std::vector<std::shared_ptr<UIViewController>> popped;
};

class DepartmentPagesIPadTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useTablet();
        registerCatalogScreens(platform::ClassRegistry::shared());
        useConfigBody(R"(<catalog><float name="articleRowHeight" value="80"/><float name="departmentRowHeight" value="50"/></catalog>)");
        // Department 5: sub-departments 11, 12 (hidden: not among the rows) and 13, articles 21 (out of stock:
        // not among the rows) and 22; a teaser heads the rows.
        auto record = std::make_shared<RDepartment>("Tools", std::vector<uint32_t>{21, 22});
        record->setChildrenIds({11, 12, 13});
        record->setParentId(1);
        department = AggregateDepartment::makeWithDepartmentId(5, record);
    }
    AggregateDepartment::Children rows() {
        auto sub = [](uint32_t id) {
            return AggregateDepartment::makeWithDepartmentId(id, std::make_shared<RDepartment>("Sub " + std::to_string(id), std::vector<uint32_t>{}));
        };
        RArticle::Fields fields;
        fields.name = "Saw";
        fields.number = "22";
        auto article = AggregateArticle::make(22, std::make_shared<RArticle>(fields));
        return {AggregateTeaser::make(std::make_shared<RTeaser>("Sale", 0)), sub(11), sub(13), article};
    }
    std::shared_ptr<DepartmentTableControllerIPad> open() {
        auto screen = std::make_shared<DepartmentTableControllerIPad>();
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {}, {{"department", Value(std::shared_ptr<Object>(department))}}));
        makeWindow()->setRootViewController(screen);
        screen->viewWillAppear(false);
        turn();
        return screen;
    }
    void arrive(DepartmentTableControllerIPad& screen) {
        department->setChildrenList(rows());
        screen.updatedChildren(*department);
        window->layoutIfNeeded();
    }
    std::shared_ptr<AggregateDepartment> department;
};

}  // namespace

TEST_F(DepartmentPagesIPadTest, ThePageTellsTheShellItsDepartment) {
    auto screen = open();
    EXPECT_EQ(screen->id(), 5u);
    EXPECT_EQ(screen->parentId(), 1u);
    EXPECT_TRUE(screen->instanceLoaded());
    EXPECT_EQ(screen->childrenIds(), (std::vector<uint32_t>{11, 12, 13, 21, 22}));
    EXPECT_FALSE(screen->preventHierarchyRebuild());
    EXPECT_EQ(std::dynamic_pointer_cast<CatalogDataSource>(screen->tableView()->dataSource())->articleCellIdentifier(), "ArticleCellIPad");
}

TEST_F(DepartmentPagesIPadTest, TheHighlightedRowShowsTheObjectOfTheNextPage) {
    auto screen = open();
    arrive(*screen);
    // Position in the shell's list -> the row of the same object on screen (none for one left out).
    struct Case {
        long position;
        std::optional<long> row;
    } cases[] = {{0, 1}, {1, std::nullopt}, {2, 2}, {3, std::nullopt}, {4, 3}, {5, std::nullopt}};
    for (const auto& c : cases) {
        auto row = screen->rowForChildPosition(NSIndexPath::indexPathForRow(c.position, 0));
        EXPECT_EQ(row ? std::optional<long>(row->row) : std::nullopt, c.row) << "position " << c.position;
    }
    screen->removeHighlighting();
    screen->setHighlightedForIndexPath(NSIndexPath::indexPathForRow(4, 0));
    auto delegate = screen->catalogDelegate();
    ASSERT_TRUE(delegate->highlightedIndexPath());
    EXPECT_EQ(delegate->highlightedIndexPath()->row, 3);
    EXPECT_TRUE(screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0))->isHighlighted());
    // A position whose object has no row leaves the highlight as it was.
    screen->setHighlightedForIndexPath(NSIndexPath::indexPathForRow(3, 0));
    EXPECT_EQ(delegate->highlightedIndexPath()->row, 3);
    screen->removeHighlighting();
    EXPECT_FALSE(delegate->highlightedIndexPath());
}

TEST_F(DepartmentPagesIPadTest, ARowGivenBeforeTheRowsArriveWaitsForThemAndTheAppearance) {
    auto screen = open();
    screen->setRowToSelectAfterLoading(NSIndexPath::indexPathForRow(2, 0));  // sub-department 13
    screen->viewDidAppear(false);
    EXPECT_TRUE(screen->hasPendingRow());  // no rows yet
    EXPECT_FALSE(screen->catalogDelegate()->highlightedIndexPath());
    arrive(*screen);
    EXPECT_FALSE(screen->hasPendingRow());
    ASSERT_TRUE(screen->catalogDelegate()->highlightedIndexPath());
    EXPECT_EQ(screen->catalogDelegate()->highlightedIndexPath()->row, 2);
}

TEST_F(DepartmentPagesIPadTest, ATapDropsThePagesOnTheRightAndHighlightsTheTappedRow) {
    auto screen = open();
    arrive(*screen);
    auto swipe = std::make_shared<RecordingSwipeNavigation>();
    screen->setSwipeNavigationDelegate(swipe);
    auto delegate = screen->catalogDelegate();
    delegate->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(2, 0));
    ASSERT_EQ(swipe->popped.size(), 1u);
    EXPECT_EQ(swipe->popped.front(), screen);
    EXPECT_EQ(delegate->highlightedIndexPath()->row, 2);
    // Without the shell a tap highlights nothing, as on the phone.
    screen->setSwipeNavigationDelegate({});
    delegate->removeHighlightning();
    delegate->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_FALSE(delegate->highlightedIndexPath());
}
