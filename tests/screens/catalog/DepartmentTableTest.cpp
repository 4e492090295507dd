// The department table without a catalogue: the lists it is opened with (a department, "objList", the search
// popover), what its in-department search may find, the modal back item, and the detached reload
// of a new children list.
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateLongtailArticle.h"
#include "engine/core/ZDRStorageError.h"
#include "model/RDepartment.h"
#include "model/RIdList.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/CatalogScreens.h"
#include "KeyboardRoomCheck.h"
#include "screens/catalog/DepartmentTableController.h"
#include "screens/common/SupplierQueryValue.h"

using namespace platform;

namespace {

class DepartmentTableTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
    std::shared_ptr<DepartmentTableController> open(const std::string& selector, const NavigatorQuery& query) {
        auto screen = std::make_shared<DepartmentTableController>();
        if (selector.empty()) screen->initWithNavigatorURL("shopclient://catalog/department", query);
        else EXPECT_TRUE(screen->initWithNavigatorSelector(selector, {}, query));
        makeWindow()->setRootViewController(screen);
        screen->viewWillAppear(false);
        turn();
        return screen;
    }
    static long rows(DepartmentTableController& screen) {
        auto& table = *screen.tableView();
        return table.dataSource()->numberOfSectionsInTableView(table) ? table.dataSource()->numberOfRowsInSection(table, 0) : 0;
    }
    static Value list(std::vector<std::shared_ptr<Object>> objects) {
        Value::Array array;
        for (auto& o : objects) array.emplace_back(o);
        return Value(std::move(array));
    }
};

std::shared_ptr<AggregateDepartment> tableDepartment(uint32_t id, std::vector<uint32_t> children = {}) {
    auto record = std::make_shared<RDepartment>("Dept " + std::to_string(id), std::vector<uint32_t>{});
    record->setChildrenIds(std::move(children));
    return AggregateDepartment::makeWithDepartmentId(id, record);
}

}  // namespace

TEST_F(DepartmentTableTest, TheListsItIsOpenedWith) {
    useConfigBody(R"(<boolean name="hasDepartmentSearch" value="true"/>)");
    struct Case {
        const char* name;
        std::string selector;
        NavigatorQuery query;
        long rows;
        bool search, popover;
        std::string title;
    } cases[] = {
        // A department without article ids: its (sub-department) children at once; the shop's search flag.
        {"department", "initWithDepartment:query:", {{"department", Value(std::shared_ptr<Object>(tableDepartment(1)))}}, 0, true, false,
         "Dept 1"},
        // The given objects, in order; no search bar whatever the shop says.
        {"objList", "", {{"objList", list({tableDepartment(2), tableDepartment(3), tableDepartment(4)})}}, 3, false, false, ""},
        // ... unless it is the search popover.
        {"popover", "", {{"isPopover", Value(true)}}, 0, true, true, ""},
        // A supplier as the suppliers screen passes it: its departments under its name, or its one department's
        // children.
        {"supplier", "", {{"supplier", SupplierQueryValue::value(std::make_shared<RSupplier>("Two", nullptr, std::vector<uint32_t>{5, 6}))}},
         2, false, false, "Two"},
        {"supplier of one department", "initWithDepartment:query:",
         {{"supplier", SupplierQueryValue::value(std::make_shared<RSupplier>("One", nullptr, std::vector<uint32_t>{5}))}}, 0, true,
         false, "One"},
    };
    for (auto& c : cases) {
        auto screen = open(c.selector, c.query);
        EXPECT_EQ(rows(*screen), c.rows) << c.name;
        EXPECT_EQ(screen->searchEnabled(), c.search) << c.name;
        EXPECT_EQ(screen->isSearchPopover(), c.popover) << c.name;
        EXPECT_EQ(screen->viewTitle(), c.title) << c.name;
        EXPECT_EQ(screen->contentSizeForViewInPopover().width, DepartmentTableController::kPopoverWidth) << c.name;
    }
}

