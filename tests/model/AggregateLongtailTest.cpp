// The longtail loader: three bulk loads for a whole id list, answers fed to the articles on the main thread,
// the delegate told once, and completion with what arrived (repeated ids, ids never answered, stale answers).
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <type_traits>
#include <thread>

#include "ModelTestSupport.h"
#include "model/AggregateLongtail.h"
#include "model/RIdList.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "platform/RunLoop.h"
#include "support/VectorWriter.h"

namespace {

// Records told apart by a label kept beside them, whatever their class's layout.
std::map<const void*, std::string>& longtailLabels() {
    // Keyed by the record's address, so a label needs no room in the record class. Nothing is
    // locked: records are also made inside store thread blocks, but fromStoreThread joins that
    // thread before the test's own thread reads here.
    static std::map<const void*, std::string> m;
    return m;
}
// Builds a record of whichever class is asked for and notes its label. The constructor is chosen
// at compile time, as the record classes are not built alike: from ZDRData when the class takes
// it, else by default, else from a zero number.
template <class T>
RecordPtr<T> longtailRecord(const std::string& label) {
    std::shared_ptr<const T> r;
    if constexpr (std::is_constructible_v<T, ZDRData>) r = std::make_shared<const T>(ZDRData::copyOf(std::string_view(label)));
    else if constexpr (std::is_default_constructible_v<T>) r = std::make_shared<const T>();
    else r = std::make_shared<const T>(uint32_t(0));
    // Assigned rather than inserted: a new record may get the address of one already freed, and
    // the old label must then give way.
    longtailLabels()[r.get()] = label;
    return r;
}
// Gives "-" for no record and "?" for a record without a label, so a failed comparison tells an
// absent record from a foreign one.
template <class T>
std::string longtailText(const std::shared_ptr<const T>& r) {
    if (!r) return "-";
    auto it = longtailLabels().find(r.get());
    return it == longtailLabels().end() ? "?" : it->second;
}

// Records what was asked; the test answers through the receivers it was given.
class LongtailBulkSource : public BulkRecordSource {
public:
    // The receiver is kept as its common base type, so one struct serves the three kinds. Holding
    // it shared keeps it usable for late answers, even after the loader that asked is gone.
    struct Request {
        std::vector<uint32_t> ids;
        std::shared_ptr<Receiver> receiver;
    };
    // Notes the request and returns without answering, so the load stays open until the test calls
    // the receiver. The other two kinds do the same.
    void loadBulkArticles(const std::vector<uint32_t>& ids, std::shared_ptr<BulkArticleReceiver> r) override {
        articles.push_back({ids, r});
    }
    void loadBulkPrices(const std::vector<uint32_t>& ids, std::shared_ptr<BulkPriceReceiver> r) override {
        prices.push_back({ids, r});
    }
    void loadBulkStocks(const std::vector<uint32_t>& ids, std::shared_ptr<BulkStockReceiver> r) override {
        stocks.push_back({ids, r});
    }
    // Casts the stored base back to the kind that was put in. The index counts the loads of that
    // kind from 0, so a reset loader's second list is answered through index 1. An index that was
    // not asked throws from at() instead of reading past the end.
    BulkArticleReceiver& articleReceiver(size_t i = 0) { return dynamic_cast<BulkArticleReceiver&>(*articles.at(i).receiver); }
    BulkPriceReceiver& priceReceiver(size_t i = 0) { return dynamic_cast<BulkPriceReceiver&>(*prices.at(i).receiver); }
    BulkStockReceiver& stockReceiver(size_t i = 0) { return dynamic_cast<BulkStockReceiver&>(*stocks.at(i).receiver); }
    std::vector<Request> articles, prices, stocks;
};

// Keeps each call in order instead of a flag, so being told twice fails a comparison just as being
// told the wrong thing does.
class RecordingDelegate : public AggregateLongtailDelegate {
public:
    void loadLongtailSuccessful() override { calls.push_back("successful"); }
    void loadLongtailError() override { calls.push_back("error"); }
    std::vector<std::string> calls;
};

platform::ErrorPtr notFound() { return platform::makeError("ZDRStorage", 404, "not found"); }

// Runs the loader on the main run loop with a clock that moves when a test advances it, so the
// time-out can be tested without waiting. Each test gets a fresh clock, source and delegate, but
// the run loop is shared by all of them and has to be left clean.
class AggregateLongtailTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main()->setClock(clock); }
    void TearDown() override {
        // Queued work runs first, while the fixture's members still exist. Then the delayed calls
        // go, since a time-out left over from this test could otherwise fire in the next one, and
        // the manual clock is taken off last.
        pump();
        platform::RunLoop::main()->cancelDelayed();
        platform::RunLoop::main()->setClock(nullptr);
    }
    void pump() {
        // More than one pass, so that work queued by an earlier pass also gets its turn before the
        // test looks at the result.
        for (int i = 0; i < 3; ++i) platform::RunLoop::main()->runPending();
    }
    // Answers the ids as a store thread would: on a thread of its own.
    template <class F>
    void fromStoreThread(F f) {
        // Joined before pumping: by then the answer has been handed over completely, and blocks
        // may capture the test's locals by reference.
        std::thread(f).join();
        pump();
    }
    std::shared_ptr<AggregateLongtail> make(const std::vector<uint32_t>& ids) {
        // The last argument is the answer time-out in seconds; the tests that advance the clock by
        // 29, 1 or 60 depend on it.
        return AggregateLongtail::make(ids, delegate, source, 30);
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<LongtailBulkSource> source = std::make_shared<LongtailBulkSource>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Passes 1001 ids of which 1000 are distinct, and leaves one of the 3000 expected answers out, so
// that the time-out alone can end the wait.
TEST_F(AggregateLongtailTest, AThousandIdsWithARepeatedAndAnUnansweredIdComplete) {
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 1000; ++id) ids.push_back(id);
    ids.push_back(500);  // repeated
    const uint32_t silent = 777;  // the server never names it for prices
    auto loader = make(ids);

    // One load per kind, over the distinct ids; one article per distinct id, in order.
    ASSERT_EQ(source->articles.size(), 1u);
    ASSERT_EQ(source->prices.size(), 1u);
    ASSERT_EQ(source->stocks.size(), 1u);
    EXPECT_EQ(source->articles[0].ids.size(), 1000u);
    // Compares the order as well as the members, so all kinds are asked with the same list.
    EXPECT_EQ(source->prices[0].ids, source->articles[0].ids);
    ASSERT_EQ(loader->objectList().size(), 1000u);
    // Index 499 holds id 500 and index 999 holds id 1000: the repeated id neither adds an article
    // nor shifts the others.
    EXPECT_EQ(loader->objectList()[499]->articleId(), 500u);
    EXPECT_EQ(loader->objectList()[999]->articleId(), 1000u);

    // Answers in several parts, out of order, from the store thread.
    auto part = [&](uint32_t from, uint32_t to, bool skipSilent) {
        RecordsById<RArticle> articles;
        RecordsById<RPrice> prices;
        RecordsById<RStock> stocks;
        for (uint32_t id = from; id <= to; ++id) {
            articles[id] = longtailRecord<RArticle>("article " + std::to_string(id));
            // The silent id gets neither a record nor an error. An error would count as an answer
            // and the loader would not have to wait.
            if (!(skipSilent && id == silent)) prices[id] = longtailRecord<RPrice>("price " + std::to_string(id));
            stocks[id] = longtailRecord<RStock>("stock " + std::to_string(id));
        }
        source->stockReceiver().setBulkStocks(stocks, {}, std::nullopt);
        source->priceReceiver().setBulkPrices(prices, {}, std::nullopt);
        source->articleReceiver().setBulkArticles(articles, {}, std::nullopt);
    };
    // The upper half comes first and contains 777. After both parts 1000 articles, 1000 stocks and
    // 999 prices have arrived, so one missing price holds back the whole list.
    fromStoreThread([&] { part(501, 1000, true); });
    fromStoreThread([&] { part(1, 500, true); });
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_FALSE(loader->isComplete());
    EXPECT_EQ(longtailText(loader->articleForArticleId(500)->price()), "price 500");
    EXPECT_EQ(longtailText(loader->articleForArticleId(1000)->stock()), "stock 1000");

    // The wait ends after the answer time-out: the loader completes with what arrived.
    clock->advanceSeconds(29);
    pump();
    EXPECT_TRUE(delegate->calls.empty());
    // Second 30 is reached exactly here; at 29 the delegate had still heard nothing.
    clock->advanceSeconds(1);
    pump();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"error"});
    EXPECT_TRUE(loader->isComplete());
    EXPECT_TRUE(loader->hasErrors());
    auto unanswered = loader->articleForArticleId(silent);
    ASSERT_TRUE(unanswered->priceError());
    // No server error came for this id: the loader itself enters one for the price that stayed
    // out. The article and stock that did arrive for the same id are left as they are.
    EXPECT_EQ(unanswered->priceError()->code(), AggregateLongtail::kErrorNotAnswered);
    EXPECT_EQ(longtailText(unanswered->article()), "article 777");
    EXPECT_FALSE(unanswered->stockError());

    // A late answer still fills the article, and tells no one again.
    fromStoreThread([&] { source->priceReceiver().setBulkPrices({{silent, longtailRecord<RPrice>("late")}}, {}, std::nullopt); });
    EXPECT_EQ(longtailText(unanswered->price()), "late");
    EXPECT_EQ(delegate->calls.size(), 1u);
}

