// The basket over a real engine on a temporary data directory: adding, changing and removing lines, limits,
// the article quantities, edit-mode batches, the total, what a restart finds in the store, and what a store damaged
// while the basket (or the favourites) is held keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "model/Basket.h"
#include "model/BulkRecordSource.h"
#include "model/FavoriteList.h"
#include "model/ListPosition.h"
#include "model/RUser.h"
#include "model/User.h"
#include "model/ResourceAccessCalls.h"
#include "model/SyncNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "support/LogCapture.h"

using namespace modeltest;
using namespace positiontest;

namespace {

// Every basket announcement as one line: "1:5" (article id and quantity), "cleared", "changed", "failed".
class BasketRecorder : public BasketPositionListener, public BasketValueListener, public PositionListListener {
public:
    void updatedBasketPosition(const PositionPtr& p, Basket&) override {
        lines.push_back(std::to_string(p->positionArticleId().value_or(0)) + ":" + std::to_string(p->number()));
    }
    void basketStoreFailed(const platform::ErrorPtr&, Basket&) override { lines.push_back("failed"); }
    void updatedBasketValue(const std::optional<Decimal>& v, Basket&) override { values.push_back(v ? v->toString() : "-"); }
    void clearedPositionList(MutablePositionList&) override { lines.push_back("cleared"); }
    void changedPositionList(MutablePositionList&) override { lines.push_back("changed"); }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines, values;
};

// The calculator's loads: counted, never answered, so a test sees how often the total was asked for and
// gives the value itself.
class CountingSource : public BulkRecordSource {
public:
    void loadBulkArticles(const std::vector<uint32_t>&, std::shared_ptr<BulkArticleReceiver>) override { ++asked; }
    void loadBulkPrices(const std::vector<uint32_t>&, std::shared_ptr<BulkPriceReceiver>) override {}
    void loadBulkStocks(const std::vector<uint32_t>&, std::shared_ptr<BulkStockReceiver>) override {}
    int asked = 0;
};

BasketValue valueOf(const char* text) {
    BasketValue v;
    v.total = *Decimal::parse(text);
    return v;
}

using Lines = std::vector<std::string>;

std::string basketContents(const Basket& basket) {
    std::vector<std::string> out;
    for (const auto& p : basket.positions())
        out.push_back(std::to_string(p->positionArticleId().value_or(0)) + ":" + std::to_string(p->number()));
    std::string text;
    for (const auto& s : out) text += (text.empty() ? "" : " ") + s;
    return text;
}

// The test services with a local user, whose changes the basket follows.
class BasketUserServices : public TestServices {
public:
    using TestServices::TestServices;
    std::shared_ptr<User> lUser() override { return user; }
    std::shared_ptr<User> user = std::make_shared<User>();
};

class BasketTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestArticlePosition::registerKind();
        start();
    }
    void TearDown() override {
        basket.reset();
        if (access.ra) access.ra->shutDown();
        Position::unregisterKind(Position::kArticlePositionKind);
    }
    // The application's start: a resource access and the basket over it, reloaded from the store.
    void start(const std::string& shopEntries = {}) {
        services = std::make_shared<BasketUserServices>(shopEntries);
        scope = std::make_unique<ScopedModelServices>(services);
        context = std::make_unique<ScopedAggregateContext>(AggregateContext::overStore(services));
        access = shop.open(binding);
        binding = access.ra->resourceManagerBinding();
        services->setRa(access.ra);
        basket = loadedBasket();
        calculator = std::make_shared<CountingSource>();
        basket->setValueCalculator(BasketValueCalculator::make(basket, calculator, {}));
        recorder = std::make_shared<BasketRecorder>();
        listening.clear();
        listening.push_back(basket->addBasketPositionListener(recorder));
        listening.push_back(basket->addBasketValueListener(recorder));
        listening.push_back(basket->addPositionListListener(recorder));
    }
    void restart(const std::string& shopEntries = {}) {
        basket.reset();
        context.reset();
        scope.reset();
        access.ra->shutDown();
        access = {};
        start(shopEntries);
    }
    // A basket over the test's access whose stored lines are in.
    std::shared_ptr<Basket> loadedBasket() {
        auto made = Basket::make(binding, [this] { return access.ra; });
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return made->isLoaded(); }));
        return made;
    }
    // What a fresh basket over the same store finds (after the writes queued so far).
    std::string stored() { return basketContents(*loadedBasket()); }
    // The answers of the writes queued so far (a refusal among them) have come in.
    void writesAnswered() {
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return access.ra->calls().pending() == 0; }));
        platform::RunLoop::main()->runPending();
    }

    ModelEnvironment env;
    DemoShop shop;
    std::shared_ptr<ResourceManagerBinding> binding;
    DemoShop::Access access;
    std::shared_ptr<BasketUserServices> services;
    std::unique_ptr<ScopedModelServices> scope;
    std::unique_ptr<ScopedAggregateContext> context;
    std::shared_ptr<Basket> basket;
    std::shared_ptr<CountingSource> calculator;
    std::shared_ptr<BasketRecorder> recorder;
    std::vector<platform::Subscription> listening;
};

