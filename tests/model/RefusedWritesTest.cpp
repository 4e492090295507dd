// Changes of the basket and the favourites that the store refused are not lost: they stay marked, are written
// again on the next occasion (a write the store takes, a load, the application's resign or end) and survive a
// restart once written; a newer change is never overwritten by an older one, and a store that keeps refusing is
// asked once per occasion, never in a loop. The main thread never waits for the stores here.
#include <gtest/gtest.h>
#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "CheckedStoresFixture.h"
#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "model/Basket.h"
#include "model/BasketStoreNotice.h"
#include "model/FavoriteList.h"
#include "model/ModelServices.h"
#include "model/RUser.h"
#include "model/RecordContext.h"
#include "model/RemoteUserHolder.h"
#include "model/User.h"
#include "model/StoredDataNotice.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "model/ResourceAccessImpl.h"
#include "platform/RunLoop.h"

namespace {

// The application's resource access, whose basket and favourite writes can be refused: the next `n` of them
// (deletions and emptyings too), or all. Every such call is counted, taken or not.
class RefusingWritesAccess : public ResourceAccessImpl {
public:
    using ResourceAccessImpl::ResourceAccessImpl;

    void refuseNext(int n) { refusalsLeft = n; }
    void refuseAll() { refusalsLeft = INT_MAX; }

    std::atomic<int> refusalsLeft{0};
    std::atomic<int> basketCalls{0}, favouriteCalls{0};

    bool storeBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const Position& position, const ManagerPtr& manager,
                                                platform::ErrorPtr* error = nullptr) override {
        return !refused(basketCalls, error) &&
               ResourceAccessImpl::storeBasketPositionSynchronouslyWithId(key, position, manager, error);
    }
    bool storeBasketPositionsSynchronously(const std::vector<std::pair<ZDRIdentPtr, std::shared_ptr<Position>>>& positions,
                                           const ManagerPtr& manager, platform::ErrorPtr* error = nullptr) override {
        return !refused(basketCalls, error) && ResourceAccessImpl::storeBasketPositionsSynchronously(positions, manager, error);
    }
    bool deleteBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager,
                                                 platform::ErrorPtr* error = nullptr) override {
        return !refused(basketCalls, error) && ResourceAccessImpl::deleteBasketPositionSynchronouslyWithId(key, manager, error);
    }
    bool deleteAllBasketPositionsSynchronouslyWithResourceManager(const ManagerPtr& manager,
                                                                  platform::ErrorPtr* error = nullptr) override {
        return !refused(basketCalls, error) &&
               ResourceAccessImpl::deleteAllBasketPositionsSynchronouslyWithResourceManager(manager, error);
    }
    std::optional<std::vector<std::shared_ptr<Position>>> loadAllBasketPositionsSynchronouslyWithResourceManager(
        const ManagerPtr& manager) override {
        if (unreadableBasket) return std::nullopt;
        return ResourceAccessImpl::loadAllBasketPositionsSynchronouslyWithResourceManager(manager);
    }
    std::atomic<bool> unreadableBasket{false};
    bool storeFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const RFavoriteArticle& favourite,
                                                 const ManagerPtr& manager) override {
        return !refused(favouriteCalls, nullptr) &&
               ResourceAccessImpl::storeFavoriteArticleSynchronouslyWithId(key, favourite, manager);
    }
    bool deleteFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager) override {
        return !refused(favouriteCalls, nullptr) && ResourceAccessImpl::deleteFavoriteArticleSynchronouslyWithId(key, manager);
    }
    std::atomic<int> remoteUserCalls{0};
    bool storeUserSynchronously(const RUser& user) override {
        return !refused(remoteUserCalls, nullptr) && ResourceAccessImpl::storeUserSynchronously(user);
    }

private:
    bool refused(std::atomic<int>& calls, platform::ErrorPtr* error) {
        ++calls;
        int left = refusalsLeft.load();
        while (left > 0 && !refusalsLeft.compare_exchange_weak(left, left == INT_MAX ? left : left - 1)) {
        }
        if (left <= 0) return false;
        if (error) *error = platform::makeError("ZDRStorageError", 1, "The disk is full.");
        return true;
    }
};

