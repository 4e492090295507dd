// Aggregates over the demo catalogue synced through the real engine from the demo server on loopback.
#include <gtest/gtest.h>

#include "AggregateTestSupport.h"
#include "DemoCatalogueSupport.h"
#include "ModelTestSupport.h"
#include "model/AggregateArticlePosition.h"
#include "model/AggregateDepartment.h"
#include "model/RArticle.h"

using namespace modeltest;

namespace {

// One object implements each listener interface, so a test can register the same pointer for every
// kind of record and compare the counters afterwards. Only the article detail and the packaging
// have their failures counted; a failed article, price or stock load raises no counter here.
class Told : public ArticleListener, public PriceListener, public StockListener, public ChildrenListener,
             public DepartmentListener, public ArticleDetailListener, public PackagingListener {
public:
    int articles = 0, prices = 0, stocks = 0, children = 0, departments = 0, details = 0, packagings = 0;
    // Success and failure raise the same counter, so a wait on details ends with either answer,
    // and a count of 1 alone does not show that a record came.
    void updatedArticleDetail(const RecordPtr<RArticleDetail>&, AggregateObject&) override { check(), ++details; }
    void loadArticleDetailError(const platform::ErrorPtr&, AggregateObject&) override { check(), ++details; }
    // Counted like the detail, for a failure too; a test that needs the record itself has to look
    // at the aggregate's packaging afterwards.
    void updatedPackaging(const RecordPtr<RPackaging>&, AggregateObject&) override { check(), ++packagings; }
    void loadPackagingError(const platform::ErrorPtr&, AggregateObject&) override { check(), ++packagings; }
    // Sticky: one callback away from the main thread leaves it true, so a single look at the end
    // of a test covers all the calls before it.
    bool offMain = false;
    void check() { offMain = offMain || !platform::RunLoop::isMainThread(); }
    void updatedArticle(const RecordPtr<RArticle>&, AggregateObject&) override { check(), ++articles; }
    void updatedPrice(const RecordPtr<RPrice>&, AggregateObject&) override { check(), ++prices; }
    void updatedStock(const RecordPtr<RStock>&, AggregateObject&) override { check(), ++stocks; }
    void updatedChildren(AggregateObject&) override { check(), ++children; }
    void updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject&) override { check(), ++departments; }
};

class AggregateDemoCatalogueTest : public ::testing::Test, protected SyncedDemoCatalogue {
protected:
    void SetUp() override {
        platform::RunLoop::main();
        syncDemoCatalogue();
    }
    // GoogleTest runs this even when SetUp failed fatally, so access.ra may still be null here.
    void TearDown() override {
        AggregateUtil::resetKeptValues();
        if (access.ra) access.ra->shutDown();
    }

    // The first department below the root (depth first) that lists articles.
    RecordPtr<RDepartment> departmentWithArticles(uint32_t* id) {
        // The list is used as a queue: ids leave at the front and children join at the back, so
        // departments are visited level by level, beginning with the root itself. With root 1, its
        // children 2 and 3, and 4 below 2, the order is 1, 2, 3, 4.
        std::vector<uint32_t> pending{*services->shop->rootDepartment()};
        while (!pending.empty()) {
            uint32_t next = pending.front();
            pending.erase(pending.begin());
            auto record = access.ra->loadDepartmentSynchronous(next);
            // A department that does not load is passed over together with everything below it,
            // since its children's ids are known only from its record.
            if (!record) continue;
            if (!record->articleIds().empty()) {
                *id = next;
                return record;
            }
            pending.insert(pending.end(), record->childrenIds().begin(), record->childrenIds().end());
        }
        // Here *id is left as the caller set it, so callers check the record before they use the
        // id.
        return nullptr;
    }
};

}  // namespace

TEST_F(AggregateDemoCatalogueTest, AnArticleFillsItsSlotsAndTellsEachRecordOnce) {
    uint32_t departmentId = 0;
    auto department = departmentWithArticles(&departmentId);
    ASSERT_NE(department, nullptr);
    uint32_t articleId = department->articleIds().front();

    auto aggregate = AggregateArticle::make(articleId);
    auto told = std::make_shared<Told>();
    auto articleListening = aggregate->addArticleListener(told);
    auto priceListening = aggregate->addPriceListener(told);
    auto stockListening = aggregate->addStockListener(told);
    // All three counters must leave zero before the exact counts below mean anything; the records
    // may arrive in whatever order.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return told->articles && told->prices && told->stocks; }));
    // Nothing more arrives: each record was told once, on the main thread.
    platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(told->articles, 1);
    EXPECT_EQ(told->prices, 1);
    EXPECT_EQ(told->stocks, 1);
    EXPECT_FALSE(told->offMain);
    EXPECT_FALSE(aggregate->name().empty());
    // With no amount chosen by the test, the article starts at its quantity step: a step of 5
    // gives an amount of 5.
    EXPECT_EQ(aggregate->amount(), int32_t(aggregate->quantityStep()));
    // A missing value becomes an empty list, so no lines and no value fail the same check.
    EXPECT_FALSE(aggregate->priceLinesWithKeyPath("price.totalPrice").value_or(std::vector<std::string>{}).empty());
    EXPECT_NE(aggregate->cartIconKey(), "unknown");
}