TEST_F(BasketTest, AddChangeRemoveAndFindTheSameAfterARestart) {
    basket->increasePositionQuantityWithPosition(article(1, 2));
    basket->increasePositionQuantityWithPosition(article(1, 3));
    basket->updatePositionQuantityWithPosition(article(2, 4));
    basket->increasePositionQuantityWithPosition(std::make_shared<TestArticlePosition>(ZDRIdentByteArray::make("x", 1), 1, 6));
    EXPECT_EQ(basketContents(*basket), "1:5 2:4 1:6");
    EXPECT_EQ(basket->quantityForArticleId(1), 11u);
    EXPECT_EQ(basket->quantityForArticleId(2), 4u);
    EXPECT_EQ(basket->articleIdForPositionIdent(TestArticlePosition::identForArticleId(2)), 2u);
    EXPECT_EQ(recorder->take(), (Lines{"1:2", "1:5", "2:4", "1:6"}));

    basket->updatePositionQuantityWithPosition(article(2, 0));
    basket->updatePositionQuantityWithPosition(article(1, 1));
    EXPECT_EQ(basketContents(*basket), "1:1 1:6");
    EXPECT_EQ(basket->quantityForArticleId(2), 0u);
    EXPECT_EQ(basket->quantityForArticleId(1), 7u);
    EXPECT_EQ(basket->articleQuantities().count(2), 0u);
    EXPECT_EQ(recorder->take(), (Lines{"2:4", "1:1"}));
    EXPECT_FALSE(basket->lastStoreError());

    restart();
    EXPECT_EQ(basketContents(*basket), "1:1 1:6");
    EXPECT_EQ(basket->quantityForArticleId(1), 7u);
    EXPECT_EQ(basket->quantityForPosition(*article(1, 0)), 7u);
}

TEST_F(BasketTest, AddingNothingChangesAndWritesNothing) {
    int asked = calculator->asked;
    basket->increasePositionQuantityWithPosition(article(1, 0));
    EXPECT_EQ(basketContents(*basket), "");
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_EQ(calculator->asked, asked);
    EXPECT_EQ(stored(), "");
}

TEST_F(BasketTest, ArticleQuantitiesCountWhatTheLimitLetIn) {
    restart(maxNumberPerArticle(10));
    basket->increasePositionQuantityWithPosition(article(1, 8));
    basket->increasePositionQuantityWithPosition(article(1, 5));
    EXPECT_EQ(basketContents(*basket), "1:10");
    EXPECT_EQ(basket->quantityForArticleId(1), 10u);  // not 13
    basket->increasePositionQuantityWithPosition(article(2, 40));
    EXPECT_EQ(basket->quantityForArticleId(2), 10u);
    basket->updatePositionQuantityWithPosition(article(2, 30));
    EXPECT_EQ(basket->quantityForArticleId(2), 10u);
    EXPECT_EQ(stored(), "1:10 2:10");
}