// What the basket's and the favourites' listeners heard about the store.
class RefusedWritesHeard : public BasketPositionListener, public FavoriteListListener {
public:
    void updatedBasketPosition(const PositionPtr&, Basket&) override {}
    void basketStoreFailed(const platform::ErrorPtr&, Basket&) override { heard.push_back("failed"); }
    void basketChangesStored(Basket&) override { heard.push_back("stored"); }
    void changedFavorite(uint32_t, bool) override {}
    void favoritesStoreChanged(const platform::ErrorPtr& unsaved) override { heard.push_back(unsaved ? "unsaved" : "stored"); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

std::string refusedWritesLines(const Basket& basket) {
    std::vector<std::string> words;
    for (const auto& line : basket.positions())
        words.push_back(std::to_string(line->positionArticleId().value_or(0)) + ":" + std::to_string(line->number()));
    std::sort(words.begin(), words.end());
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string refusedWritesFavourites(const FavoriteList& favourites) {
    std::vector<uint32_t> ids;
    for (const auto& position : favourites.positions()) ids.push_back(position->positionArticleId().value_or(0));
    std::sort(ids.begin(), ids.end());
    std::string text;
    for (auto id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
}

class RefusedWritesTest : public modeltest::CheckedStoresFixture {
protected:
    void SetUp() override {
        CheckedStoresFixture::SetUp();
        restart();
    }
    // A refusing access over the same stores, as after a restart (what was queued is written first).
    void restart() { refusing = reopenWith<RefusingWritesAccess>("RefusedWritesTest restart"); }
    std::shared_ptr<Basket> loadedBasket() {
        auto basket = Basket::make(binding, [this] { return access.ra; });
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
        listening.push_back(basket->addBasketPositionListener(heard));
        return basket;
    }
    std::shared_ptr<FavoriteList> loadedFavourites() {
        auto favourites = std::make_shared<FavoriteList>(binding, [this] { return access.ra; });
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return favourites->isLoaded(); }));
        listening.push_back(favourites->addFavoriteListListener(heard));
        return favourites;
    }
    std::string basketAfterRestart() {
        restart();
        return refusedWritesLines(*loadedBasket());
    }
    std::string favouritesAfterRestart() {
        restart();
        return refusedWritesFavourites(*loadedFavourites());
    }

    std::shared_ptr<RefusingWritesAccess> refusing;
    std::shared_ptr<RefusedWritesHeard> heard = std::make_shared<RefusedWritesHeard>();
    std::vector<platform::Subscription> listening;
};

TEST_F(RefusedWritesTest, ABasketChangeTheStoreRefusedOnceIsWrittenAtTheNextOccasionAndSurvivesARestart) {
    using positiontest::article;
    struct Refused {
        const char* name;
        std::function<void(Basket&)> change;
        const char* named;  // in lastStoreError()
        const char* after;  // after the restart
    };
    const std::vector<Refused> rows = {
        {"an added line", [](Basket& b) { b.increasePositionQuantityWithPosition(article(3, 2)); }, "the line of article 3",
         "1:1 2:4 3:2"},
        {"a changed quantity", [](Basket& b) { b.updatePositionQuantityWithPosition(article(2, 7)); },
         "the line of article 2", "1:1 2:7"},
        {"a removed line", [](Basket& b) { b.deletePositionWithArticleId(1); }, "the removal of the line of article 1",
         "2:4"},
        {"an emptied basket", [](Basket& b) { b.emptyList(); }, "the emptying of the basket", ""},
    };
    // The occasion that writes it again; each is followed by a restart.
    struct Occasion {
        const char* name;
        std::function<void(Basket&)> act;
        const char* extra;  // what the occasion itself added
    };
    const std::vector<Occasion> occasions = {
        {"a later write the store takes", [](Basket& b) { b.increasePositionQuantityWithPosition(article(9, 1)); }, "9:1"},
        {"a load", [](Basket& b) { b.reload(); }, ""},
        {"the application resigning", [](Basket& b) { b.writeUnsavedAgain(); }, ""},
    };
    for (const auto& occasion : occasions) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", written at " + occasion.name);
            {
                auto basket = loadedBasket();
                basket->emptyList();
                basket->updatePositionQuantityWithPosition(article(1, 1));
                basket->updatePositionQuantityWithPosition(article(2, 4));
                answered();
                heard->take();

                refusing->refuseNext(1);
                row.change(*basket);
                const std::string shown = refusedWritesLines(*basket);
                answered();
                EXPECT_EQ(heard->take(), (std::vector<std::string>{"failed"}));
                ASSERT_TRUE(basket->lastStoreError());
                EXPECT_NE(basket->lastStoreError()->description().find(row.named), std::string::npos)
                    << basket->lastStoreError()->description();
                EXPECT_NE(basket->lastStoreError()->description().find("The disk is full."), std::string::npos);
                EXPECT_EQ(refusedWritesLines(*basket), shown);  // memory keeps what the user did

                occasion.act(*basket);
                answered();
                ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
                answered();
                EXPECT_FALSE(basket->hasUnsavedChanges());
                EXPECT_FALSE(basket->lastStoreError());
                EXPECT_EQ(heard->take(), (std::vector<std::string>{"stored"}));
                // A load after the retry brings the lines once, not added to what memory kept.
                std::string expected = row.after;
                if (*occasion.extra) expected += std::string(expected.empty() ? "" : " ") + occasion.extra;
                EXPECT_EQ(refusedWritesLines(*basket), expected);
            }
            std::string expected = row.after;
            if (*occasion.extra) expected += std::string(expected.empty() ? "" : " ") + occasion.extra;
            EXPECT_EQ(basketAfterRestart(), expected);
        }
    }
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(RefusedWritesTest, TheUserIsToldOnceASpellOfRefusedBasketWritesBegins) {
    using positiontest::article;
    auto basket = loadedBasket();
    std::vector<std::string> told;
    auto notice = BasketStoreNotice::watch(*basket, [&](const platform::ErrorPtr& unsaved) {
        told.push_back(unsaved ? unsaved->description() : std::string("no error"));
    });
    basket->updatePositionQuantityWithPosition(article(1, 1));
    answered();
    EXPECT_TRUE(told.empty());

    // A failing disk: every write refused. The first refusal is told, naming what is not stored; the next ones
    // of the same spell are not told again.
    refusing->refuseAll();
    basket->increasePositionQuantityWithPosition(article(3, 2));
    answered();
    basket->updatePositionQuantityWithPosition(article(1, 5));
    answered();
    basket->deletePositionWithArticleId(3);
    answered();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the line of article 3"), std::string::npos) << told[0];

    // Written after all: the spell is over, and the next refusal is told again.
    refusing->refuseNext(0);
    basket->writeUnsavedAgain();
    answered();
    EXPECT_FALSE(basket->lastStoreError());
    refusing->refuseNext(1);
    basket->increasePositionQuantityWithPosition(article(4, 1));
    answered();
    EXPECT_EQ(told.size(), 2u);

    // Let go, the notice tells nothing more.
    notice.reset();
    refusing->refuseAll();
    basket->increasePositionQuantityWithPosition(article(5, 1));
    answered();
    EXPECT_EQ(told.size(), 2u);
    refusing->refuseNext(0);
    EXPECT_TRUE(broken.empty()) << broken.front();
}

