/*
 * Checks how an article aggregate asks for its records, takes them in, tells its listeners and
 * derives values such as quantities, delivery state and cart icon key from them. Requests are read
 * back through `loads` as strings of a record kind and a key, and the tests play the store's part
 * by calling the aggregate's setters inside `deliverFromStoreThread`. Most tests follow one path:
 * make an aggregate, add listeners, compare the requests, deliver records, then compare what the
 * recorder noted. `loads`, `services` and `basket` come from the fixture and are shared with the
 * aggregates, so a test clears or fills them before the step it measures.
 */
#include "AggregateTestSupport.h"
#include "model/AggregateImage.h"
#include "model/RArticleDetail.h"
#include "model/ResourceIds.h"

using namespace aggregatetest;

namespace {

// One object listens for every kind of record and writes to a single list, so a test can check the
// order across kinds as well as the content. Of the failures only the article's is written down; a
// failed price or icon leaves no line.
class ArticleRecorder : public ArticleListener, public PriceListener, public StockListener, public PackagingListener,
                 public IconListener, public ImageListener {
public:
    std::vector<std::string> lines;
    // Starts true and can only turn false: one call off the main thread keeps it false for the
    // rest of the test, whatever follows.
    bool allOnMain = true;
    void note(std::string line) {
        allOnMain = allOnMain && platform::RunLoop::isMainThread();
        lines.push_back(std::move(line));
    }
    void updatedArticle(const RecordPtr<RArticle>& a, AggregateObject&) override { note("article " + a->name()); }
    void loadArticleError(const platform::ErrorPtr& e, AggregateObject&) override {
        note("article error " + std::to_string(e->code()));
    }
    void updatedPrice(const RecordPtr<RPrice>& p, AggregateObject&) override { note("price " + std::to_string(p->price())); }
    void updatedStock(const RecordPtr<RStock>&, AggregateObject&) override { note("stock"); }
    void updatedPackaging(const RecordPtr<RPackaging>& p, AggregateObject&) override { note("packaging " + p->name()); }
    void updatedIcon(const RecordPtr<RImage>& i, AggregateObject&) override { note("icon " + std::to_string(i->bytes().size())); }
    void updatedImage(const RecordPtr<RImage>& i, AggregateObject&) override { note("image " + std::to_string(i->bytes().size())); }
};

// The recorder notes an image by its byte count alone, so tests give images different sizes to
// tell them apart. The bytes themselves carry no meaning.
RecordPtr<RImage> articleImageOfSize(size_t n) { return std::make_shared<const RImage>(ZDRData::copyOf(std::string(n, char(1)))); }

using AggregateArticleTest = AggregateFixture;

}  // namespace