TEST_F(BasketTest, EditModeEndDeletesAndCancelRestoresWhatIsStored) {
    basket->updatePositionQuantityWithPosition(article(1, 1));
    basket->updatePositionQuantityWithPosition(article(2, 2));
    basket->updatePositionQuantityWithPosition(article(3, 3));
    recorder->take();

    basket->beginMutatingWithNotificationsStrategy(0);
    basket->deletePositionWithArticleId(1);
    basket->deletePositionWithArticleId(2);
    EXPECT_EQ(stored(), "1:1 2:2 3:3");  // deferred to the end of the batch
    basket->cancelMutating();
    EXPECT_EQ(basketContents(*basket), "1:1 2:2 3:3");
    EXPECT_EQ(basket->quantityForArticleId(1), 1u);
    EXPECT_EQ(stored(), "1:1 2:2 3:3");

    basket->beginMutatingWithNotificationsStrategy(1);
    basket->deletePositionWithArticleId(1);
    basket->deletePositionWithArticleId(2);
    int asked = calculator->asked;
    basket->endMutating();
    EXPECT_EQ(calculator->asked, asked + 1);
    EXPECT_EQ(basketContents(*basket), "3:3");
    EXPECT_EQ(stored(), "3:3");
    EXPECT_EQ(basket->quantityForArticleId(2), 0u);
}

TEST_F(BasketTest, ACancelledBatchLeavesMemoryAndStoreAlike) {
    basket->updatePositionQuantityWithPosition(article(1, 2));
    // No removal in the batch: the list keeps the changed quantity and the new line, so the store gets them.
    basket->beginMutatingWithNotificationsStrategy(0);
    basket->updatePositionQuantityWithPosition(article(1, 5));
    basket->increasePositionQuantityWithPosition(article(2, 1));
    basket->cancelMutating();
    EXPECT_EQ(basketContents(*basket), "1:5 2:1");
    EXPECT_EQ(stored(), "1:5 2:1");

    // With a removal the snapshot comes back, and a line added in the batch stays, stored.
    basket->beginMutatingWithNotificationsStrategy(0);
    basket->deletePositionWithArticleId(1);
    basket->increasePositionQuantityWithPosition(article(3, 3));
    basket->cancelMutating();
    EXPECT_EQ(basketContents(*basket), "1:5 2:1 3:3");
    EXPECT_EQ(stored(), "1:5 2:1 3:3");
    EXPECT_EQ(basket->quantityForArticleId(3), 3u);
}

TEST_F(BasketTest, EmptyListAnnouncesEveryLineWithZeroThenCleared) {
    basket->updatePositionQuantityWithPosition(article(1, 1));
    basket->updatePositionQuantityWithPosition(article(2, 2));
    recorder->take();
    basket->emptyList();
    EXPECT_EQ(recorder->take(), (Lines{"1:0", "2:0", "cleared"}));
    EXPECT_EQ(basketContents(*basket), "");
    EXPECT_TRUE(basket->articleQuantities().empty());
    EXPECT_EQ(stored(), "");
}

TEST_F(BasketTest, ARefusedWriteIsReportedAndTheBasketKeepsWhatTheUserPutIn) {
    basket->updatePositionQuantityWithPosition(article(1, 1));
    recorder->take();
    testsupport::LogCapture log;
    // The engine goes (as in a reset): nothing can be written any more.
    access.ra->shutDown();
    basket->increasePositionQuantityWithPosition(article(2, 2));
    EXPECT_EQ(recorder->take(), (Lines{"2:2"}));
    writesAnswered();
    ASSERT_TRUE(basket->lastStoreError());
    EXPECT_EQ(recorder->take(), (Lines{"failed"}));
    // Nothing the user put in is dropped: the order would still hold both lines.
    EXPECT_EQ(basketContents(*basket), "1:1 2:2");
    EXPECT_EQ(basket->soapOrder()->position().size(), 2u);
    EXPECT_TRUE(log.contains("could not store"));

    // A new engine over the same files: the line written before is back, the refused one is not.
    restart();
    EXPECT_EQ(basketContents(*basket), "1:1");
}

