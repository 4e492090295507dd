#include "AggregateTestSupport.h"
#include "model/AggregateDepartment.h"
#include "model/RIdList.h"
#include "model/ResourceIds.h"

using namespace aggregatetest;

namespace {

class ChildrenCounter : public ChildrenListener, public DepartmentListener, public IconListener {
public:
    int children = 0;
    int departments = 0;
    int icons = 0;
    void updatedChildren(AggregateObject&) override { ++children; }
    void updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject&) override { ++departments; }
    void updatedIcon(const RecordPtr<RImage>&, AggregateObject&) override { ++icons; }
};

RecordPtr<RDepartment> departmentRecord(std::vector<uint32_t> articles, std::vector<uint32_t> children = {},
                                        std::optional<uint32_t> iconId = std::nullopt) {
    auto d = std::make_shared<RDepartment>("Tools", std::move(articles));
    d->setChildrenIds(std::move(children));
    d->setIconId(iconId);
    return d;
}

// "A7" for the aggregate of article 7, "D20" for department 20, "T" for a teaser.
std::vector<std::string> departmentNames(const AggregateDepartment::Children& children) {
    std::vector<std::string> out;
    for (const auto& child : children) {
        if (auto a = std::dynamic_pointer_cast<AggregateArticle>(child)) out.push_back("A" + std::to_string(a->articleId()));
        else if (auto d = std::dynamic_pointer_cast<AggregateDepartment>(child))
            out.push_back("D" + child->ident()->description());
        else out.push_back("T");
    }
    return out;
}

class Teaser : public AggregateObject {
public:
    Teaser() : AggregateObject(ZDRIdent::make("teaser")) {}
};

class AggregateDepartmentTest : public AggregateFixture {
protected:
    void TearDown() override {
        AggregateDepartment::setTeaserAggregates(nullptr);
        AggregateFixture::TearDown();
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(AggregateDepartmentTest, ChildrenInDepartmentOrderFromBulkLoadsIssuedOncePerOpening) {
    auto department = AggregateDepartment::makeWithDepartmentId(10);
    auto counter = std::make_shared<ChildrenCounter>();
    auto childrenListening = department->addChildrenListener(counter);
    auto departmentListening = department->addDepartmentListener(counter);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"4 10"}));

    // Asked before the department is there: none; its arrival starts the bulk loads without another call.
    EXPECT_EQ(department->childrenList(), std::nullopt);
    deliverFromStoreThread([&] { department->setDepartment(departmentRecord({3, 1, 2, 4}, {20, 21}), 10, false); });
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"4 10", "bulk 1 4", "bulk 3 4", "bulk 2 4"}));
    EXPECT_EQ(counter->departments, 1);
    // Asking again while they run issues nothing more.
    EXPECT_EQ(department->childrenList(), std::nullopt);
    EXPECT_EQ(department->childrenList(), std::nullopt);
    EXPECT_EQ(loads->count(), 4u);

    // Nothing is built before each of the three loads has answered.
    deliverFromStoreThread([&] {
        department->setBulkArticles({{1, article("one")}, {3, article("three")}}, {}, std::nullopt);
        department->setBulkStocks({{1, std::make_shared<const StockStub>(5, 5, 0)},
                                   {2, std::make_shared<const StockStub>(RStock::kNoValue, 0, 0)},
                                   {3, std::make_shared<const StockStub>(0, 0, 0)}},
                                  {{4, platform::makeError("ZDRStorageError", 100000)}}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 0);
    EXPECT_EQ(department->childrenList(), std::nullopt);

    // From then on every batch updates the list once. Article 2 is not sold at the user's warehouse; article
    // 4 has not been answered by the article and price loads yet.
    loads->clear();
    auto price1 = std::make_shared<const RPrice>(100u);
    deliverFromStoreThread([&] {
        department->setBulkPrices({{1, price1}, {2, std::make_shared<const RPrice>(200u)},
                                   {3, std::make_shared<const RPrice>(300u)}}, {}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 1);
    auto first = department->childrenList();
    ASSERT_TRUE(first);
    EXPECT_EQ(departmentNames(*first), (Names{"D20", "D21", "A3", "A1"}));
    // Children made with their records load only what they lack: the sub-departments.
    auto calls = loads->calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"4 20", "4 21"}));
    auto a1 = std::dynamic_pointer_cast<AggregateArticle>((*first)[3]);
    EXPECT_EQ(a1->price(), price1);

    // Article 4 enters once its price is answered too; what failed in bulk it loads on its own.
    loads->clear();
    deliverFromStoreThread([&] {
        department->setBulkArticles({{2, article("two")}, {4, article("four")}}, {}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 2);
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"D20", "D21", "A3", "A1"}));
    deliverFromStoreThread([&] {
        department->setBulkPrices({}, {{4, platform::makeError("ZDRStorageError", 100000)}}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 3);
    auto second = department->childrenList();
    ASSERT_TRUE(second);
    EXPECT_EQ(departmentNames(*second), (Names{"D20", "D21", "A3", "A1", "A4"}));
    // The aggregates of the first batch are kept, not made again.
    EXPECT_EQ((*second)[2], (*first)[2]);
    EXPECT_EQ((*second)[0], (*first)[0]);
    calls = loads->calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"2 4", "3 4"}));

    // A later copy of a record goes to the aggregate that is there; a stock can take an article off the list.
    loads->clear();
    auto newer = std::make_shared<const RPrice>(90u);
    deliverFromStoreThread([&] {
        department->setBulkPrices({{1, newer}}, {}, std::nullopt);
        department->setBulkStocks({{3, std::make_shared<const StockStub>(RStock::kNoValue, 0, 0)}}, {}, std::nullopt);
    });
    EXPECT_EQ(a1->price(), newer);
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"D20", "D21", "A1", "A4"}));
    EXPECT_EQ((*department->childrenList())[2], a1);
    EXPECT_EQ(loads->count(), 0u);

    // A new opening loads again.
    department->releaseChildren();
    loads->clear();
    EXPECT_EQ(department->childrenList(), std::nullopt);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"bulk 1 4", "bulk 3 4", "bulk 2 4"}));
}

