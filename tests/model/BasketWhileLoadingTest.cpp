// The basket's stores off the main thread: its stored lines arrive on a later turn, every change is written in
// the order made, and what the user does while the stored lines are read wins over them. Nothing put in the
// basket is lost or counted twice, even when the basket goes before the stores have answered; the main thread
// never waits for the stores here.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CheckedStoresFixture.h"
#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "model/Basket.h"
#include "model/ResourceAccessCalls.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "webservice/TypesSchema.h"

namespace {

std::string basketWhileLoadingLines(const Basket& basket) {
    std::string text;
    for (const auto& line : basket.positions())
        text += (text.empty() ? "" : " ") + std::to_string(line->positionArticleId().value_or(0)) + ":" +
                std::to_string(line->number());
    return text;
}

// The same lines in article order: a restart reads them in the store's order.
std::string basketWhileLoadingSorted(const std::string& lines) {
    std::vector<std::string> words;
    std::istringstream in(lines);
    for (std::string word; in >> word;) words.push_back(word);
    std::sort(words.begin(), words.end());
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string basketWhileLoadingOrder(const webservice::types_Order& order) {
    std::string text;
    for (const auto& position : order.position()) {
        auto article = std::dynamic_pointer_cast<webservice::types_ArticlePosition>(position);
        auto id = article && article->articleId() ? uint32_t((*article->articleId())[0]) : 0u;
        text += (text.empty() ? "" : " ") + std::to_string(id) + ":" + std::to_string(position->quantity().value_or(-1));
    }
    return text;
}

class BasketWhileLoadingTest : public modeltest::CheckedStoresFixture {
protected:
    std::shared_ptr<Basket> makeBasket() {
        return Basket::make(binding, [this] { return access.ra; });
    }
    std::shared_ptr<Basket> loadedBasket() {
        auto basket = makeBasket();
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
        return basket;
    }
    // What the application finds after a restart, in article order.
    std::string afterRestart() {
        reopen();
        return basketWhileLoadingSorted(basketWhileLoadingLines(*loadedBasket()));
    }
    // A stored basket of 1:3 2:2 3:1, then a restart whose load is still out.
    std::shared_ptr<Basket> loadingOverStoredLines() {
        {
            auto first = loadedBasket();
            first->increasePositionQuantityWithPosition(positiontest::article(1, 3));
            first->increasePositionQuantityWithPosition(positiontest::article(2, 2));
            first->increasePositionQuantityWithPosition(positiontest::article(3, 1));
        }
        reopen();
        auto basket = makeBasket();
        EXPECT_FALSE(basket->isLoaded());
        EXPECT_EQ(basket->count(), 0u);
        return basket;
    }
};

TEST_F(BasketWhileLoadingTest, ChangesMadeWhileTheStoredLinesAreReadWinAlsoWhenTheBasketGoesAtOnce) {
    using positiontest::article;
    struct Meanwhile {
        const char* name;
        std::function<void(Basket&)> edit;
        const char* shown;   // in memory before the stored lines are in
        const char* merged;  // once they are in, and after a restart
    };
    const std::vector<Meanwhile> rows = {
        {"nothing", [](Basket&) {}, "", "1:3 2:2 3:1"},
        // An add of a stored article adds to the stored quantity.
        {"an add of a stored article", [](Basket& b) { b.increasePositionQuantityWithPosition(article(1, 2)); }, "1:2",
         "1:5 2:2 3:1"},
        {"an add of a new article", [](Basket& b) { b.increasePositionQuantityWithPosition(article(4, 1)); }, "4:1",
         "1:3 2:2 3:1 4:1"},
        {"two changes of one line",
         [](Basket& b) {
             b.increasePositionQuantityWithPosition(article(2, 1));
             b.updatePositionQuantityWithPosition(article(2, 4));
         },
         "2:4", "1:3 2:6 3:1"},
        // A line removed meanwhile stays away, its stored record too; added again it starts from nothing.
        {"a removal",
         [](Basket& b) {
             b.increasePositionQuantityWithPosition(article(3, 1));
             b.deletePositionWithArticleId(3);
         },
         "", "1:3 2:2"},
        {"a removal and an add again",
         [](Basket& b) {
             b.increasePositionQuantityWithPosition(article(1, 1));
             b.updatePositionQuantityWithPosition(article(1, 0));
             b.increasePositionQuantityWithPosition(article(1, 7));
         },
         "1:7", "1:7 2:2 3:1"},
        // An emptied basket stays empty but for what came after.
        {"an emptying", [](Basket& b) { b.emptyList(); }, "", ""},
        {"an emptying and an add",
         [](Basket& b) {
             b.increasePositionQuantityWithPosition(article(1, 2));
             b.emptyList();
             b.increasePositionQuantityWithPosition(article(2, 1));
         },
         "2:1", "2:1"},
    };
    for (const auto& row : rows) {
        for (bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (dropped ? ", basket dropped" : ""));
            auto basket = loadingOverStoredLines();
            row.edit(*basket);
            EXPECT_EQ(basketWhileLoadingLines(*basket), row.shown);
            if (!dropped) {
                ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
                EXPECT_EQ(basketWhileLoadingSorted(basketWhileLoadingLines(*basket)), basketWhileLoadingSorted(row.merged));
            }
            basket.reset();
            EXPECT_EQ(afterRestart(), basketWhileLoadingSorted(row.merged));
            loadedBasket()->emptyList();
        }
    }
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(BasketWhileLoadingTest, QuickEditsThenARestartEndInTheLastState) {
    using positiontest::article;
    for (uint32_t edits : {1u, 2u, 5u}) {
        for (bool dropped : {false, true}) {
            SCOPED_TRACE(std::to_string(edits) + (dropped ? " edits, basket dropped at once" : " edits"));
            {
                auto basket = loadedBasket();
                for (uint32_t i = 1; i <= edits; ++i) basket->updatePositionQuantityWithPosition(article(5, i));
                basket->increasePositionQuantityWithPosition(article(6, edits));
                if (edits % 2 == 0) basket->deletePositionWithArticleId(6);
                if (!dropped) {
                    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return access.ra->calls().pending() == 0; }));
                }
            }
            std::string last = "5:" + std::to_string(edits) + (edits % 2 == 0 ? "" : " 6:" + std::to_string(edits));
            EXPECT_EQ(afterRestart(), last);
            loadedBasket()->emptyList();
        }
    }
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(BasketWhileLoadingTest, AReloadReadsTheWritesAskedBeforeItAndCountsNothingTwice) {
    using positiontest::article;
    auto basket = loadedBasket();
    basket->increasePositionQuantityWithPosition(article(1, 2));
    basket->increasePositionQuantityWithPosition(article(1, 1));
    basket->reload();  // as after a sync, the writes still queued
    EXPECT_FALSE(basket->isLoaded());
    basket->increasePositionQuantityWithPosition(article(2, 1));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    EXPECT_EQ(basketWhileLoadingLines(*basket), "1:3 2:1");
    EXPECT_EQ(basket->quantityForArticleId(1), 3u);
    // A reload asked while another is out: only the latest answer counts, and it has everything.
    basket->reload();
    basket->increasePositionQuantityWithPosition(article(2, 1));
    basket->reload();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    EXPECT_EQ(basketWhileLoadingLines(*basket), "1:3 2:2");
    EXPECT_EQ(afterRestart(), "1:3 2:2");
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(BasketWhileLoadingTest, AnOrderHoldsEveryEditAndWaitsForTheStoredLines) {
    using positiontest::article;
    // Right after an edit, written or not: the edited quantities.
    {
        auto basket = loadedBasket();
        basket->increasePositionQuantityWithPosition(article(1, 3));
        basket->increasePositionQuantityWithPosition(article(2, 1));
        basket->updatePositionQuantityWithPosition(article(1, 4));
        EXPECT_EQ(basketWhileLoadingOrder(*basket->soapOrder()), "1:4 2:1");
    }
    // Asked for during the load: it waits for the stored lines and holds them with the edits.
    reopen();
    auto basket = makeBasket();
    basket->increasePositionQuantityWithPosition(article(2, 2));
    basket->increasePositionQuantityWithPosition(article(3, 1));
    std::string ordered;
    basket->whenLoaded([&] { ordered = basketWhileLoadingOrder(*basket->soapOrder()); });
    EXPECT_TRUE(ordered.empty());
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !ordered.empty(); }));
    EXPECT_EQ(ordered, "1:4 2:3 3:1");
    // Once loaded it runs on the next turn, never in the asking one.
    ordered.clear();
    basket->whenLoaded([&] { ordered = "again"; });
    EXPECT_TRUE(ordered.empty());
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !ordered.empty(); }));
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(BasketWhileLoadingTest, ABatchOpenWhenTheStoredLinesComeKeepsThemUntilItEnds) {
    using positiontest::article;
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "ended");
        auto basket = loadingOverStoredLines();
        basket->increasePositionQuantityWithPosition(article(1, 2));
        basket->beginMutatingWithNotificationsStrategy(0);
        basket->deletePositionWithArticleId(1);
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return access.ra->calls().pending() == 0; }));
        platform::RunLoop::main()->runPending();
        EXPECT_FALSE(basket->isLoaded());  // held for the batch
        EXPECT_EQ(basketWhileLoadingLines(*basket), "");
        if (cancelled) basket->cancelMutating();
        else basket->endMutating();
        EXPECT_TRUE(basket->isLoaded());
        // Ended, the removal holds for the stored line too; cancelled, the line added comes back onto it.
        const std::string merged = cancelled ? "1:5 2:2 3:1" : "2:2 3:1";
        EXPECT_EQ(basketWhileLoadingSorted(basketWhileLoadingLines(*basket)), merged);
        basket.reset();
        EXPECT_EQ(afterRestart(), merged);
        loadedBasket()->emptyList();
    }
    EXPECT_TRUE(broken.empty()) << broken.front();
}

}  // namespace