// Small lists whose answers tell the delegate one thing each.
struct LongtailCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<uint32_t> ids;
    // Each step answers one kind: 'a', 'p' or 's', the ids with records, the ids with errors, the follow-ups.
    struct Step {
        char kind;
        std::vector<uint32_t> records, errors, followUps;
    };
    // Sent in this order, one store thread per step. The list must complete with the last step and
    // not sooner, since the test checks before each step that nobody was told.
    std::vector<Step> steps;
    bool resetDelegateFirst;
    // Everything the delegate hears in the whole case, in order; empty when it must hear nothing.
    std::vector<std::string> told;
};

// GoogleTest finds this by its name and argument type and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const LongtailCase& c, std::ostream* os) { *os << c.name; }

class LongtailCases : public AggregateLongtailTest, public ::testing::WithParamInterface<LongtailCase> {};

TEST_P(LongtailCases, TellTheDelegateOnceAfterTheLastAnswer) {
    const LongtailCase& c = GetParam();
    auto loader = make(c.ids);
    if (c.resetDelegateFirst) loader->resetDelegate();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const auto& step = c.steps[i];
        EXPECT_TRUE(delegate->calls.empty()) << "told before step " << i;
        ErrorsById errors;
        for (uint32_t id : step.errors) errors[id] = notFound();
        FollowUpIds followUps;
        // Stays unset when the step names none, which matches the std::nullopt the other tests
        // pass.
        if (!step.followUps.empty()) followUps = step.followUps;
        fromStoreThread([&] {
            if (step.kind == 'a') {
                RecordsById<RArticle> r;
                for (uint32_t id : step.records) r[id] = longtailRecord<RArticle>("a" + std::to_string(id));
                source->articleReceiver().setBulkArticles(r, errors, followUps);
            } else if (step.kind == 'p') {
                RecordsById<RPrice> r;
                for (uint32_t id : step.records) r[id] = longtailRecord<RPrice>("p" + std::to_string(id));
                source->priceReceiver().setBulkPrices(r, errors, followUps);
            } else {
                RecordsById<RStock> r;
                for (uint32_t id : step.records) r[id] = longtailRecord<RStock>("s" + std::to_string(id));
                source->stockReceiver().setBulkStocks(r, errors, followUps);
            }
        });
    }
    // The empty list has no steps and so has not been pumped yet; this lets anything still queued
    // reach the delegate before the comparison.
    pump();
    EXPECT_EQ(delegate->calls, c.told);
    // Whatever the delegate heard, every record that came for an id asked is in its article.
    for (const auto& step : c.steps)
        for (uint32_t id : step.records) {
            auto article = loader->articleForArticleId(id);
            // An id that was not asked has no article at all, even though a record was sent for
            // it: with the list {1}, id 9 must give null.
            if (!AggregateLongtail::arrayWithIdsContainsId(c.ids, id)) {
                EXPECT_FALSE(article) << id;
                continue;
            }
            ASSERT_TRUE(article) << id;
            auto got = step.kind == 'a' ? longtailText(article->article()) : step.kind == 'p' ? longtailText(article->price())
                                                                                       : longtailText(article->stock());
            // The label is rebuilt from the kind and the id, so the stock record for id 3 must
            // read "s3". A record put under the wrong kind or the wrong article shows up here.
            EXPECT_EQ(got, std::string(1, step.kind) + std::to_string(id));
            bool followUp = std::find(step.followUps.begin(), step.followUps.end(), id) != step.followUps.end();
            bool flag = step.kind == 'a' ? article->articleHasFollowUp()
                                         : step.kind == 'p' ? article->priceHasFollowUp() : article->stockHasFollowUp();
            // Looked at after all steps, so a case should answer an id once per kind. Follow-ups
            // belong to single ids: when articles 1 and 2 come with follow-up {1}, only article 1
            // carries the flag, and a later part for other ids does not clear it.
            EXPECT_EQ(flag, followUp) << id;
        }
}