TEST_F(AggregateDemoCatalogueTest, ADepartmentsChildrenComeInItsOrder) {
    uint32_t departmentId = 0;
    auto record = departmentWithArticles(&departmentId);
    ASSERT_NE(record, nullptr);
    auto department = AggregateDepartment::makeWithDepartmentId(departmentId);
    auto told = std::make_shared<Told>();
    auto childrenListening = department->addChildrenListener(told);
    auto departmentListening = department->addDepartmentListener(told);
    // No value means the list is not ready yet, which differs from a list that is there and empty.
    EXPECT_EQ(department->childrenList(), std::nullopt);

    // The expected size is worked out from records read directly from the stores, not from the
    // aggregate under test. Two sub-departments and five articles, one of them without a value at
    // the warehouse, make 2 + 4 = 6.
    size_t expected = record->childrenIds().size();
    auto stocks = access.ra->loadStocksSynchronous(record->articleIds());
    uint32_t warehouse = RecordContext::warehouseChoice().preferredWarehouseIndex;
    std::vector<uint32_t> shownArticles;
    for (uint32_t id : record->articleIds()) {
        auto stock = stocks.find(id);
        // Only a stock that was found and holds kNoValue at the preferred warehouse hides an
        // article. One without a stock record stays in, and so does one whose stock is zero.
        if (stock != stocks.end() && stock->second->stockAtIndex(warehouse) == RStock::kNoValue) continue;
        shownArticles.push_back(id);
    }
    expected += shownArticles.size();
    // The list can appear with part of the articles and grow as batches arrive, so the wait is for
    // the full size and not just for a value.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] {
        auto children = department->childrenList();
        return children && children->size() == expected;
    }));
    EXPECT_FALSE(told->offMain);
    EXPECT_EQ(told->departments, 1);
    auto children = *department->childrenList();
    std::vector<uint32_t> articleOrder;
    // The cast gives null for sub-departments, which leaves the articles alone in the order they
    // are listed.
    for (const auto& child : children)
        if (auto article = std::dynamic_pointer_cast<AggregateArticle>(child)) articleOrder.push_back(article->articleId());
    EXPECT_EQ(articleOrder, shownArticles);
    // How many updates it takes depends on how the answers are batched, so only a lower bound is
    // checked.
    EXPECT_GE(told->children, 1);
}

TEST_F(AggregateDemoCatalogueTest, AnArticlePositionFillsItsFiveSlotsAndTellsEachRecordOnce) {
    // An article with a packaging, so that all five slots have something to hold.
    uint32_t articleId = 0;
    std::vector<uint32_t> pending{*services->shop->rootDepartment()};
    // Zero stands for "none found yet" and ends the walk as soon as an article is chosen.
    while (!pending.empty() && !articleId) {
        auto record = access.ra->loadDepartmentSynchronous(pending.front());
        pending.erase(pending.begin());
        if (!record) continue;
        for (uint32_t id : record->articleIds()) {
            auto article = access.ra->loadArticleSynchronous(id);
            if (article && article->packagingId()) {
                articleId = id;
                // Leaves only the inner loop; the children are still queued below, but the outer
                // condition then stops the walk.
                break;
            }
        }
        pending.insert(pending.end(), record->childrenIds().begin(), record->childrenIds().end());
    }
    ASSERT_NE(articleId, 0u) << "the demo catalogue has no article with a packaging";

    auto aggregate = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(articleId, 2));
    auto told = std::make_shared<Told>();
    auto articleListening = aggregate->addArticleListener(told);
    auto articleDetailListening = aggregate->addArticleDetailListener(told);
    auto priceListening = aggregate->addPriceListener(told);
    auto stockListening = aggregate->addStockListener(told);
    auto packagingListening = aggregate->addPackagingListener(told);
    aggregate->articleDetail();
    // The packaging is left out of this wait because its id is known only once the article record
    // is there.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return told->articles && told->prices && told->stocks && told->details; }));
    aggregate->packaging();  // keyed with the article's packaging now
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return told->packagings > 0; }));
    platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(told->articles, 1);
    EXPECT_EQ(told->prices, 1);
    EXPECT_EQ(told->stocks, 1);
    EXPECT_EQ(told->details, 1);
    EXPECT_EQ(told->packagings, 1);
    EXPECT_FALSE(told->offMain);
    EXPECT_NE(aggregate->article(), nullptr);
    EXPECT_NE(aggregate->price(), nullptr);
    EXPECT_NE(aggregate->stock(), nullptr);
    // Tells a packaging that arrived from a load that failed, which the counter above does not.
    EXPECT_NE(aggregate->packaging(), nullptr);
    EXPECT_EQ(aggregate->name(), aggregate->article()->name());
    EXPECT_TRUE(aggregate->cartIconKey().has_value());
    EXPECT_FALSE(aggregate->priceLinesWithKeyPath("price.totalPrice").value_or(std::vector<std::string>{}).empty());
}