TEST_F(AggregateArticleTest, FromAnIdLoadsArticlePriceAndStockAndTellsEachChangeOnceOnTheMainThread) {
    // Making the aggregate from a bare id already asks for its records. Compared with the later
    // test that hands records in, the kinds read as 1 for the article, 2 for the price and 3 for
    // the stock.
    auto aggregate = AggregateArticle::make(42);
    auto recorder = std::make_shared<ArticleRecorder>();
    // The handles stay in locals to the end of the test, because releasing a handle ends delivery
    // to its listener.
    auto articleListening = aggregate->addArticleListener(recorder);
    auto priceListening = aggregate->addPriceListener(recorder);
    auto stockListening = aggregate->addStockListener(recorder);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 42", "2 42", "3 42"}));

    // Before the article: neutral quantity rules, nothing more asked for on a second read.
    EXPECT_EQ(aggregate->article(), nullptr);
    EXPECT_EQ(aggregate->status(), AggregateSlot::kLoading);
    EXPECT_EQ(aggregate->quantityStep(), 1u);
    EXPECT_EQ(aggregate->maxQuantity(), 255);
    EXPECT_EQ(aggregate->packaging(), nullptr);  // keyed by the article's packaging: not asked for yet
    EXPECT_EQ(loads->count(), 3u);

    // Here 6 is the quantity step, 255 the article's own limit and 77 the packaging id; 42 names
    // the article the record belongs to. The expectations follow directly after the deliveries, so
    // the listeners must have been told by the time `deliverFromStoreThread` returns.
    deliverFromStoreThread([&] { aggregate->setArticle(article("Bolt", 6, 255, 77), 42, false); });
    deliverFromStoreThread([&] { aggregate->setPrice(std::make_shared<const RPrice>(1999u, 80), 42, false); });
    deliverFromStoreThread([&] { aggregate->setStock(std::make_shared<const StockStub>(5, 5, 0), 42, false); });
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"article Bolt", "price 1999", "stock"}));
    EXPECT_TRUE(recorder->allOnMain);
    EXPECT_EQ(aggregate->status(), AggregateSlot::kLoaded);
    // Nobody set an amount: it starts at one quantity step, so a step of 6 gives 6.
    EXPECT_EQ(aggregate->amount(), 6);
    EXPECT_EQ(aggregate->quantityStep(), 6u);
    EXPECT_EQ(aggregate->name(), "Bolt");

    // The packaging is asked for by the article's packaging id, once.
    loads->clear();
    EXPECT_EQ(aggregate->packaging(), nullptr);
    EXPECT_EQ(aggregate->packaging(), nullptr);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"13 77"}));

    // A follow-up copy replaces the record and is told again; a failure of a later copy keeps the record.
    deliverFromStoreThread([&] { aggregate->setArticle(article("Bolt M6", 6), 42, false); });
    deliverFromStoreThread([&] {
        aggregate->loadArticleError(platform::makeError("ZDRStorageError", 100000, "gone"), 42);
    });
    EXPECT_EQ(aggregate->article()->name(), "Bolt M6");
    EXPECT_EQ(recorder->lines.back(), "article error 100000");
    // Three first deliveries, the second article copy and the error make 5. The packaging was
    // asked for but never answered, so it adds no line.
    EXPECT_EQ(recorder->lines.size(), 5u);
}

TEST_F(AggregateArticleTest, ListenersThatWentAwayAreNotCalled) {
    auto aggregate = AggregateArticle::make(1);
    auto gone = std::make_shared<ArticleRecorder>();
    auto stays = std::make_shared<ArticleRecorder>();
    auto goneListening = aggregate->addArticleListener(gone);
    auto staysListening = aggregate->addArticleListener(stays);
    // Drops the test's only owning pointer while the handle stays alive. Delivery therefore has to
    // cope with a listener that vanished without releasing its handle, and must still reach the
    // one registered after it.
    gone.reset();
    deliverFromStoreThread([&] { aggregate->setArticle(article("A"), 1, false); });
    EXPECT_EQ(stays->lines, (std::vector<std::string>{"article A"}));
}

// A listener stops hearing when its handle is released, also when another listener releases it during the
// delivery it would have been part of.
TEST_F(AggregateArticleTest, ReleasedHandleEndsDeliveryAlsoDuringADelivery) {
    auto aggregate = AggregateArticle::make(1);
    struct Releasing : ArticleRecorder {
        // Points at the handle of another listener and may be set only once that handle exists;
        // while null, the class behaves as a plain recorder.
        platform::Subscription* release = nullptr;
        void updatedArticle(const RecordPtr<RArticle>& a, AggregateObject& o) override {
            ArticleRecorder::updatedArticle(a, o);
            if (release) release->reset();
        }
    };
    auto first = std::make_shared<Releasing>();
    auto second = std::make_shared<ArticleRecorder>();
    auto firstListening = aggregate->addArticleListener(first);
    auto secondListening = aggregate->addArticleListener(second);
    // `first` was registered before `second` and must be told first for this to work: it releases
    // the second handle in the middle of the delivery, and `second` must then be skipped although
    // it was still registered when the delivery began.
    first->release = &secondListening;
    deliverFromStoreThread([&] { aggregate->setArticle(article("A"), 1, false); });
    EXPECT_EQ(first->lines, (std::vector<std::string>{"article A"}));
    EXPECT_TRUE(second->lines.empty());
    // Both recorders are still alive from here on, so the silence about "B" comes from the
    // released handles and not from listeners that are gone.
    firstListening.reset();
    deliverFromStoreThread([&] { aggregate->setArticle(article("B"), 1, false); });
    EXPECT_EQ(first->lines, (std::vector<std::string>{"article A"}));
    EXPECT_TRUE(second->lines.empty());
}