// The case in parts needs all five steps: articles 1 and 2 come second, and article 3 is the last
// of nine answers. An error completes an id just as a record does, but turns the outcome into
// "error", as stock 2 shows. The error for id 8 has no such effect, because 8 was not asked. After
// resetDelegate the records are still fed to the articles; just the telling is gone.
INSTANTIATE_TEST_SUITE_P(
    Answers, LongtailCases,
    ::testing::Values(
        LongtailCase{"EmptyListIsToldAtOnce", {}, {}, false, {"successful"}},
        LongtailCase{"AllThreeKindsAnswered",
             {1, 2, 3},
             {{'a', {1, 2, 3}, {}, {}}, {'p', {1, 2, 3}, {}, {}}, {'s', {1, 2, 3}, {}, {}}},
             false,
             {"successful"}},
        LongtailCase{"AnswersInPartsAndFollowUps",
             {1, 2, 3},
             {{'s', {3}, {}, {3}}, {'a', {1, 2}, {}, {1}}, {'p', {1, 2, 3}, {}, {}}, {'s', {1, 2}, {}, {}}, {'a', {3}, {}, {}}},
             false,
             {"successful"}},
        LongtailCase{"OneStockError",
             {1, 2, 3},
             {{'a', {1, 2, 3}, {}, {}}, {'p', {1, 2, 3}, {}, {}}, {'s', {1, 3}, {2}, {}}},
             false,
             {"error"}},
        LongtailCase{"AnswersForIdsNotAskedAreIgnored",
             {1},
             {{'a', {1, 9}, {8}, {}}, {'p', {1}, {}, {}}, {'s', {1}, {}, {}}},
             false,
             {"successful"}},
        LongtailCase{"AfterResetDelegateNobodyIsTold",
             {1},
             {{'a', {1}, {}, {}}, {'p', {1}, {}, {}}, {'s', {1}, {}, {}}},
             true,
             {}}),
    [](const ::testing::TestParamInfo<LongtailCase>& info) { return std::string(info.param.name); });