// A stored basket that cannot be read (a documents folder that cannot be used at the start) loses no change of the
// user's: it is not told as a quantity not stored, before the user touched any. A change refused after it is.
TEST_F(RefusedWritesTest, AnUnreadableStoredBasketIsNotToldAsAChangeNotStored) {
    using positiontest::article;
    refusing->unreadableBasket = true;
    auto basket = Basket::make(binding, [this] { return access.ra; });
    std::vector<std::string> told;
    auto notice = BasketStoreNotice::watch(*basket, [&](const platform::ErrorPtr& unsaved) {
        told.push_back(unsaved ? unsaved->description() : std::string("no error"));
    });
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    answered();
    ASSERT_TRUE(basket->lastStoreError());  // the failed load is still known to the basket
    EXPECT_TRUE(told.empty()) << told.front();

    refusing->refuseAll();
    basket->increasePositionQuantityWithPosition(article(3, 2));
    answered();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the line of article 3"), std::string::npos) << told[0];
    refusing->refuseNext(0);
    refusing->unreadableBasket = false;
}

TEST_F(RefusedWritesTest, ANewerBasketChangeWinsOverTheRefusedOne) {
    using positiontest::article;
    struct Newer {
        const char* name;
        std::function<void(Basket&)> refusedChange;
        bool waitForRefusal;  // the refusal's answer is in before the newer change
        std::function<void(Basket&)> newerChange;
        const char* after;
    };
    const std::vector<Newer> rows = {
        {"a quantity changed again before the refusal came",
         [](Basket& b) { b.updatePositionQuantityWithPosition(article(1, 3)); }, false,
         [](Basket& b) { b.updatePositionQuantityWithPosition(article(1, 5)); }, "1:5"},
        {"a quantity changed again after the refusal came",
         [](Basket& b) { b.updatePositionQuantityWithPosition(article(1, 3)); }, true,
         [](Basket& b) { b.updatePositionQuantityWithPosition(article(1, 5)); }, "1:5"},
        {"a refused removal, the line added again",
         [](Basket& b) { b.deletePositionWithArticleId(1); }, true,
         [](Basket& b) { b.increasePositionQuantityWithPosition(article(1, 2)); }, "1:2"},
        {"a refused add, the line removed", [](Basket& b) { b.increasePositionQuantityWithPosition(article(4, 1)); }, true,
         [](Basket& b) { b.deletePositionWithArticleId(4); }, "1:1"},
        {"a refused emptying, a line added after it", [](Basket& b) { b.emptyList(); }, true,
         [](Basket& b) { b.increasePositionQuantityWithPosition(article(2, 2)); }, "2:2"},
        // The application resigns while the newer change is still queued: the retry leaves that line to it.
        {"a retry asked while the newer change is queued",
         [](Basket& b) { b.updatePositionQuantityWithPosition(article(1, 3)); }, true,
         [](Basket& b) {
             b.updatePositionQuantityWithPosition(article(1, 6));
             b.writeUnsavedAgain();
         },
         "1:6"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            auto basket = loadedBasket();
            basket->emptyList();
            basket->updatePositionQuantityWithPosition(article(1, 1));
            answered();
            refusing->refuseNext(1);
            row.refusedChange(*basket);
            if (row.waitForRefusal) answered();
            row.newerChange(*basket);
            answered();
            EXPECT_FALSE(basket->hasUnsavedChanges());
            EXPECT_FALSE(basket->lastStoreError());
            EXPECT_EQ(refusedWritesLines(*basket), row.after);
        }
        EXPECT_EQ(basketAfterRestart(), row.after);
    }
    EXPECT_TRUE(broken.empty()) << broken.front();
}

