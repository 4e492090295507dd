// A department too large to hold whole: its articles are rows whose aggregates are made when asked for.
#include "AggregateTestSupport.h"
#include "model/AggregateDepartment.h"
#include "model/ResourceIds.h"

namespace {

class WindowedDepartmentTest : public aggregatetest::AggregateFixture {
protected:
    void SetUp() override {
        AggregateFixture::SetUp();
        AggregateDepartment::setWindowedArticleLimit(100);
    }
    void TearDown() override {
        AggregateDepartment::setWindowedArticleLimit(10000);
        AggregateFixture::TearDown();
    }
    // A department of `count` articles with ids 1..count and one sub-department, 20.
    static std::shared_ptr<AggregateDepartment> windowedDepartment(uint32_t count) {
        std::vector<uint32_t> ids;
        for (uint32_t id = 1; id <= count; ++id) ids.push_back(id);
        auto record = std::make_shared<RDepartment>("Large", std::move(ids));
        record->setChildrenIds({20});
        return AggregateDepartment::makeWithDepartmentId(10, record);
    }
    size_t bulkCalls() const {
        size_t n = 0;
        for (const auto& call : loads->calls()) n += call.rfind("bulk", 0) == 0;
        return n;
    }
};

template <class T>
RecordsById<T> windowRecords(uint32_t first, uint32_t last, std::function<RecordPtr<T>(uint32_t)> make) {
    RecordsById<T> out;
    for (uint32_t id = first; id <= last; ++id) out[id] = make(id);
    return out;
}

}  // namespace

TEST_F(WindowedDepartmentTest, ListsItsArticlesAsRowsWhoseRecordsComeInBulkPerBlock) {
    auto department = windowedDepartment(300);
    ASSERT_TRUE(department->isWindowed());
    // The list is there at once, without the articles and without loading any of them.
    const auto& children = department->childrenList();
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<AggregateDepartment>((*children)[0]));
    EXPECT_EQ(department->articleRowsStart(), 1u);
    EXPECT_EQ(department->articleRowCount(), 300u);
    EXPECT_EQ(bulkCalls(), 0u);

    // The first row asked for makes its aggregate, awaiting its records, and asks for its block's.
    loads->clear();
    auto first = department->articleAtRow(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->articleId(), 1u);
    EXPECT_EQ(first->article(), nullptr);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"bulk 1 64", "bulk 3 64", "bulk 2 64"}));
    auto second = department->articleAtRow(1);
    EXPECT_EQ(department->articleAtRow(0), first);
    EXPECT_EQ(department->articleAtRow(300), nullptr);
    EXPECT_EQ(loads->count(), 3u);

    // The answers go to the rows made; the price that failed, its row loads alone.
    auto receiver = loads->lastReceiverAs<BulkArticleReceiver>();
    auto stocks = std::dynamic_pointer_cast<BulkStockReceiver>(receiver);
    auto prices = std::dynamic_pointer_cast<BulkPriceReceiver>(receiver);
    ASSERT_TRUE(receiver && stocks && prices);
    loads->clear();
    aggregatetest::deliverFromStoreThread([&] {
        receiver->setBulkArticles(windowRecords<RArticle>(1, 64, [](uint32_t id) { return aggregatetest::article("A" + std::to_string(id)); }), {}, std::nullopt);
        stocks->setBulkStocks(windowRecords<RStock>(1, 64, [](uint32_t) { return std::make_shared<const aggregatetest::StockStub>(5, 5, 0); }), {}, std::nullopt);
        auto some = windowRecords<RPrice>(1, 64, [](uint32_t id) { return std::make_shared<const RPrice>(100u + id); });
        some.erase(2);
        prices->setBulkPrices(some, {{2, platform::makeError("ZDRStorageError", 100000)}}, std::nullopt);
    });
    platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
    ASSERT_TRUE(first->article());
    EXPECT_EQ(first->name(), "A1");
    ASSERT_TRUE(first->price());
    EXPECT_EQ(second->name(), "A2");
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"2 2"}));

    // A row of the block not asked for before comes with its records; a row in the block's second half asks
    // for the next block ahead.
    loads->clear();
    auto third = department->articleAtRow(2);
    EXPECT_EQ(third->name(), "A3");
    EXPECT_EQ(loads->count(), 0u);
    department->articleAtRow(40);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"bulk 1 64", "bulk 3 64", "bulk 2 64"}));

    // Answers of an opening that was released are dropped.
    auto late = loads->lastReceiverAs<BulkArticleReceiver>();
    department->releaseChildren();
    aggregatetest::deliverFromStoreThread([&] {
        late->setBulkArticles(windowRecords<RArticle>(65, 128, [](uint32_t id) { return aggregatetest::article("A" + std::to_string(id)); }), {}, std::nullopt);
    });
    EXPECT_TRUE(department->madeArticleRows().empty());
}

