// The router over the model's own objects: every kind it routes turned into its URL and query through the
// adapters of AggregateRoutes, the department screen reached with a model aggregate in its query, and open by
// id with real aggregates, released when the screen opens, the load fails or the open is cancelled.
#include <gtest/gtest.h>
#include <algorithm>
#include "model/AggregateArticlePosition.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateListPosition.h"
#include "model/AggregateTeaser.h"
#include "model/AggregateTestSupport.h"
#include "model/ArticlePosition.h"
#include "model/ListPosition.h"
#include "model/RArticleDetail.h"
#include "model/RDepartment.h"
#include "model/RPhysicalStore.h"
#include "model/RTeaser.h"
#include "model/RUser.h"
#include "platform/RunLoop.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AggregateRoutes.h"
#include "shell/ShellTestSupport.h"
#include "shell/ShopNavigator.h"
#include "support/LogCapture.h"
#include "toolkit/ZDRTableViewDelegate.h"

using namespace platform;

namespace {

RecordPtr<RDepartment> departmentRecord(uint8_t style, std::vector<uint32_t> children = {}) {
    auto record = std::make_shared<RDepartment>("Department", std::vector<uint32_t>{});
    record->setStyle(style);
    record->setChildrenIds(std::move(children));
    return record;
}

// The model's factory, noting what it made so a test can answer the loads and see the objects go.
class NotingRoutes : public AggregateRoutes {
public:
    std::shared_ptr<RoutedDepartment> departmentForId(uint32_t id) override {
        auto made = AggregateRoutes::departmentForId(id);
        departments.push_back(std::static_pointer_cast<AggregateDepartmentRoute>(made));
        departmentAggregates.push_back(departments.back().lock()->aggregate());
        return made;
    }
    std::shared_ptr<RoutedArticle> articleForId(uint32_t id) override {
        auto made = AggregateRoutes::articleForId(id);
        articles.push_back(std::static_pointer_cast<AggregateArticleRoute>(made));
        articleAggregates.push_back(articles.back().lock()->aggregate());
        return made;
    }
    std::vector<std::weak_ptr<AggregateDepartmentRoute>> departments;
    std::vector<std::weak_ptr<AggregateArticleRoute>> articles;
    std::vector<std::weak_ptr<AggregateDepartment>> departmentAggregates;
    std::vector<std::weak_ptr<AggregateArticle>> articleAggregates;
};

class AggregateRoutesTest : public aggregatetest::AggregateFixture {
protected:
    void SetUp() override {
        AggregateFixture::SetUp();
        ArticlePosition::registerKind();
        services->setEntries("<info><string name=\"URLscheme\" value=\"shop\"/></info>",
                             "<boolean name=\"showCase\" value=\"true\"/>");
        navigator.urlMap().fromPush("*", "WebViewController");
        router->addToURLMap(navigator.urlMap());
        router->setAggregateFactory(routes);
    }
    void TearDown() override {
        router->cancelAsynchronousOperations();
        Position::unregisterKind(Position::kArticlePositionKind);
        AggregateFixture::TearDown();
    }
    static std::string urlOf(const std::shared_ptr<Object>& object, const NavigatorQuery& query = {}) {
        auto navigation = ShopNavigator::navigationForObject(object, query);
        return navigation ? navigation->url : "";
    }

