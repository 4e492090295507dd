// The article-position aggregate: five slots loaded by the article id, packaging keyed once the article is
// known, one icon request per period without an icon, the image with the icon as stand-in, the cart icon key
// from CartIconKey, the quantity rules; and the positions and suggestions that make it.
#include "AggregateTestSupport.h"
#include "model/AggregateArticlePosition.h"
#include "model/ArticlePosition.h"
#include "model/RArticleDetail.h"
#include "model/RUser.h"
#include "model/ResourceIds.h"
#include "model/ShoppingList.h"
#include "platform/Exception.h"

using namespace aggregatetest;

namespace {

// Turns each callback of the seven listener interfaces into one line of text. A test then compares
// a single list, in which a missing, repeated or misplaced notification shows at once. The list
// has no lock and relies on the callbacks coming on the main thread, which allOnMain records.
class PositionRecorder : public ArticleListener, public ArticleDetailListener, public PriceListener, public StockListener,
                 public PackagingListener, public IconListener, public ImageListener {
public:
    std::vector<std::string> lines;
    bool allOnMain = true;
    void note(std::string line) {
        // Once false it stays false, so one check at the end covers every notification.
        allOnMain = allOnMain && platform::RunLoop::isMainThread();
        lines.push_back(std::move(line));
    }
    void updatedArticle(const RecordPtr<RArticle>& a, AggregateObject&) override { note("article " + a->name()); }
    void updatedArticleDetail(const RecordPtr<RArticleDetail>&, AggregateObject&) override { note("detail"); }
    void updatedPrice(const RecordPtr<RPrice>& p, AggregateObject&) override { note("price " + std::to_string(p->price())); }
    void updatedStock(const RecordPtr<RStock>&, AggregateObject&) override { note("stock"); }
    void updatedPackaging(const RecordPtr<RPackaging>& p, AggregateObject&) override { note("packaging " + p->name()); }
    // Icon and image lines carry the byte count, which shows which picture was handed over: "image
    // 4" is the 4-byte icon standing in, "image 9" the real image.
    void updatedIcon(const RecordPtr<RImage>& i, AggregateObject&) override { note("icon " + std::to_string(i->bytes().size())); }
    void loadIconError(const platform::ErrorPtr&, AggregateObject&) override { note("icon error"); }
    void updatedImage(const RecordPtr<RImage>& i, AggregateObject&) override { note("image " + std::to_string(i->bytes().size())); }
};

// The basket by position key (the aggregates ask by the key of their position).
class KeyedBasket : public aggregatetest::QuantitiesByArticle {
public:
    std::map<std::string, uint32_t> byKey;
    // A key that is not in the map counts as 0, the same as an empty basket.
    uint32_t quantityForIdent(const ZDRIdent& ident) const override {
        auto found = byKey.find(ident.identifier());
        return found == byKey.end() ? 0 : found->second;
    }
};

// The content is n equal bytes; the tests tell pictures apart by their size alone.
RecordPtr<RImage> positionImageOfSize(size_t n) { return std::make_shared<const RImage>(ZDRData::copyOf(std::string(n, char(1)))); }

// Fills in only the image ids and leaves the other parts empty. The aggregate requests the first
// id of the list.
RecordPtr<RArticleDetail> detailWithImages(std::vector<uint32_t> ids) {
    return std::make_shared<const RArticleDetail>(std::move(ids), std::vector<RCellGroupPtr>{},
                                                  std::vector<std::string>{}, std::nullopt, std::nullopt);
}

platform::ErrorPtr failure() { return platform::makeError("ZDRStorageError", 100100, "failed"); }

class AggregateArticlePositionTest : public AggregateFixture {
protected:
    // The base set-up comes first, so the keyed basket assigned at the end is the one the
    // aggregates ask.
    void SetUp() override {
        AggregateFixture::SetUp();
        ArticlePosition::registerKind();
        basket = keyedBasket;
    }
    // Takes back the registration made in SetUp before the base cleans up, so the kind does not
    // stay registered for the next test.
    void TearDown() override {
        Position::unregisterKind(Position::kArticlePositionKind);
        AggregateFixture::TearDown();
    }
    std::shared_ptr<KeyedBasket> keyedBasket = std::make_shared<KeyedBasket>();
};

}  // namespace