TEST_F(WindowedDepartmentTest, KeepsTheRowsHeldAndAboutFourBlocksMoreHoweverFarItScrolls) {
    auto department = windowedDepartment(5000);
    auto held = department->articleAtRow(0);
    for (size_t row = 0; row < 5000; ++row) department->articleAtRow(row);
    EXPECT_LE(department->madeArticleRows().size(), 257u);
    EXPECT_EQ(department->articleAtRow(0), held);
    EXPECT_EQ(department->articleAtRow(4999)->articleId(), 5000u);
}

TEST_F(WindowedDepartmentTest, DepartmentsUpToTheLimitListEveryArticleAsBefore) {
    auto department = windowedDepartment(100);
    EXPECT_FALSE(department->isWindowed());
    EXPECT_EQ(department->articleRowCount(), 0u);
    EXPECT_EQ(department->childrenList(), std::nullopt);  // waits for the bulk loads of all its articles
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"bulk 1 100", "bulk 3 100", "bulk 2 100"}));
}

TEST_F(WindowedDepartmentTest, FindsTheRowOfAnArticleByItsIdWithoutMakingRows) {
    // Ids out of order, one listed twice: the index answers each id's first row.
    std::vector<uint32_t> ids;
    for (uint32_t row = 0; row < 300; ++row) ids.push_back(900000 - row * 7);
    ids.push_back(900000);
    auto department = AggregateDepartment::makeWithDepartmentId(10, std::make_shared<RDepartment>("Large", ids));
    struct Found {
        uint32_t id;
        std::optional<size_t> row;
    };
    const Found cases[] = {{900000, 0}, {900000 - 7 * 150, 150}, {900000 - 7 * 299, 299}, {900001, std::nullopt}, {0, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(department->articleRowOfId(c.id), c.row) << c.id;
    EXPECT_TRUE(department->madeArticleRows().empty());
    EXPECT_EQ(bulkCalls(), 0u);

    // Under the limit there are no rows to find.
    EXPECT_EQ(windowedDepartment(100)->articleRowOfId(50), std::nullopt);
}

namespace {

class RowsCounter : public ChildrenListener {
public:
    int told = 0;
    void updatedChildren(AggregateObject&) override { ++told; }
};

}  // namespace

TEST_F(WindowedDepartmentTest, AnArticleTheCatalogueLacksLosesItsRowOnceItsBlockAnswers) {
    auto department = windowedDepartment(300);
    ASSERT_TRUE(department->childrenList());
    auto counter = std::make_shared<RowsCounter>();
    auto listening = department->addChildrenListener(counter);
    auto held = department->articleAtRow(2);  // a screen shows article 3's row while its block loads
    auto receiver = loads->lastReceiverAs<BulkArticleReceiver>();
    ASSERT_TRUE(receiver);
    loads->clear();
    // Articles 3 and 5 are not in the catalogue; article 7's load failed otherwise and may still come.
    aggregatetest::deliverFromStoreThread([&] {
        auto articles = windowRecords<RArticle>(1, 64, [](uint32_t id) { return aggregatetest::article("A" + std::to_string(id)); });
        for (uint32_t id : {3u, 5u, 7u}) articles.erase(id);
        receiver->setBulkArticles(articles,
                                  {{3, platform::makeError("ZDRStorageError", 100000)},
                                   {5, platform::makeError("ZDRStorageError", 100000)},
                                   {7, platform::makeError("ZDRStorageError", 100100, "store busy")}},
                                  std::nullopt);
        std::dynamic_pointer_cast<BulkStockReceiver>(receiver)->setBulkStocks(
            windowRecords<RStock>(1, 64, [](uint32_t) { return std::make_shared<const aggregatetest::StockStub>(5, 5, 0); }), {}, std::nullopt);
        std::dynamic_pointer_cast<BulkPriceReceiver>(receiver)->setBulkPrices(
            windowRecords<RPrice>(1, 64, [](uint32_t id) { return std::make_shared<const RPrice>(100u + id); }), {}, std::nullopt);
    });
    platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });

    // The count and the rows agree: two rows fewer, the later ones moved up, and whoever lists them is told.
    EXPECT_EQ(counter->told, 1);
    EXPECT_EQ(department->articleRowCount(), 298u);
    struct Row {
        size_t row;
        uint32_t id;
    };
    for (const Row& r : {Row{1, 2}, Row{2, 4}, Row{3, 6}, Row{4, 7}, Row{5, 8}, Row{297, 300}}) {
        EXPECT_EQ(department->articleIdAtRow(r.row), r.id) << r.row;
        EXPECT_EQ(department->articleRowOfId(r.id), r.row) << r.id;
    }
    EXPECT_EQ(department->articleAtRow(2)->name(), "A4");
    EXPECT_EQ(department->articleAtRow(298), nullptr);
    EXPECT_EQ(department->articleRowOfId(3), std::nullopt);
    EXPECT_EQ(department->articleRowOfId(5), std::nullopt);
    // Article 7 loads on its own; nothing is asked for those the catalogue lacks.
    auto calls = loads->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "1 7"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "1 3"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "1 5"), calls.end());

    // A new opening counts every article of the record again, until its answers say otherwise.
    department->releaseChildren();
    EXPECT_EQ(department->articleRowCount(), 300u);
    EXPECT_EQ(department->articleRowOfId(3), 2u);
}
