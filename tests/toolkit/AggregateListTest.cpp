// The model's aggregates as list elements: synced from the demo server, fed through the fetched-results
// controller into a list screen.
#include <gtest/gtest.h>
#include <filesystem>
#include <optional>
#include "../model/AggregateTestSupport.h"
#include "../model/DemoCatalogueSupport.h"
#include "../model/ModelTestSupport.h"
#include "ListScreenSupport.h"
#include "model/AggregateDepartment.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/SectionNameDefault.h"
#include "toolkit/ToolkitClasses.h"

using namespace listtest;
using namespace modeltest;

namespace {

// The test cell under the cell names the aggregates ask for ("DepartmentCell", "ArticleCell").
void registerAggregateCells() {
    for (const char* name : {"DepartmentCell", "ArticleCell"})
        platform::ClassRegistry::shared().registerClass(name, [] {
            return std::static_pointer_cast<platform::Object>(std::make_shared<TestCell>());
        }, "UITableViewCell");
}

class AggregateListTest : public uitest::ControllerTest, protected SyncedDemoCatalogue {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        registerToolkitClasses();
        registerAggregateCells();
        syncDemoCatalogue();
    }
    void TearDown() override {
        TestCell::text = nullptr;
        AggregateUtil::resetKeptValues();
        if (access.ra) access.ra->shutDown();
        ControllerTest::TearDown();
    }
};

TEST_F(AggregateListTest, AggregatesAreListElements) {
    // One interface: the strategy the aggregates take from the registry is the lists' default.
    auto article = AggregateArticle::make(1);
    DatasourceElementPtr element = article;
    EXPECT_EQ(element->sectionName(), "AggregateArticle");
    EXPECT_EQ(element->viewClassName(), "Article");
    auto controller = ZDRAsyncFetchedResultsController::make({}, true);
    controller->addObject(element);
    EXPECT_EQ(article->sectionDelegate(), controller);
    EXPECT_TRUE(element->isEqualToAggregateObject(*AggregateArticle::make(1)));
    EXPECT_LT(element->compare(*AggregateArticle::make(2)), 0);
}

// The root's departments and the articles of the first department that lists some, as aggregates over the
// synced demo catalogue, in a grouped list screen: one section per kind (in arrival order), every row bound to its aggregate and
// drawn from its records once they arrived; drawn to "aggregate-list.png".
TEST_F(AggregateListTest, SyncedAggregatesFillAListScreen) {
    // The test picks its departments and articles by reading the stored catalogue itself.
    std::optional<platform::threadcheck::MainThreadWaitAllowance> choosing(std::in_place, "AggregateListTest choice");
    auto root = access.ra->loadDepartmentSynchronous(*services->shop->rootDepartment());
    ASSERT_NE(root, nullptr);
    std::vector<std::shared_ptr<AggregateDepartment>> departments;
    for (uint32_t id : root->childrenIds()) departments.push_back(AggregateDepartment::makeWithDepartmentId(id));
    RecordPtr<RDepartment> withArticles;
    for (uint32_t id : root->childrenIds()) {
        auto record = access.ra->loadDepartmentSynchronous(id);
        if (record && !record->articleIds().empty()) {
            withArticles = record;
            break;
        }
    }
    ASSERT_NE(withArticles, nullptr);
    std::vector<std::shared_ptr<AggregateArticle>> articles;
    for (uint32_t id : withArticles->articleIds()) articles.push_back(AggregateArticle::make(id));
    choosing.reset();
    ASSERT_FALSE(departments.empty());

    // The records arrive on the main run loop; until then a row is not ready to show its content.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] {
        bool all = true;
        for (auto& d : departments) all = all && d->department();
        for (auto& a : articles) all = all && a->article() && a->price() && a->stock();
        return all;
    }));

    ScopedListConfig config(R"(
        <boolean name="suppressSectionHeadersGlobal" value="false"/>
        <color name="sectionHeaderBackgroundColor" red="0" green="84" blue="147"/>
        <color name="sectionHeaderTextColor" red="255" green="255" blue="255"/>
        <font name="sectionHeaderFont" type="boldSystemFont" size="13"/>
        <catalog><float name="articleRowHeight" value="44"/><float name="departmentRowHeight" value="44"/></catalog>)");
    TestCell::text = [](const AsynchronousDatasourceElement& e) -> std::string {
        if (auto* d = dynamic_cast<const AggregateDepartment*>(&e))
            return const_cast<AggregateDepartment*>(d)->department()->name();
        if (auto* a = dynamic_cast<const AggregateArticle*>(&e)) {
            auto record = const_cast<AggregateArticle*>(a)->article();
            return record->number() + "  " + record->name();
        }
        return "?";
    };
    std::vector<DatasourceElementPtr> list;
    for (auto& d : departments) list.push_back(d);
    for (auto& a : articles) list.push_back(a);
    auto screen = std::make_shared<ListScreen>(true);
    screen->setTitle(root->name());
    screen->setObjectList(list);
    window->setRootViewController(platform::UINavigationController::withRoot(screen));
    settle();

    auto controller = screen->fetchedResultsController();
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(controller->sectionNameForIndex(0), "AggregateDepartment");
    EXPECT_EQ(controller->sectionNameForIndex(1), "AggregateArticle");
    EXPECT_EQ(table->numberOfRowsInSection(0), long(departments.size()));
    EXPECT_EQ(table->numberOfRowsInSection(1), long(articles.size()));
    auto source = screen->tableViewDataSource();
    for (long s = 0; s < 2; ++s) {
        for (long r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto path = NSIndexPath::indexPathForRow(r, s);
            auto element = controller->objectAtIndexPath(path);
            ASSERT_NE(element, nullptr);
            EXPECT_TRUE(source->shouldUpdateViews(element)) << element->className();
            auto cell = std::dynamic_pointer_cast<AsyncTableViewCell>(table->cellForRowAtIndexPath(path));
            if (cell) {
                EXPECT_EQ(cell->object(), element);
            }
        }
    }
    // Without a sort order the rows keep the order they came in: the department's article order.
    for (size_t r = 0; r < articles.size(); ++r)
        EXPECT_EQ(controller->objectAtIndexPath(NSIndexPath::indexPathForRow(long(r), 1)), articles[r]);

    window->layoutIfNeeded();
    turn();
    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG((std::filesystem::path(SHOPCLIENT_BINARY_DIR) / "aggregate-list.png").string()));
}

}  // namespace