TEST_F(AggregateDepartmentTest, WithoutABulkPriceLoadArticlesEnterWithoutPricesAndLoadTheirOwn) {
    loads->refuseBulk(kResourcePrice);
    auto department = AggregateDepartment::makeWithDepartmentId(10, departmentRecord({1}));
    auto counter = std::make_shared<ChildrenCounter>();
    auto childrenListening = department->addChildrenListener(counter);
    EXPECT_EQ(department->childrenList(), std::nullopt);
    loads->clear();
    deliverFromStoreThread([&] {
        department->setBulkArticles({{1, article("one")}}, {}, std::nullopt);
        department->setBulkStocks({{1, std::make_shared<const StockStub>(5, 5, 0)}}, {}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 1);
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"A1"}));
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"2 1"}));
}

TEST_F(AggregateDepartmentTest, WithoutArticlesTheListIsThereAtOnceTeasersFirstLongtailLast) {
    AggregateDepartment::setTeaserAggregates([](const RDepartment&) {
        return AggregateDepartment::Children{std::make_shared<Teaser>()};
    });
    services->shop = std::make_shared<RShop>(std::vector<RCurrency>{}, std::vector<RDeliveryState>{},
                                             std::vector<uint32_t>{10}, std::vector<RWarehouse>{});
    auto department = AggregateDepartment::makeWithDepartmentId(10, departmentRecord({}, {30, 31}));
    EXPECT_EQ(loads->count(), 0u);
    auto counter = std::make_shared<ChildrenCounter>();
    auto childrenListening = department->addChildrenListener(counter);

    auto children = department->childrenList();
    ASSERT_TRUE(children);
    EXPECT_EQ(departmentNames(*children), (Names{"T", "D30", "D31"}));
    // Children of the root department show the shop's override image.
    EXPECT_TRUE(std::dynamic_pointer_cast<AggregateDepartment>((*children)[1])->shouldOverrideImage());
    EXPECT_FALSE(department->shouldOverrideImage());

    // The longtail joins the next list built, not the one that is there.
    EXPECT_EQ(department->longtail(), nullptr);
    deliverFromStoreThread([&] { department->setLongtail(std::make_shared<const RIdList>(std::vector<uint32_t>{90, 91}), 10, false); });
    EXPECT_TRUE(department->longtailLoaded());
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"T", "D30", "D31"}));
    EXPECT_EQ(counter->children, 0);

    // That list asks for the longtail's articles in three bulk loads, and each enters once all three
    // answered for it; what failed in bulk it loads on its own.
    department->releaseChildren();
    loads->clear();
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"T", "D30", "D31"}));
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"4 30", "4 31", "bulk 1 2", "bulk 3 2", "bulk 2 2"}));
    auto receiver = loads->lastReceiverAs<BulkPriceReceiver>();
    ASSERT_TRUE(receiver);
    loads->clear();
    deliverFromStoreThread([&] {
        std::dynamic_pointer_cast<BulkArticleReceiver>(receiver)->setBulkArticles(
            {{90, article("ninety")}, {91, article("ninety-one")}}, {}, std::nullopt);
        std::dynamic_pointer_cast<BulkStockReceiver>(receiver)->setBulkStocks(
            {{90, std::make_shared<const StockStub>(5, 5, 0)}, {91, std::make_shared<const StockStub>(1, 1, 0)}}, {},
            std::nullopt);
        receiver->setBulkPrices({{90, std::make_shared<const RPrice>(100u)}}, {}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 1);
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"T", "D30", "D31", "A90"}));
    deliverFromStoreThread([&] {
        receiver->setBulkPrices({}, {{91, platform::makeError("ZDRStorageError", 100000)}}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 2);
    auto withLongtail = department->childrenList();
    EXPECT_EQ(departmentNames(*withLongtail), (Names{"T", "D30", "D31", "A90", "A91"}));
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"2 91"}));
    EXPECT_EQ(std::dynamic_pointer_cast<AggregateArticle>((*withLongtail)[3])->name(), "ninety");

    // Answers of an opening that was released change nothing.
    department->releaseChildren();
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"T", "D30", "D31"}));
    deliverFromStoreThread([&] {
        std::dynamic_pointer_cast<BulkArticleReceiver>(receiver)->setBulkArticles({{90, article("late")}}, {}, std::nullopt);
    });
    EXPECT_EQ(counter->children, 2);
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"T", "D30", "D31"}));

    // Sub-departments of another department do not.
    auto other = AggregateDepartment::makeWithDepartmentId(11, departmentRecord({}, {40}));
    EXPECT_FALSE(std::dynamic_pointer_cast<AggregateDepartment>((*other->childrenList())[1])->shouldOverrideImage());
}

