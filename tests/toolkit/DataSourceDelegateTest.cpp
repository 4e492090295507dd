/*
 * Checks what a table list shows and what a selection in it leads to: row heights, readiness,
 * section headers, cells and navigation. Most tests put a ListScreen into the test window, let it
 * settle, and then call the table, its delegate or its data source directly. Selections end in a
 * navigator that the delegate class holds statically, so the fixture swaps in a recording one and
 * the tests read back what was opened. Heights and the department style come from the fixture's
 * configuration, which is in place before a test body runs.
 */
#include <gtest/gtest.h>
#include "ListScreenSupport.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/ModelClasses.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "toolkit/ZDRTableViewDelegate.h"

using namespace listtest;

namespace {

// Opens nothing: one method files the element with its query, the other files the path and returns
// an empty controller, so that a caller has something to push. The two lists are kept apart so
// that a test can tell which of the two routes a selection took.
class DelegateRecordingNavigator : public TableSelectionNavigator {
public:
    struct Call {
        DatasourceElementPtr element;
        platform::NavigatorQuery query;
    };
    void navigateToObject(const std::shared_ptr<platform::UIViewController>&, const DatasourceElementPtr& element,
                          const platform::NavigatorQuery& query, bool) override {
        calls.push_back({element, query});
    }
    std::shared_ptr<platform::UIViewController> controllerForPath(const std::string& path) override {
        paths.push_back(path);
        return std::make_shared<platform::UIViewController>();
    }
    std::vector<Call> calls;
    std::vector<std::string> paths;
};

class DataSourceDelegateTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        registerTestCell();
        registerModelClasses();  // the aggregates' kinds, as the application files them
        // The navigator is set on the class, so it also reaches the delegates that the screens
        // hold themselves.
        ZDRTableViewDelegate::setNavigator(navigator);
    }
    void TearDown() override {
        // A static setting outlasts the fixture; without this reset, later tests would send their
        // selections to this recorder.
        ZDRTableViewDelegate::setNavigator(nullptr);
        ControllerTest::TearDown();
    }
    // The list is handed over before the screen enters the window, and settle() runs before
    // returning, so callers can ask for cells and headers at once. The screen replaces the
    // window's previous root.
    std::shared_ptr<ListScreen> show(bool grouped, std::vector<DatasourceElementPtr> list) {
        auto screen = std::make_shared<ListScreen>(grouped);
        screen->setObjectList(std::move(list));
        window->setRootViewController(platform::UINavigationController::withRoot(screen));
        settle();
        return screen;
    }
    // Member initialisers run before SetUp, so the recorder already exists when SetUp passes it
    // on. Each test gets a new fixture object and so starts with empty lists.
    std::shared_ptr<DelegateRecordingNavigator> navigator = std::make_shared<DelegateRecordingNavigator>();
    // The three heights differ, so a kind that is filed under the wrong base shows up as a wrong
    // number. There is no teaser height here, and the teaser cases expect 0.
    ScopedListConfig config{R"(<color name="sectionHeaderBackgroundColor" red="20" green="40" blue="60"/>
        <catalog><float name="articleRowHeight" value="61"/><float name="departmentRowHeight" value="50"/>
        <float name="positionRowHeight" value="70"/><boolean name="showCase" value="true"/></catalog>)"};
};