TEST_F(AggregateArticleTest, WithItsRecordsAtHandItAnswersAtOnceAndLoadsOnlyWhatIsMissing) {
    // The article's arguments are name, step, limit and packaging id. With article and stock
    // handed in, only the price (kind 2) is left to load, and step, amount and limit can be read
    // without any delivery.
    auto withStock = AggregateArticle::make(7, article("Nut", 3, 20, std::nullopt), std::make_shared<const StockStub>(1, 1, 0));
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"2 7"}));
    EXPECT_EQ(withStock->quantityStep(), 3u);
    EXPECT_EQ(withStock->amount(), 3);
    EXPECT_EQ(withStock->maxQuantity(), 20);
    // No packaging id: nothing to load, ever.
    EXPECT_EQ(withStock->packaging(), nullptr);
    EXPECT_EQ(loads->count(), 1u);

    loads->clear();
    // The result is not kept, because the requests are already recorded when `make` returns.
    AggregateArticle::make(8, article("Washer"));
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"2 8", "3 8"}));
}

TEST_F(AggregateArticleTest, QuantityRules) {
    // No limit on the article: the shop's "maxNumberPerArticle", else the largest quantity.
    auto free = AggregateArticle::make(1, article("A", 1, 255));
    EXPECT_EQ(free->maxQuantity(), 2147483647);
    // Set after the aggregate was made and after a first read, yet the next read gives 99: the
    // limit must not be fixed at construction or kept from an earlier read.
    services->setEntries("<integer name=\"maxNumberPerArticle\" value=\"99\"/>");
    EXPECT_EQ(free->maxQuantity(), 99);
    // 150 lies above the limit of 99 just configured; after `verifyAmountIndex` the amount is the
    // limit itself.
    free->setAmount(150);
    free->verifyAmountIndex();
    EXPECT_EQ(free->amount(), 99);

    // Counted in steps when quantity steps are invisible: ceil(quantity / step).
    services->setEntries("<boolean name=\"invisibleQtyStep\" value=\"true\"/>");
    auto stepped = AggregateArticle::make(2, article("B", 3));
    // 10 pieces in steps of 3 are three full steps and a started one, so 4; 9 pieces below are
    // exactly 3.
    basket->byArticle[2] = 10;
    EXPECT_EQ(stepped->quantityInBasket(), 4u);
    basket->byArticle[2] = 9;
    EXPECT_EQ(stepped->quantityInBasket(), 3u);
    // 4000000000 / 3 is 1333333333.3, rounded up to 1333333334. The quantity does not fit a signed
    // 32-bit integer, so a narrower or signed type on the way would spoil the result.
    basket->byArticle[2] = 4000000000u;  // no cut to 16 or 31 bits
    EXPECT_EQ(stepped->quantityInBasket(), 1333333334u);
    // A step of 0 must not reach the division; the quantity comes back uncut, as with a step of 1.
    auto zeroStep = AggregateArticle::make(3, article("C", 0));
    basket->byArticle[3] = 5;
    EXPECT_EQ(zeroStep->quantityInBasket(), 5u);

    // A name of blanks gives the description.
    EXPECT_EQ(AggregateArticle::make(4, article(" \n\t"))->name(), "described  \n\t");
}

TEST_F(AggregateArticleTest, DeliveryStateByTheStocksStateId) {
    services->shop = std::make_shared<RShop>(std::vector<RCurrency>{},
                                             std::vector<RDeliveryState>{RDeliveryState({}, "today", 0, 0),
                                                                         RDeliveryState({}, "next week", 1, 1)},
                                             std::vector<uint32_t>{}, std::vector<RWarehouse>{});
    // Builds a new aggregate for each id, so no answer can be carried over from the one before.
    // The stub's last argument is the delivery state id; 2 matches neither of the shop's two
    // states and gives "UNKNOWN".
    auto state = [&](uint32_t id) {
        return AggregateArticle::make(1, article("A"), std::make_shared<const StockStub>(1, 1, 0, false, id))->deliveryState();
    };
    EXPECT_EQ(state(0), "today");
    EXPECT_EQ(state(1), "next week");
    EXPECT_EQ(state(2), "UNKNOWN");
    EXPECT_EQ(AggregateArticle::make(1, article("A"))->deliveryState(), "today");  // no stock: id 0
}

