// The basket value: two bulk loads per calculation, decimal sums, failed lines delivered as such, answers of
// an earlier calculation dropped, and deliveries throttled to the latest value.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <type_traits>

#include "ModelTestSupport.h"
#include "model/AggregateUtil.h"
#include "model/BasketValueCalculator.h"
#include "model/RecordContext.h"
#include "platform/RunLoop.h"

namespace {

// Records told apart by a label kept beside them, whatever their class's layout.
std::map<const void*, std::string>& basketValueLabels() {
    static std::map<const void*, std::string> m;
    return m;
}
template <class T>
RecordPtr<T> basketValueRecord(const std::string& label) {
    std::shared_ptr<const T> r;
    if constexpr (std::is_constructible_v<T, ZDRData>) r = std::make_shared<const T>(ZDRData::copyOf(std::string_view(label)));
    else if constexpr (std::is_default_constructible_v<T>) r = std::make_shared<const T>();
    else r = std::make_shared<const T>(uint32_t(0));
    basketValueLabels()[r.get()] = label;
    return r;
}
template <class T>
std::string basketValueText(const std::shared_ptr<const T>& r) {
    if (!r) return "-";
    auto it = basketValueLabels().find(r.get());
    return it == basketValueLabels().end() ? "?" : it->second;
}

// Records the loads; the test answers through the receivers given.
class BasketValueBulkSource : public BulkRecordSource {
public:
    struct Request {
        std::vector<uint32_t> ids;
        std::shared_ptr<Receiver> receiver;
    };
    void loadBulkArticles(const std::vector<uint32_t>& ids, std::shared_ptr<BulkArticleReceiver> r) override {
        articles.push_back({ids, r});
    }
    void loadBulkPrices(const std::vector<uint32_t>& ids, std::shared_ptr<BulkPriceReceiver> r) override {
        prices.push_back({ids, r});
    }
    void loadBulkStocks(const std::vector<uint32_t>&, std::shared_ptr<BulkStockReceiver>) override { ++stockLoads; }
    std::vector<Request> articles, prices;
    int stockLoads = 0;
};

class RecordingBasket : public BasketValueDelegate {
public:
    void valueDidChange(const BasketValue& value) override {
        EXPECT_TRUE(platform::RunLoop::isMainThread());
        values.push_back(value);
        times.push_back(platform::Clock::toSeconds(platform::RunLoop::main()->now().time_since_epoch()));
    }
    std::vector<BasketValue> values;
    std::vector<double> times;
};

// The record as a shared pointer for its label (the calculator hands out references).
template <class T>
std::shared_ptr<const T> labelled(const T& r) { return std::shared_ptr<const T>(std::shared_ptr<const T>(), &r); }

// Price records hold their unit price as text ("2.5"); article records "step N" for a quantity step.
BasketLinePricing textPricing() {
    BasketLinePricing pricing;
    pricing.unitPrice = [](const RPrice& price, uint64_t) { return Decimal::parse(basketValueText(labelled(price))); };
    pricing.quantityStep = [](const RArticle& article) {
        auto t = basketValueText(labelled(article));
        return t.rfind("step ", 0) == 0 ? uint32_t(std::stoul(t.substr(5))) : 1u;
    };
    return pricing;
}

std::vector<uint32_t> failed(const BasketValue& v) { return v.failedArticleIds; }

class BasketValueTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main()->setClock(clock); }
    void TearDown() override {
        pump();
        platform::RunLoop::main()->cancelDelayed();
        platform::RunLoop::main()->setClock(nullptr);
    }
    void pump() {
        for (int i = 0; i < 3; ++i) platform::RunLoop::main()->runPending();
    }
    void advance(double seconds) {
        clock->advanceSeconds(seconds);
        pump();
    }
    std::shared_ptr<BasketValueCalculator> make(bool invisibleQtyStep = false) {
        BasketValueCalculator::Options options;
        options.invisibleQtyStep = invisibleQtyStep;
        options.pricing = textPricing();
        options.answerTimeoutSeconds = 30;
        return BasketValueCalculator::make(basket, source, options);
    }
    // As the engine does: on its store thread.
    void answerPrices(size_t request, std::map<uint32_t, std::string> records, std::vector<uint32_t> errors = {}) {
        RecordsById<RPrice> r;
        for (auto& [id, t] : records) r[id] = basketValueRecord<RPrice>(t);
        ErrorsById e;
        for (uint32_t id : errors) e[id] = platform::makeError("ZDRStorage", 404, "not found");
        auto receiver = std::dynamic_pointer_cast<BulkPriceReceiver>(source->prices.at(request).receiver);
        std::thread([&] { receiver->setBulkPrices(r, e, std::nullopt); }).join();
    }
    void answerArticles(size_t request, std::map<uint32_t, std::string> records, std::vector<uint32_t> errors = {}) {
        RecordsById<RArticle> r;
        for (auto& [id, t] : records) r[id] = basketValueRecord<RArticle>(t);
        ErrorsById e;
        for (uint32_t id : errors) e[id] = platform::makeError("ZDRStorage", 404, "not found");
        auto receiver = std::dynamic_pointer_cast<BulkArticleReceiver>(source->articles.at(request).receiver);
        std::thread([&] { receiver->setBulkArticles(r, e, std::nullopt); }).join();
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<BasketValueBulkSource> source = std::make_shared<BasketValueBulkSource>();
    std::shared_ptr<RecordingBasket> basket = std::make_shared<RecordingBasket>();
};