// Every position kind has the position height, and the subclasses of articles and departments theirs: the
// kinds are asked by name, so this holds only as far as the model files its classes under their bases.
TEST_F(DataSourceDelegateTest, RowHeightsComeFromTheConfigurationByKind) {
    struct Case {
        const char* kind;
        bool loaded;
        int status;
        double height;
    };
    // The last two rows differ only in status: an article that is not loaded gets 0 with status 3
    // but keeps 61 with status 1.
    const Case cases[] = {
        {"AggregateArticle", true, 2, 61},
        {"AggregateLongtailArticle", true, 2, 61},
        {"AggregateDepartment", true, 2, 50},
        {"AggregateConfigurator", true, 2, 50},
        {"AggregatePosition", true, 2, 70},
        {"AggregateArticlePosition", true, 2, 70},
        {"AggregateSuggestionPosition", true, 2, 70},
        {"AggregateListPosition", true, 2, 70},
        {"AggregateTeaser", true, 2, 0},
        {"AggregateDepartmentTeaser", true, 2, 0},
        {"AggregateArticle", false, 3, 0},  // null and failed: not drawn
        {"AggregateArticle", false, 1, 61},  // null while loading keeps its height
    };
    for (const auto& c : cases) {
        auto e = element(1, c.kind);
        e->loaded = c.loaded;
        e->status_ = c.status;
        // Ungrouped, so the single element is at row 0 of section 0 whatever its kind.
        auto controller = ZDRAsyncFetchedResultsController::make({}, false);
        controller->addObject(e);
        auto source = std::make_shared<ListDataSource>(controller);
        ZDRTableViewDelegate delegate(controller);
        platform::UITableView table;
        table.setDataSource(source);
        EXPECT_EQ(delegate.heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)), c.height) << c.kind << " " << c.status;
    }
}

// The five kinds are ready as element() makes them. With loaded set to false only the configurator
// stays ready, while a kind such as "Other" is refused from the start.
TEST_F(DataSourceDelegateTest, ReadinessDependsOnTheKindsRecords) {
    ZDRTableViewDataSource source(ZDRAsyncFetchedResultsController::make({}, false));
    for (const char* kind : {"AggregateConfigurator", "AggregateDepartment", "AggregateArticle", "AggregateTeaser",
                             "AggregateArticlePosition"}) {
        auto e = element(1, kind);
        EXPECT_TRUE(source.shouldUpdateViews(e)) << kind;
        e->loaded = false;
        // The comparison on the right is the expected value: true for the configurator, false for
        // the other four kinds.
        EXPECT_EQ(source.shouldUpdateViews(e), std::string(kind) == "AggregateConfigurator") << kind;
    }
    EXPECT_FALSE(source.shouldUpdateViews(element(1, "Other")));
    EXPECT_TRUE(source.isObjectNull(nullptr));
}

// The section name, here the element's kind, serves both as the title and as the label's text. The
// label is inset by 10 on the left only, so 10 + 310 fills the 320 of the header. An ungrouped
// list has height 0, no title and no view.
TEST_F(DataSourceDelegateTest, HeadersOnlyForAGroupedList) {
    auto grouped = show(true, {element(1, "AggregateArticle")});
    auto& table = *grouped->tableView();
    auto delegate = grouped->tableViewDelegateObject();
    EXPECT_EQ(delegate->heightForHeaderInSection(table, 0), 20.0);
    EXPECT_EQ(grouped->tableViewDataSoure()->titleForHeaderInSection(table, 0), "AggregateArticle");
    auto header = delegate->viewForHeaderInSection(table, 0);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame(), platform::CGRectMake(0, 0, 320, 20));
    auto label = std::dynamic_pointer_cast<platform::UILabel>(header->subviews().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "AggregateArticle");
    EXPECT_EQ(label->frame(), platform::CGRectMake(10, 0, 310, 20));

    auto plain = show(false, {element(1, "AggregateArticle")});
    auto& plainTable = *plain->tableView();
    EXPECT_EQ(plain->tableViewDelegateObject()->heightForHeaderInSection(plainTable, 0), 0.0);
    EXPECT_FALSE(plain->tableViewDataSoure()->titleForHeaderInSection(plainTable, 0));
    EXPECT_FALSE(plain->tableViewDelegateObject()->viewForHeaderInSection(plainTable, 0));
}