// The decision depends on its inputs alone, so this test needs no fixture. With the basket
// counted, the favourite warehouse is tried first, then all warehouses, then what is on order: 5
// at the favourite less 4 in the basket leaves 1, "star"; less 5 it leaves none, but 9 in all
// still leave 4, "instock". The simple mode ignores the basket, so 3 in stock with 10 in the
// basket is still "instock", and missing information gives "locked" where the other mode gives
// "outofstock".
TEST(AggregateArticleCartIcon, DecisionTableInBothModes) {
    using In = AggregateArticle::CartIconInputs;
    // The favourite's stock is a 16-bit number with two reserved values for "no information" and
    // "unlimited". The totals are a type of their own that marks these cases separately, which
    // lets them count past 16 bits.
    const int16_t none = RStock::kNoValue, unlimited = RStock::kUnlimited;
    const StockTotal unknown{}, endless = StockTotal::unlimitedTotal();
    auto n = [](int64_t count) { return StockTotal{count, false, false}; };
    struct Case {
        const char* name;
        // Fields a row leaves out keep the defaults of `CartIconInputs`; rows that do not mention
        // `hasStock` rely on it being true. Designated initializers must follow the order in which
        // the struct declares its fields.
        In in;
        const char* expected;
    } cases[] = {
        // Rules before either mode.
        {"no stock record", {.hasStock = false, .basketDependent = true}, "unknown"},
        {"no stock record, simple", {.hasStock = false}, "unknown"},
        {"locked first", {.locked = true, .preferred = 5, .all = n(5), .greyed = true, .basketDependent = true}, "locked"},
        // Basket-dependent mode.
        {"greyed", {.preferred = 5, .all = n(5), .greyed = true, .basketDependent = true}, "disabled"},
        {"favourite warehouse", {.preferred = 5, .all = n(5), .basket = 4, .basketDependent = true}, "star"},
        {"favourite used up, others have", {.preferred = 5, .all = n(9), .basket = 5, .basketDependent = true}, "instock"},
        {"favourite unlimited, big basket", {.preferred = unlimited, .all = endless, .basket = 100000, .basketDependent = true}, "star"},
        {"no information at favourite is no star", {.preferred = none, .all = n(3), .basket = 0, .basketDependent = true}, "instock"},
        {"totals beyond 16 bits", {.preferred = 0, .all = n(100000), .basket = 70000, .basketDependent = true}, "instock"},
        {"nothing anywhere", {.preferred = 0, .all = n(0), .ordered = n(0), .basketDependent = true}, "outofstock"},
        {"no information anywhere", {.preferred = none, .all = unknown, .ordered = unknown, .basketDependent = true}, "outofstock"},
        {"ordered covers the basket", {.preferred = 0, .all = n(2), .ordered = n(5), .basket = 4, .basketDependent = true}, "ordered"},
        {"ordered without stock information", {.preferred = none, .all = unknown, .ordered = n(5), .basket = 1, .basketDependent = true}, "ordered"},
        {"unlimited on order", {.preferred = 0, .all = n(0), .ordered = endless, .basket = 9, .basketDependent = true}, "ordered"},
        {"basket takes it all", {.preferred = 0, .all = n(2), .ordered = n(1), .basket = 3, .basketDependent = true}, "outofstock"},
        {"negative stock", {.preferred = -4, .all = n(-4), .ordered = n(0), .basket = 0, .basketDependent = true}, "outofstock"},
        {"negative stock, some ordered", {.preferred = -4, .all = n(-4), .ordered = n(6), .basket = 1, .basketDependent = true}, "ordered"},
        // Simple mode: the favourite warehouse alone.
        {"simple greyed", {.preferred = 5, .greyed = true}, "disabled"},
        {"simple zero", {.preferred = 0, .all = n(9)}, "outofstock"},
        {"simple unlimited", {.preferred = unlimited}, "instock"},
        {"simple no information", {.preferred = none, .all = n(9)}, "locked"},
        {"simple some", {.preferred = 3, .basket = 10}, "instock"},
        {"simple negative", {.preferred = -1, .all = n(5)}, "outofstock"},
    };
    // Compares the characters, not the pointers, and prints the row's name, since a failure in a
    // loop would not show which row it belongs to. The remaining rows still run.
    for (const auto& c : cases) EXPECT_STREQ(AggregateArticle::cartIconDecision(c.in), c.expected) << c.name;
}

