// The main thread's road to the stores: calls run in order off the main thread and answer on the main loop; the
// favourites read and write through it, so a screen never waits, and nothing the user changes while a read is
// out, or just before the list goes, is lost or reordered.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "CheckedStoresFixture.h"
#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "model/FavoriteList.h"
#include "model/ResourceAccessCalls.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

namespace {

std::vector<uint32_t> storeCallsArticleIds(const FavoriteList& favourites) {
    std::vector<uint32_t> ids;
    for (const auto& position : favourites.positions()) ids.push_back(position->positionArticleId().value_or(0));
    return ids;
}

class StoreCallsTest : public modeltest::CheckedStoresFixture {
protected:
    std::shared_ptr<FavoriteList> loadedFavourites() {
        auto favourites = makeFavourites();
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return favourites->isLoaded(); }));
        return favourites;
    }
    std::shared_ptr<FavoriteList> makeFavourites() {
        return std::make_shared<FavoriteList>(binding, [this] { return access.ra; });
    }
};

TEST_F(StoreCallsTest, CallsRunInTheirOrderAndAnswerOnALaterTurnOnlyReceiversThatStillExist) {
    auto& calls = access.ra->calls();
    struct Screen {
        std::vector<std::string> seen;
    };
    auto kept = std::make_shared<Screen>();
    auto closed = std::make_shared<Screen>();
    calls.run([](ResourceAccess& ra) { ra.saveString("storeCallsWord", "first"); });
    calls.run([](ResourceAccess& ra) { return ra.loadString("storeCallsWord").value_or("none"); }, std::weak_ptr<Screen>(kept),
              [](Screen& screen, std::string word) { screen.seen.push_back(word); });
    calls.run([](ResourceAccess& ra) { ra.saveString("storeCallsWord", "second"); });
    calls.run([](ResourceAccess& ra) { return ra.loadString("storeCallsWord").value_or("none"); }, std::weak_ptr<Screen>(closed),
              [](Screen& screen, std::string word) { screen.seen.push_back(word); });
    calls.run([](ResourceAccess& ra) { return ra.loadString("storeCallsWord").value_or("none"); }, std::weak_ptr<Screen>(kept),
              [](Screen& screen, std::string word) { screen.seen.push_back(word); });
    auto closedWatch = std::weak_ptr<Screen>(closed);
    closed.reset();  // the screen closed before its answer came
    EXPECT_TRUE(kept->seen.empty());  // never in the calling turn
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return kept->seen.size() == 2; }));
    EXPECT_EQ(kept->seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(closedWatch.expired());
    // The last answer can reach this thread before the call thread has counted its call done: the test waits.
    {
        platform::threadcheck::MainThreadWaitAllowance counting("StoreCallsTest count");
        calls.drain();
    }
    EXPECT_EQ(calls.pending(), 0u);
    EXPECT_TRUE(broken.empty());
}

TEST_F(StoreCallsTest, FavouritesChangedWhileTheStoredOnesAreReadKeepEveryChangeInOrder) {
    auto first = loadedFavourites();
    for (uint32_t id : {1u, 2u, 3u}) ASSERT_TRUE(first->addArticlePosition(positiontest::article(id, 1)));
    first.reset();
    reopen();

    auto favourites = makeFavourites();
    ASSERT_FALSE(favourites->isLoaded());
    // While the stored ones are read: one added, a stored one removed, a stored one added again under another key.
    EXPECT_TRUE(favourites->addArticlePosition(positiontest::article(4, 1)));
    EXPECT_FALSE(favourites->removeArticlePosition(positiontest::article(2, 1)));  // not known yet: nothing to remove
    EXPECT_TRUE(favourites->addArticlePosition(std::make_shared<positiontest::TestArticlePosition>(
        ZDRIdentByteArray::make("other", 5), 3, 1)));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return favourites->isLoaded(); }));
    EXPECT_EQ(storeCallsArticleIds(*favourites), (std::vector<uint32_t>{1, 4, 3}));

    favourites.reset();
    reopen();
    auto restarted = loadedFavourites();
    auto ids = storeCallsArticleIds(*restarted);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 4}));  // 2 stays away, 3 is kept once
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(StoreCallsTest, QuickTogglesEndInTheLastStateEvenWhenTheListGoesBeforeTheStoresAnswer) {
    struct Toggles {
        const char* name;
        int times;
        bool favourite;
    };
    for (const Toggles& row : {Toggles{"once", 1, true}, Toggles{"on and off", 2, false}, Toggles{"five", 5, true},
                               Toggles{"six", 6, false}}) {
        SCOPED_TRACE(row.name);
        {
            auto favourites = loadedFavourites();
            for (int i = 0; i < row.times; ++i) {
                if (i % 2 == 0) ASSERT_TRUE(favourites->addArticlePosition(positiontest::article(9, 1)));
                else ASSERT_TRUE(favourites->removeArticlePosition(positiontest::article(9, 1)));
            }
            EXPECT_EQ(favourites->hasArticlePositionWithId(9), row.favourite);
        }  // let go at once, its writes still queued
        reopen();
        EXPECT_EQ(loadedFavourites()->hasArticlePositionWithId(9), row.favourite);
        if (row.favourite) loadedFavourites()->removeArticlePosition(positiontest::article(9, 1));
        reopen();
    }
    EXPECT_TRUE(broken.empty()) << broken.front();
}

}  // namespace