TEST_F(AggregateArticlePositionTest, SlotsLoadByTheArticleIdAndEachAnswerIsToldOnceOnTheMainThread) {
    auto position = std::make_shared<ArticlePosition>(258, 4);
    auto aggregate = AggregateArticlePosition::make(position);
    EXPECT_EQ(aggregate->ident()->identifier(), position->ident()->identifier());  // the position's key ...
    // A call reads as a number for the kind of record, then its key. Making the aggregate asks for
    // three records at once; detail and packaging wait until they are first read.
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 258", "2 258", "3 258"}));  // ... the article's records
    auto recorder = std::make_shared<PositionRecorder>();
    auto articleListening = aggregate->addArticleListener(recorder);
    auto articleDetailListening = aggregate->addArticleDetailListener(recorder);
    auto priceListening = aggregate->addPriceListener(recorder);
    auto stockListening = aggregate->addStockListener(recorder);
    auto packagingListening = aggregate->addPackagingListener(recorder);

    // Before the article: neutral answers; the packaging is not asked for (its key is the article's).
    EXPECT_TRUE(aggregate->isObjectNull());
    EXPECT_EQ(aggregate->status(), AggregateSlot::kLoading);
    EXPECT_EQ(aggregate->name(), std::nullopt);
    // Without an article the step is 1 and the maximum 255; the article below replaces them with 6
    // and 40.
    EXPECT_EQ(aggregate->quantityStep(), 1);
    EXPECT_EQ(aggregate->maxQuantity(), 255);
    EXPECT_TRUE(aggregate->isLocked());
    EXPECT_EQ(aggregate->packaging(), nullptr);
    EXPECT_EQ(aggregate->article(), nullptr);
    // Still the three requests from the start: reading the packaging above asked for nothing.
    EXPECT_EQ(loads->count(), 3u);

    // The article brings step 6, maximum 40 and packaging key 77. The answers are handed over from
    // a store thread, yet the listeners must hear them on the main thread.
    deliverFromStoreThread([&] { aggregate->setArticle(article("Bolt", 6, 40, 77), 258, false); });
    deliverFromStoreThread([&] { aggregate->setPrice(std::make_shared<const RPrice>(1999u, 80), 258, false); });
    deliverFromStoreThread([&] { aggregate->setStock(std::make_shared<const StockStub>(5, 5, 0), 258, false); });
    // Reading the status does not start the load; the first articleDetail() does, and returns null
    // meanwhile.
    EXPECT_EQ(aggregate->detailStatus(), AggregateSlot::kNotLoaded);
    EXPECT_EQ(aggregate->articleDetail(), nullptr);  // the first read asks
    EXPECT_EQ(aggregate->packaging(), nullptr);      // now keyed with the article's packaging
    EXPECT_EQ(aggregate->packaging(), nullptr);
    // Two reads of the packaging made one request, "13 77", keyed by the article's packaging and
    // not by the article id 258.
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 258", "2 258", "3 258", "5 258", "13 77"}));
    deliverFromStoreThread([&] { aggregate->setArticleDetail(detailWithImages({}), 258, false); });
    deliverFromStoreThread([&] { aggregate->setPackaging(std::make_shared<const RPackaging>("Box", std::nullopt), 77, false); });

    // One line for each answer, in the order of delivery; the reads in between add none.
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"article Bolt", "price 1999", "stock", "detail", "packaging Box"}));
    EXPECT_TRUE(recorder->allOnMain);
    EXPECT_EQ(aggregate->name(), "Bolt");
    EXPECT_EQ(aggregate->quantityStep(), 6);
    EXPECT_EQ(aggregate->maxQuantity(), 40);
    EXPECT_FALSE(aggregate->isLocked());
    EXPECT_EQ(aggregate->viewClassName(), "ArticlePosition");
    EXPECT_NE(aggregate->packaging(), nullptr);

    // A reset keeps what is held and asks for nothing again.
    aggregate->reset();
    EXPECT_EQ(loads->count(), 5u);

    // An article that arrived with the aggregate: its packaging is keyed at once, the article not loaded.
    loads->clear();
    auto withArticle = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(9, 1), article("Nut", 1, 255, 5));
    withArticle->packaging();
    // No "1 9" here, since the article was handed in. Its packaging key 5 is known from the start,
    // so the first read can ask for it.
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"2 9", "3 9", "13 5"}));
}

