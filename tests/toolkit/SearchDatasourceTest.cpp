// The search data source over an engine of the test's making: the sections it builds, the hits it keeps after
// the visibility and stock filter, the omitted-results row, only the newest query's results shown, the
// remote hits beside the local ones, and a tap opening the hit.
#include <gtest/gtest.h>
#include "engine/core/ZDRStorageError.h"
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include "ListTestSupport.h"
#include "ToolkitTestSupport.h"
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearch.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateLongtail.h"
#include "model/AggregateLongtailArticle.h"
#include "model/AggregateTeaser.h"
#include "model/ModelClasses.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RPrice.h"
#include "model/RRawRecord.h"
#include "model/RTeaser.h"
#include "model/RStock.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "toolkit/SearchDatasource.h"
#include "toolkit/ZDRTableViewDelegate.h"

using namespace platform;

namespace {

class FixedStock : public RStock {
public:
    explicit FixedStock(int16_t figure) : RStock(0), figure_(figure) {}
    uint32_t warehouseCount() const override { return 1; }
    int16_t stockAtIndex(uint32_t) const override { return figure_; }

private:
    int16_t figure_;
};

// The engine as the test plays it: queries are recorded, records are what the test puts in.
class FakeBackend : public SearchDatasource::Backend {
public:
    struct Query {
        std::string text;
        std::vector<uint32_t> resources;
        size_t filters;
        std::shared_ptr<SearchDelegate> receiver;
    };
    void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate, const std::vector<uint32_t>& resources,
                         const std::vector<ZDRSearchFilterPtr>& filters) override {
        queries.push_back({query->originalString(), resources, filters.size(), std::move(delegate)});
    }
    void remoteArticleSearchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<RemoteArticleSearchDelegate> delegate) override {
        remoteQueries.push_back(query->originalString());
        remoteDelegate = std::move(delegate);
    }
    std::map<uint32_t, RecordPtr<RDepartment>> loadDepartmentsSynchronous(const std::vector<uint32_t>& ids) override {
        std::map<uint32_t, RecordPtr<RDepartment>> out;
        for (uint32_t id : ids)
            if (departments.count(id)) out[id] = departments[id];
        return out;
    }
    std::map<uint32_t, RecordPtr<RStock>> loadStocksSynchronous(const std::vector<uint32_t>& ids) override {
        std::map<uint32_t, RecordPtr<RStock>> out;
        for (uint32_t id : ids)
            if (stocks.count(id)) out[id] = stocks[id];
        return out;
    }
    std::shared_ptr<BulkRecordSource> bulkRecordSource() override { return nullptr; }

    std::vector<Query> queries;
    std::vector<std::string> remoteQueries;
    std::shared_ptr<RemoteArticleSearchDelegate> remoteDelegate;
    std::map<uint32_t, RecordPtr<RDepartment>> departments;
    std::map<uint32_t, RecordPtr<RStock>> stocks;
};

class Owner : public SearchDatasourceDelegate {
public:
    std::shared_ptr<UITableView> searchResultsTableView() override { return table; }
    void searchFinished() override { ++finished; }
    void searchResultsUpdated() override { ++updated; }
    std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    int finished = 0, updated = 0;
};

// Records what a tapped hit opens.
class SearchRecordingNavigator : public TableSelectionNavigator {
public:
    void navigateToObject(const std::shared_ptr<UIViewController>&, const DatasourceElementPtr& element,
                          const NavigatorQuery& query, bool) override {
        opened.push_back({element, query});
    }
    std::shared_ptr<UIViewController> controllerForPath(const std::string&) override { return nullptr; }
    std::vector<std::pair<DatasourceElementPtr, NavigatorQuery>> opened;
};

std::shared_ptr<RDepartment> department(bool visible) {
    auto record = std::make_shared<RDepartment>("Tools", std::vector<uint32_t>{});
    record->setVisibility(RBooleanValue{visible});
    return record;
}

class SearchDatasourceTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        registerModelClasses();  // the aggregates' kinds, as the application files them
        ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
    }
    void TearDown() override {
        ZDRTableViewDelegate::setNavigator(nullptr);
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
        ToolkitTest::TearDown();
    }
    std::shared_ptr<SearchDatasource> make(const std::string& body) {
        config.emplace(body);
        auto made = std::make_shared<SearchDatasource>();
        made->setBackend(backend);
        made->initWithSearchDelegate(owner);
        owner->table->setDataSource(made);
        owner->table->setTableDelegate(made);
        return made;
    }
    // The engine's answer for one resource, given on a thread of its own as the search thread does.
    static void answer(const FakeBackend::Query& query, uint32_t resource, std::vector<uint32_t> ids) {
        auto result = std::make_shared<const ZDRSearchResult>(resource, std::move(ids));
        std::thread([&] { query.receiver->searchFinished(result); }).join();
    }
    static std::string rows(UITableView& table) {
        table.reloadData();
        std::string out;
        auto* source = table.dataSource().get();
        for (long s = 0; s < source->numberOfSectionsInTableView(table); ++s) {
            out += (s ? " | " : "") + std::to_string(source->numberOfRowsInSection(table, s));
        }
        return out;
    }
    std::vector<uint32_t> keys(SearchDatasource& source, uint64_t section) {
        std::vector<uint32_t> out;
        auto* data = source.tableData().sectionForKey(section);
        if (data)
            for (auto& key : data->keys()) out.push_back(static_cast<const ZDRIdent32&>(*key).id32());
        return out;
    }

    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::optional<listtest::ScopedListConfig> config;
};

const uint64_t kDepartments = SearchDatasource::sectionKey(4, false), kArticles = SearchDatasource::sectionKey(1, false);

}  // namespace

TEST_F(SearchDatasourceTest, TheConfigurationChoosesResourcesAndSections) {
    struct Case {
        const char* body;
        std::vector<uint32_t> resources;
        std::vector<uint64_t> sections;
    } cases[] = {
        {"", {4, 1}, {kDepartments, kArticles}},
        {R"(<search><boolean name="displayOnlyArticles" value="true"/></search>)", {1}, {kArticles}},
        {R"(<search><boolean name="displayOnlyDepartments" value="true"/></search>)", {4}, {kDepartments}},
        {R"(<search><boolean name="displayOnlyDepartments" value="true"/><boolean name="displayOnlyArticles" value="true"/></search>)",
         {4},
         {kDepartments}},
        {R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)",
         {4, 1},
         {kDepartments, SearchDatasource::sectionKey(4, true), kArticles, SearchDatasource::sectionKey(1, true)}},
    };
    for (const auto& c : cases) {
        auto source = make(c.body);
        EXPECT_EQ(source->resourceIds(), c.resources) << c.body;
        std::vector<uint64_t> sections;
        for (uint32_t i = 0; i < source->tableData().sectionCount(); ++i) sections.push_back(source->tableData().sectionKeyAtSectionIndex(i));
        EXPECT_EQ(sections, c.sections) << c.body;
        config.reset();
    }
    EXPECT_EQ(SearchDatasource::sectionKey(1, true), (uint64_t(1) << 32) | 1);
}