TEST_F(DepartmentTableTest, TheSearchFindsOnlyTheListedDepartmentsAndArticles) {
    useConfigBody(R"(<boolean name="hasDepartmentSearch" value="true"/>)");
    auto screen = open("initWithDepartment:query:", {{"department", Value(std::shared_ptr<Object>(tableDepartment(1)))}});
    // A department, an article, and a long-tail article (a subclass: not searched).
    screen->setObjectList({tableDepartment(10), AggregateArticle::make(20), AggregateLongtailArticle::make(30)});
    screen->searchWillStart();
    const auto& filters = screen->searchDatasource()->searchFilters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_TRUE(filters[0]->accept(10));
    EXPECT_FALSE(filters[0]->accept(20));
    EXPECT_TRUE(filters[1]->accept(20));
    EXPECT_FALSE(filters[1]->accept(30));
    // The search bar heads the table.
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->searchBar());
}

TEST_F(DepartmentTableTest, TheSearchsLastHitsScrollAboveTheKeyboard) {
    // The department's own search, as the search tab's: while the keyboard shows, the part of the results table
    // it covers is the table's bottom inset, upright and turned, on the phone and the tablet; once it goes, the
    // last row comes down to the table's bottom.
    useConfigBody(R"(<boolean name="hasDepartmentSearch" value="true"/>)");
    auto expectRoomAboveKeys = [this](DepartmentTableController& screen) {
        expectResultsRoomAboveKeys(*screen.searchResultsTableView(), *window);
    };
    UIApplication::shared();  // the application brings the keyboard up for the first responder
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) useTablet();
        auto screen = std::make_shared<DepartmentTableController>();
        ASSERT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {},
                                                      {{"department", Value(std::shared_ptr<Object>(tableDepartment(1)))}}));
        auto navigation = UINavigationController::withRoot(screen);
        makeWindow()->setRootViewController(navigation);
        advance(1);
        screen->searchBar()->becomeFirstResponder();
        advance(1);
        ASSERT_TRUE(UIKeyboard::shared().isShown());
        screen->searchBar()->setText("akku");
        screen->searchFinished();
        expectRoomAboveKeys(*screen);
        for (auto turn : {UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait}) {
            SCOPED_TRACE(turn == UIInterfaceOrientation::Portrait ? "upright again" : "turned");
            UIApplication::shared().rotateInterface(turn, 0);
            advance(1);
            expectRoomAboveKeys(*screen);
        }
        auto results = screen->searchResultsTableView();
        results->setContentSize(CGSizeMake(results->bounds().size.width, 2000));
        results->setContentOffset(results->maximumContentOffset());
        screen->searchBar()->resignFirstResponder();
        advance(1);
        EXPECT_EQ(results->contentInset().bottom, 0);
        EXPECT_EQ(results->contentOffset().y, 2000 - results->bounds().size.height);
    }
}

TEST_F(DepartmentTableTest, ModalScreensGetABackItemAndHiddenBackButtonsStayHidden) {
    auto screen = open("initWithDepartment:query:", {{"department", Value(std::shared_ptr<Object>(tableDepartment(1)))},
                                                     {"modal", Value(true)},
                                                     {"hidesBackButton", Value(1)}});
    auto item = screen->navigationItem()->leftBarButtonItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
}

TEST_F(DepartmentTableTest, ANewChildrenListReplacesTheRowsInOneReload) {
    auto parent = tableDepartment(1);
    auto screen = open("initWithDepartment:query:", {{"department", Value(std::shared_ptr<Object>(parent))}});
    EXPECT_EQ(rows(*screen), 0);
    parent->setChildrenList(AggregateDepartment::Children{tableDepartment(5), tableDepartment(6)});
    screen->updatedChildren(*parent);
    EXPECT_EQ(rows(*screen), 2);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(screen->tableView()->superview(), screen->view());  // attached again
    parent->setChildrenList(AggregateDepartment::Children{tableDepartment(7)});
    screen->updatedChildren(*parent);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    // Another aggregate's news is not this screen's.
    auto other = tableDepartment(2);
    other->setChildrenList(AggregateDepartment::Children{});
    screen->updatedChildren(*other);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
}