TEST_F(AggregateArticlePositionTest, TheIconIsAskedForOncePerPeriodWithoutIconAndStandsInForTheImage) {
    auto aggregate = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(3, 1));
    auto recorder = std::make_shared<PositionRecorder>();
    auto iconListening = aggregate->addIconListener(recorder);
    auto imageListening = aggregate->addImageListener(recorder);
    // Forgets the requests made on creation, so the counts below concern the icon alone.
    loads->clear();
    EXPECT_EQ(aggregate->icon(), nullptr);  // no article yet: nothing to ask
    EXPECT_EQ(loads->count(), 0u);

    // No packaging this time, and 31 as the key of the icon.
    deliverFromStoreThread([&] { aggregate->setArticle(article("Lamp", 1, 255, std::nullopt, 31), 3, false); });
    for (int redraw = 0; redraw < 5; ++redraw) EXPECT_EQ(aggregate->icon(), nullptr);
    ASSERT_EQ(loads->count(), 1u);
    // Only the first six characters are compared, up to the underscore after the icon key; what
    // follows is left open.
    EXPECT_EQ(loads->calls()[0].substr(0, 6), "18 31_");
    // A failed icon is not asked for again on every redraw; a reset starts a new period.
    deliverFromStoreThread([&] { aggregate->loadIconError(failure(), 31); });
    aggregate->icon();
    EXPECT_EQ(loads->count(), 1u);
    // The reset allows one more request, which brings the count from 1 to 2.
    aggregate->reset();
    aggregate->icon();
    EXPECT_EQ(loads->count(), 2u);

    // The image: the detail lists an image, one request; the icon arriving meanwhile stands in for it.
    loads->clear();
    EXPECT_EQ(aggregate->image(), nullptr);
    // The image id stands in the detail, so asking for the image first loads the detail.
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"5 3"}));
    deliverFromStoreThread([&] { aggregate->setArticleDetail(detailWithImages({700, 701}), 3, false); });
    EXPECT_TRUE(aggregate->imageIsLoading());
    aggregate->image();
    // One request for the detail and one for the image: imageIsLoading() followed by image() does
    // not ask twice, and the second listed id, 701, is not requested.
    ASSERT_EQ(loads->count(), 2u);
    EXPECT_EQ(loads->calls()[1].substr(0, 6), "7 700_");
    deliverFromStoreThread([&] { aggregate->setIcon(positionImageOfSize(4), 31, false); });
    // The image is still on its way, so image() returns the 4-byte icon while imageIsLoading()
    // stays true. The 9-byte image then takes its place, and icon() keeps its own picture.
    EXPECT_EQ(aggregate->image()->bytes().size(), 4u);
    EXPECT_TRUE(aggregate->imageIsLoading());
    deliverFromStoreThread([&] { aggregate->setImage(positionImageOfSize(9), 700, false); });
    EXPECT_EQ(aggregate->image()->bytes().size(), 9u);
    EXPECT_FALSE(aggregate->imageIsLoading());
    EXPECT_EQ(aggregate->icon()->bytes().size(), 4u);
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"icon error", "icon 4", "image 4", "image 9"}));
    EXPECT_EQ(loads->count(), 2u);
}

