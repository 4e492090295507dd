// The position aggregate: the picker's amount rounded to the step and limited, neutral answers without an
// article; and the basket adding through an aggregate within the order limit and step, with the mended edges
// (a basket already above the limit, a step of 0).
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "model/AggregatePosition.h"
#include "model/Basket.h"
#include "platform/RunLoop.h"

using namespace modeltest;
using namespace positiontest;

namespace {

// A position aggregate whose article answers a step and a maximum per order.
class ArticleLikeAggregate : public AggregatePosition {
public:
    ArticleLikeAggregate(PositionPtr position, int32_t step, uint32_t perOrder)
        : AggregatePosition(std::move(position)), step_(step), perOrder_(perOrder) {}
    static std::shared_ptr<ArticleLikeAggregate> make(PositionPtr position, int32_t step, uint32_t perOrder) {
        auto a = std::make_shared<ArticleLikeAggregate>(std::move(position), step, perOrder);
        a->reset();
        return a;
    }
    int32_t quantityStep() const override { return step_; }
    uint32_t maximumPerOrder() const override { return perOrder_; }

private:
    int32_t step_;
    uint32_t perOrder_;
};

class AggregatePositionTest : public ::testing::Test {
protected:
    void SetUp() override { TestArticlePosition::registerKind(); }
    void TearDown() override { Position::unregisterKind(Position::kArticlePositionKind); }
};

TEST_F(AggregatePositionTest, AmountsGoToTheNearestMultipleOfTheStepAndStayWithinTheLimit) {
    struct Case {
        int32_t step, amount, expected;
    };
    for (const Case& c : {Case{6, 8, 6}, Case{6, 9, 12}, Case{6, 14, 12}, Case{6, 3, 6}, Case{1, 7, 7}, Case{1, 300, 255},
                          Case{0, 17, 17}, Case{-3, 17, 17}, Case{6, 260, 255}}) {
        auto a = ArticleLikeAggregate::make(article(1, 1), c.step, 255);
        EXPECT_FALSE(a->needsCartIconRefresh());
        a->setAmount(c.amount);
        EXPECT_EQ(a->amount(), c.expected) << "step " << c.step << " amount " << c.amount;
        EXPECT_TRUE(a->needsCartIconRefresh());
    }
    auto shopServices = std::make_shared<TestServices>(maxNumberPerArticle(20));  // held: the context holds it weakly
    ScopedAggregateContext context(AggregateContext::overStore(shopServices));
    auto a = AggregatePosition::make(article(1, 1));
    EXPECT_EQ(a->maxQuantity(), 20);
    a->setAmount(300);
    EXPECT_EQ(a->amount(), 20);
}

TEST_F(AggregatePositionTest, NeutralAnswersAndTheHeldPosition) {
    auto position = article(7, 2);
    auto a = AggregatePosition::make(position);
    EXPECT_EQ(a->ident()->identifier(), position->ident()->identifier());
    EXPECT_EQ(a->quantityStep(), 1);
    EXPECT_EQ(a->maxQuantity(), 255);
    EXPECT_EQ(a->maximumPerOrder(), 255u);
    EXPECT_FALSE(a->article() || a->price() || a->stock() || a->image() || a->icon() || a->name());
    EXPECT_THROW(a->aggregatePosition(), platform::Exception);
    EXPECT_THROW(a->iconWithArgs({}), platform::Exception);

    EXPECT_FALSE(a->updateWithPosition(*article(7, 2)));
    EXPECT_TRUE(a->updateWithPosition(*article(7, 5)));
    EXPECT_EQ(position->number(), 5u);
    EXPECT_EQ(a->positionNumber(), 5u);
    EXPECT_TRUE(a->updateWith(*AggregatePosition::make(article(7, 1))));
    EXPECT_EQ(position->number(), 1u);
}

class BasketLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { TestArticlePosition::registerKind(); }
    void TearDown() override {
        basket.reset();
        context.reset();
        scope.reset();
        if (access.ra) access.ra->shutDown();
        Position::unregisterKind(Position::kArticlePositionKind);
    }
    void start(const std::string& shopEntries = {}) {
        auto services = std::make_shared<TestServices>(shopEntries);
        scope = std::make_unique<ScopedModelServices>(services);
        context = std::make_unique<ScopedAggregateContext>(AggregateContext::overStore(services));
        access = shop.open();
        services->setRa(access.ra);
        basket = loadedBasket();
    }
    std::shared_ptr<Basket> loadedBasket() {
        auto made = Basket::make(access.ra->resourceManagerBinding(), [ra = access.ra] { return ra; });
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return made->isLoaded(); }));
        return made;
    }
    // Adds through an aggregate and answers how much the aggregate's position was let in.
    uint32_t add(uint32_t articleId, uint32_t quantity, int32_t step, uint32_t perOrder) {
        auto a = ArticleLikeAggregate::make(article(articleId, quantity), step, perOrder);
        basket->increasePositionQuantityWithAggregatePosition(*a);
        return a->position()->number();
    }

    ModelEnvironment env;
    DemoShop shop;
    DemoShop::Access access;
    std::unique_ptr<ScopedModelServices> scope;
    std::unique_ptr<ScopedAggregateContext> context;
    std::shared_ptr<Basket> basket;
};