// An order message carries a quantity of at most 2,147,483,647: a line never holds more, with no limit
// configured or a setting that limits nothing (negative), so the basket, its bill and the order agree.
TEST_F(BasketTest, ALineHoldsNoMoreThanAnOrderCanCarry) {
    constexpr uint32_t most = 2147483647u;
    for (const std::string& shop : {std::string(), maxNumberPerArticle(-1)}) {
        SCOPED_TRACE(shop);
        restart(shop);
        basket->increasePositionQuantityWithPosition(article(1, 3000000000u));
        basket->increasePositionQuantityWithPosition(article(2, 2000000000u));
        basket->increasePositionQuantityWithPosition(article(2, 2000000000u));
        basket->updatePositionQuantityWithPosition(article(3, 4000000000u));
        EXPECT_EQ(basketContents(*basket), "1:2147483647 2:2147483647 3:2147483647");
        for (uint32_t id : {1u, 2u, 3u}) EXPECT_EQ(basket->quantityForArticleId(id), most) << id;
        auto order = basket->soapOrder();
        ASSERT_EQ(order->position().size(), 3u);
        for (const auto& p : order->position()) EXPECT_EQ(p->quantity().value_or(-1), int32_t(most));
        for (const auto& line : basket->valueLines()) EXPECT_EQ(line.quantity, most);
        // The store gives its lines in an order of its own.
        auto storedLines = stored();
        for (const char* line : {"1:2147483647", "2:2147483647", "3:2147483647"})
            EXPECT_NE(storedLines.find(line), std::string::npos) << storedLines;
        EXPECT_EQ(storedLines.size(), std::string("1:2147483647 2:2147483647 3:2147483647").size());
        basket->emptyList();
        writesAnswered();
    }
    // Also a line added while the stored lines are read, whose write adds the stored quantity to it.
    restart();
    basket->increasePositionQuantityWithPosition(article(2, 2000000000u));
    writesAnswered();
    basket->reload();
    basket->increasePositionQuantityWithPosition(article(2, 2000000000u));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    writesAnswered();
    EXPECT_EQ(basketContents(*basket), "2:2147483647");
    EXPECT_EQ(basket->quantityForArticleId(2), most);
    EXPECT_EQ(stored(), "2:2147483647");
}

TEST_F(BasketTest, TotalsSoapOrderAndValueListeners) {
    int asked = calculator->asked;
    basket->updatePositionQuantityWithPosition(article(3, 1));
    basket->updatePositionQuantityWithPosition(article(1, 2));
    basket->updatePositionQuantityWithPosition(article(2, 3));
    EXPECT_EQ(calculator->asked, asked + 3);  // each write has the total computed again
    basket->valueDidChange(valueOf("12.5"));
    basket->valueDidChange(valueOf("12.5"));  // unchanged: nobody told
    BasketValue partial = valueOf("9");
    partial.failedArticleIds = {2};
    basket->valueDidChange(partial);
    EXPECT_EQ(recorder->values, (Lines{"12.5", "9"}));
    EXPECT_FALSE(basket->valueIsComplete());
    basket->valueDidChange(valueOf("12.5"));
    EXPECT_TRUE(basket->valueIsComplete());
    EXPECT_EQ(basket->basketTotal(), "12.50");
    EXPECT_EQ(basket->basketTotalWithCurrency("CHF"), "CHF 12.50");
    // The total rounds as its lines do: halves away from zero, never to even.
    for (const auto& [value, shown] : {std::pair{"5.385", "5.39"}, {"5.375", "5.38"}, {"0.005", "0.01"}, {"2.0049", "2.00"}}) {
        basket->valueDidChange(valueOf(value));
        EXPECT_EQ(basket->basketTotal(), shown) << value;
    }
    basket->valueDidChange(valueOf("12.5"));

    auto order = basket->soapOrder();
    ASSERT_EQ(order->position().size(), 3u);
    std::vector<int32_t> quantities;
    for (const auto& p : order->position()) quantities.push_back(p->quantity().value_or(-1));
    EXPECT_EQ(quantities, (std::vector<int32_t>{1, 2, 3}));
    auto first = std::dynamic_pointer_cast<webservice::types_ArticlePosition>(order->position()[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first->articleId(), (platform::XmlData{3, 0, 0, 0}));
    EXPECT_FALSE(order->name());
    auto lines = basket->valueLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].articleId, 2u);
    EXPECT_EQ(lines[2].quantity, 3u);

    // Released, the basket is no delegate any more.
    auto calculatorOfBasket = basket->valueCalculator();
    basket.reset();
    EXPECT_TRUE(calculatorOfBasket->delegate().expired());
}