TEST_F(AggregateArticleTest, CartIconKeyFollowsStockBasketAndConfiguration) {
    // The second entry replaces the key for the favourite warehouse, "star" in the table above,
    // with "fav". Outcomes without an entry, such as "outofstock", keep their built-in key.
    services->setEntries("<boolean name=\"cartIconKeyDependentOnBasketQuantity\" value=\"true\"/>"
                         "<string name=\"cartIconKeyInStockFavorite\" value=\"fav\"/>");
    auto aggregate = AggregateArticle::make(5);
    EXPECT_EQ(aggregate->cartIconKey(), "unknown");
    deliverFromStoreThread([&] { aggregate->setStock(std::make_shared<const StockStub>(5, 5, 0), 5, false); });
    EXPECT_EQ(aggregate->cartIconKey(), "fav");  // a new key: kept until the flag is set again
    EXPECT_FALSE(aggregate->needsCartIconRefresh());
    // All 5 pieces are now in the basket, which would mean "outofstock", but a change in the
    // basket does not by itself make the aggregate work the key out again.
    basket->byArticle[5] = 5;
    EXPECT_EQ(aggregate->cartIconKey(), "fav");  // the basket change is not seen yet
    aggregate->setNeedsCartIconRefresh();
    EXPECT_EQ(aggregate->cartIconKey(), "outofstock");
    // The same outcome again leaves the flag set, so the next read looks again.
    aggregate->setNeedsCartIconRefresh();
    EXPECT_EQ(aggregate->cartIconKey(), "outofstock");
    EXPECT_TRUE(aggregate->needsCartIconRefresh());
    // No call sets the flag here. It is still set because the last look brought no new key, so
    // this read works the key out again: 5 less 1 leaves 4 at the favourite warehouse.
    basket->byArticle[5] = 1;
    EXPECT_EQ(aggregate->cartIconKey(), "fav");
}

TEST_F(AggregateArticleTest, IconServesAsTheImageUntilTheImageArrives) {
    auto aggregate = AggregateArticle::make(9, article("Lamp", 1, 255, std::nullopt, 300));
    auto recorder = std::make_shared<ArticleRecorder>();
    auto iconListening = aggregate->addIconListener(recorder);
    auto imageListening = aggregate->addImageListener(recorder);
    // Drops the requests made at construction, so that only those caused by reading the icon are
    // counted.
    loads->clear();
    EXPECT_EQ(aggregate->icon(), nullptr);
    EXPECT_EQ(aggregate->icon(), nullptr);  // one request while none is answered
    ASSERT_EQ(loads->calls().size(), 1u);
    // `rfind` with position 0 is a test for the beginning: kind 18 and icon id 300 are fixed,
    // whatever follows in the key is left open. The size is asserted first because indexing an
    // empty list would be undefined.
    EXPECT_EQ(loads->calls()[0].rfind("18 300", 0), 0u) << loads->calls()[0];
    // An icon is delivered under its own id, 300, not under the article's id 9. The recorder
    // listens for images too, but the arrival is told as an icon only.
    deliverFromStoreThread([&] { aggregate->setIcon(articleImageOfSize(10), 300, false); });
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"icon 10"}));
    EXPECT_EQ(aggregate->icon()->bytes().size(), 10u);
}