TEST_F(BasketLimitsTest, AddingFromAnAggregateKeepsToTheLimitAndTheStep) {
    start();
    EXPECT_EQ(add(1, 4, 3, 10), 4u);
    EXPECT_EQ(add(1, 9, 3, 10), 6u);  // room 6, a multiple of 3
    EXPECT_EQ(basket->quantityForArticleId(1), 10u);
    EXPECT_EQ(basket->quantityForIdent(TestArticlePosition::identForArticleId(1)), 10u);
    EXPECT_EQ(basket->quantityForAggregateObject(*AggregatePosition::make(article(1, 1))), 10u);

    // Full: nothing fits, nothing changes.
    EXPECT_EQ(add(1, 3, 3, 10), 0u);
    EXPECT_EQ(basket->quantityForArticleId(1), 10u);

    // A step of 0 counts as 1.
    EXPECT_EQ(add(2, 9, 0, 5), 5u);
    EXPECT_EQ(basket->quantityForArticleId(2), 5u);

    // No limit (255) and no setting: everything fits.
    EXPECT_EQ(add(3, 1000, 1, 255), 1000u);
}

// A line cut to the room left under the limit says so, in the words the quantity picker uses, so that a
// list's lines added at once never lose quantities silently.
TEST_F(BasketLimitsTest, ACutAdditionIsToldWithWhatTheBasketHolds) {
    start();
    struct Case {
        uint32_t quantity;
        int32_t step;
        uint32_t added, held;
        bool cut;
    } cases[] = {
        {4, 3, 4, 4, false},
        {9, 3, 6, 10, true},  // room 6, a multiple of 3
        {3, 3, 0, 10, true},  // full
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        auto a = ArticleLikeAggregate::make(article(1, c.quantity), c.step, 10);
        BasketAddition addition = basket->increasePositionQuantityWithAggregatePosition(*a);
        EXPECT_EQ(addition.asked, c.quantity);
        EXPECT_EQ(addition.added, c.added);
        EXPECT_EQ(addition.held, c.held);
        EXPECT_EQ(addition.limit, 10u);
        EXPECT_EQ(addition.wasCut(), c.cut);
        EXPECT_EQ(addition.toldText(std::string("Drill")).has_value(), c.cut);
    }
    auto told = BasketAddition{9, 6, 10, 10}.toldText(std::string("Drill"));
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, "Drill: 13 pcs. is not possible (at most 10 pcs.). The quantity is now 10 pcs.");
    // One piece asked of an article the shop now allows none of reads in the singular.
    told = BasketAddition{1, 0, 0, 0}.toldText(std::string("Drill"));
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, "Drill: 1 pc. is not possible (at most 0 pcs.). The quantity is now 0 pcs.");
}

TEST_F(BasketLimitsTest, ABasketAboveTheLimitHasNoRoom) {
    start();
    basket->updatePositionQuantityWithPosition(article(1, 12));
    // The article's limit is now 10 (the shop lowered it): the room is 0, not a wrapped huge number.
    EXPECT_EQ(add(1, 5, 1, 10), 0u);
    EXPECT_EQ(basket->quantityForArticleId(1), 12u);
    auto stored = loadedBasket();
    EXPECT_EQ(stored->quantityForArticleId(1), 12u);
}

TEST_F(BasketLimitsTest, TheShopSettingLimitsArticlesWithoutALimitOfTheirOwn) {
    start(maxNumberPerArticle(50));
    EXPECT_EQ(add(1, 60, 1, 255), 50u);
    EXPECT_EQ(add(2, 8, 1, 5), 5u);  // the article's own limit when smaller
    EXPECT_EQ(add(1, 1, 1, 255), 0u);
    EXPECT_EQ(basket->quantityForArticleId(1), 50u);
}

}  // namespace
