// A new shopping list stored while the stored lists are not all known (their read is out, or was never asked):
// with main-thread waits checked, the list is held and shown at once, its id, free among the stored lists,
// comes on a later turn, and nothing the user did is lost or doubled: a restart right after finds it stored,
// two quick lists get different ids, and an edit or a deletion before the id came is what the stores keep.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CheckedStoresFixture.h"
#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "model/ZDRIdGenerator.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

namespace {

std::vector<std::string> newListIdsNames(const std::vector<ShoppingListPtr>& lists) {
    std::vector<std::string> names;
    for (const auto& list : lists) names.push_back(list->name());
    return names;
}

// Ids that follow the list count alone (as a customer's generator may), so that a clash is not left to chance.
class NewListIdsCountingGenerator : public ZDRIdGenerator {
public:
    ZDRData generateShoppingListId(uint32_t number) const override {
        const uint8_t bytes[9] = {'L', 'I', 'D', 1, 1, 0, 0, 0, uint8_t(number)};
        return ZDRData::copyOf(bytes, sizeof bytes);
    }
};

// What the lists held each time their listeners were told (a screen shows that).
struct NewListIdsWatcher : ShoppingListsListener {
    std::weak_ptr<UserLists> lists;
    std::vector<std::vector<std::string>> seen;
    void shoppingListsDidChange() override {
        if (auto held = lists.lock()) seen.push_back(newListIdsNames(held->shoppingLists()));
    }
};

class NewListIdsTest : public modeltest::CheckedStoresFixture {
protected:
    void SetUp() override {
        CheckedStoresFixture::SetUp();
        auto& registry = platform::ClassRegistry::shared();
        registry.add<NewListIdsCountingGenerator>("CustomIdGenerator");
        ZDRIdGenerator::resetInstance();
        makeLists();
    }
    void TearDown() override {
        EXPECT_TRUE(broken.empty()) << broken.size() << " waits on the main thread";
        lists.reset();
        platform::ClassRegistry::shared().unregisterClass("CustomIdGenerator");
        ZDRIdGenerator::resetInstance();
        CheckedStoresFixture::TearDown();
    }
    void makeLists() {
        UserLists::Environment e;
        e.ra = [this] { return access.ra; };
        e.rememberLastSelectedShoppingList = [this](const ZDRData& id) { selected = id; };
        lists = std::make_shared<UserLists>(e);
    }
    // A restart: new stores over the same files (what was queued is written first) and new lists.
    void restart() {
        lists.reset();
        reopen();
        makeLists();
    }
    std::vector<ShoppingListPtr> arrived() {
        lists->shoppingLists();
        EXPECT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingShoppingLists() && !lists->isChoosingListIds(); }));
        return lists->shoppingLists();
    }
    // The lists as the stores hold them, read after a restart.
    std::vector<ShoppingListPtr> storedAfterRestart() {
        restart();
        return arrived();
    }
    static size_t distinctIds(const std::vector<ShoppingListPtr>& stored) {
        std::set<std::string> ids;
        for (const auto& list : stored)
            if (list->id_()) ids.insert(std::string(list->id_()->view()));
        return ids.size();
    }
    ShoppingListPtr newList(const std::string& name) {
        auto list = std::make_shared<ShoppingList>(name);
        lists->storeShoppingList(list);
        return list;
    }

    std::shared_ptr<UserLists> lists;
    std::optional<ZDRData> selected;
};

TEST_F(NewListIdsTest, AListMadeWhileTheReadIsOutIsShownAtOnceAndAReadRightAfterARestartFindsIt) {
    for (const char* name : {"Bakery", "Cellar"}) newList(name);
    ASSERT_EQ(arrived().size(), 2u);
    restart();
    lists->loadShoppingLists();  // the read is out
    auto fresh = newList("Attic");
    EXPECT_EQ(newListIdsNames(lists->shoppingLists()), (std::vector<std::string>{"Attic"}));  // shown at once
    EXPECT_FALSE(fresh->id_());  // its id comes on a later turn
    EXPECT_TRUE(lists->isChoosingListIds());
    auto stored = storedAfterRestart();  // no turn of the main loop before the restart
    EXPECT_EQ(newListIdsNames(stored), (std::vector<std::string>{"Attic", "Bakery", "Cellar"}));
    EXPECT_EQ(distinctIds(stored), 3u);
}