    URLNavigator navigator;
    std::shared_ptr<ShopNavigator> router = std::make_shared<ShopNavigator>(&navigator);
    std::shared_ptr<NotingRoutes> routes = std::make_shared<NotingRoutes>();
};

TEST_F(AggregateRoutesTest, EveryRoutedKindOfTheModelBecomesItsURL) {
    auto department = AggregateDepartment::makeWithDepartmentId(12, departmentRecord(0));
    auto article = AggregateArticle::make(4711, aggregatetest::article("Chair"));
    auto position = AggregateArticlePosition::make(
        std::make_shared<ArticlePosition>(ArticlePosition::identForArticleId(815), 815, 2));
    auto list = std::make_shared<ListPosition>(ArticlePosition::identForArticleId(9), 1);
    auto listPosition = AggregateListPosition::make(list);
    auto configurator = AggregateConfigurator::make(*department);
    auto articleTeaser = AggregateTeaser::make(std::make_shared<RArticleTeaser>("A", 1, 42));
    auto urlTeaser = AggregateTeaser::make(std::make_shared<RURLTeaser>("U", 1, "https://example.org/a"));
    auto plainTeaser = AggregateTeaser::make(std::make_shared<RTeaser>("P", 1));
    auto suggestion = AggregateRoutes::suggestion(std::make_shared<RSuggestion>(77, "Suggested", std::nullopt, 3));
    NavigatorQuery scanner{{"fromScannerSearch", Value(true)}};
    struct Case {
        std::shared_ptr<Object> object;
        NavigatorQuery query;
        const char* url;  // empty: nothing opened
    } cases[] = {
        {department, {}, "shop://catalog/department/12"},
        {department, scanner, "shop://search/department/12"},
        {article, {}, "shop://catalog/article/detail/4711"},
        {article, scanner, "shop://search/article/detail/4711"},
        {suggestion, {}, "shop://catalog/article/detail/77"},
        {position, {}, "shop://catalog/article/detail/815"},
        {configurator, {}, "shop://configurator"},  // a department aggregate, routed as a configurator
        {listPosition, {}, "shop://configurator"},
        {articleTeaser, {}, "shop://catalog/article/detail/42"},
        {urlTeaser, {}, "shop://url"},
        {plainTeaser, {}, ""},
        {std::make_shared<shelltest::RecordingScreen>(), {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(urlOf(c.object, c.query), c.url) << (c.object ? c.object->className() : "none");

    // The queries carry the model objects, never their adapters.
    EXPECT_EQ(ShopNavigator::navigationForObject(listPosition, {})->query.at("configuratorObject").object(), listPosition);
    EXPECT_EQ(ShopNavigator::navigationForObject(configurator, {})->query.at("configuratorObject").object(), configurator);
    EXPECT_EQ(ShopNavigator::navigationForObject(urlTeaser, {})->query.at("url").toString(), "https://example.org/a");
    EXPECT_EQ(ShopNavigator::navigationForObject(article, scanner)->query.size(), 1u);
}

TEST_F(AggregateRoutesTest, DepartmentTeaserOpensItsDepartmentWithTheShowCaseStyle) {
    struct Case {
        std::vector<uint32_t> children;
        int64_t style;
    } cases[] = {{{}, 2}, {{31, 32}, 1}};
    for (const auto& c : cases) {
        auto teaser = AggregateDepartmentTeaser::make(std::make_shared<RDepartmentTeaser>("D", 1, 30));
        // The teaser's department answers with its record.
        teaser->aggregateDepartment()->setDepartment(departmentRecord(0, c.children), 30, false);
        auto navigation = ShopNavigator::navigationForObject(teaser, {});
        ASSERT_TRUE(navigation);
        EXPECT_EQ(navigation->url, "shop://catalog/department/30");
        EXPECT_EQ(navigation->query.at("departmentStyle").toInt(), c.style);
        EXPECT_EQ(navigation->query.at("department").object(), teaser->aggregateDepartment());
    }
    auto without = AggregateDepartmentTeaser::make(std::make_shared<RDepartmentTeaser>("D", 1, 30));
    without->setAggregateDepartment(nullptr);
    EXPECT_EQ(urlOf(without), "");
}

// A department URL opened with the model's aggregate in its query (as the page shell's rebuilder does) reaches
// the screen of its style, which gets the aggregate itself.
TEST_F(AggregateRoutesTest, DepartmentScreenGetsTheModelAggregate) {
    shelltest::ScopedScreens screens({"DepartmentShowcaseViewController"});
    auto department = AggregateDepartment::makeWithDepartmentId(12, departmentRecord(2));
    auto screen = std::dynamic_pointer_cast<shelltest::RecordingScreen>(navigator.controllerForURL(
        "shop://catalog/department/12", {{"department", Value(std::static_pointer_cast<Object>(department))}}));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->madeWith, "initWithDepartment:query:");
    EXPECT_EQ(screen->query.at("department").object(), department);
    // Reading through the adapter reaches the aggregate's keys.
    EXPECT_EQ(AggregateRoutes::department(department)->valueForKey("aggregate").object(), department);
}

TEST_F(AggregateRoutesTest, StoreAndZoomReadTheirRecords) {
    auto store = RPhysicalStore::dummy(true, 3);
    auto location = ShopNavigator::locationForStore(AggregateRoutes::store(store)).dictionary();
    EXPECT_EQ(location.at("title").toString(), store->name());
    EXPECT_EQ(location.at("subtitle").toString(), store->address());
    EXPECT_DOUBLE_EQ(location.at("latitude").toDouble(), store->location().latitude);
    EXPECT_DOUBLE_EQ(location.at("longitude").toDouble(), store->location().longitude);

    auto article = AggregateArticle::make(255, aggregatetest::article("Lamp"));
    auto routed = AggregateRoutes::article(article);
    EXPECT_TRUE(routed->imageTilingURLs().empty());  // the detail is on its way: nothing to zoom yet
    router->openArticleZoomifyImage(routed, "");
    EXPECT_TRUE(navigator.openedURLs().empty());
    article->setArticleDetail(std::make_shared<RArticleDetail>(std::vector<uint32_t>{}, std::vector<RCellGroupPtr>{},
                                                               std::vector<std::string>{"https://tiles/a"}, std::nullopt,
                                                               std::nullopt),
                              255, false);
    router->openArticleZoomifyImage(routed, "");
    ASSERT_EQ(navigator.openedURLs().size(), 1u);
    EXPECT_EQ(navigator.openedURLs()[0].url, "shop://catalog/article/zoomify/ff_0");
    EXPECT_EQ(navigator.openedURLs()[0].query.at("zoomifyBaseURLString").toString(), "https://tiles/a");
}

// Open by id holds each aggregate only while its load listener waits: the answer opens the screen and lets
// the aggregate go, a failed load is logged and lets it go, a cancel drops the listener and lets it go.
TEST_F(AggregateRoutesTest, OpenByIdReleasesRealAggregates) {
    router->openDepartmentForId(12, "");
    router->openArticleDetailForId(4711, "");
    EXPECT_EQ(router->pendingOpenCount(), 2u);
    // Each aggregate asks for its record once, though the router asks it again.
    auto calls = loads->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "4 " + ZDRIdent32::make(12)->description()), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "1 " + ZDRIdent32::make(4711)->description()), 1);