TEST_F(AggregateDepartmentTest, WithoutABulkArticleLoadTheLongtailsArticlesAreThereAtOnceAndLoadTheirOwn) {
    loads->refuseBulk(kResourceArticle);
    auto department = AggregateDepartment::makeWithDepartmentId(10, departmentRecord({}));
    deliverFromStoreThread([&] { department->setLongtail(std::make_shared<const RIdList>(std::vector<uint32_t>{90}), 10, false); });
    loads->clear();
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"A90"}));
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"bulk 1 1", "1 90", "2 90", "3 90"}));
}

TEST_F(AggregateDepartmentTest, IconAskedBeforeTheDepartmentLoadsWhenItArrivesOnce) {
    auto department = AggregateDepartment::makeWithDepartmentId(12);
    auto counter = std::make_shared<ChildrenCounter>();
    auto iconListening = department->addIconListener(counter);
    loads->clear();
    EXPECT_EQ(department->icon(), nullptr);
    EXPECT_EQ(loads->count(), 0u);
    deliverFromStoreThread([&] { department->setDepartment(departmentRecord({}, {}, 500), 12, false); });
    ASSERT_EQ(loads->count(), 1u);
    EXPECT_EQ(loads->calls()[0].rfind("18 500", 0), 0u) << loads->calls()[0];
    EXPECT_EQ(department->icon(), nullptr);  // one request while none is answered
    EXPECT_EQ(loads->count(), 1u);
    deliverFromStoreThread([&] {
        department->setIcon(std::make_shared<const RImage>(ZDRData::copyOf(std::string("png"))), 500, false);
    });
    EXPECT_EQ(counter->icons, 1);
    EXPECT_NE(department->icon(), nullptr);
    EXPECT_EQ(department->viewClassName(), "Department");
}

TEST_F(AggregateDepartmentTest, BatchesQueuedBehindAShownListUpdateItOnce) {
    auto department = AggregateDepartment::makeWithDepartmentId(10, departmentRecord({1, 2, 3, 4, 5, 6}));
    auto counter = std::make_shared<ChildrenCounter>();
    auto childrenListening = department->addChildrenListener(counter);
    EXPECT_EQ(department->childrenList(), std::nullopt);
    auto batch = [&](std::vector<uint32_t> ids) {
        RecordsById<RArticle> articles;
        RecordsById<RStock> stocks;
        RecordsById<RPrice> prices;
        for (uint32_t id : ids) {
            articles[id] = article("a" + std::to_string(id));
            stocks[id] = std::make_shared<const StockStub>(5, 5, 0);
            prices[id] = std::make_shared<const RPrice>(100u + id);
        }
        department->setBulkArticles(articles, {}, std::nullopt);
        department->setBulkStocks(stocks, {}, std::nullopt);
        department->setBulkPrices(prices, {}, std::nullopt);
    };
    // The first list is built at once, even with more batches queued behind it.
    deliverFromStoreThread([&] {
        batch({1, 2});
        batch({3});
    });
    EXPECT_EQ(counter->children, 2);
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"A1", "A2", "A3"}));
    // Then the batches that came together are taken together: one update, by the last of them.
    deliverFromStoreThread([&] {
        batch({4});
        batch({5, 6});
    });
    EXPECT_EQ(counter->children, 3);
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"A1", "A2", "A3", "A4", "A5", "A6"}));
}