// An add of a stored article while the stored lines are read, refused: the load's answer makes the line whole
// (stored plus added), and that whole line is what is written again, not the stored quantity added once more.
TEST_F(RefusedWritesTest, AnAddRefusedWhileTheStoredLinesAreReadIsWrittenWhole) {
    using positiontest::article;
    {
        auto first = loadedBasket();
        first->updatePositionQuantityWithPosition(article(1, 3));
        answered();
    }
    restart();
    auto basket = Basket::make(binding, [this] { return access.ra; });
    ASSERT_FALSE(basket->isLoaded());
    refusing->refuseNext(1);
    basket->increasePositionQuantityWithPosition(article(1, 2));
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    answered();
    EXPECT_EQ(refusedWritesLines(*basket), "1:5");
    EXPECT_TRUE(basket->hasUnsavedChanges());
    basket->writeUnsavedAgain();
    answered();
    EXPECT_FALSE(basket->hasUnsavedChanges());
    basket.reset();
    EXPECT_EQ(basketAfterRestart(), "1:5");
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(RefusedWritesTest, AStoreThatKeepsRefusingIsAskedOncePerOccasionAndTheBasketKeepsEverything) {
    using positiontest::article;
    auto basket = loadedBasket();
    basket->updatePositionQuantityWithPosition(article(1, 1));
    answered();
    refusing->refuseAll();
    const int before = refusing->basketCalls;
    basket->increasePositionQuantityWithPosition(article(2, 2));
    basket->updatePositionQuantityWithPosition(article(1, 5));
    answered();
    EXPECT_EQ(refusing->basketCalls - before, 2);  // the two changes, nothing more
    ASSERT_TRUE(basket->lastStoreError());
    const std::string named = basket->lastStoreError()->description();
    EXPECT_NE(named.find("article 1"), std::string::npos) << named;
    EXPECT_NE(named.find("article 2"), std::string::npos) << named;

    // Each occasion asks once for both lines.
    basket->writeUnsavedAgain();
    answered();
    EXPECT_EQ(refusing->basketCalls - before, 3);
    basket->writeUnsavedAgain();
    answered();
    EXPECT_EQ(refusing->basketCalls - before, 4);
    // A load asks once too, and the lines it could not write stay in memory, not doubled.
    basket->reload();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    answered();
    EXPECT_EQ(refusing->basketCalls - before, 5);
    EXPECT_EQ(refusedWritesLines(*basket), "1:5 2:2");
    EXPECT_EQ(basket->quantityForArticleId(1), 5u);
    EXPECT_TRUE(basket->hasUnsavedChanges());

    // An emptying refused too: the next occasion empties and writes what memory holds.
    basket->emptyList();
    basket->increasePositionQuantityWithPosition(article(3, 1));
    answered();
    EXPECT_NE(basket->lastStoreError()->description().find("the emptying of the basket"), std::string::npos);
    const int beforeEnd = refusing->basketCalls;
    refusing->refuseNext(0);
    basket->writeUnsavedAgain();  // as when the application ends
    answered();
    EXPECT_EQ(refusing->basketCalls - beforeEnd, 2);  // the emptying and the lines in one call
    EXPECT_FALSE(basket->hasUnsavedChanges());
    basket.reset();
    EXPECT_EQ(basketAfterRestart(), "3:1");
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(RefusedWritesTest, AFavouriteTheStoreRefusedIsWrittenAgainAndAStoreThatKeepsRefusingIsNotHammered) {
    using positiontest::article;
    {
        auto favourites = loadedFavourites();
        favourites->addArticlePosition(article(6, 1));
        answered();
        heard->take();

        // Refused: an add and a removal; the next write the store takes writes both again.
        refusing->refuseNext(2);
        favourites->addArticlePosition(article(4, 1));
        favourites->removeArticlePosition(article(6, 1));
        answered();
        ASSERT_TRUE(favourites->lastStoreError());
        const std::string named = favourites->lastStoreError()->description();
        EXPECT_NE(named.find("article 4"), std::string::npos) << named;
        EXPECT_NE(named.find("the removal of article 6"), std::string::npos) << named;
        EXPECT_EQ(heard->take(), (std::vector<std::string>{"unsaved", "unsaved"}));
        favourites->addArticlePosition(article(5, 1));
        answered();
        EXPECT_FALSE(favourites->lastStoreError());
        // The store is written in order: the add first (the removal left unsaved alone), then the removal.
        EXPECT_EQ(heard->take(), (std::vector<std::string>{"unsaved", "stored"}));
    }
    EXPECT_EQ(favouritesAfterRestart(), "4 5");

    // Always refused: each change once, each occasion once per marked favourite; the resign's retry writes it
    // once the store takes it again.
    {
        auto favourites = loadedFavourites();
        refusing->refuseAll();
        const int before = refusing->favouriteCalls;
        favourites->addArticlePosition(article(7, 1));
        favourites->removeArticlePosition(article(4, 1));
        answered();
        EXPECT_EQ(refusing->favouriteCalls - before, 2);
        favourites->writeUnsavedAgain();
        answered();
        EXPECT_EQ(refusing->favouriteCalls - before, 4);
        EXPECT_TRUE(favourites->hasUnsavedChanges());
        refusing->refuseNext(0);
        favourites->writeUnsavedAgain();
        answered();
        EXPECT_EQ(refusing->favouriteCalls - before, 6);
        EXPECT_FALSE(favourites->hasUnsavedChanges());
        // A removal refused, the favourite added again meanwhile: it stays.
        refusing->refuseNext(1);
        favourites->removeArticlePosition(article(5, 1));
        answered();
        favourites->addArticlePosition(article(5, 1));
        answered();
        EXPECT_FALSE(favourites->hasUnsavedChanges());
    }
    EXPECT_EQ(favouritesAfterRestart(), "5 7");
    EXPECT_TRUE(broken.empty()) << broken.front();
}

// Mended fault: a favourite the store refused was only logged. The notice tells it once a spell (the next refusal
// after everything was written is told again), and tells a loss of the user's own stores the repair noted, before
// it watched or after, once each.
TEST_F(RefusedWritesTest, TheUserIsToldOfRefusedFavouritesAndOfLostStoresOnce) {
    using positiontest::article;
    auto favourites = loadedFavourites();
    ZDRDomainRepair::noteDeviceDataLost({4711, 33});  // the basket's store, lost before the notice watches
    std::vector<StoredDataNotice::Kind> told;
    auto notice = StoredDataNotice::watch(favourites, nullptr, [&](StoredDataNotice::Kind kind) { told.push_back(kind); });
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return !told.empty(); }));
    ZDRDomainRepair::noteDeviceDataLost({4711, 35});
    ZDRDomainRepair::noteDeviceDataLost({4711, 33});  // told already
    ZDRDomainRepair::noteDeviceDataLost({4711, 22});  // the orders: the orders screen would read empty unexplained
    ZDRDomainRepair::noteDeviceDataLost({4711, 23});  // the addresses: the shop sends them again, the log says it
    ZDRDomainRepair::noteDeviceDataLost({4711, 24});  // the payment methods, cards typed on the device among them
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return told.size() >= 4; }));
    answered();

    refusing->refuseAll();
    favourites->addArticlePosition(article(4, 1));
    favourites->addArticlePosition(article(5, 1));
    answered();
    refusing->refuseNext(0);
    favourites->writeUnsavedAgain();
    answered();
    refusing->refuseNext(1);
    favourites->addArticlePosition(article(6, 1));
    answered();
    using K = StoredDataNotice::Kind;
    EXPECT_EQ(told, (std::vector<K>{K::BasketLost, K::FavoritesLost, K::OrdersLost, K::PaymentMethodsLost,
                                    K::FavoritesNotSaved, K::FavoritesNotSaved}));
    EXPECT_STREQ(StoredDataNotice::messageKey(K::FavoritesNotSaved), "favorites_not_saved");
    EXPECT_STREQ(StoredDataNotice::messageKey(K::OrdersLost), "stored_orders_lost");
    ZDRDomainRepair::forgetDeviceDataLosses();
}