// A login or logout as another account type changes whether VAT is added to the prices: the total is computed
// again and told even when its amount is the same, as for another currency.
TEST_F(BasketTest, AnotherAccountTypeHasTheTotalComputedAgain) {
    basket->updatePositionQuantityWithPosition(article(1, 1));
    basket->valueDidChange(valueOf("107.09"));
    for (int32_t type : {1, 0}) {
        SCOPED_TRACE(type);
        const int asked = calculator->asked;
        const size_t told = recorder->values.size();
        services->user->setAccountType(type);
        EXPECT_EQ(calculator->asked, asked + 1);
        basket->valueDidChange(valueOf("107.09"));
        EXPECT_EQ(recorder->values.size(), told + 1);
    }
    // Another change of the user leaves the total as it is.
    const int asked = calculator->asked;
    services->user->setPriceHidden(true);
    EXPECT_EQ(calculator->asked, asked);
}

// Prices per warehouse follow the user's default warehouse, which a login, the account a checkout brings and a
// logout change: the total is computed again, as the rows show the new warehouse's prices at once.
TEST_F(BasketTest, AnotherDefaultWarehouseHasTheTotalComputedAgain) {
    basket->updatePositionQuantityWithPosition(article(1, 1));
    auto remote = std::make_shared<RUser>();
    auto warehouse = [](const char* id) { return std::optional<ZDRData>(ZDRData::copyOf(std::string_view(id))); };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool computed;
    } steps[] = {
        {"login at W2", [&] { remote->didLoginWarehouseId(warehouse("W2")); }, true},
        {"the account's W1", [&] { remote->setDefaultWarehouseId(warehouse("W1")); }, true},
        {"W1 again", [&] { remote->setDefaultWarehouseId(warehouse("W1")); }, false},
        {"logout", [&] { remote->didLogout(); }, true},
    };
    for (const auto& step : steps) {
        const int asked = calculator->asked;
        step.change();
        if (step.computed) {
            EXPECT_TRUE(platform::RunLoop::runUntil([&] { return calculator->asked == asked + 1; })) << step.name;
        }
        platform::RunLoop::main()->runPending();
        EXPECT_EQ(calculator->asked, asked + (step.computed ? 1 : 0)) << step.name;
    }
}