    routes->departmentAggregates[0].lock()->setDepartment(departmentRecord(0), 12, false);
    routes->articleAggregates[0].lock()->setArticle(aggregatetest::article("Chair"), 4711, false);
    ASSERT_EQ(navigator.openedURLs().size(), 2u);
    EXPECT_EQ(navigator.openedURLs()[0].url, "shop://catalog/department/12");
    EXPECT_EQ(navigator.openedURLs()[0].query.at("department").object(), routes->departmentAggregates[0].lock());
    EXPECT_EQ(navigator.openedURLs()[1].url, "shop://catalog/article/detail/4711");
    EXPECT_EQ(navigator.openedURLs()[1].query.at("article").object(), routes->articleAggregates[0].lock());
    EXPECT_EQ(router->pendingOpenCount(), 0u);

    // A failed load ends the open too.
    testsupport::LogCapture log;
    router->openDepartmentForId(13, "");
    routes->departmentAggregates[1].lock()->loadDepartmentError(makeError("test", 1, "gone"), 13);
    EXPECT_EQ(router->pendingOpenCount(), 0u);
    EXPECT_TRUE(log.contains("department 13 could not be loaded to open it"));

    // A cancelled open: the answer that comes later opens nothing.
    router->openArticleDetailForId(4712, "");
    router->cancelAsynchronousOperations();
    EXPECT_EQ(router->pendingOpenCount(), 0u);
    EXPECT_TRUE(routes->articles[1].expired());
    routes->articleAggregates[1].lock()->setArticle(aggregatetest::article("Late"), 4712, false);
    EXPECT_EQ(navigator.openedURLs().size(), 2u);

    // Once the screens' log and the engine's pending receivers let go, nothing of the opens is left.
    navigator.clearLog();
    loads->clear();
    RunLoop::main()->runPending();
    for (auto& made : routes->departments) EXPECT_TRUE(made.expired());
    for (auto& made : routes->articles) EXPECT_TRUE(made.expired());
    for (auto& made : routes->departmentAggregates) EXPECT_TRUE(made.expired());
    for (auto& made : routes->articleAggregates) EXPECT_TRUE(made.expired());
}

// The lists hand the router their elements, the model's aggregates, as they are.
TEST_F(AggregateRoutesTest, ListsOpenSelectedAggregatesThroughTheRouter) {
    auto selection = ShopNavigator::tableSelectionNavigator(navigator);
    auto article = AggregateArticle::make(4711, aggregatetest::article("Chair"));
    selection->navigateToObject(nullptr, article, {{"articleDetailSearch", Value(true)}}, true);
    ASSERT_EQ(navigator.openedURLs().size(), 1u);
    EXPECT_EQ(navigator.openedURLs()[0].url, "shop://catalog/article/detail/4711");
    EXPECT_TRUE(navigator.openedURLs()[0].animated);
    EXPECT_TRUE(navigator.openedURLs()[0].query.at("articleDetailSearch").toBool());

    shelltest::ScopedScreens screens({"ArticleDetailViewController"});
    auto detail = std::dynamic_pointer_cast<shelltest::RecordingScreen>(selection->controllerForPath("catalog/article/detail/17"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->madeWith, "initWithArticle:query: 17");
}

// The model's factory is the router's own: without one set, open by id loads real aggregates.
TEST_F(AggregateRoutesTest, RouterLoadsModelAggregatesByDefault) {
    ShopNavigator plain(&navigator);
    plain.openArticleDetailForId(4711, "");
    EXPECT_EQ(plain.pendingOpenCount(), 1u);
    auto calls = loads->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "1 " + ZDRIdent32::make(4711)->description()), 1);
    plain.cancelAsynchronousOperations();
}

}  // namespace