TEST_F(AggregateArticlePositionTest, CartIconKeyWaitsForTheStockAndCountsTheBasketByThePositionKey) {
    // The basket quantity counts in the choice of the key, and the key for ordered goods is
    // renamed to "truck".
    services->setEntries("<boolean name=\"cartIconKeyDependentOnBasketQuantity\" value=\"true\"/>"
                         "<string name=\"cartIconKeyOrdered\" value=\"truck\"/>");
    auto position = std::make_shared<ArticlePosition>(12, 5);
    auto aggregate = AggregateArticlePosition::make(position);
    EXPECT_EQ(aggregate->cartIconKey(), std::nullopt);
    aggregate->setNeedsCartIconRefresh(true);
    // With no stock there is nothing to compute from, so reading the key does not use up the mark.
    // It is cleared by the first read that finds a stock.
    EXPECT_EQ(aggregate->cartIconKey(), std::nullopt);  // still no stock: the mark stays
    EXPECT_TRUE(aggregate->needsCartIconRefresh());

    struct Case {
        int16_t preferred, all, ordered;
        const char* key;
    };
    keyedBasket->byKey[position->ident()->identifier()] = 5;
    // The basket holds 5. A preferred stock of 5 covers it: star. An overall stock of 7 covers it:
    // instock. 2 in stock and 4 ordered make 6: truck. 2 and 2 make only 4: outofstock, and so do
    // values that are not known.
    for (const Case& c : {Case{5, 5, 0, "star"}, Case{0, 7, 0, "instock"}, Case{0, 2, 4, "truck"},
                          Case{0, 2, 2, "outofstock"}, Case{RStock::kNoValue, RStock::kNoValue, RStock::kNoValue, "outofstock"}}) {
        deliverFromStoreThread([&] {
            aggregate->setStock(std::make_shared<const StockStub>(c.preferred, c.all, c.ordered), 12, false);
        });
        EXPECT_EQ(aggregate->cartIconKey(), c.key) << c.preferred << " " << c.all << " " << c.ordered;
        EXPECT_FALSE(aggregate->needsCartIconRefresh());
    }
    // Kept until marked: a new basket quantity shows after the next mark (a new amount marks it).
    keyedBasket->byKey[position->ident()->identifier()] = 1;
    // A new stock makes the key be computed again, now for a basket of 1, which the 2 in stock
    // cover.
    deliverFromStoreThread([&] { aggregate->setStock(std::make_shared<const StockStub>(0, 2, 2), 12, false); });
    EXPECT_EQ(aggregate->cartIconKey(), "instock");
    keyedBasket->byKey[position->ident()->identifier()] = 3;
    // 2 in stock no longer cover a basket of 3, but the basket does not mark the aggregate, so the
    // earlier key is returned.
    EXPECT_EQ(aggregate->cartIconKey(), "instock");
    aggregate->setAmount(2);
    // Computed again after the mark: 2 are too few for 3, while 2 and 2 ordered make 4, which is
    // enough.
    EXPECT_EQ(aggregate->cartIconKey(), "truck");

    // Prices hidden for anonymous users with grey icons: disabled whatever the stock, unless it is locked.
    services->setEntries("<boolean name=\"greyIconsForAnonymousUsers\" value=\"true\"/>");
    auto anonymous = std::make_shared<UserEnvironment>();
    anonymous->save = [](const User&) { return true; };
    // Answers true for the one setting that hides prices; together with loggedIn returning false
    // this makes the user an anonymous one without prices.
    anonymous->catalogBoolean = [](const std::string& name) { return name == "hidePricesWhenLoggedOut"; };
    anonymous->loggedIn = [] { return false; };
    User::setEnvironment(anonymous);
    deliverFromStoreThread([&] { aggregate->setStock(std::make_shared<const StockStub>(9, 9, 0), 12, false); });
    // A stock of 9 would cover the basket of 3, so the key comes from the user's state and not
    // from the quantities.
    EXPECT_EQ(aggregate->cartIconKey(), "disabled");
    deliverFromStoreThread([&] { aggregate->setStock(std::make_shared<const StockStub>(9, 9, 0, true), 12, false); });
    EXPECT_EQ(aggregate->cartIconKey(), "locked");
}