// Id 2 is in both lists, so the id alone cannot show that an answer is stale. What tells them
// apart is the receiver, which belongs to the load it was made for.
TEST_F(AggregateLongtailTest, AnswersOfAnEarlierListAreDropped) {
    auto loader = make({1, 2});
    loader->resetArticleIds({2, 3});
    ASSERT_EQ(source->articles.size(), 2u);
    // The first list's loads answer late: nothing of them reaches the new articles.
    fromStoreThread([&] {
        source->articleReceiver(0).setBulkArticles({{2, longtailRecord<RArticle>("old")}}, {}, std::nullopt);
        // Id 3 is sent as an error through the old receiver although the first list never had it;
        // the new article 3 must not pick it up.
        source->priceReceiver(0).setBulkPrices({{2, longtailRecord<RPrice>("old")}}, {{3, notFound()}}, std::nullopt);
        source->stockReceiver(0).setBulkStocks({{2, longtailRecord<RStock>("old")}}, {}, std::nullopt);
    });
    EXPECT_EQ(longtailText(loader->articleForArticleId(2)->article()), "-");
    EXPECT_FALSE(loader->articleForArticleId(3)->priceError());
    EXPECT_TRUE(delegate->calls.empty());
    fromStoreThread([&] {
        RecordsById<RArticle> a{{2, longtailRecord<RArticle>("new")}, {3, longtailRecord<RArticle>("new")}};
        RecordsById<RPrice> p{{2, longtailRecord<RPrice>("new")}, {3, longtailRecord<RPrice>("new")}};
        RecordsById<RStock> s{{2, longtailRecord<RStock>("new")}, {3, longtailRecord<RStock>("new")}};
        source->articleReceiver(1).setBulkArticles(a, {}, std::nullopt);
        source->priceReceiver(1).setBulkPrices(p, {}, std::nullopt);
        source->stockReceiver(1).setBulkStocks(s, {}, std::nullopt);
    });
    // The six answers of the second list complete it. Had the dropped answers been counted, the
    // delegate would have been told before these came.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"successful"});
    EXPECT_EQ(longtailText(loader->articleForArticleId(2)->article()), "new");
    // The time-out of the first list does not end the second one, nor does the second's fire later.
    clock->advanceSeconds(60);
    pump();
    EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(AggregateLongtailTest, ALoaderGoneBeforeItsAnswersIsNotReached) {
    auto loader = make({1});
    // The reference outlives the loader because the source's request list shares ownership of the
    // receiver.
    auto& receiver = source->articleReceiver();
    std::weak_ptr<AggregateLongtail> weak = loader;
    loader.reset();
    EXPECT_TRUE(weak.expired());  // the pending loads do not keep it
    fromStoreThread([&] { receiver.setBulkArticles({{1, longtailRecord<RArticle>("a")}}, {}, std::nullopt); });
    // Goes past the 30 second time-out too, so neither the late answer nor the end of the wait may
    // reach the delegate, which the fixture still holds.
    clock->advanceSeconds(60);
    pump();
    EXPECT_TRUE(delegate->calls.empty());
}

// Over the synced demo shop: records found, one id the shop does not have, and the repeated id, all through
// the resource access's three bulk loads.
TEST(AggregateLongtailOverTheDemoShop, CompletesWithWhatArrived) {
    // Does not use the fixture: the run loop keeps its own clock here, and the answers come from a
    // real resource access instead of the recording source.
    modeltest::ModelEnvironment env;
    modeltest::DemoShop shop;
    modeltest::NotificationLog log;
    auto a = shop.open(nullptr, demo::kDemoShopId);
    ASSERT_TRUE(a.ra->syncWithShopId(demo::kDemoShopId));
    // The sync has to end before the loader asks, since the records expected below come from it.
    ASSERT_TRUE(log.waitForEnd());
    auto delegate = std::make_shared<RecordingDelegate>();
    // Five ids with 3 repeated make four articles. No time-out is passed, so the loader's default
    // applies.
    auto loader = AggregateLongtail::make({3, 5, 3, 999999, 7}, delegate, BulkRecordSource::over(a.ra));
    // Keeps the main run loop going while it waits; the answers reach the articles there, so a
    // plain blocking wait would not see the list complete.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return loader->isComplete(); }));
    // One unknown id is enough for "error", yet the other three articles still have their records.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"error"});
    ASSERT_EQ(loader->objectList().size(), 4u);
    EXPECT_TRUE(loader->articleForArticleId(5)->article());
    EXPECT_TRUE(loader->articleForArticleId(7)->price());
    EXPECT_TRUE(loader->articleForArticleId(3)->stock());
    EXPECT_TRUE(loader->articleForArticleId(999999)->articleError());
    // Shut down while the environment and the shop it was opened from still exist; both are
    // destroyed at the end of the test.
    a.ra->shutDown();
}

TEST(RIdListTest, ReadsItsIdsAndRefusesACutRecord) {
    // The count comes first, then the ids, four bytes each with the low byte first: 0x10, 0x27
    // reads as 16 + 39 * 256 = 10000. The last id is the largest a uint32_t holds and must not be
    // taken for a negative number or an end mark.
    const uint8_t bytes[] = {3, 0, 0, 0, 1, 0, 0, 0, 0x10, 0x27, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    RIdList list(buffer);
    EXPECT_EQ(list.ids(), (std::vector<uint32_t>{1, 10000, 0xFFFFFFFF}));
    testsupport::VectorWriter w;
    list.writeToWriter(w);
    // Writing gives back the same 16 bytes, four for the count and twelve for three ids.
    EXPECT_EQ(w.data, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    // A huge count over a few bytes: refused by the reader, nothing sized from the count.
    const uint8_t cut[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
    ZDRInMemoryBuffer cutBuffer{std::span<const uint8_t>(cut)};
    // Any exception will do: what matters is that the constructor fails and leaves no half-read
    // list.
    EXPECT_ANY_THROW(RIdList{cutBuffer});
}

}  // namespace