TEST_F(DepartmentTableTest, TheLongTailFooterAsksForMoreAndOffersItAgainAfterAFailure) {
    useConfigBody(R"(<boolean name="hasLongtail" value="true"/>
        <catalog><float name="articleRowHeight" value="80"/></catalog>)");
    auto screen = open("initWithDepartment:query:", {{"department", Value(std::shared_ptr<Object>(tableDepartment(1)))}});
    ASSERT_NE(screen->footerView(), nullptr);
    EXPECT_EQ(screen->tableView()->tableFooterView(), screen->footerView());
    EXPECT_EQ(screen->footerView()->frame().size.height, 80);
    EXPECT_EQ(screen->footerButton()->titleForState(UIControlStateNormal), ZDRLocalization::sharedLocalization().localizedStringForKey("load_more"));
    // Asked for more: the button hides and the indicator runs while the long tail loads.
    screen->loadLongtail();
    EXPECT_TRUE(screen->footerButton()->isHidden());
    EXPECT_TRUE(screen->activityView()->isAnimating());
    // A failure: an alert, and the button offers the load again.
    screen->loadLongtailError();
    auto alert = UIAlertBase::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), ZDRLocalization::sharedLocalization().localizedStringForKey("error"));
    EXPECT_FALSE(screen->footerButton()->isHidden());
    EXPECT_FALSE(screen->activityView()->isAnimating());
    EXPECT_EQ(screen->longtailLoader(), nullptr);
}

TEST_F(DepartmentTableTest, TheLongTailRecordAskedForLoadsAtOnceOrItsFailureIsSaid) {
    // The footer asks the department for its long-tail record: its coming starts the articles' load while the
    // screen is still in sight, and a record the shop cannot give is said as a failed load (the alert, the button
    // again), not an indicator left running until the screen next appears.
    useConfigBody(R"(<boolean name="hasLongtail" value="true"/>
        <catalog><float name="articleRowHeight" value="80"/></catalog>)");
    auto department = tableDepartment(1);
    auto screen = open("initWithDepartment:query:", {{"department", Value(std::shared_ptr<Object>(department))}});
    ASSERT_NE(screen->footerButton(), nullptr);
    // Another department's record says nothing here.
    auto other = tableDepartment(2);
    other->loadLongtailError(makeError(kZDRStorageErrorDomain, kZDRStorageErrorNotFound), 2);
    screen->loadLongtail();
    other->loadLongtailError(makeError(kZDRStorageErrorDomain, kZDRStorageErrorNotFound), 2);
    turn();
    EXPECT_EQ(UIAlertBase::topAlert(), nullptr);

    department->loadLongtailError(makeError(kZDRStorageErrorDomain, kZDRStorageErrorNotFound, "Resource not found"), 1);
    turn();
    auto alert = UIAlertBase::topAlert();
    ASSERT_NE(alert, nullptr) << "a long tail that cannot be had leaves the indicator running with no word";
    auto shown = std::dynamic_pointer_cast<UIAlertView>(alert);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->message(), ZDRLocalization::sharedLocalization().localizedStringForKey("longtail_load_error"));
    EXPECT_FALSE(screen->footerButton()->isHidden());
    EXPECT_FALSE(screen->activityView()->isAnimating());
    alert->dismissWithClickedButtonIndex(0, false);
    turn();

    screen->loadLongtail();
    department->setLongtail(std::make_shared<RIdList>(std::vector<uint32_t>{30, 31}), 1, false);
    turn();
    EXPECT_NE(screen->longtailLoader(), nullptr) << "the record came and no load of its articles started";
}

TEST_F(DepartmentTableTest, WithoutTheLongTailAnEmptyFooterEndsTheTable) {
    auto screen = open("initWithDepartment:query:", {{"department", Value(std::shared_ptr<Object>(tableDepartment(1)))}});
    EXPECT_EQ(screen->footerView(), nullptr);
    ASSERT_NE(screen->tableView()->tableFooterView(), nullptr);
    EXPECT_EQ(screen->tableView()->tableFooterView()->frame().size.height, 0);
}