TEST_F(NewListIdsTest, QuickListsGetDifferentFreeIdsAndTheLastIsRemembered) {
    for (const char* name : {"A", "B", "C"}) newList(name);
    auto held = arrived();
    lists->deleteShoppingList(held.front());  // "A": the count of a new list is now that of "C"
    restart();
    auto watcher = std::make_shared<NewListIdsWatcher>();
    watcher->lists = lists;
    auto watching = lists->addShoppingListsListener(watcher);
    lists->loadShoppingLists();
    auto first = newList("D");
    auto second = newList("E");
    auto shown = arrived();
    EXPECT_EQ(newListIdsNames(shown), (std::vector<std::string>{"B", "C", "D", "E"}));
    // When the read came the new lists, still without ids, were shown beside the stored ones.
    EXPECT_EQ(watcher->seen, (std::vector<std::vector<std::string>>{{"B", "C", "D", "E"}}));
    ASSERT_TRUE(first->id_() && second->id_());
    EXPECT_EQ(distinctIds(shown), 4u);
    // The screen's own objects are the ones held, with the ids the stores have.
    EXPECT_NE(std::find(shown.begin(), shown.end(), first), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), second), shown.end());
    EXPECT_EQ(selected, second->id_());
    auto stored = storedAfterRestart();
    EXPECT_EQ(newListIdsNames(stored), (std::vector<std::string>{"B", "C", "D", "E"}));
    EXPECT_EQ(distinctIds(stored), 4u);
}

TEST_F(NewListIdsTest, AnEditOrADeletionBeforeTheIdCameIsWhatTheStoresKeep) {
    lists->loadShoppingLists();
    auto renamed = newList("Draft");
    auto dropped = newList("Mistake");
    renamed->setName("Weekend");
    lists->storeShoppingList(renamed);  // stored again before its id came: one list, under the chosen id
    lists->deleteShoppingList(dropped);
    EXPECT_EQ(newListIdsNames(lists->shoppingLists()), (std::vector<std::string>{"Weekend"}));
    auto shown = arrived();
    EXPECT_EQ(newListIdsNames(shown), (std::vector<std::string>{"Weekend"}));
    EXPECT_TRUE(renamed->id_());
    EXPECT_FALSE(dropped->id_());
    auto stored = storedAfterRestart();
    EXPECT_EQ(newListIdsNames(stored), (std::vector<std::string>{"Weekend"}));
    EXPECT_EQ(stored.front()->id_(), renamed->id_());
}

TEST_F(NewListIdsTest, AListMadeBeforeAnyReadOrJustBeforeAnAccountUpdateIsKeptOnce) {
    auto early = newList("Early");  // the stored lists were never asked for: the read starts now
    EXPECT_TRUE(lists->isLoadingShoppingLists());
    EXPECT_EQ(newListIdsNames(arrived()), (std::vector<std::string>{"Early"}));
    EXPECT_TRUE(early->id_());
    restart();
    lists->loadShoppingLists();
    auto late = newList("Late");
    // An account update while the new list waits for its id keeps it, once. It waits for the read of the
    // device's lists it keeps (nobody waits for the stores): until then the lists are as they were.
    lists->updateShoppingLists({});
    EXPECT_TRUE(lists->isUpdateWaiting());
    EXPECT_EQ(newListIdsNames(lists->shoppingLists()), (std::vector<std::string>{"Late"}));
    auto shown = arrived();
    EXPECT_FALSE(lists->isUpdateWaiting());
    EXPECT_EQ(newListIdsNames(shown), (std::vector<std::string>{"Early", "Late"}));
    EXPECT_NE(std::find(shown.begin(), shown.end(), late), shown.end());
    EXPECT_EQ(distinctIds(shown), 2u);
    EXPECT_EQ(newListIdsNames(storedAfterRestart()), (std::vector<std::string>{"Early", "Late"}));
}

}  // namespace