TEST_F(DataSourceDelegateTest, CellsAreMadeByTheElementsViewClass) {
    auto known = element(1);
    auto unknown = element(2);
    // The cell class name is the view class with "Cell" appended, so this asks for "MissingCell",
    // which is not registered. The table must still get a cell for the row, and its text names the
    // class that was expected.
    unknown->viewClass = "Missing";
    auto screen = show(false, {known, unknown});
    auto& table = *screen->tableView();
    auto cell = std::dynamic_pointer_cast<TestCell>(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->object(), known);
    EXPECT_EQ(cell->reuseIdentifier(), "TestCell");
    auto placeholder = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(std::dynamic_pointer_cast<TestCell>(placeholder));
    EXPECT_EQ(placeholder->textLabel()->text(),
              formatWithObjects(ZDRLocalization::sharedLocalization().localizedStringForKey("expected_other_class"),
                                {"MissingCell"}));
    EXPECT_EQ(screen->tableViewDataSoure()->cellClassNameForAsynchronousDatasourceElement(unknown), "MissingCell");
    // Before display the row index follows the row.
    cell->setRowIndex(7);
    screen->tableViewDelegateObject()->willDisplayCell(table, *cell, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(cell->rowIndex(), 0u);
}

// Of five rows only three are opened: the article that is not loaded and the teaser lead nowhere.
// The selection is cleared for all five, so a row that opens nothing does not stay marked.
TEST_F(DataSourceDelegateTest, SelectionOpensLoadedArticlesDepartmentsAndPositions) {
    auto article = element(1, "AggregateArticle");
    auto notLoaded = element(2, "AggregateArticle");
    notLoaded->loaded = false;
    auto department = element(3, "AggregateDepartment");
    auto position = element(4, "AggregateArticlePosition");
    auto other = element(5, "AggregateTeaser");
    auto screen = show(false, {article, notLoaded, department, position, other});
    auto& table = *screen->tableView();
    auto delegate = screen->tableViewDelegateObject();
    for (long row = 0; row < 5; ++row) {
        // The row is selected first so that the check below has something to prove; with no
        // selection it would pass by itself.
        table.selectRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), false, platform::UITableViewScrollPosition::None);
        delegate->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 0));
        EXPECT_FALSE(table.indexPathForSelectedRow()) << row;
    }
    // Stops the test here if the count is wrong, since the lines below index the list. The calls
    // keep the order of the rows, with the ignored ones skipped.
    ASSERT_EQ(navigator->calls.size(), 3u);
    EXPECT_EQ(navigator->calls[0].element, article);
    EXPECT_EQ(navigator->calls[0].query.at("articleDetailSearch").toBool(), true);
    EXPECT_EQ(navigator->calls[1].element, department);
    // "showCase" and a department without children: the showcase style.
    EXPECT_EQ(navigator->calls[1].query.at("departmentStyle").toInt(), 2);
    EXPECT_EQ(navigator->calls[2].element, position);
    EXPECT_EQ(navigator->calls[2].query.at("useFormSheet").toBool(), false);
}

// Inside a popover an article takes the other route: the navigator is asked for a controller by
// path, ending in the element's number, and the result is pushed onto the popover's own navigation
// controller, which grows from 1 to 2 controllers.
TEST_F(DataSourceDelegateTest, AnArticleSelectedInAPopoverIsPushedThere) {
    useTablet();
    auto host = std::make_shared<platform::UIViewController>();
    window->setRootViewController(host);
    // The host's view has to be in the window before a popover can be presented from it.
    settle();
    auto article = element(1, "AggregateArticle");
    auto screen = std::make_shared<ListScreen>();
    screen->setObjectList({article});
    auto nav = platform::UINavigationController::withRoot(screen);
    auto popover = std::make_shared<platform::UIPopoverController>(nav);
    ASSERT_TRUE(popover->presentPopoverFromRect(platform::CGRectMake(100, 100, 10, 10), host->view(),
                                                platform::UIPopoverArrowDirectionAny, false));
    settle();
    ASSERT_TRUE(screen->isInPopover());
    auto& table = *screen->tableView();
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(cell);
    // Highlighted beforehand so that the check at the end would notice a delegate that resets the
    // cell.
    cell->setHighlighted(true);
    screen->tableViewDelegateObject()->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
    settle();
    EXPECT_EQ(navigator->paths, (std::vector<std::string>{"catalog/article/detail/1"}));
    EXPECT_TRUE(navigator->calls.empty());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(cell->isHighlighted());  // the cell is left as it is
    popover->dismissPopoverAnimated(false);
}

}  // namespace