namespace {
// Asks for the long tail again while it is told of the failure, as a screen retrying at once would.
class LongtailRetryingListener : public LongtailListener {
public:
    int errors = 0;
    void updatedLongtail(const RecordPtr<RIdList>&, AggregateObject&) override {}
    void loadLongtailError(const platform::ErrorPtr&, AggregateObject& aggregate) override {
        if (++errors == 1) static_cast<AggregateDepartment&>(aggregate).longtail();
    }
};
}  // namespace

TEST_F(AggregateDepartmentTest, AFailedLongtailLoadIsAskedForAgain) {
    auto department = AggregateDepartment::makeWithDepartmentId(10, departmentRecord({}));
    auto listener = std::make_shared<LongtailRetryingListener>();
    auto listening = department->addLongtailListener(listener);
    loads->clear();
    EXPECT_EQ(department->longtail(), nullptr);
    EXPECT_EQ(department->longtail(), nullptr);  // one load while it runs
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"17 10"}));

    // The listener told of the failure asks again, and that asks the stores again.
    deliverFromStoreThread([&] { department->loadLongtailError(platform::makeError("ZDRStorageError", 100000), 10); });
    EXPECT_EQ(listener->errors, 1);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"17 10", "17 10"}));

    // So does the next tap after a second failure, and its answer is taken.
    deliverFromStoreThread([&] { department->loadLongtailError(platform::makeError("ZDRStorageError", 100000), 10); });
    EXPECT_EQ(department->longtail(), nullptr);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"17 10", "17 10", "17 10"}));
    deliverFromStoreThread([&] { department->setLongtail(std::make_shared<const RIdList>(std::vector<uint32_t>{90}), 10, false); });
    ASSERT_NE(department->longtail(), nullptr);
    EXPECT_TRUE(department->longtailLoaded());
    EXPECT_EQ(loads->count(), 3u);
}

TEST_F(AggregateDepartmentTest, AnArticleTheCatalogueLacksHasNoRowOneThatFailedOtherwiseLoadsOnItsOwn) {
    auto department = AggregateDepartment::makeWithDepartmentId(10, departmentRecord({1, 2, 3}));
    auto counter = std::make_shared<ChildrenCounter>();
    auto childrenListening = department->addChildrenListener(counter);
    EXPECT_EQ(department->childrenList(), std::nullopt);
    auto stock = [] { return std::make_shared<const StockStub>(5, 5, 0); };
    loads->clear();
    // Article 2 is not in the catalogue; article 3's load failed for another reason and may still come.
    deliverFromStoreThread([&] {
        department->setBulkArticles({{1, article("one")}},
                                    {{2, platform::makeError("ZDRStorageError", 100000)},
                                     {3, platform::makeError("ZDRStorageError", 100100, "store busy")}},
                                    std::nullopt);
        department->setBulkStocks({{1, stock()}, {2, stock()}, {3, stock()}}, {}, std::nullopt);
        department->setBulkPrices({{1, std::make_shared<const RPrice>(100u)}, {2, std::make_shared<const RPrice>(200u)},
                                   {3, std::make_shared<const RPrice>(300u)}},
                                  {}, std::nullopt);
    });
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"A1", "A3"}));
    // Article 3 loads on its own; nothing is asked for the article the catalogue lacks.
    auto calls = loads->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "1 3"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "1 2"), calls.end());

    // A later answer that has article 2 after all gives it its row back.
    deliverFromStoreThread([&] { department->setBulkArticles({{2, article("two")}}, {}, std::nullopt); });
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"A1", "A2", "A3"}));
}

TEST_F(AggregateDepartmentTest, ALongtailArticleTheCatalogueLacksHasNoRow) {
    auto department = AggregateDepartment::makeWithDepartmentId(10, departmentRecord({}));
    deliverFromStoreThread([&] {
        department->setLongtail(std::make_shared<const RIdList>(std::vector<uint32_t>{90, 91}), 10, false);
    });
    department->releaseChildren();
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{}));
    auto receiver = loads->lastReceiverAs<BulkPriceReceiver>();
    ASSERT_TRUE(receiver);
    deliverFromStoreThread([&] {
        std::dynamic_pointer_cast<BulkArticleReceiver>(receiver)->setBulkArticles(
            {{90, article("ninety")}}, {{91, platform::makeError("ZDRStorageError", 100000)}}, std::nullopt);
        std::dynamic_pointer_cast<BulkStockReceiver>(receiver)->setBulkStocks(
            {{90, std::make_shared<const StockStub>(5, 5, 0)}, {91, std::make_shared<const StockStub>(1, 1, 0)}}, {},
            std::nullopt);
        receiver->setBulkPrices({{90, std::make_shared<const RPrice>(100u)}, {91, std::make_shared<const RPrice>(100u)}},
                                {}, std::nullopt);
    });
    EXPECT_EQ(departmentNames(*department->childrenList()), (Names{"A90"}));
}