// The store services the remote user writes itself through: the test's refusing access.
struct RefusedWritesServices : ModelServices {
    std::function<std::shared_ptr<ResourceAccess>()> access;
    std::shared_ptr<User> local = std::make_shared<User>();
    std::shared_ptr<ResourceAccess> ra() override { return access(); }
    std::shared_ptr<User> lUser() override { return local; }
    std::pair<int64_t, int64_t> serializationVersion() override { return {2, 170}; }
};

// Mended fault: a write of the remote user the store refused (a full disk) was only logged, and nothing wrote it
// again: a logout made then came back at the next start as the login before it, session and warehouse with it.
// Now the resign or the end writes it again, once per occasion, and a user written since is left alone.
TEST_F(RefusedWritesTest, ARemoteUserTheStoreRefusedIsWrittenAgainAtTheNextOccasion) {
    RecordContext::setUserFormatSource([] {
        RecordContext::UserFormat format;
        format.serializationVersion = {2, 170};
        return format;
    });
    auto services = std::make_shared<RefusedWritesServices>();
    services->access = [this] { return access.ra; };
    auto stored = [&] {
        platform::threadcheck::MainThreadWaitAllowance reading("RefusedWritesTest: the stored user");
        return RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services)->loadRUser();
    };
    auto user = std::make_shared<RUser>();
    user->setStore(services);
    ASSERT_TRUE(user->setSessionId(ZDRData::copyOf(std::string_view("s-1"))));
    ASSERT_TRUE(user->didLoginWarehouseId(ZDRData::copyOf(std::string_view("W1"))));
    answered();

    refusing->refuseAll();
    ASSERT_TRUE(user->didLogout());
    answered();
    const int afterLogout = refusing->remoteUserCalls;
    user->saveAgainIfRefused();  // still full: asked once, not in a loop
    answered();
    EXPECT_EQ(refusing->remoteUserCalls - afterLogout, 1);

    refusing->refuseNext(0);  // room again
    EXPECT_TRUE(user->saveAgainIfRefused());
    answered();
    EXPECT_EQ(refusing->remoteUserCalls - afterLogout, 2);
    user->saveAgainIfRefused();  // written: nothing to do
    answered();
    EXPECT_EQ(refusing->remoteUserCalls - afterLogout, 2);

    restart();
    auto next = stored();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->sessionId(), std::nullopt);
    EXPECT_EQ(next->defaultWarehouseId(), std::nullopt);
    RecordContext::setUserFormatSource(nullptr);
    EXPECT_TRUE(broken.empty()) << broken.front();
}