// One calculation per case: its lines, the answers in the order they come, and the value delivered.
struct BasketValueCase {
    const char* name;
    std::vector<BasketLine> lines;
    bool invisibleQtyStep;
    // 'p' or 'a', records by id, ids that failed.
    struct Answer {
        char kind;
        std::map<uint32_t, std::string> records;
        std::vector<uint32_t> errors;
    };
    std::vector<Answer> answers;
    bool waitOutTheTimeout;
    std::vector<uint32_t> askedIds;
    const char* total;
    std::vector<uint32_t> failedIds;
};
void PrintTo(const BasketValueCase& c, std::ostream* os) { *os << c.name; }

class BasketValueCases : public BasketValueTest, public ::testing::WithParamInterface<BasketValueCase> {};

TEST_P(BasketValueCases, DeliverTheValue) {
    const BasketValueCase& c = GetParam();
    auto calculator = make(c.invisibleQtyStep);
    calculator->valueForLines(c.lines);
    if (!c.lines.empty()) {
        ASSERT_EQ(source->prices.size(), 1u);
        ASSERT_EQ(source->articles.size(), 1u);
        EXPECT_EQ(source->prices[0].ids, c.askedIds);
        EXPECT_EQ(source->articles[0].ids, c.askedIds);
    } else {
        EXPECT_TRUE(source->prices.empty());
    }
    for (size_t i = 0; i < c.answers.size(); ++i) {
        pump();
        EXPECT_TRUE(basket->values.empty()) << "delivered before answer " << i;
        const auto& a = c.answers[i];
        if (a.kind == 'p') answerPrices(0, a.records, a.errors);
        else answerArticles(0, a.records, a.errors);
    }
    pump();
    if (c.waitOutTheTimeout) {
        EXPECT_TRUE(basket->values.empty());
        advance(30);
    }
    ASSERT_EQ(basket->values.size(), 1u);
    EXPECT_EQ(basket->values[0].total.toString(), c.total);
    EXPECT_EQ(failed(basket->values[0]), c.failedIds);
    EXPECT_EQ(source->stockLoads, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BasketValueCases,
    ::testing::Values(
        BasketValueCase{"EmptyBasketIsZero", {}, false, {}, false, {}, "0", {}},
        BasketValueCase{"QuantityTimesUnitPrice", {{1, 3}}, false, {{'p', {{1, "2.5"}}, {}}, {'a', {{1, "x"}}, {}}}, false, {1}, "7.5", {}},
        // A line counts as its row shows it: rounded to the cents, halves away from zero.
        BasketValueCase{"ALineCountsItsShownCents", {{1, 1}}, false, {{'p', {{1, "0.123456"}}, {}}, {'a', {{1, "x"}}, {}}}, false, {1},
             "0.12", {}},
        BasketValueCase{"AHalfCentRoundsUp", {{1, 1}}, false, {{'p', {{1, "0.125"}}, {}}, {'a', {{1, "x"}}, {}}}, false, {1},
             "0.13", {}},
        // Prices converted at 1.08 (89.99 and 119.99 EUR): the rows show 83.32 and 111.10, so the total is
        // 194.42, not the 194.43 that the unrounded lines (83.3241 + 111.1019) would give.
        BasketValueCase{"ConvertedLinesAddUpToTheirRows", {{1, 1}, {2, 1}}, false,
             {{'p', {{1, "83.3241"}, {2, "111.1019"}}, {}}, {'a', {{1, "x"}, {2, "x"}}, {}}}, false, {1, 2}, "194.42", {}},
        // Two of each: the rows show 83.32 and 111.10 beside the quantity 2, so the total is 2 × 83.32 + 2 × 111.10
        // = 388.84, not the 388.85 of the exact lines (166.6482 and 222.2038) rounded each.
        BasketValueCase{"ConvertedUnitPricesTimesTheirQuantitiesAddUpToTheTotal", {{1, 2}, {2, 2}}, false,
             {{'p', {{1, "83.3241"}, {2, "111.1019"}}, {}}, {'a', {{1, "x"}, {2, "x"}}, {}}}, false, {1, 2}, "388.84", {}},
        // Thirteen packs of six at 0.3333: the row's 0.33 times 78 pieces.
        BasketValueCase{"PacksCountTheShownUnitPriceTimesThePieces", {{1, 13}}, true,
             {{'p', {{1, "0.3333"}}, {}}, {'a', {{1, "step 6"}}, {}}}, false, {1}, "25.74", {}},
        BasketValueCase{"NoSinglePrecisionLoss", {{1, 1}, {2, 1000}}, false,
             {{'p', {{1, "12345.67"}, {2, "16777217.01"}}, {}}, {'a', {{1, "x"}, {2, "x"}}, {}}}, false, {1, 2},
             "16777229355.67", {}},
        BasketValueCase{"TwoLinesOfOneArticleAskOnceAndCountTwice", {{1, 3}, {2, 1}, {1, 2}}, false,
             {{'p', {{1, "2.5"}, {2, "1"}}, {}}, {'a', {{1, "x"}, {2, "x"}}, {}}}, false, {1, 2}, "13.5", {}},
        BasketValueCase{"PacksCountWithTheQuantityStep", {{1, 2}}, true, {{'p', {{1, "0.5"}}, {}}, {'a', {{1, "step 6"}}, {}}},
             false, {1}, "6", {}},
        BasketValueCase{"AStepOfZeroCountsAsOne", {{1, 2}}, true, {{'p', {{1, "0.5"}}, {}}, {'a', {{1, "step 0"}}, {}}}, false,
             {1}, "1", {}},
        BasketValueCase{"AnswersInPartsAndOutOfOrder", {{1, 1}, {2, 1}, {3, 1}}, false,
             {{'a', {{3, "x"}}, {}}, {'p', {{2, "2"}}, {}}, {'a', {{1, "x"}, {2, "x"}}, {}}, {'p', {{1, "1"}, {3, "3"}}, {}}},
             false, {1, 2, 3}, "6", {}},
        BasketValueCase{"AFailedPriceIsDeliveredAsAFailedLine", {{1, 1}, {2, 4}, {3, 1}}, false,
             {{'p', {{1, "1"}, {3, "3"}}, {2}}, {'a', {{1, "x"}, {2, "x"}, {3, "x"}}, {}}}, false, {1, 2, 3}, "4", {2}},
        BasketValueCase{"AFailedArticleToo", {{1, 1}, {2, 1}}, false,
             {{'p', {{1, "1"}, {2, "2"}}, {}}, {'a', {{1, "x"}}, {2}}}, false, {1, 2}, "1", {2}},
        BasketValueCase{"AnUnansweredLineFailsAfterTheTimeout", {{1, 1}, {2, 1}}, false,
             {{'p', {{1, "1"}}, {}}, {'a', {{1, "x"}, {2, "x"}}, {}}}, true, {1, 2}, "1", {2}},
        BasketValueCase{"APriceWithoutUnitPriceFails", {{1, 1}, {2, 1}}, false,
             {{'p', {{1, "on request"}, {2, "2"}}, {}}, {'a', {{1, "x"}, {2, "x"}}, {}}}, false, {1, 2}, "2", {1}}),
    [](const ::testing::TestParamInfo<BasketValueCase>& info) { return std::string(info.param.name); });

// A warehouse price that holds no entry for the user's warehouse has no price there: the row shows none, so the
// line is delivered as unpriced, never counted as nothing in a total that looks whole.
TEST_F(BasketValueTest, ALineWithoutAPriceAtTheUsersWarehouseIsUnpriced) {
    auto plain = std::make_shared<const RPrice>(1000u, uint8_t(0));
    auto atTwoWarehouses =
        RPrice::makeWarehouse(plain, {plain, std::make_shared<const RPrice>(2000u, uint8_t(0))}, std::nullopt, {});
    uint32_t warehouse = 2;  // a third warehouse, which the record does not list
    RecordContext::setWarehouseChoiceSource([&warehouse] { return RecordContext::WarehouseChoice{{}, {}, warehouse}; });
    auto calculator = BasketValueCalculator::make(basket, source, {});  // priced by the shop's rules
    calculator->valueForLines({{1, 2}, {2, 1}});
    RecordsById<RPrice> prices{{1, plain}, {2, atTwoWarehouses}};
    RecordsById<RArticle> articles{{1, basketValueRecord<RArticle>("x")}, {2, basketValueRecord<RArticle>("x")}};
    std::thread([&] {
        std::dynamic_pointer_cast<BulkPriceReceiver>(source->prices.at(0).receiver)->setBulkPrices(prices, {}, std::nullopt);
        std::dynamic_pointer_cast<BulkArticleReceiver>(source->articles.at(0).receiver)->setBulkArticles(articles, {}, std::nullopt);
    }).join();
    pump();
    ASSERT_EQ(basket->values.size(), 1u);
    const Decimal plains = AggregateUtil::shownAmount(AggregateUtil::totalPrice(plain.get(), 2));
    EXPECT_EQ(basket->values[0].total, plains);
    EXPECT_EQ(failed(basket->values[0]), std::vector<uint32_t>{2});
    EXPECT_EQ(basket->values[0].lines.at(1), (BasketLineValue{2, 1, std::nullopt, std::nullopt, 1}));
    // At a warehouse the record lists, the line has its price.
    warehouse = 1;
    EXPECT_EQ(calculator->priceForLine({2, 1}, *atTwoWarehouses, nullptr),
              AggregateUtil::shownAmount(AggregateUtil::totalPrice(atTwoWarehouses.get(), 1)));
    RecordContext::setWarehouseChoiceSource(nullptr);
}

TEST_F(BasketValueTest, LateAnswersOfAnEarlierCalculationAreDropped) {
    auto calculator = make();
    calculator->valueForLines({{1, 2}});
    calculator->valueForLines({{1, 3}});  // the basket changed before the first answers came
    ASSERT_EQ(source->prices.size(), 2u);
    // The first calculation's answers come late, with as many entries as the new one asks for.
    answerPrices(0, {{1, "100"}});
    answerArticles(0, {{1, "x"}});
    pump();
    EXPECT_TRUE(basket->values.empty());
    answerArticles(1, {{1, "x"}});
    answerPrices(1, {{1, "2"}});
    pump();
    ASSERT_EQ(basket->values.size(), 1u);
    EXPECT_EQ(basket->values[0].total.toString(), "6");
    EXPECT_EQ(basket->values[0].calculation, 2u);
    // Nor do they change the value afterwards.
    answerPrices(0, {{1, "100"}});
    advance(1);
    EXPECT_EQ(basket->values.size(), 1u);
    EXPECT_EQ(calculator->lastValue()->total.toString(), "6");
}

TEST_F(BasketValueTest, DeliveriesAreThrottledToTheLatestValue) {
    auto calculator = make();
    calculator->valueForLines({});
    pump();
    ASSERT_EQ(basket->values.size(), 1u);  // the first value goes out at once
    // Two values within the interval: only the later one is delivered, 0.3 s after the first delivery.
    calculator->valueForLines({{1, 1}});
    answerPrices(0, {{1, "1"}});
    answerArticles(0, {{1, "x"}});
    calculator->valueForLines({{1, 2}});
    EXPECT_FALSE(calculator->isSettled());  // its answers have not come
    answerPrices(1, {{1, "1"}});
    answerArticles(1, {{1, "x"}});
    advance(0.29);
    EXPECT_EQ(basket->values.size(), 1u);
    EXPECT_FALSE(calculator->isSettled());  // its value waits for the throttle: the basket shows the old one
    advance(0.01);
    ASSERT_EQ(basket->values.size(), 2u);
    EXPECT_TRUE(calculator->isSettled());
    EXPECT_EQ(basket->values[1].total.toString(), "2");
    EXPECT_NEAR(basket->times[1] - basket->times[0], 0.3, 1e-6);
}

TEST_F(BasketValueTest, AFresherPriceUpdatesTheValueAndAGoneCalculatorDeliversNothing) {
    auto calculator = make();
    calculator->valueForLines({{1, 1}});
    answerArticles(0, {{1, "x"}});
    answerPrices(0, {{1, "1"}});
    pump();
    ASSERT_EQ(basket->values.size(), 1u);
    answerPrices(0, {{1, "1.5"}}, {});  // the fresh copy after a stored one
    advance(0.3);
    ASSERT_EQ(basket->values.size(), 2u);
    EXPECT_EQ(basket->values[1].total.toString(), "1.5");

    calculator->valueForLines({{1, 1}});
    auto receiver = source->prices.at(1).receiver;
    calculator.reset();
    answerPrices(1, {{1, "9"}});
    answerArticles(1, {{1, "x"}});
    advance(60);
    EXPECT_EQ(basket->values.size(), 2u);
}

// Without pricing of its own the calculator prices by the shop's rules, over the synced demo shop.
TEST(BasketValueOverTheDemoShop, PricesByTheShopsRules) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop shop;
    modeltest::NotificationLog log;
    auto a = shop.open(nullptr, demo::kDemoShopId);
    ASSERT_TRUE(a.ra->syncWithShopId(demo::kDemoShopId));
    ASSERT_TRUE(log.waitForEnd());
    auto basket = std::make_shared<RecordingBasket>();
    auto calculator = BasketValueCalculator::make(basket, BulkRecordSource::over(a.ra), {});
    calculator->valueForLines({{1, 2}, {2, 1}, {999999, 1}});
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !basket->values.empty(); }));
    auto p1 = a.ra->loadPriceSynchronous(1), p2 = a.ra->loadPriceSynchronous(2);
    ASSERT_TRUE(p1 && p2);
    // Each row's unit price in its cents, times the quantity beside it.
    Decimal expected = AggregateUtil::shownAmount(AggregateUtil::priceForQuantity(p1.get(), 2)) * Decimal(2) +
                       AggregateUtil::shownAmount(AggregateUtil::priceForQuantity(p2.get(), 1));
    EXPECT_FALSE(expected.isZero());
    EXPECT_EQ(basket->values[0].total, expected);
    EXPECT_EQ(basket->values[0].failedArticleIds, std::vector<uint32_t>{999999});
    // Each line with the value its row shows, in basket order; the unpriced one without.
    ASSERT_EQ(basket->values[0].lines.size(), 3u);
    // The demo shop's prices include VAT: the shop bills each line as its row shows it.
    const Decimal drills = AggregateUtil::shownAmount(AggregateUtil::priceForQuantity(p1.get(), 2)) * Decimal(2);
    EXPECT_EQ(basket->values[0].lines[0], (BasketLineValue{1, 2, drills, drills, 2}));
    EXPECT_EQ(basket->values[0].lines[2], (BasketLineValue{999999, 1, std::nullopt, std::nullopt, 1}));
    calculator.reset();
    a.ra->shutDown();
}

}  // namespace