// A sync's shop record may bring new exchange rates; it is read on the store calls once the sync's end is told
// (as the application asks for it) and held only when that read answers. The total is computed again after that,
// so that it converts at the rates its rows show.
TEST_F(BasketTest, ASyncsShopRecordHasTheTotalComputedAgainOnceItIsHeld) {
    basket->updatePositionQuantityWithPosition(article(1, 1));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return calculator->asked > 0; }));
    struct Reader {
        std::optional<int> askedWhenHeld;
    };
    auto reader = std::make_shared<Reader>();
    auto ra = access.ra;
    auto readsTheShop = platform::NotificationCenter::defaultCenter().addObserver(
        SyncNotification::kSyncFinished, nullptr, [&, ra, reader](const platform::Notification&) {
            ra->calls().run([](ResourceAccess&) {}, std::weak_ptr<Reader>(reader),
                            [&](Reader& held) { held.askedWhenHeld = calculator->asked; });
        });
    platform::NotificationCenter::defaultCenter().post(SyncNotification::kSyncFinished);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return reader->askedWhenHeld.has_value(); }));
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return calculator->asked > *reader->askedWhenHeld; }))
        << "no total computed after the shop record was held";
}

// An order carries the article lines only: once it is placed, those go, and a configured set of parts the
// order could not carry stays in the basket and in the store instead of being emptied with the rest.
TEST_F(BasketTest, APlacedOrderTakesAwayTheLinesItCarriedOnly) {
    ListPosition::registerKind();
    basket->updatePositionQuantityWithPosition(article(1, 2));
    auto parts = std::make_shared<ListPosition>(ZDRIdentByteArray::make("set", 3), 1);
    parts->setName("Shelf set");
    parts->setPositions(std::make_shared<ListPosition::Members>(ListPosition::Members{article(7, 6)}));
    basket->updatePositionQuantityWithPosition(parts);
    basket->updatePositionQuantityWithPosition(article(2, 3));
    ASSERT_EQ(basket->count(), 3u);
    EXPECT_EQ(basket->soapOrder()->position().size(), 2u);

    basket->emptyOrderedLines();
    ASSERT_EQ(basket->count(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ListPosition>(basket->positions()[0]));
    EXPECT_EQ(basket->quantityForArticleId(1), 0u);
    EXPECT_EQ(basket->quantityForArticleId(2), 0u);
    restart();
    ASSERT_EQ(basket->count(), 1u);
    auto kept = std::dynamic_pointer_cast<ListPosition>(basket->positions()[0]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name(), "Shelf set");

    // A basket of article lines only is emptied as before.
    basket->updatePositionQuantityWithPosition(article(3, 1));
    basket->emptyOrderedLines();
    EXPECT_EQ(basket->count(), 1u);
    basket->deletePositionWithIdent(kept->ident());
    basket->updatePositionQuantityWithPosition(article(4, 1));
    recorder->take();
    basket->emptyOrderedLines();
    EXPECT_EQ(basket->count(), 0u);
    EXPECT_EQ(recorder->take(), (Lines{"4:0", "cleared"}));
    EXPECT_EQ(stored(), "");
    Position::unregisterKind(Position::kListPositionKind);
}

// A stored line this version cannot read (here: a set of parts, of a kind it does not know) is not in the basket,
// so no order carries it: emptying the basket after an order leaves it stored, for the version that wrote it.
TEST_F(BasketTest, APlacedOrderLeavesAStoredLineThatCannotBeReadStored) {
    ListPosition::registerKind();
    auto parts = std::make_shared<ListPosition>(ZDRIdentByteArray::make("set", 3), 1);
    parts->setName("Shelf set");
    parts->setPositions(std::make_shared<ListPosition::Members>(ListPosition::Members{article(7, 6)}));
    basket->updatePositionQuantityWithPosition(parts);
    basket->updatePositionQuantityWithPosition(article(1, 2));
    Position::unregisterKind(Position::kListPositionKind);
    restart();
    ASSERT_EQ(basketContents(*basket), "1:2");
    recorder->take();
    basket->emptyOrderedLines(*basket->soapOrder());
    EXPECT_EQ(basket->count(), 0u);
    EXPECT_EQ(recorder->take(), (Lines{"1:0", "cleared"}));

    ListPosition::registerKind();
    restart();
    ASSERT_EQ(basket->count(), 1u);
    auto kept = std::dynamic_pointer_cast<ListPosition>(basket->positions()[0]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name(), "Shelf set");
    Position::unregisterKind(Position::kListPositionKind);
}

// What is put in the basket while the checkout runs (an article handed over by another program) was not
// ordered. Only the quantities the order sent leave; a line added stays, and a line raised keeps the rest.
TEST_F(BasketTest, APlacedOrderLeavesWhatWasPutInWhileItWasSent) {
    basket->updatePositionQuantityWithPosition(article(1, 2));
    basket->updatePositionQuantityWithPosition(article(2, 3));
    basket->increasePositionQuantityWithPosition(std::make_shared<TestArticlePosition>(ZDRIdentByteArray::make("x", 1), 2, 4));
    const auto sent = basket->soapOrder();  // 1:2 2:3 2:4

    basket->updatePositionQuantityWithPosition(article(1, 5));
    basket->updatePositionQuantityWithPosition(article(3, 1));
    basket->emptyOrderedLines(*sent);
    EXPECT_EQ(basketContents(*basket), "1:3 3:1");
    EXPECT_EQ(basket->quantityForArticleId(1), 3u);
    EXPECT_EQ(basket->quantityForArticleId(2), 0u);
    restart();
    EXPECT_EQ(basketContents(*basket), "1:3 3:1");

    // Nothing put in meanwhile: the basket is emptied as before.
    const auto again = basket->soapOrder();
    basket->emptyOrderedLines(*again);
    EXPECT_EQ(basket->count(), 0u);
    EXPECT_EQ(stored(), "");
}

// A line of quantity 0 is never stored by the basket (a quantity of 0 removes the line); one found stored (written by
// another version, or damaged) is left out: it would be a row of nothing, counted in the tab and sent with the order
// as a position of 0.
TEST_F(BasketTest, AStoredLineOfQuantityZeroIsLeftOut) {
    basket->updatePositionQuantityWithPosition(article(1, 2));
    writesAnswered();
    auto zero = article(5, 0);
    ASSERT_TRUE(access.ra->storeBasketPositionSynchronouslyWithId(zero->ident(), *zero, binding->manager()));
    basket->reload();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    EXPECT_EQ(basketContents(*basket), "1:2");
    EXPECT_EQ(basket->count(), 1u);
    EXPECT_EQ(basket->soapOrder()->position().size(), 1u);
    // Added again, the article's line holds what was added.
    basket->increasePositionQuantityWithPosition(article(5, 3));
    writesAnswered();
    EXPECT_EQ(stored(), "1:2 5:3");
}

// How the damage of the basket's store is found while the basket is held (each in a data directory of its own), and
// what the basket holds then.
enum class LossFoundBy { AnotherReader, ItsReload, AnotherReaderDuringAnEdit };
struct LossCase {
    const char* name;
    LossFoundBy foundBy;
    const char* held;
};
void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

// The stores' check for a file cut short while open, on a clock that stands still until the test moves it, so
// that the damage is found at the command the test chooses.
class HeldStoreLossTest : public BasketTest {
protected:
    void SetUp() override {
        *ZDRHashDatabase::fileCheckClockHook() = [now = now_] { return now->load(); };
        BasketTest::SetUp();
    }
    void TearDown() override {
        BasketTest::TearDown();
        *ZDRHashDatabase::fileCheckClockHook() = nullptr;
        ZDRDomainRepair::forgetDeviceDataLosses();
    }
    // The store's file ("33.dat" the basket's, "35.dat" the favourites') is cut inside the record written last
    // (article 3's); the next command of the store finds it cut short, salvages the whole records into a new store
    // and notes the rest lost.
    void cutTheLastLineOff(const std::string& fileName = "33.dat") {
        writesAnswered();
        std::filesystem::path file;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(env.path()))
            if (entry.path().filename() == fileName) file = entry.path();
        ASSERT_FALSE(file.empty());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        const size_t key = bytes.rfind("AAAAAw==");  // article 3's key in its record, the last one written
        ASSERT_NE(key, std::string::npos);
        std::filesystem::resize_file(file, key + 3);
        *now_ += ZDRHashDatabase::kFileCheckIntervalMs;
        ZDRDomainRepair::forgetDeviceDataLosses();
    }
    std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(0);
};
class BasketStoreLossTest : public HeldStoreLossTest, public ::testing::WithParamInterface<LossCase> {};