// Mended fault: a damaged store of the device's own data whose whole records were kept was told as lost whole ("are
// lost"), although the lists before the damage were there. A partial loss is told as one, in words of its own.
TEST_F(RefusedWritesTest, AStoreThatKeptItsWholeRecordsIsToldAsPartlyLost) {
    std::vector<StoredDataNotice::Kind> told;
    auto notice = StoredDataNotice::watch(nullptr, nullptr, [&](StoredDataNotice::Kind kind) { told.push_back(kind); });
    ZDRDomainRepair::noteDeviceDataLost({4711, 21, true});  // the shopping lists
    ZDRDomainRepair::noteDeviceDataLost({4711, 33, false});  // the basket, nothing kept
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return told.size() >= 2; }));
    using K = StoredDataNotice::Kind;
    EXPECT_EQ(told, (std::vector<K>{K::ListsPartlyLost, K::BasketLost}));
    EXPECT_STREQ(StoredDataNotice::messageKey(K::ListsPartlyLost), "stored_lists_partly_lost");
    EXPECT_STREQ(StoredDataNotice::titleKey(K::ListsPartlyLost), "stored_data_lost");
    ZDRDomainRepair::forgetDeviceDataLosses();
}

// Records brought back while what was deleted since is not known are told in words of their own, for each family that
// keeps its deletions while a copy waits, under the title of records brought back.
TEST_F(RefusedWritesTest, RecordsBackWithoutTheirDeletionsKnownAreToldSo) {
    using K = StoredDataNotice::Kind;
    using Records = ZDRDomainRepair::DeviceDataLoss::Records;
    std::vector<K> told;
    auto notice = StoredDataNotice::watch(nullptr, nullptr, [&](K kind) { told.push_back(kind); });
    const struct {
        uint32_t resourceId;
        K kind;
        const char* key;
    } cases[] = {
        {33, K::BasketBackDeletionsUnknown, "stored_basket_back_deletions_unknown"},
        {35, K::FavoritesBackDeletionsUnknown, "stored_favorites_back_deletions_unknown"},
        {21, K::ListsBackDeletionsUnknown, "stored_lists_back_deletions_unknown"},
    };
    for (const auto& c : cases) ZDRDomainRepair::noteDeviceDataLost({4711, c.resourceId, false, Records::BackDeletionsUnknown});
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return told.size() >= std::size(cases); }));
    ASSERT_EQ(told.size(), std::size(cases));
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i], cases[i].kind) << i;
        EXPECT_STREQ(StoredDataNotice::messageKey(cases[i].kind), cases[i].key);
        EXPECT_STREQ(StoredDataNotice::titleKey(cases[i].kind), "stored_data_brought_back");
    }
    ZDRDomainRepair::forgetDeviceDataLosses();
}

}  // namespace