TEST_F(SearchDatasourceTest, TheVisibilityCheckFiltersDepartmentsAndArticles) {
    backend->departments = {{10, department(true)}, {11, department(false)}, {13, department(true)}};
    backend->stocks = {{1, std::make_shared<FixedStock>(5)}, {2, std::make_shared<FixedStock>(RStock::kNoValue)},
                       {4, std::make_shared<FixedStock>(0)}, {5, std::make_shared<FixedStock>(RStock::kUnlimited)}};
    struct Case {
        const char* name;
        bool check;
        uint32_t resource;
        std::vector<uint32_t> ids, kept;
    } cases[] = {
        {"off: departments as found", false, 4, {13, 11, 12, 10}, {13, 11, 12, 10}},
        {"off: articles as found", false, 1, {5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
        // An invisible department and one without a record go; the order stays.
        {"on: departments", true, 4, {13, 11, 12, 10}, {13, 10}},
        // Hidden at the warehouse (32766) and without a stock record go; 0 and unlimited stay.
        {"on: articles", true, 1, {5, 4, 3, 2, 1}, {5, 4, 1}},
    };
    for (const auto& c : cases) {
        auto source = make(c.check ? R"(<boolean name="hasCatalogVisibilityCheck" value="true"/>)" : "");
        source->searchWithQuery("tool");
        ASSERT_EQ(backend->queries.size(), 1u);
        answer(backend->queries.back(), c.resource, c.ids);
        turn();
        EXPECT_EQ(keys(*source, SearchDatasource::sectionKey(c.resource, false)), c.kept) << c.name;
        if (c.check && c.resource == 4) {
            // Departments come with their aggregates, made from the records already loaded.
            auto value = source->tableData().sectionForKey(kDepartments)->valForKey(ZDRIdent32::make(13));
            auto aggregate = std::dynamic_pointer_cast<AggregateDepartment>(value);
            ASSERT_NE(aggregate, nullptr);
            EXPECT_EQ(aggregate->department(), backend->departments[13]);
        }
        EXPECT_EQ(owner->finished, 1) << c.name;
        backend->queries.clear();
        owner->finished = 0;
        config.reset();
    }
    // A resource the data source does not search: its hits are dropped, nothing else happens.
    auto source = make(R"(<boolean name="hasCatalogVisibilityCheck" value="true"/>)");
    EXPECT_THROW(SearchDatasource::filterSearchResult(*backend, ZDRSearchResult(7, {1}), true, 0), Exception);
    source->searchWithQuery("tool");
    answer(backend->queries.back(), 7, {1});
    turn();
    EXPECT_EQ(source->totalRows(), 0u);
}

TEST_F(SearchDatasourceTest, DepartmentsComeFirstAndTheOmittedRowTellsWhatTheLimitLeftOut) {
    auto source = make("");
    auto& table = *owner->table;
    EXPECT_EQ(rows(table), "");  // no sections while nothing is found
    source->searchWithQuery("paint");
    ASSERT_EQ(backend->queries.size(), 1u);
    EXPECT_EQ(backend->queries[0].resources, (std::vector<uint32_t>{4, 1}));
    std::vector<uint32_t> articles;
    for (uint32_t id = 1; id <= 97; ++id) articles.push_back(id);
    answer(backend->queries[0], 4, {100, 101, 102});
    answer(backend->queries[0], 1, articles);
    backend->queries[0].receiver->omittedResults(23);
    turn();
    // Departments, articles, then the omitted row: 100 hits in all.
    EXPECT_EQ(rows(table), "3 | 97 | 1");
    EXPECT_EQ(source->totalRows(), 100u);
    EXPECT_EQ(*source->heightForRowAtIndexPath(table, {2, 0}), 44.0);
    auto omitted = table.dataSource()->cellForRowAtIndexPath(table, {2, 0});
    EXPECT_EQ(omitted->reuseIdentifier(), SearchDatasource::kOmittedIdentifier);
    source->willDisplayCell(table, *omitted, {2, 0});
    EXPECT_EQ(omitted->detailTextLabel()->text(), "23 more matches: please refine the search");
    EXPECT_EQ(owner->updated, 1);

    // 101 hits: the one left out is counted in the singular.
    source->searchWithQuery("paints");
    answer(backend->queries[1], 4, {100, 101, 102});
    answer(backend->queries[1], 1, articles);
    backend->queries[1].receiver->omittedResults(1);
    turn();
    source->willDisplayCell(table, *omitted, {2, 0});
    EXPECT_EQ(omitted->detailTextLabel()->text(), "1 more match: please refine the search");

    // Hits in articles only: the department section stays with no rows; the omitted row is there, 0 high.
    source->searchWithQuery("roller");
    answer(backend->queries[2], 4, {});
    answer(backend->queries[2], 1, {30});
    backend->queries[2].receiver->omittedResults(0);
    turn();
    EXPECT_EQ(rows(table), "0 | 1 | 1");
    EXPECT_EQ(*source->heightForRowAtIndexPath(table, {2, 0}), 0.0);
    source->willDisplayCell(table, *omitted, {2, 0});
    EXPECT_EQ(omitted->detailTextLabel()->text(), "");

    // An empty text empties the list at once and tells the owner.
    UISearchBar bar(CGRectMake(0, 0, 320, 44));
    int finished = owner->finished;
    source->textDidChange(bar, "");
    EXPECT_EQ(rows(table), "");
    EXPECT_EQ(source->omittedResults(), 0u);
    EXPECT_EQ(owner->finished, finished + 1);
}

TEST_F(SearchDatasourceTest, MoreThan255RowsAreCountedAtFullWidth) {
    auto source = make("");
    source->searchWithQuery("screw");
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 300; ++id) ids.push_back(id);
    answer(backend->queries[0], 1, ids);
    turn();
    EXPECT_EQ(source->totalRows(), 300u);
    EXPECT_EQ(rows(*owner->table), "0 | 300 | 1");
}

TEST_F(SearchDatasourceTest, OnlyTheNewestQueryIsShown) {
    auto source = make("");
    UISearchBar bar(CGRectMake(0, 0, 320, 44));
    // Three keystrokes in one turn of the loop start one query: the last.
    source->textDidChange(bar, "d");
    source->textDidChange(bar, "dr");
    source->textDidChange(bar, "dri");
    EXPECT_TRUE(backend->queries.empty());  // not before the next turn
    turn();
    ASSERT_EQ(backend->queries.size(), 1u);
    EXPECT_EQ(backend->queries[0].text, "dri");
    EXPECT_EQ(source->queryOriginalString(), "dri");

    // A newer query starts while the older one's hits are on their way: those are dropped, its omitted count too.
    source->textDidChange(bar, "drill");
    turn();
    ASSERT_EQ(backend->queries.size(), 2u);
    answer(backend->queries[0], 1, {7, 8, 9});
    backend->queries[0].receiver->omittedResults(5);
    answer(backend->queries[1], 1, {1});
    turn();
    EXPECT_EQ(keys(*source, kArticles), std::vector<uint32_t>{1});
    EXPECT_EQ(source->omittedResults(), 0u);
    // Hits that arrive after the list was emptied belong to no query shown.
    source->resetSearchList();
    answer(backend->queries[1], 4, {100});
    turn();
    EXPECT_EQ(source->totalRows(), 0u);
}

TEST_F(SearchDatasourceTest, AHitKeepsItsAggregateWhenFoundAgain) {
    auto source = make("");
    source->searchWithQuery("lamp");
    answer(backend->queries[0], 1, {24, 25});
    turn();
    auto& table = *owner->table;
    table.reloadData();
    auto first = source->tableData().sectionForKey(kArticles)->valForKey(ZDRIdent32::make(25));
    EXPECT_EQ(first, nullptr);  // made when its row is first needed
    table.dataSource()->cellForRowAtIndexPath(table, {1, 1});
    first = source->tableData().sectionForKey(kArticles)->valForKey(ZDRIdent32::make(25));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->className(), "AggregateArticle");
    source->searchWithQuery("lamps");
    answer(backend->queries[1], 1, {25, 26});
    turn();
    EXPECT_EQ(source->tableData().sectionForKey(kArticles)->valForKey(ZDRIdent32::make(25)), first);
}