// Mended fault: the basket's store found damaged while the app ran was told "partly lost", yet the basket went on
// showing every line, and the lines the store lost vanished at the next reload (a sync's end) or start. The basket
// hears the loss and writes back what it holds: found by another reader, by its own reload (what the user added
// while it was out adding to the line put back), or during an edit (written at its end).
TEST_P(BasketStoreLossTest, ALossOfTheStoreIsWrittenBackFromTheBasketHeld) {
    const LossCase& c = GetParam();
    for (uint32_t id = 1; id <= 3; ++id) basket->updatePositionQuantityWithPosition(article(id, id));
    cutTheLastLineOff();
    testsupport::LogCapture log;
    switch (c.foundBy) {
        case LossFoundBy::AnotherReader: EXPECT_EQ(stored(), "1:1 2:2"); break;
        case LossFoundBy::ItsReload:
            basket->reload();
            basket->increasePositionQuantityWithPosition(article(3, 1));
            ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
            break;
        case LossFoundBy::AnotherReaderDuringAnEdit:
            basket->beginMutatingWithNotificationsStrategy(1);
            basket->updatePositionQuantityWithPosition(article(1, 5));
            EXPECT_EQ(stored(), "1:1 2:2");
            basket->endMutating();
            break;
    }
    const auto losses = ZDRDomainRepair::deviceDataLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_TRUE(losses[0].partly);
    writesAnswered();
    EXPECT_TRUE(log.contains("The basket's store lost records")) << testing::PrintToString(log.lines());
    EXPECT_EQ(basketContents(*basket), c.held);
    EXPECT_FALSE(basket->lastStoreError());
    EXPECT_EQ(stored(), c.held);
    restart();
    EXPECT_EQ(basketContents(*basket), c.held);
}