TEST_F(AggregateArticlePositionTest, QuantityRulesAndTheOwningList) {
    auto position = std::make_shared<ArticlePosition>(20, 1);
    auto aggregate = AggregateArticlePosition::make(position, article("Screw", 6, 255));
    // A maximum of 255 in the article means no limit, so the largest 32-bit int is returned, while
    // maximumPerOrder() still gives the raw 255. A smaller value, such as the 40 in the first
    // test, is taken as it is.
    EXPECT_EQ(aggregate->maxQuantity(), 2147483647);
    EXPECT_EQ(aggregate->maximumPerOrder(), 255u);
    services->setEntries("<integer name=\"maxNumberPerArticle\" value=\"99\"/><boolean name=\"invisibleQtyStep\" value=\"true\"/>");
    // The configured limit applies where the article sets none.
    EXPECT_EQ(aggregate->maxQuantity(), 99);
    // 13 pieces are two full packs of 6 and one piece over, which counts as a third pack.
    keyedBasket->byKey[position->ident()->identifier()] = 13;
    EXPECT_EQ(aggregate->quantityInBasket(), 3u);  // packs of 6, rounded up

    EXPECT_TRUE(aggregate->readOnlyList());  // no list
    auto list = std::make_shared<ShoppingList>(std::string("Tools"));
    aggregate->setSaveList(list);
    EXPECT_FALSE(aggregate->readOnlyList());
    list->setReadOnly(true);
    // The list was changed after it was set, so the aggregate must ask it at each call and not
    // keep the first answer.
    EXPECT_TRUE(aggregate->readOnlyList());
    auto plain = std::make_shared<MutablePositionList>();
    aggregate->setSaveList(plain);
    EXPECT_FALSE(aggregate->readOnlyList());

    // Copies: another aggregate on the same position, a position with another quantity and the same key.
    auto again = std::dynamic_pointer_cast<AggregateArticlePosition>(aggregate->aggregatePosition());
    ASSERT_NE(again, nullptr);
    // Compares pointers: the new aggregate shares the position and does not copy it.
    EXPECT_EQ(again->position(), position);
    auto copy = std::dynamic_pointer_cast<ArticlePosition>(aggregate->positionWithNumber(8));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->number(), 8u);
    // The quantity is not part of the key, so the copy with 8 finds the same basket entry as the
    // original with 1.
    EXPECT_EQ(copy->ident()->identifier(), position->ident()->identifier());
    EXPECT_NE(aggregate->description().find("articleId=20"), std::string::npos);
}

TEST_F(AggregateArticlePositionTest, PositionsAndSuggestionsMakeTheirAggregate) {
    auto position = std::make_shared<ArticlePosition>(258, 2);
    auto aggregate = std::dynamic_pointer_cast<AggregateArticlePosition>(position->aggregatePosition());
    ASSERT_NE(aggregate, nullptr);
    // The very same object, which is why the position must be owned by a shared pointer.
    EXPECT_EQ(aggregate->position(), position);
    EXPECT_EQ(aggregate->articleId(), 258u);
    // A position that no shared pointer holds cannot be shared with an aggregate.
    ArticlePosition onStack(1, 1);
    EXPECT_THROW(onStack.aggregatePosition(), platform::Exception);

    RSuggestion suggestion(31, "Try this", 0xFF0000u, 4);
    auto suggested = suggestion.positionWithNumber(3);
    EXPECT_EQ(suggested->articleId(), 31u);
    EXPECT_EQ(suggested->number(), 3u);
    // The suggestion's position has the key that any position of article 31 gets, so both count as
    // the same article in the basket.
    EXPECT_EQ(suggested->ident()->identifier(), ArticlePosition::identForArticleId(31)->identifier());
    // Drops the requests of the aggregate for article 258 made above.
    loads->clear();
    auto fromSuggestion = suggestion.aggregatePosition();
    // No quantity is given on this path, so the position starts with 1.
    EXPECT_EQ(fromSuggestion->position()->number(), 1u);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 31", "2 31", "3 31"}));
}