TEST_F(AggregateArticleTest, TheImageIsAskedForOnceWhetherTheDetailOrAReadComesFirst) {
    auto aggregate = AggregateArticle::make(9, article("Lamp"));
    loads->clear();
    EXPECT_EQ(aggregate->image(), nullptr);  // asks for the detail
    // The detail names two images, and only the first, 700, is asked for; a request for 701 would
    // raise the count below to 3.
    auto detail = std::make_shared<const RArticleDetail>(std::vector<uint32_t>{700, 701}, std::vector<RCellGroupPtr>{},
                                                         std::vector<std::string>{}, std::nullopt, std::nullopt);
    deliverFromStoreThread([&] { aggregate->setArticleDetail(detail, 9, false); });
    // The detail's arrival asked for the first image; reads while it is on its way ask nothing more.
    EXPECT_EQ(aggregate->image(), nullptr);
    EXPECT_EQ(aggregate->image(), nullptr);
    ASSERT_EQ(loads->count(), 2u);
    EXPECT_EQ(loads->calls()[0], "5 9");
    // The underscore closes the id, so an id that merely begins with 700 would not match. The rest
    // of the key is left open.
    EXPECT_EQ(loads->calls()[1].substr(0, 6), "7 700_");
}

TEST_F(AggregateArticleTest, FailedLoadIsToldOnceAndNotAskedAgain) {
    auto aggregate = AggregateArticle::make(11);
    auto recorder = std::make_shared<ArticleRecorder>();
    auto articleListening = aggregate->addArticleListener(recorder);
    deliverFromStoreThread([&] {
        aggregate->loadArticleError(platform::makeError("ZDRStorageError", 100000, "not found"), 11);
    });
    // Clears the requests made at construction. What the test then holds to is that a failed
    // article stays failed: reading it again neither repeats the request nor tells the listener a
    // second time.
    loads->clear();
    EXPECT_EQ(aggregate->article(), nullptr);
    EXPECT_EQ(aggregate->article(), nullptr);
    EXPECT_EQ(loads->count(), 0u);
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"article error 100000"}));
}

TEST_F(AggregateArticleTest, ElementSideComparesByKeyAndNamesSections) {
    auto a = AggregateArticle::make(1, article("A"));
    auto b = AggregateArticle::make(2, article("B"));
    auto image = AggregateImage::make(1, 10, 10);
    EXPECT_LT(a->compare(*b), 0);
    EXPECT_GT(a->compareReverse(*b), 0);
    // Same key 1 but another name: equality goes by the key, not by the record's content.
    EXPECT_TRUE(a->isEqualToAggregateObject(*AggregateArticle::make(1, article("other"))));
    // Without a section name set, the class name stands in, and `sectionNameFound` still answers
    // true. Setting "Tools" below changes the section only; the view class name stays "Article".
    EXPECT_EQ(a->sectionName(), "AggregateArticle");
    EXPECT_TRUE(a->sectionNameFound());
    a->setSectionName("Tools");
    EXPECT_EQ(a->sectionName(), "Tools");
    EXPECT_EQ(a->viewClassName(), "Article");
    EXPECT_EQ(image->viewClassName(), "Image");
}

TEST_F(AggregateArticleTest, ImagesOfOneIdInTwoSizesAreTwoAggregatesWithLoadsOfTheirOwn) {
    // The size is part of an image aggregate's identity, so the same id 5 in two sizes compares
    // unequal and each aggregate sends its own request. The third read, on `small`, adds none,
    // hence 2 loads.
    auto small = AggregateImage::make(5, 60, 45);
    auto large = AggregateImage::make(5, 120, 90);
    EXPECT_FALSE(small->isEqualToAggregateObject(*large));
    EXPECT_EQ(small->image(), nullptr);
    EXPECT_EQ(large->image(), nullptr);
    EXPECT_EQ(small->image(), nullptr);
    EXPECT_EQ(loads->count(), 2u);
    auto recorder = std::make_shared<ArticleRecorder>();
    auto imageListening = small->addImageListener(recorder);
    // Only `small` receives the record; `large` has the same image id but must stay in loading
    // until its own size arrives.
    deliverFromStoreThread([&] { small->setImage(articleImageOfSize(3), 5, false); });
    EXPECT_EQ(small->imageStatus(), AggregateSlot::kLoaded);
    EXPECT_EQ(large->imageStatus(), AggregateSlot::kLoading);
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"image 3"}));
}