INSTANTIATE_TEST_SUITE_P(
    FoundBy, BasketStoreLossTest,
    ::testing::Values(LossCase{"another reader", LossFoundBy::AnotherReader, "1:1 2:2 3:3"},
                      LossCase{"its reload, a line raised while it is out", LossFoundBy::ItsReload, "1:1 2:2 3:4"},
                      LossCase{"another reader during an edit", LossFoundBy::AnotherReaderDuringAnEdit, "1:5 2:2 3:3"}));

// The same for the favourites: those the store lost while the list was held are stored again from it.
TEST_F(HeldStoreLossTest, AFavouritesStoreLossIsWrittenBackFromTheListHeld) {
    auto favouritesOf = [&](const FavoriteList& list) {
        std::string text;
        for (const auto& p : list.positions())
            text += (text.empty() ? "" : " ") + std::to_string(p->positionArticleId().value_or(0));
        return text;
    };
    auto loadedFavourites = [&] {
        auto list = std::make_shared<FavoriteList>(binding, [this] { return access.ra; });
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return list->isLoaded(); }));
        return list;
    };
    auto held = loadedFavourites();
    for (uint32_t id = 1; id <= 3; ++id) held->addArticlePosition(article(id, 1));
    cutTheLastLineOff("35.dat");
    testsupport::LogCapture log;
    EXPECT_EQ(favouritesOf(*loadedFavourites()), "1 2");
    ASSERT_EQ(ZDRDomainRepair::deviceDataLosses().size(), 1u);
    writesAnswered();
    EXPECT_TRUE(log.contains("The favourites' store lost records")) << testing::PrintToString(log.lines());
    EXPECT_FALSE(held->lastStoreError());
    EXPECT_EQ(favouritesOf(*held), "1 2 3");
    EXPECT_EQ(favouritesOf(*loadedFavourites()), "1 2 3");
}

}  // namespace