TEST_F(SearchDatasourceTest, RemoteHitsBesideTheLocalOnesAndStaleAnswersDropped) {
    auto source = make(R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    source->searchWithQuery("dr");  // too short for the server
    EXPECT_TRUE(backend->remoteQueries.empty());
    source->searchWithQuery("drill");
    ASSERT_EQ(backend->remoteQueries, std::vector<std::string>{"drill"});
    answer(backend->queries[1], 1, {1, 34});
    turn();
    auto remote = [&](const std::string& text, const std::string& ids) {
        auto record = std::make_shared<const RRawRecord>(ZDRData::copyOf(std::string_view(ids)));
        std::thread([&] { backend->remoteDelegate->remoteArticleSearchFinished(record, ZDRQuery::make(text), false); }).join();
        turn();
    };
    remote("dril", "2;3");  // an older text: dropped
    EXPECT_EQ(source->longtail(), nullptr);
    remote("drill", "1;34");  // only local hits: no loader
    EXPECT_EQ(source->longtail(), nullptr);
    remote("drill", "1;2;3");
    ASSERT_NE(source->longtail(), nullptr);
    EXPECT_EQ(source->longtail()->articleIds(), (std::vector<uint32_t>{2, 3}));
    // The loaded remote articles fill the remote section, and the owner hears of them (a "no results" note
    // shown over the local answer must go); a failed load leaves it empty.
    int updatedBefore = owner->updated;
    source->loadLongtailSuccessful();
    EXPECT_EQ(keys(*source, SearchDatasource::sectionKey(1, true)), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(owner->updated, updatedBefore + 1);
    // A remote hit is a long-tail article: tapped, it opens as an article; drawn once its records are there.
    auto navigator = std::make_shared<SearchRecordingNavigator>();
    ZDRTableViewDelegate::setNavigator(navigator);
    EXPECT_EQ(rows(*owner->table), "0 | 0 | 2 | 2 | 1");  // the remote articles are the fourth section
    source->didSelectRowAtIndexPath(*owner->table, {3, 0});
    ASSERT_EQ(navigator->opened.size(), 1u);
    EXPECT_EQ(navigator->opened[0].first->className(), "AggregateLongtailArticle");
    EXPECT_EQ(navigator->opened[0].second.count("articleDetailSearch"), 1u);
    EXPECT_FALSE(source->shouldUpdateViews(navigator->opened[0].first));  // nothing loaded yet
    source->loadLongtailError();
    EXPECT_EQ(keys(*source, SearchDatasource::sectionKey(1, true)), std::vector<uint32_t>{});
    EXPECT_EQ(owner->updated, updatedBefore + 2);
    EXPECT_EQ(SearchDatasource::remoteAnswerIds(ZDRData::copyOf(std::string_view("4; 5;x;99999999999;6"))),
              (std::vector<uint32_t>{4, 5, 6}));
}

TEST_F(SearchDatasourceTest, TheServerIsAskedFromThreeCharactersNotBytes) {
    auto source = make(R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    const struct {
        const char* text;
        bool asked;
    } cases[] = {
        {"dr", false},
        {"\u00d6l", false},         // "Öl": two characters in three bytes
        {"\u65e5\u672c", false},    // two characters in six bytes
        {"\u00d6le", true},
        {"drill", true},
    };
    for (const auto& c : cases) {
        backend->remoteQueries.clear();
        source->searchWithQuery(c.text);
        EXPECT_EQ(backend->remoteQueries.size(), c.asked ? 1u : 0u) << c.text;
    }
}

TEST_F(SearchDatasourceTest, AFailedServerSearchIsKeptForItsQueryAndTold) {
    auto source = make(R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    auto fail = [&](const std::string& text, platform::ErrorPtr error = nullptr) {
        std::thread([&] { backend->remoteDelegate->remoteArticleSearchFinishedWithError(error, ZDRQuery::make(text)); }).join();
        turn();
    };
    source->searchWithQuery("dril");
    source->searchWithQuery("drill");
    EXPECT_FALSE(source->remoteSearchFailed());
    int updatedBefore = owner->updated;
    fail("dril");  // an older text's failure says nothing of the newest
    EXPECT_FALSE(source->remoteSearchFailed());
    EXPECT_EQ(owner->updated, updatedBefore);
    fail("drill", makeStorageError(kZDRStorageErrorNotFound, "no answer stored"));  // asked, and nothing found
    EXPECT_FALSE(source->remoteSearchFailed());
    fail("drill", storageFailure("connection refused"));
    EXPECT_TRUE(source->remoteSearchFailed());
    EXPECT_EQ(owner->updated, updatedBefore + 1);  // the owner's "no results" would be wrong now
    source->searchWithQuery("drills");
    EXPECT_FALSE(source->remoteSearchFailed());  // a new question, not yet failed
    // The server answered, but its hits could not be loaded: as unknown as a failed search.
    source->loadLongtailError();
    EXPECT_TRUE(source->remoteSearchFailed());
    // A search of departments alone shows no server hits (they are articles): the server failing leaves its
    // answer whole, and "no results" stays true.
    auto departments = make(R"(<search><boolean name="displayOnlyDepartments" value="true"/>)"
                            R"(<boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    departments->searchWithQuery("drill");
    departments->remoteArticleSearchFinishedWithError(storageFailure("connection refused"), ZDRQuery::make("drill"));
    turn();
    EXPECT_FALSE(departments->remoteSearchFailed());
    departments->loadLongtailError();
    EXPECT_FALSE(departments->remoteSearchFailed());
}

// The server's search finds articles: a search of departments alone has nowhere to show them and does not ask.
TEST_F(SearchDatasourceTest, TheServerIsAskedOnlyWhereArticlesAreSearched) {
    struct Case {
        const char* only;  // the search switch besides the server search
        bool asks;
    } cases[] = {{"", true}, {"displayOnlyArticles", true}, {"displayOnlyDepartments", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.only ? c.only : "departments and articles");
        backend->remoteQueries.clear();
        std::string body = R"(<search><boolean name="hasRemoteArticleSearch" value="true"/>)";
        if (*c.only) body += std::string(R"(<boolean name=")") + c.only + R"(" value="true"/>)";
        auto source = make(body + "</search>");
        source->searchWithQuery("drill");
        EXPECT_EQ(backend->remoteQueries, c.asks ? std::vector<std::string>{"drill"} : std::vector<std::string>{});
        config.reset();
    }
}

// A text of signs or blanks alone holds no word to look up, and the engine answers nothing for it: the list says
// that nothing was found, as for a cleared text, instead of keeping the last text's hits (or staying blank) with
// no answer to come. A server answer for the text before, arriving later, is not shown under it.
TEST_F(SearchDatasourceTest, ATextWithoutAWordFindsNothing) {
    for (const char* text : {"%&/", "   ", ""}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        auto source = make(R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
        UISearchBar bar(CGRectMake(0, 0, 320, 44));
        source->textDidChange(bar, "drill");
        turn();
        ASSERT_EQ(backend->queries.size(), 1u);
        answer(backend->queries[0], 1, {1, 34});
        turn();
        ASSERT_EQ(rows(*owner->table), "0 | 0 | 2 | 0 | 1");
        auto remoteRelay = backend->remoteDelegate;
        int finishedBefore = owner->finished;
        source->textDidChange(bar, "dri");
        source->textDidChange(bar, text);  // in the same turn: the query for "dri" does not start either
        turn();
        EXPECT_EQ(backend->queries.size(), 1u);
        EXPECT_EQ(backend->remoteQueries, std::vector<std::string>{"drill"});
        EXPECT_EQ(rows(*owner->table), "");
        EXPECT_EQ(owner->finished, finishedBefore + 1);
        auto record = std::make_shared<const RRawRecord>(ZDRData::copyOf(std::string_view("2;3")));
        std::thread([&] { remoteRelay->remoteArticleSearchFinished(record, ZDRQuery::make("drill"), false); }).join();
        turn();
        EXPECT_EQ(source->longtail(), nullptr);
        EXPECT_EQ(rows(*owner->table), "");
        backend->queries.clear();
        backend->remoteQueries.clear();
        config.reset();
    }
}

// The server's hits of an older text are still loading when the user types on: whatever that load ends with
// belongs to no query shown. Its failure must not say the newest text could not be searched, its articles must
// not join the newest text's hits, and the older text's server hits leave with it.
TEST_F(SearchDatasourceTest, AnOlderTextsServerHitsLoadingOnSayNothingOfTheNewest) {
    auto source = make(R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    const uint64_t kRemote = SearchDatasource::sectionKey(1, true);
    auto remote = [&](const std::string& text, const std::string& ids) {
        auto record = std::make_shared<const RRawRecord>(ZDRData::copyOf(std::string_view(ids)));
        std::thread([&] { backend->remoteDelegate->remoteArticleSearchFinished(record, ZDRQuery::make(text), false); }).join();
        turn();
    };
    // The loader's three answers for its ids: every one a record, or every one an error.
    auto finish = [](AggregateLongtail& loader, bool failed) {
        BulkResources<RArticle> articles;
        BulkResources<RPrice> prices;
        BulkResources<RStock> stocks;
        for (uint32_t id : loader.articleIds()) {
            if (failed) {
                articles.errors[id] = prices.errors[id] = stocks.errors[id] = storageFailure("connection refused");
                continue;
            }
            articles.resources[id] = std::make_shared<const RArticle>();
            prices.resources[id] = std::make_shared<const RPrice>(100u);
            stocks.resources[id] = std::make_shared<const FixedStock>(int16_t(3));
        }
        loader.setBulkArticlesOnMainThread(articles);
        loader.setBulkPricesOnMainThread(prices);
        loader.setBulkStocksOnMainThread(stocks);
    };
    struct Case {
        const char* name;
        bool olderFails;
        const char* newest;  // typed while the older text's hits load
    };
    for (const Case& c : {Case{"older load fails, newer text with a server search", true, "drills"},
                          Case{"older load fails, newer text too short for the server", true, "dr"},
                          Case{"older load succeeds, newer text with a server search", false, "drills"},
                          Case{"older load succeeds after the list was emptied", false, ""}}) {
        SCOPED_TRACE(c.name);
        source->searchWithQuery("drill");
        remote("drill", "2;3");
        auto older = source->longtail();
        ASSERT_NE(older, nullptr);
        source->loadLongtailSuccessful();  // shown as loaded, while the loader still waits for its answers
        ASSERT_EQ(keys(*source, kRemote), (std::vector<uint32_t>{2, 3}));
        if (*c.newest) source->searchWithQuery(c.newest);
        else source->resetSearchList();
        EXPECT_EQ(keys(*source, kRemote), std::vector<uint32_t>{});  // the older text's server hits are gone
        int updatedBefore = owner->updated;
        finish(*older, c.olderFails);
        turn();
        EXPECT_FALSE(source->remoteSearchFailed());
        EXPECT_EQ(keys(*source, kRemote), std::vector<uint32_t>{});
        EXPECT_EQ(owner->updated, updatedBefore);
    }
}

TEST_F(SearchDatasourceTest, HitsAreToldApartByKind) {
    auto department = AggregateDepartment::makeWithDepartmentId(7, std::make_shared<RDepartment>("Tools", std::vector<uint32_t>{}));
    struct Case {
        DatasourceElementPtr element;
        bool department, article;
    } cases[] = {
        {department, true, false},
        {AggregateConfigurator::make(*department), false, false},  // filed under departments, yet its own kind
        {AggregateArticle::make(20), false, true},
        {AggregateLongtailArticle::make(30), false, true},
        {AggregateTeaser::make(std::make_shared<RTeaser>("Sale", 0)), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchDatasource::isDepartmentHit(*c.element), c.department) << c.element->className();
        EXPECT_EQ(SearchDatasource::isArticleHit(*c.element), c.article) << c.element->className();
    }
    auto source = make("");
    EXPECT_TRUE(source->shouldUpdateViews(department));  // its record is there
    EXPECT_FALSE(source->shouldUpdateViews(cases[1].element));
}

TEST_F(SearchDatasourceTest, ATapOpensTheHitAndTheScannerOpensItModally) {
    auto navigator = std::make_shared<SearchRecordingNavigator>();
    ZDRTableViewDelegate::setNavigator(navigator);
    auto source = make("");
    auto& table = *owner->table;
    source->searchWithQuery("garden");
    answer(backend->queries[0], 4, {101});
    answer(backend->queries[0], 1, {11});
    backend->queries[0].receiver->omittedResults(0);
    turn();
    table.reloadData();
    source->didSelectRowAtIndexPath(table, {0, 0});
    source->didSelectRowAtIndexPath(table, {1, 0});
    source->didSelectRowAtIndexPath(table, {2, 0});  // the omitted row: nothing
    source->setOpenModal(true);
    source->didSelectRowAtIndexPath(table, {1, 0});
    ASSERT_EQ(navigator->opened.size(), 3u);
    EXPECT_EQ(navigator->opened[0].first->className(), "AggregateDepartment");
    EXPECT_EQ(navigator->opened[0].second.at("department").object(), navigator->opened[0].first);
    EXPECT_EQ(navigator->opened[1].second.count("articleDetailSearch"), 1u);
    EXPECT_EQ(navigator->opened[1].second.count("modal"), 0u);
    EXPECT_EQ(navigator->opened[2].second.at("modal").toBool(), true);
    EXPECT_EQ(navigator->opened[2].second.at("fromScannerSearch").toBool(), true);
}

TEST_F(SearchDatasourceTest, RowsTakeTheZebraColoursOnlyWhenTheShopNamesThem) {
    const struct {
        const char* body;
        std::optional<std::array<double, 2>> redOfRows;  // none: the cell keeps its own ground
    } cases[] = {
        {"", std::nullopt},
        {R"(<color name="zebra1" red="255" green="255" blue="255"/><color name="zebra2" red="238" green="242" blue="247"/>)",
         std::array<double, 2>{1.0, 238 / 255.0}},
    };
    for (const auto& c : cases) {
        auto source = make(c.body);
        auto& table = *owner->table;
        source->searchWithQuery("paint");
        answer(backend->queries.back(), 4, {});
        answer(backend->queries.back(), 1, {1, 2});
        turn();
        for (long row = 0; row < 2; ++row) {
            auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "hit");
            auto ground = cell->backgroundColor();
            source->willDisplayCell(table, *cell, {1, row});  // the articles section
            if (!c.redOfRows) {
                EXPECT_EQ(cell->backgroundColor(), ground) << "row " << row;
            } else {
                ASSERT_TRUE(cell->backgroundColor()) << "row " << row;
                EXPECT_NEAR(cell->backgroundColor()->rgba()[0], (*c.redOfRows)[size_t(row)], 0.01) << "row " << row;
            }
        }
    }
}

namespace {

// A backend that owns its search thread, as an engine does: each query is a job on that thread, and its
// destructor joins the thread. Destroyed on that very thread it records the fault (and detaches, so that the
// test reports it instead of ending in "Resource deadlock avoided"). With `holdJobs`, a job keeps its receiver
// until the test has let go of the data source: the search thread then holds the query's last references.
class ThreadedBackend : public FakeBackend {
public:
    struct Counts {
        std::atomic<int> destroyed{0}, destroyedOnItsThread{0};
    };
    // The thread's own state: it outlives the backend when the backend is destroyed on the thread.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stop = false;
        bool sourceDropped = false;
        void dropSource() {
            {
                std::lock_guard lock(mutex);
                sourceDropped = true;
            }
            wake.notify_all();
        }
    };
    // A held job is let go when the test has dropped the data source, or when the backend goes.
    ThreadedBackend(std::shared_ptr<Counts> counts, bool holdJobs)
        : counts_(std::move(counts)), holdJobs_(holdJobs), thread_([queue = queue_] { run(*queue); }) {}
    ~ThreadedBackend() override {
        {
            std::lock_guard lock(queue_->mutex);
            queue_->stop = true;
        }
        queue_->wake.notify_all();
        ++counts_->destroyed;
        if (thread_.get_id() == std::this_thread::get_id()) {
            ++counts_->destroyedOnItsThread;
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    const std::shared_ptr<Queue>& queue() const { return queue_; }
    void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate, const std::vector<uint32_t>&,
                         const std::vector<ZDRSearchFilterPtr>&) override {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back([queue = queue_.get(), hold = holdJobs_, query, delegate] {
            delegate->searchFinished(std::make_shared<const ZDRSearchResult>(1, std::vector<uint32_t>{1, 2}));
            platform::MainLoop::post([delegate] { delegate->omittedResults(0); });
            if (!hold) return;
            std::unique_lock lock(queue->mutex);
            queue->wake.wait_for(lock, std::chrono::seconds(5), [queue] { return queue->sourceDropped || queue->stop; });
        });
        queue_->wake.notify_all();
    }

private:
    static void run(Queue& queue) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(queue.mutex);
                queue.wake.wait(lock, [&] { return queue.stop || !queue.jobs.empty(); });
                if (queue.jobs.empty()) return;
                job = std::move(queue.jobs.front());
                queue.jobs.pop_front();
            }
            job();  // the job, and what it holds, end here on the search thread
        }
    }
    const std::shared_ptr<Counts> counts_;
    const bool holdJobs_;
    const std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::thread thread_;
};

}  // namespace

// A keystroke, its hits, and the screen gone while the search thread still holds the query: a few hundred
// times, the search thread holding the query's last references in every other round (and, in the others,
// letting go of them while the data source goes). The backend is always destroyed, and never on its own thread.
TEST_F(SearchDatasourceTest, ABackendIsNeverDestroyedOnTheSearchThreadItOwns) {
    config.emplace("");
    auto counts = std::make_shared<ThreadedBackend::Counts>();
    UISearchBar bar(CGRectMake(0, 0, 320, 44));
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        const bool hold = round % 2 == 0;
        auto backend = std::make_shared<ThreadedBackend>(counts, hold);
        auto queue = backend->queue();
        auto source = std::make_shared<SearchDatasource>();
        source->setBackend(std::move(backend));
        source->initWithSearchDelegate(owner);
        int updated = owner->updated;
        source->textDidChange(bar, "drill");
        turn();
        // Holding: the hits and the omitted count are in, and the job alone holds the query's receiver.
        if (hold) {
            ASSERT_TRUE(RunLoop::runUntil([&] { return owner->updated > updated; }, std::chrono::seconds(5))) << round;
        }
        source.reset();
        queue->dropSource();
        ASSERT_TRUE(RunLoop::runUntil([&] { return counts->destroyed == round + 1; }, std::chrono::seconds(5))) << round;
    }
    EXPECT_EQ(counts->destroyedOnItsThread.load(), 0);
}
