// The user-side lists over a real resource access: shopping lists merged with the server's set (kept, added,
// dropped, the device's own kept) across a restart, orders replaced as a set, listeners, and the favourites
// added, kept across a restart and removed; what a store damaged while the lists hold its family keeps.
#include <gtest/gtest.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/ZDRResourceManager.h"
#include "model/ResourceIds.h"
#include "foundation/ZDRBase64Util.h"
#include "foundation/ZDRUserIdUtil.h"
#include "model/FavoriteList.h"
#include "model/ListPosition.h"
#include "model/ShoppingList.h"
#include "model/StoredDataNotice.h"
#include "model/User.h"
#include "model/UserLists.h"
#include "model/ZDRIdGenerator.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "support/LogCapture.h"

using namespace modeltest;
using namespace positiontest;

namespace {

ZDRData userListsBytes(std::initializer_list<uint8_t> b) { return ZDRData::copyOf(std::data(b), b.size()); }

ShoppingListPtr serverList(const std::string& name, ZDRData id, uint32_t articleId) {
    auto list = std::make_shared<ShoppingList>(name);
    list->setId_(std::move(id));
    list->updatePositionQuantityWithPosition(article(articleId, 1));
    return list;
}

std::vector<std::string> userListsNames(const std::vector<ShoppingListPtr>& lists) {
    std::vector<std::string> out;
    for (const auto& l : lists) out.push_back(l->name());
    return out;
}

struct CountingListener : ShoppingListsListener, PendingOrderListener, OrdersListener, AddressesListener, PaymentMethodsListener {
    void ordersDidChange() override { ++orders; }
    int orders = 0;
    void shoppingListsDidChange() override { ++lists; }
    void shoppingListsKeptOnDevice(const std::vector<std::string>& userListsNames) override { kept.push_back(userListsNames); }
    std::vector<std::vector<std::string>> kept;
    void updatedPendingOrder(const std::shared_ptr<Order>&) override { ++pending; }
    void addressesDidChange() override { ++addresses; }
    void paymentMethodsDidChange() override { ++methods; }
    int lists = 0, pending = 0, addresses = 0, methods = 0;
};

class UserListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestArticlePosition::registerKind();
        ListPosition::registerKind();
        open();
    }
    void TearDown() override {
        if (access.ra) access.ra->shutDown();
        Position::unregisterKind(Position::kArticlePositionKind);
        Position::unregisterKind(Position::kListPositionKind);
    }
    // A (new) resource access over the same stores, as after a restart of the application.
    void open() {
        if (access.ra) access.ra->shutDown();
        access = shop.open(binding);
        lists = std::make_shared<UserLists>(environment());
    }
    // What the lists read of the application: the fixture's own fields.
    UserLists::Environment environment() {
        UserLists::Environment e;
        e.ra = [this] { return access.ra; };
        e.rememberLastSelectedShoppingList = [this](const ZDRData& id) { lastSelected = id; };
        e.hasUserAccount = [] { return false; };
        e.remoteUserDefaults = [this] { return defaults; };
        e.loadEditedListIds = [this] { return editedIds; };  // kept across a restart, as the user defaults do
        e.saveEditedListIds = [this](const std::vector<ZDRData>& ids) { editedIds = ids; };
        e.isBidiSynchronized = [this] { return bidiSynchronized; };
        e.shopId = [this] { return shopId; };
        e.loadOrderShops = [this] { return orderShops; };  // kept across a restart, as the user defaults do
        e.saveOrderShops = [this](const std::map<std::string, uint32_t>& shops) { orderShops = shops, ++orderShopSaves; };
        e.offeredShops = [this] { return offeredShops; };
        return e;
    }
    // The names of the orders listed now, as listed.
    std::vector<std::string> orderNames() {
        std::vector<std::string> out;
        for (const auto& o : lists->orders()) out.push_back(o->name().value_or("-"));
        return out;
    }
    // Reads every family and lets the main loop run until their reads have arrived (they never answer in the
    // calling turn).
    void userListsArrived() {
        lists->shoppingLists();
        lists->orders();
        lists->addresses();
        lists->paymentMethods();
        ASSERT_TRUE(platform::RunLoop::runUntil([this] {
            return !lists->isLoadingShoppingLists() && !lists->isLoadingOrders() && !lists->isLoadingAddresses() &&
                   !lists->isLoadingPaymentMethods();
        }));
    }

    ModelEnvironment env;
    DemoShop shop;
    std::shared_ptr<ResourceManagerBinding> binding = std::make_shared<ResourceManagerBinding>();
    DemoShop::Access access;
    std::shared_ptr<UserLists> lists;
    std::optional<ZDRData> lastSelected;
    UserLists::RemoteUserDefaults defaults;
    std::vector<ZDRData> editedIds;
    bool bidiSynchronized = false;
    uint32_t shopId = User::kNoShop;
    std::map<std::string, uint32_t> orderShops;
    int orderShopSaves = 0;
    std::optional<std::vector<uint32_t>> offeredShops;
};

std::shared_ptr<Order> closedOrder(const std::string& id, double date, int32_t state = Order::kStateClosed) {
    return std::make_shared<Order>(ZDRData::copyOf(std::string_view(id)), id, std::vector<PositionPtr>{article(7, 1)},
                                   platform::Date(date), state, std::nullopt);
}

TEST_F(UserListsTest, ShoppingListsMergeWithTheServersSet) {
    auto listener = std::make_shared<CountingListener>();
    auto shoppingListsListening = lists->addShoppingListsListener(listener);
    EXPECT_TRUE(lists->shoppingLists().empty());
    EXPECT_EQ(listener->lists, 0);  // the read answers on a later turn
    userListsArrived();
    EXPECT_EQ(listener->lists, 1);

    // A list made on the device gets a local id, joins the lists in name order and becomes the last selected.
    auto mine = std::make_shared<ShoppingList>(std::string("my garden"));
    mine->updatePositionQuantityWithPosition(article(5, 2));
    lists->storeShoppingList(mine);
    ASSERT_TRUE(mine->id_());
    EXPECT_TRUE(ZDRIdGenerator::isLocalId(*mine->id_()));
    EXPECT_EQ(mine->id_()->view().substr(8), std::string_view("\0\0\0\1", 4));
    EXPECT_EQ(lastSelected, mine->id_());
    EXPECT_EQ(listener->lists, 1);  // storing one list tells nobody

    // The server's first set; server ids whose first four bytes are not zero among them.
    ZDRData keptId = userListsBytes({0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1});
    ZDRData droppedId = userListsBytes({0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 2});
    lists->updateShoppingLists({serverList("Office", keptId, 1), serverList("Bakery", droppedId, 2)});
    EXPECT_EQ(userListsNames(lists->shoppingLists()), (std::vector<std::string>{"Bakery", "my garden", "Office"}));

    // After a restart the server's next set: one list kept, one added, one dropped. The device's list stays.
    open();
    shoppingListsListening = lists->addShoppingListsListener(listener);
    ZDRData addedId = userListsBytes({0, 0, 0, 0, 9});
    lists->updateShoppingLists({serverList("office", keptId, 1), serverList("Corner shop", addedId, 3)});
    EXPECT_TRUE(lists->isUpdateWaiting());  // for the device's lists, whose read is out
    userListsArrived();
    EXPECT_FALSE(lists->isUpdateWaiting());
    auto now = lists->shoppingLists();
    EXPECT_EQ(userListsNames(now), (std::vector<std::string>{"Corner shop", "my garden", "office"}));
    for (const auto& l : now) {
        if (l->name() == "my garden") {
            EXPECT_EQ(l->id_(), mine->id_());
            EXPECT_EQ(l->quantityForIdent(TestArticlePosition::identForArticleId(5)), 2u);
        } else {
            EXPECT_FALSE(l->isLocal()) << l->name();
        }
    }
    EXPECT_EQ(now[0]->id_(), addedId);  // kept byte for byte
    EXPECT_EQ(now[2]->id_(), keptId);

    // The server's empty set keeps exactly the device's lists; clearing does the same.
    lists->updateShoppingLists({});
    EXPECT_EQ(userListsNames(lists->shoppingLists()), std::vector<std::string>{"my garden"});
    lists->clearShoppingLists();
    EXPECT_EQ(userListsNames(lists->shoppingLists()), std::vector<std::string>{"my garden"});

    // A list stored again keeps its id and place; a deleted one is gone from the stores too.
    auto again = lists->shoppingLists()[0];
    again->updatePositionQuantityWithPosition(article(6, 1));
    lists->storeShoppingList(again);
    EXPECT_EQ(lists->shoppingLists().size(), 1u);
    lists->deleteShoppingList(again);
    EXPECT_TRUE(lists->shoppingLists().empty());
    open();
    userListsArrived();
    EXPECT_TRUE(lists->shoppingLists().empty());
}

// The shop's lists cannot be sent back; an account update replaces them. One the user changed on the device
// (even before a restart) is kept as a device list under its name, and the user is told; one left alone is
// simply replaced.
// The account's list of the same name as a list made on the device comes beside it: neither replaces the other,
// each keeps its own articles, after a restart too.
TEST_F(UserListsTest, AnAccountListOfADeviceListsNameComesBesideIt) {
    userListsArrived();
    auto mine = std::make_shared<ShoppingList>(std::string("Atelier"));
    mine->updatePositionQuantityWithPosition(article(5, 2));
    lists->storeShoppingList(mine);
    const ZDRData shopId = userListsBytes({0x12, 0x34, 0x56, 0x78, 0, 0, 0, 7});
    lists->updateShoppingLists({serverList("Atelier", shopId, 1)});
    for (int start = 0; start < 2; ++start) {
        auto held = lists->shoppingLists();
        ASSERT_EQ(userListsNames(held), (std::vector<std::string>{"Atelier", "Atelier"})) << "start " << start;
        for (const auto& list : held) {
            const bool device = list->id_() == mine->id_();
            EXPECT_TRUE(device || list->id_() == shopId);
            EXPECT_EQ(list->quantityForIdent(TestArticlePosition::identForArticleId(device ? 5 : 1)), device ? 2u : 1u);
            EXPECT_EQ(list->quantityForIdent(TestArticlePosition::identForArticleId(device ? 1 : 5)), 0u);
        }
        open();
        userListsArrived();
    }
}

TEST_F(UserListsTest, AShopListEditedOnTheDeviceSurvivesAnAccountUpdateAsADeviceList) {
    auto listener = std::make_shared<CountingListener>();
    ZDRData officeId = userListsBytes({0, 0, 0, 0, 1}), bakeryId = userListsBytes({0, 0, 0, 0, 2});
    auto office = serverList("Office", officeId, 1);
    office->setReadOnly(true);
    lists->updateShoppingLists({office, serverList("Bakery", bakeryId, 2)});
    userListsArrived();  // the update waited for the read of the device's lists
    auto held = lists->shoppingLists();
    ASSERT_EQ(userListsNames(held), (std::vector<std::string>{"Bakery", "Office"}));

    // The user adds to the office list on the device; the application restarts before the next update.
    held[1]->updatePositionQuantityWithPosition(article(7, 4));
    lists->storeShoppingList(held[1]);
    open();
    auto shoppingListsListening = lists->addShoppingListsListener(listener);
    // The notice the application shows tells the user, at each update that keeps lists (losses other tests of
    // this program noted are not this test's).
    int toldKept = 0;
    auto notice = StoredDataNotice::watch(nullptr, lists, [&](StoredDataNotice::Kind kind) {
        if (kind == StoredDataNotice::Kind::ListsKeptOnDevice) ++toldKept;
    });

    auto fromServer = serverList("Office", officeId, 1);
    fromServer->updatePositionQuantityWithPosition(article(8, 1));  // changed on the server meanwhile
    lists->updateShoppingLists({fromServer, serverList("Bakery", bakeryId, 3)});
    userListsArrived();
    auto now = lists->shoppingLists();
    ASSERT_EQ(userListsNames(now), (std::vector<std::string>{"Bakery", "Office", "Office"}));
    ASSERT_EQ(listener->kept, (std::vector<std::vector<std::string>>{{"Office"}}));
    EXPECT_EQ(toldKept, 1);
    EXPECT_STREQ(StoredDataNotice::messageKey(StoredDataNotice::Kind::ListsKeptOnDevice), "lists_kept_on_device");
    auto device = now[1]->isLocal() ? now[1] : now[2];
    auto account = now[1]->isLocal() ? now[2] : now[1];
    EXPECT_TRUE(device->isLocal());
    EXPECT_FALSE(device->isReadOnly());
    EXPECT_EQ(device->quantityForIdent(TestArticlePosition::identForArticleId(7)), 4u);  // the user's change
    EXPECT_EQ(device->quantityForIdent(TestArticlePosition::identForArticleId(8)), 0u);
    EXPECT_EQ(account->id_(), officeId);
    EXPECT_EQ(account->quantityForIdent(TestArticlePosition::identForArticleId(8)), 1u);
    EXPECT_EQ(account->quantityForIdent(TestArticlePosition::identForArticleId(7)), 0u);
    EXPECT_EQ(now[0]->quantityForIdent(TestArticlePosition::identForArticleId(3)), 1u);  // replaced, unedited

    // Kept once: the next update replaces the account's lists and leaves the device list alone.
    lists->updateShoppingLists({serverList("Office", officeId, 1)});
    EXPECT_EQ(userListsNames(lists->shoppingLists()), (std::vector<std::string>{"Office", "Office"}));
    EXPECT_EQ(listener->kept.size(), 1u);
    EXPECT_EQ(toldKept, 1);
    EXPECT_TRUE(editedIds.empty());
}

// A device list this version cannot read (here: it holds a position of a kind not known to it, as one written by a
// later version does) is left out of the lists; an account update replaces the shop's lists but leaves that record
// stored, so the version that wrote it still finds it.
TEST_F(UserListsTest, AnAccountUpdateLeavesADeviceListThatCannotBeReadStored) {
    userListsArrived();
    auto unreadable = std::make_shared<ShoppingList>(std::string("Workshop"));
    unreadable->updatePositionQuantityWithPosition(std::make_shared<ListPosition>(TestArticlePosition::identForArticleId(40), 1));
    lists->storeShoppingList(unreadable);
    auto readable = std::make_shared<ShoppingList>(std::string("Garden"));
    readable->updatePositionQuantityWithPosition(article(5, 2));
    lists->storeShoppingList(readable);
    const ZDRData shopListId = userListsBytes({0, 0, 0, 0, 3});
    lists->updateShoppingLists({serverList("Office", shopListId, 1)});

    // Restarted by a version that does not know list positions.
    Position::unregisterKind(Position::kListPositionKind);
    open();
    userListsArrived();
    EXPECT_EQ(userListsNames(lists->shoppingLists()), (std::vector<std::string>{"Garden", "Office"}));
    lists->updateShoppingLists({serverList("Bakery", userListsBytes({0, 0, 0, 0, 4}), 2)});
    EXPECT_EQ(userListsNames(lists->shoppingLists()), (std::vector<std::string>{"Bakery", "Garden"}));

    // Back with a version that knows them: the list is there, the replaced shop list is not.
    ListPosition::registerKind();
    open();
    userListsArrived();
    EXPECT_EQ(userListsNames(lists->shoppingLists()), (std::vector<std::string>{"Bakery", "Garden", "Workshop"}));
}

TEST_F(UserListsTest, EndingABatchStoresTheList) {
    UserLists::Environment e;
    e.ra = [this] { return access.ra; };
    auto handedLists = std::make_shared<UserLists>(e);
    auto list = std::make_shared<ShoppingList>(std::string("Batch"));
    list->setUserLists(handedLists);
    list->beginMutatingWithNotificationsStrategy(1);
    list->updatePositionQuantityWithPosition(article(3, 4));
    list->endMutating();
    // The stored lists were never read: the list's id, free among them, comes on a later turn.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return list->id_().has_value(); }));
    open();
    userListsArrived();
    auto stored = lists->shoppingLists();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->name(), "Batch");
    EXPECT_EQ(stored[0]->count(), 1u);
}

TEST_F(UserListsTest, AListHandedNoListsRefusesToStoreItself) {
    auto list = std::make_shared<ShoppingList>(std::string("Nowhere"));
    list->updatePositionQuantityWithPosition(article(3, 4));
    EXPECT_FALSE(list->storeSelf());
    EXPECT_FALSE(list->id_());
    open();
    EXPECT_TRUE(lists->shoppingLists().empty());
}

// A generator whose ids follow the list count alone (as a customer's may): after a deletion the count of a new
// list is that of a list still stored, and the new list must not take its id (it would overwrite it).
class CountingIdGenerator : public ZDRIdGenerator {
public:
    ZDRData generateShoppingListId(uint32_t number) const override {
        return userListsBytes({'L', 'I', 'D', 1, 1, 0, 0, 0, uint8_t(number)});
    }
};

TEST_F(UserListsTest, ANewListNeverTakesTheIdOfAStoredListAfterADeletion) {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<CountingIdGenerator>("CustomIdGenerator");
    ZDRIdGenerator::resetInstance();
    for (const char* name : {"A", "B", "C"}) lists->storeShoppingList(std::make_shared<ShoppingList>(std::string(name)));
    lists->deleteShoppingList(lists->shoppingLists().front());  // "A": two lists are left, "B" and "C" (number 3)
    auto fresh = std::make_shared<ShoppingList>(std::string("D"));
    lists->storeShoppingList(fresh);
    open();
    userListsArrived();
    auto stored = lists->shoppingLists();
    registry.unregisterClass("CustomIdGenerator");
    ZDRIdGenerator::resetInstance();
    EXPECT_EQ(userListsNames(stored), (std::vector<std::string>{"B", "C", "D"}));
    std::set<std::string> ids;
    for (const auto& list : stored) ids.insert(std::string(list->id_()->view()));
    EXPECT_EQ(ids.size(), 3u);
}

// The shop list kept as a device list takes a local id no held list has: under a generator whose ids follow the
// list count, the count of the lists at the update can be that of a device list still held (two of four deleted),
// whose record the kept list would then replace.
TEST_F(UserListsTest, AShopListKeptOnTheDeviceTakesNoHeldListsId) {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<CountingIdGenerator>("CustomIdGenerator");
    ZDRIdGenerator::resetInstance();
    userListsArrived();
    const ZDRData officeId = userListsBytes({0, 0, 0, 0, 1});
    lists->updateShoppingLists({serverList("Office", officeId, 1)});
    for (const char* name : {"A", "B", "C", "D"}) {
        auto list = std::make_shared<ShoppingList>(std::string(name));
        list->updatePositionQuantityWithPosition(article(20 + uint32_t(name[0] - 'A'), 1));
        lists->storeShoppingList(list);
    }
    for (const char* gone : {"A", "B"})
        for (const auto& list : lists->shoppingLists())
            if (list->name() == gone) lists->deleteShoppingList(list);
    for (const auto& list : lists->shoppingLists())
        if (list->name() == "Office") {
            list->updatePositionQuantityWithPosition(article(7, 4));
            lists->storeShoppingList(list);
        }
    lists->updateShoppingLists({serverList("Office", officeId, 1)});
    for (int start = 0; start < 2; ++start) {
        auto held = lists->shoppingLists();
        EXPECT_EQ(userListsNames(held), (std::vector<std::string>{"C", "D", "Office", "Office"})) << "start " << start;
        std::set<std::string> ids;
        for (const auto& list : held) ids.insert(std::string(list->id_()->view()));
        EXPECT_EQ(ids.size(), held.size()) << "start " << start;
        for (const auto& list : held)
            if (list->name() == "D") {
                EXPECT_EQ(list->quantityForIdent(TestArticlePosition::identForArticleId(23)), 1u);
            }
        open();
        userListsArrived();
    }
    registry.unregisterClass("CustomIdGenerator");
    ZDRIdGenerator::resetInstance();
}

TEST_F(UserListsTest, UpdateOrdersReplacesTheStoredSetAndFollowsThePendingOrder) {
    auto order = [](const std::string& id, const std::string& name, double date, int32_t state) {
        return std::make_shared<Order>(ZDRData::copyOf(std::string_view(id)), name, std::vector<PositionPtr>{},
                                       platform::Date(date), state, std::nullopt);
    };
    auto listener = std::make_shared<CountingListener>();
    auto pendingOrderListening = lists->addPendingOrderListener(listener);
    lists->updateOrders({order("o1", "first", 1000, 1), order("o2", "second", 2000, 2)});
    EXPECT_EQ(lists->orders().size(), 2u);
    ASSERT_TRUE(lists->pendingOrder());
    EXPECT_EQ(lists->pendingOrder()->name(), "second");
    EXPECT_EQ(listener->pending, 1);
    lists->updateOrders({order("o2", "second", 2000, 1), order("o3", "third", 3000, 0)});
    EXPECT_FALSE(lists->pendingOrder());  // no order in state 2 any more
    EXPECT_EQ(listener->pending, 2);
    // Read back after a restart: the order the server dropped does not come back. The stored orders come on a
    // later turn, and whoever asked before then (the orders screen) is told when they are there.
    open();
    pendingOrderListening = lists->addPendingOrderListener(listener);
    auto ordersListening = lists->addOrdersListener(listener);
    EXPECT_TRUE(lists->orders().empty());
    EXPECT_EQ(listener->orders, 0);
    userListsArrived();
    EXPECT_EQ(listener->orders, 1);
    std::vector<std::string> userListsNames;
    for (const auto& o : lists->orders()) userListsNames.push_back(o->name().value_or("-"));
    EXPECT_EQ(userListsNames, (std::vector<std::string>{"third", "second"}));  // newest first
    EXPECT_EQ(listener->pending, 2);  // none before, none now: nobody told
    lists->storeOrder(order("o4", "fourth", 4000, 2));
    EXPECT_EQ(listener->orders, 2);
    EXPECT_EQ(lists->pendingOrder()->name(), "fourth");
    EXPECT_EQ(lists->findPendingOrder(), lists->pendingOrder());
    lists->clearOrders();
    open();
    userListsArrived();
    EXPECT_TRUE(lists->orders().empty());
    EXPECT_FALSE(lists->pendingOrder());
}

// The basket an order came from is emptied once the shop took it: an order the shop named no id for is kept
// under a local id of its own (two such orders under two ids), and both are there after a restart.
TEST_F(UserListsTest, APlacedOrderWithoutIdIsKeptUnderALocalId) {
    userListsArrived();
    auto placed = [](const std::string& name, double date, uint32_t articleId) {
        return std::make_shared<Order>(std::nullopt, name, std::vector<PositionPtr>{article(articleId, 2)},
                                       platform::Date(date), Order::kStatePending, std::nullopt);
    };
    auto first = placed("first", 1000, 5), second = placed("second", 2000, 6);
    lists->storeOrder(first);
    lists->storeOrder(second);
    ASSERT_EQ(lists->orders().size(), 2u);
    ASSERT_TRUE(first->orderId() && second->orderId());
    EXPECT_TRUE(ZDRIdGenerator::isLocalId(*first->orderId()));
    EXPECT_NE(*first->orderId(), *second->orderId());
    open();
    userListsArrived();
    std::vector<std::string> names;
    for (const auto& o : lists->orders()) names.push_back(o->name().value_or("-"));
    EXPECT_EQ(names, (std::vector<std::string>{"second", "first"}));
    ASSERT_EQ(lists->orders().size(), 2u);
    EXPECT_EQ(lists->orders()[1]->positions().at(0)->positionArticleId(), 5u);
    EXPECT_EQ(lists->orders()[1]->orderId(), first->orderId());
}

// A shop that dates its orders by the day gives a day's orders one date; the later of them is the one with the
// higher number, above the earlier ones as they are placed and after a restart (the stores answer by id, where
// "DEMO-10" comes before "DEMO-9"). A later day still comes first whatever its number.
TEST_F(UserListsTest, OrdersOfOneDayComeHighestNumberFirst) {
    userListsArrived();
    auto placed = [](const std::string& number, double date) {
        return std::make_shared<Order>(ZDRData::copyOf(std::string_view(number)), number, std::vector<PositionPtr>{},
                                       platform::Date(date), Order::kStatePending, std::nullopt);
    };
    const double day = 86400.0 * 20000 + 43200.0;
    lists->storeOrder(placed("DEMO-11", day - 86400.0));
    for (const char* number : {"DEMO-9", "DEMO-10", "DEMO-0100"}) lists->storeOrder(placed(number, day));
    auto numbers = [this] {
        std::vector<std::string> out;
        for (const auto& o : lists->orders()) out.push_back(o->name().value_or("-"));
        return out;
    };
    const std::vector<std::string> newestFirst{"DEMO-0100", "DEMO-10", "DEMO-9", "DEMO-11"};
    EXPECT_EQ(numbers(), newestFirst);
    open();
    userListsArrived();
    EXPECT_EQ(numbers(), newestFirst);
}

// An order kept under a local id exists only on the device: an account update of the orders keeps it (also
// when its read has not arrived yet) until the update holds the shop's record of it (same name and date),
// and a logout's clearing takes it with the account's other orders.
TEST_F(UserListsTest, AnAccountUpdateKeepsAnOrderOnlyTheDeviceHoldsUntilTheShopNamesIt) {
    auto order = [](std::optional<std::string> id, const std::string& name, double date) {
        std::optional<ZDRData> key;
        if (id) key = ZDRData::copyOf(std::string_view(*id));
        return std::make_shared<Order>(key, name, std::vector<PositionPtr>{article(7, 1)}, platform::Date(date),
                                       Order::kStateClosed, std::nullopt);
    };
    auto settled = [this] {
        ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    };
    userListsArrived();
    lists->storeOrder(order(std::nullopt, "placed", 3000.5));  // the shop named no id
    for (bool readBeforeUpdate : {true, false}) {
        SCOPED_TRACE(readBeforeUpdate ? "orders read before the update" : "update before any read");
        open();
        if (readBeforeUpdate) userListsArrived();
        lists->updateOrders({order("o1", "older", 1000)});
        settled();
        EXPECT_EQ(orderNames(), (std::vector<std::string>{"placed", "older"}));
        open();
        userListsArrived();
        EXPECT_EQ(orderNames(), (std::vector<std::string>{"placed", "older"}));
    }
    // The shop now lists the order under its own id: the local copy goes, nothing is doubled.
    lists->updateOrders({order("o1", "older", 1000), order("o2", "placed", 3000.5)});
    settled();
    EXPECT_EQ(orderNames(), (std::vector<std::string>{"placed", "older"}));
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), (std::vector<std::string>{"placed", "older"}));
    EXPECT_EQ(lists->orders().front()->orderId(), ZDRData::copyOf(std::string_view("o2")));

    lists->storeOrder(order(std::nullopt, "another", 4000));
    lists->clearOrders();
    open();
    userListsArrived();
    EXPECT_TRUE(orderNames().empty());
}

// A login kept across a change of shops: each shop lists the orders it took (its pending one too), never the
// other's, and the other's come back with their shop, after a restart as well. An account update of one shop
// replaces that shop's orders only; without the notes each order names its shop by its key; a logout's
// clearing takes the orders of every shop.
TEST_F(UserListsTest, EachShopListsTheOrdersItTook) {
    auto order = [](const std::string& id, double date, int32_t state) {
        return std::make_shared<Order>(ZDRData::copyOf(std::string_view(id)), id, std::vector<PositionPtr>{article(7, 1)},
                                       platform::Date(date), state, std::nullopt);
    };
    using Names = std::vector<std::string>;
    userListsArrived();
    shopId = 1;
    lists->storeOrder(order("DE-1", 1000, Order::kStatePending));
    shopId = 2;
    EXPECT_EQ(orderNames(), Names{});
    EXPECT_FALSE(lists->pendingOrder());
    lists->storeOrder(order("FR-1", 2000, Order::kStateClosed));
    EXPECT_EQ(orderNames(), Names{"FR-1"});
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{"DE-1"});
    ASSERT_TRUE(lists->pendingOrder());
    EXPECT_EQ(lists->pendingOrder()->name(), "DE-1");

    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), Names{"DE-1"});
    shopId = 2;
    EXPECT_EQ(orderNames(), Names{"FR-1"});
    open();  // the update comes before the stored orders are read
    lists->updateOrders({order("FR-2", 3000, Order::kStateClosed)});
    EXPECT_EQ(orderNames(), Names{"FR-2"});
    ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    EXPECT_EQ(orderNames(), Names{"FR-2"});
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), Names{"FR-2"});
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{"DE-1"});
    // Stored again before the shop is known (the profile not read yet): the order keeps its shop.
    shopId = User::kNoShop;
    lists->storeOrder(order("DE-1", 1000, Order::kStatePending));
    shopId = 2;
    EXPECT_EQ(orderNames(), Names{"FR-2"});
    // An update that comes before the shop is known keeps every shop's noted orders: it cannot tell whose they are.
    shopId = User::kNoShop;
    lists->updateOrders({order("FR-2", 3000, Order::kStateClosed)});
    ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    open();
    userListsArrived();
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{"DE-1"});
    shopId = 2;
    EXPECT_EQ(orderNames(), Names{"FR-2"});

    // Without the notes each order still names its shop by its key.
    orderShops.clear();
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), Names{"FR-2"});
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{"DE-1"});
    shopId = 2;

    lists->storeOrder(order("FR-3", 4000, Order::kStateClosed));
    lists->clearOrders();
    EXPECT_TRUE(orderShops.empty());
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), Names{});
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{});
}

TEST_F(UserListsTest, LookUpsListenersAndTheCardsEnteredOnTheDevice) {
    auto listener = std::make_shared<CountingListener>();
    auto addressesListening = lists->addAddressesListener(listener);
    auto paymentMethodsListening = lists->addPaymentMethodsListener(listener);
    auto bytesOf = [](const char* t) { return ZDRData::copyOf(std::string_view(t)); };
    auto address = [&](const char* id, const std::string& town) {
        auto a = std::make_shared<RAddress>();
        a->setId_(bytesOf(id));
        a->postalAddress()->town = town;
        return a;
    };
    auto town = [](const std::shared_ptr<RAddress>& a) { return a ? a->postalAddress()->town : std::string("-"); };
    auto id = [&](const char* t) { return std::optional<ZDRData>(bytesOf(t)); };
    EXPECT_FALSE(lists->hasExtraDeliveryAddress());  // no addresses
    userListsArrived();
    EXPECT_EQ(listener->addresses, 1);  // the first read
    lists->updateAddresses({address("a1", "Home"), address("a2", "Work")});
    EXPECT_EQ(listener->addresses, 2);  // the new set, at once
    EXPECT_EQ(town(lists->addressForId(id("a2"))), "Work");
    EXPECT_FALSE(lists->addressForId(id("a9")));
    EXPECT_FALSE(lists->addressForId(std::nullopt));
    EXPECT_FALSE(lists->defaultDeliveryAddress());
    EXPECT_TRUE(lists->hasExtraDeliveryAddress());  // no default invoice address
    defaults.deliveryAddressId = id("a1");
    defaults.invoiceAddressId = id("a1");
    EXPECT_EQ(town(lists->defaultDeliveryAddress()), "Home");
    EXPECT_FALSE(lists->hasExtraDeliveryAddress());
    defaults.invoiceAddressId = id("a2");
    EXPECT_TRUE(lists->hasExtraDeliveryAddress());
    lists->deleteAddress(lists->addressForId(id("a1")));
    EXPECT_EQ(lists->addresses().size(), 1u);
    lists->clearAddresses();
    EXPECT_TRUE(lists->addresses().empty());

    // A card entered on the device and an invoice method from the server.
    auto card = std::make_shared<RCreditCard>();
    card->setId_(bytesOf("c1"));
    lists->storePaymentMethod(card);
    EXPECT_EQ(listener->methods, 2);  // the first read, then the store
    lists->updatePaymentMethods({std::make_shared<RPaymentMethod>("INVOICE", std::string("by invoice"), bytesOf("p1"))});
    defaults.paymentMethodId = id("p1");
    ASSERT_TRUE(lists->defaultPaymentMethod());
    EXPECT_EQ(lists->defaultPaymentMethod()->info(), "by invoice");
    // Without user accounts the card stays when the server's methods replace the list, and when it is cleared.
    EXPECT_EQ(lists->paymentMethods().size(), 2u);
    lists->clearPaymentMethods();
    open();
    userListsArrived();
    auto kept = lists->paymentMethods();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0]->isCreditCard());
    paymentMethodsListening.reset();
}

// A card entered on the device that this installation cannot open (its id was lost, a backup of another one was
// restored) is kept in the store, not read. Without user accounts the server's methods replace only the methods
// read: the card is there again once the old id is back.
TEST_F(UserListsTest, TheServersMethodsLeaveACardThatCannotBeOpenedStored) {
    auto bytesOf = [](const char* t) { return ZDRData::copyOf(std::string_view(t)); };
    auto useInstallationId = [](const char* installationId) {
        ZDRUserIdUtil::resetCache();
        ZDRUserIdUtil::storeUserId(installationId, std::nullopt);
        ZDRUserIdUtil::resetCache();
    };
    userListsArrived();
    auto card = std::make_shared<RCreditCard>();
    card->setId_(bytesOf("c1"));
    lists->storePaymentMethod(card);
    lists->updatePaymentMethods({std::make_shared<RPaymentMethod>("INVOICE", std::string("by invoice"), bytesOf("p1"))});

    useInstallationId("fedcba9876543210fedcba9876543210");
    open();
    userListsArrived();
    EXPECT_TRUE(lists->paymentMethods().empty());  // neither opens with this installation's key
    lists->updatePaymentMethods({std::make_shared<RPaymentMethod>("INVOICE", std::string("on account"), bytesOf("p2"))});
    ASSERT_EQ(lists->paymentMethods().size(), 1u);

    useInstallationId(ModelEnvironment::kInstallationId);
    open();
    userListsArrived();
    std::vector<std::string> ids;
    for (const auto& method : lists->paymentMethods()) ids.push_back(std::string(method->id_().view()));
    // The card, and the invoice method that could not be told from a card then (the next update replaces it);
    // the method written under the other key is the one that does not open now.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"c1", "p1"}));
    lists->updatePaymentMethods({std::make_shared<RPaymentMethod>("INVOICE", std::string("by invoice"), bytesOf("p3"))});
    open();
    userListsArrived();
    ids.clear();
    for (const auto& method : lists->paymentMethods()) ids.push_back(std::string(method->id_().view()));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"c1", "p3"}));
}

// An address whose record this version cannot read (here: bytes of no address) is left out of the addresses. The
// account's set, merged with the addresses read, replaces those: the one nobody could read, perhaps made on this
// device, stays stored. A logout takes it with the rest.
TEST_F(UserListsTest, TheAccountsAddressesLeaveAnAddressThatCannotBeReadStored) {
    auto bytesOf = [](const char* t) { return ZDRData::copyOf(std::string_view(t)); };
    auto address = [&](const char* id) {
        auto a = std::make_shared<RAddress>();
        a->setId_(bytesOf(id));
        return a;
    };
    userListsArrived();
    lists->updateAddresses({address("a1")});
    {
        auto storage = access.ra->resourceManager()->storageFacade();
        const uint8_t garbage[] = {0xEE, 0xEE, 0xEE};
        ASSERT_TRUE(storage->storeInstanceSynchronously(kResourceAddress, access.ra->domainIdForResourceId(kResourceAddress),
                                                        ZDRIdentByteArray::make(bytesOf("a9").data(), 2),
                                                        ZDRDataObject(ZDRData::copyOf(garbage, sizeof garbage))));
    }
    auto storedKeys = [&] {
        auto keys = access.ra->resourceManager()->storageFacade()->loadAllInstanceKeysSynchronously(
            kResourceAddress, access.ra->domainIdForResourceId(kResourceAddress));
        std::set<std::string> out;
        for (const auto& key : keys.value_or(std::vector<ZDRIdentPtr>{}))
            out.insert(std::string(std::static_pointer_cast<const ZDRIdentByteArray>(key)->data().view()));
        return out;
    };
    open();
    userListsArrived();
    ASSERT_EQ(lists->addresses().size(), 1u);
    lists->updateAddresses({address("a2")});
    access.ra->calls().drain();
    EXPECT_EQ(storedKeys(), (std::set<std::string>{"a2", "a9"}));
    lists->clearAddresses();
    access.ra->calls().drain();
    EXPECT_TRUE(storedKeys().empty());
}

// The next user on the device: a login of another account than the one remembered takes what the device held of
// the previous one (its orders, the shop's lists, addresses and payment methods; the device's own lists stay),
// also across a restart. The same account (letter case aside), no account remembered and user data synchronised
// both ways keep everything.
TEST_F(UserListsTest, ALoginOfAnotherAccountTakesThePreviousAccountsData) {
    auto bytesOf = [](const char* t) { return ZDRData::copyOf(std::string_view(t)); };
    userListsArrived();
    lists->storeShoppingList(serverList("my garden", ZDRData(), 5));
    struct Case {
        std::optional<std::string> previous, account;
        bool bidi, cleared;
    } cases[] = {
        {"demo", "kim", false, true},
        {"demo", "demo", false, false},
        {"Demo", "demo", false, false},
        {std::nullopt, "kim", false, false},
        {"", "kim", false, false},
        {"demo", "kim", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous.value_or("(none)") + " to " + c.account.value_or("(none)") + (c.bidi ? ", both ways" : ""));
        bidiSynchronized = c.bidi;
        lists->updateOrders({std::make_shared<Order>(bytesOf("o1"), std::string("DEMO-100001"), std::vector<PositionPtr>{},
                                                     platform::Date(1000), Order::kStatePending, std::nullopt)});
        lists->updateShoppingLists({serverList("Office", userListsBytes({0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1}), 1)});
        auto address = std::make_shared<RAddress>();
        address->setId_(bytesOf("a1"));
        lists->updateAddresses({address});
        lists->updatePaymentMethods({std::make_shared<RPaymentMethod>("INVOICE", std::string("by invoice"), bytesOf("p1"))});
        lists->didLoginAs(c.previous, c.account);
        open();
        userListsArrived();
        const size_t heldOfTheAccount = c.cleared ? 0 : 1;
        EXPECT_EQ(lists->orders().size(), heldOfTheAccount);
        EXPECT_FALSE(c.cleared && lists->pendingOrder());
        const std::vector<std::string> named = c.cleared ? std::vector<std::string>{"my garden"}
                                                         : std::vector<std::string>{"my garden", "Office"};
        EXPECT_EQ(userListsNames(lists->shoppingLists()), named);
        EXPECT_EQ(lists->addresses().size(), heldOfTheAccount);
        EXPECT_EQ(lists->paymentMethods().size(), heldOfTheAccount);
    }
}

struct FavouriteLog : FavoriteListListener {
    void changedFavorite(uint32_t articleId, bool isInFavorites) override { calls.push_back({articleId, isInFavorites}); }
    std::vector<std::pair<uint32_t, bool>> calls;
};

TEST_F(UserListsTest, AFavouriteIsKeptAcrossARestartUntilRemoved) {
    auto provider = [this] { return access.ra; };
    auto favourites = std::make_shared<FavoriteList>(binding, provider);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return favourites->isLoaded(); }));
    auto log = std::make_shared<FavouriteLog>();
    auto favoriteListListening = favourites->addFavoriteListListener(log);
    EXPECT_EQ(favourites->name(), "favorites");
    EXPECT_TRUE(favourites->addArticlePosition(article(42, 1)));
    EXPECT_FALSE(favourites->addArticlePosition(article(42, 3)));  // the same article again: nothing
    EXPECT_TRUE(favourites->addArticlePosition(article(43, 1)));
    EXPECT_EQ(log->calls, (std::vector<std::pair<uint32_t, bool>>{{42, true}, {43, true}}));

    // A restart: a new engine behind the same binding, a new list read from the stores.
    open();
    favourites = std::make_shared<FavoriteList>(binding, provider);
    favoriteListListening = favourites->addFavoriteListListener(log);
    EXPECT_EQ(favourites->count(), 0u);  // the stored ones come on a later turn, each told
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return favourites->isLoaded(); }));
    EXPECT_EQ(favourites->count(), 2u);
    EXPECT_TRUE(favourites->hasArticlePositionWithId(42));
    EXPECT_TRUE(favourites->hasArticlePositionWithId(43));

    // Removed with a position that carries another key: the stored favourite goes all the same.
    auto otherKey = std::make_shared<TestArticlePosition>(ZDRIdentByteArray::make("x", 1), 42, 1);
    EXPECT_TRUE(favourites->removeArticlePosition(otherKey));
    EXPECT_FALSE(favourites->removeArticlePosition(article(7, 1)));  // not a favourite: nothing
    EXPECT_EQ(log->calls.back(), (std::pair<uint32_t, bool>{42, false}));
    EXPECT_EQ(log->calls.size(), 5u);
    open();
    favourites = std::make_shared<FavoriteList>(binding, provider);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return favourites->isLoaded(); }));
    EXPECT_EQ(favourites->count(), 1u);
    EXPECT_FALSE(favourites->hasArticlePositionWithId(42));
    EXPECT_TRUE(favourites->hasArticlePositionWithId(43));
}

// The server's shop list drops a shop: its orders (its pending one too) can be listed under no shop that can be
// chosen, so they are listed in every shop until the list offers their shop again. An account update of another
// shop keeps them; while the offered shops are not known the notes decide alone.
TEST_F(UserListsTest, TheOrdersOfAShopNoLongerOfferedAreListedInEveryShop) {
    using Names = std::vector<std::string>;
    userListsArrived();
    offeredShops = std::vector<uint32_t>{1, 2};
    shopId = 1;
    lists->storeOrder(closedOrder("DE-1", 1000, Order::kStatePending));
    shopId = 2;
    lists->storeOrder(closedOrder("FR-1", 2000));
    EXPECT_EQ(orderNames(), Names{"FR-1"});
    EXPECT_FALSE(lists->pendingOrder());

    offeredShops = std::vector<uint32_t>{2, 3};  // shop 1 dropped; the user stays in shop 2
    EXPECT_EQ(orderNames(), (Names{"FR-1", "DE-1"}));
    ASSERT_TRUE(lists->pendingOrder());
    EXPECT_EQ(lists->pendingOrder()->name(), "DE-1");
    shopId = 3;
    EXPECT_EQ(orderNames(), Names{"DE-1"});
    shopId = 2;
    lists->updateOrders({closedOrder("FR-2", 3000)});
    ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), (Names{"FR-2", "DE-1"}));

    offeredShops.reset();  // not known (the profile not read yet)
    EXPECT_EQ(orderNames(), Names{"FR-2"});
    offeredShops = std::vector<uint32_t>{1, 2};  // offered again: the order is its shop's again
    EXPECT_EQ(orderNames(), Names{"FR-2"});
    EXPECT_FALSE(lists->pendingOrder());
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{"DE-1"});
}

// Each save of the notes writes the whole user defaults on the main thread: an account update saves them once,
// however many orders it brings, and not at all when it changes none.
TEST_F(UserListsTest, AnAccountUpdateSavesTheShopsOfItsOrdersOnce) {
    userListsArrived();
    shopId = 1;
    std::vector<std::shared_ptr<Order>> update;
    for (int i = 0; i < 200; ++i) update.push_back(closedOrder("O-" + std::to_string(i), 1000 + i));
    lists->updateOrders(update);
    ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    EXPECT_EQ(orderShopSaves, 1);
    EXPECT_EQ(orderShops.size(), 200u);
    lists->updateOrders(update);
    ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    access.ra->calls().drain();
    platform::RunLoop::main()->runPending();  // the stores' answer
    EXPECT_EQ(orderShopSaves, 1);
}

// The notes go with the orders: those an account update drops, a local copy the shop's own replaced, and all of
// them at a logout's clearing. Another shop's orders keep theirs, and an order stored again under a dropped id
// before the stores answered keeps its new note.
TEST_F(UserListsTest, TheShopsOfOrdersTheDeviceNoLongerKeepsAreForgotten) {
    auto settled = [this] {
        // Every call has run and its answer (the ids deleted, a read behind the update) has come.
        access.ra->calls().drain();
        platform::RunLoop::main()->runPending();
        ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    };
    // Each noted order as "shop:id" (an order stored under its shop's key is noted by that key).
    auto noted = [this] {
        std::set<std::string> ids;
        for (const auto& [key, shop] : orderShops) {
            auto order = std::make_shared<Order>();
            order->setStoredKey(ZDRIdentByteArray::make(key.data(), key.size()));
            ids.insert((order->shopId() ? std::to_string(*order->shopId()) + ":" : "") + std::string(order->orderId()->view()));
        }
        return ids;
    };
    using Ids = std::set<std::string>;
    userListsArrived();
    shopId = 2;
    lists->storeOrder(closedOrder("FR-1", 500));
    shopId = 1;
    auto placed = std::make_shared<Order>(std::nullopt, "placed", std::vector<PositionPtr>{article(7, 1)}, platform::Date(3000.5),
                                          Order::kStateClosed, std::nullopt);
    lists->storeOrder(placed);  // the shop named no id: kept under a local id
    ASSERT_TRUE(placed->orderId());
    const std::string localId = std::string(placed->orderId()->view());
    lists->updateOrders({closedOrder("A-1", 1000), closedOrder("A-2", 2000)});
    settled();
    EXPECT_EQ(noted(), (Ids{"1:A-1", "1:A-2", "2:FR-1", "1:" + localId}));

    auto shopsCopy = std::make_shared<Order>(ZDRData::copyOf(std::string_view("A-3")), "placed", std::vector<PositionPtr>{article(7, 1)},
                                             platform::Date(3000.5), Order::kStateClosed, std::nullopt);
    lists->updateOrders({closedOrder("A-2", 2000), shopsCopy});
    settled();
    EXPECT_EQ(noted(), (Ids{"1:A-2", "1:A-3", "2:FR-1"}));

    lists->updateOrders({closedOrder("A-3", 3000.5)});
    lists->storeOrder(closedOrder("A-2", 2000));  // before the stores have answered the update
    settled();
    EXPECT_EQ(noted(), (Ids{"1:A-2", "1:A-3", "2:FR-1"}));

    lists->clearOrders();
    settled();
    EXPECT_EQ(noted(), Ids{});
}

std::shared_ptr<Order> numberedOrder(const std::string& id, const std::string& name, double date) {
    return std::make_shared<Order>(ZDRData::copyOf(std::string_view(id)), name, std::vector<PositionPtr>{article(7, 1)},
                                   platform::Date(date), Order::kStateClosed, std::nullopt);
}

// Two shops number their orders alike: each keeps its own order of that number, across a restart, an account
// update and a deletion in the other shop.
TEST_F(UserListsTest, TwoShopsNumberingTheirOrdersAlikeKeepBothHistories) {
    using Names = std::vector<std::string>;
    userListsArrived();
    shopId = 1;
    lists->storeOrder(numberedOrder("1001", "drill", 1000));
    shopId = 2;
    lists->storeOrder(numberedOrder("1001", "hammer", 2000));
    EXPECT_EQ(orderNames(), Names{"hammer"});
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), Names{"hammer"});
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{"drill"});

    shopId = 2;
    lists->updateOrders({numberedOrder("1001", "hammer (sent)", 2000), numberedOrder("1002", "saw", 3000)});
    ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    lists->deleteOrder(lists->orders().back());  // the hammer
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), Names{"saw"});
    shopId = 1;
    EXPECT_EQ(orderNames(), Names{"drill"});
    ASSERT_TRUE(access.ra->loadOrderSynchronouslyWithId(Order::storedKey(ZDRData::copyOf(std::string_view("1001")), 1u)));
    EXPECT_FALSE(access.ra->loadOrderSynchronouslyWithId(ZDRData::copyOf(std::string_view("1001"))));
}

// Orders kept under their bare ids by an earlier version go to the key of the shop their note names, the bare
// record deleted once the shop's is stored; one without a note stays where it is, listed in every shop. An end of
// the application between the two steps left both records: the order is listed once and the bare record goes.
TEST_F(UserListsTest, AnOrderKeptUnderItsBareIdMovesToItsShopsKey) {
    using Names = std::vector<std::string>;
    auto bare = [](const char* id) { return ZDRData::copyOf(std::string_view(id)); };
    auto keyed = [&](const char* id, uint32_t shop) { return Order::storedKey(bare(id), shop); };
    auto settled = [this] {
        access.ra->calls().drain();
        platform::RunLoop::main()->runPending();
        access.ra->calls().drain();
    };
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(bare("DE-1"), *numberedOrder("DE-1", "moved", 1000)));
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(bare("DE-2"), *numberedOrder("DE-2", "half moved", 2000)));
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(keyed("DE-2", 1), *numberedOrder("DE-2", "half moved", 2000)));
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(bare("FR-1"), *numberedOrder("FR-1", "other shop", 3000)));
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(bare("OLD-1"), *numberedOrder("OLD-1", "no note", 500)));
    orderShops = {{"DE-1", 1}, {"DE-2", 1}, {"FR-1", 2}};
    open();
    shopId = 1;
    userListsArrived();
    EXPECT_EQ(orderNames(), (Names{"half moved", "moved", "no note"}));
    settled();
    for (const char* id : {"DE-1", "DE-2", "FR-1"}) {
        EXPECT_FALSE(access.ra->loadOrderSynchronouslyWithId(bare(id))) << id;
        EXPECT_FALSE(orderShops.count(id)) << id;
    }
    EXPECT_TRUE(access.ra->loadOrderSynchronouslyWithId(keyed("DE-1", 1)));
    EXPECT_TRUE(access.ra->loadOrderSynchronouslyWithId(keyed("FR-1", 2)));
    EXPECT_TRUE(access.ra->loadOrderSynchronouslyWithId(bare("OLD-1")));

    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), (Names{"half moved", "moved", "no note"}));
    shopId = 2;
    EXPECT_EQ(orderNames(), (Names{"other shop", "no note"}));
    // Placed again in a shop, the bare record is that order's earlier one: it is listed once, and goes.
    lists->storeOrder(numberedOrder("OLD-1", "no note (closed)", 500));
    EXPECT_EQ(orderNames(), (Names{"other shop", "no note (closed)"}));
    settled();
    EXPECT_FALSE(access.ra->loadOrderSynchronouslyWithId(bare("OLD-1")));
    shopId = 1;
    EXPECT_EQ(orderNames(), (Names{"half moved", "moved"}));
}


// An order an earlier version kept under its bare id without a note may be of any shop. Another shop's order of
// the same number, of another date, is another order: the earlier one is kept, whether that order is placed now or
// was stored before the lists were read.
TEST_F(UserListsTest, ABareOrderWithoutANoteStaysBesideAnotherShopsOrderOfItsNumber) {
    using Names = std::vector<std::string>;
    auto bare = [](const char* id) { return ZDRData::copyOf(std::string_view(id)); };
    auto settled = [this] {
        access.ra->calls().drain();
        platform::RunLoop::main()->runPending();
        access.ra->calls().drain();
    };
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(bare("OLD-1"), *numberedOrder("OLD-1", "old drill", 500)));
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(bare("OLD-2"), *numberedOrder("OLD-2", "old saw", 600)));
    auto stored = numberedOrder("OLD-2", "new saw", 7000);
    stored->setShopId(2u);
    ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(*stored->storedKey(), *stored));
    open();
    shopId = 2;
    userListsArrived();
    EXPECT_EQ(orderNames(), (Names{"new saw", "old saw", "old drill"}));
    lists->storeOrder(numberedOrder("OLD-1", "new drill", 9000));
    EXPECT_EQ(orderNames(), (Names{"new drill", "new saw", "old saw", "old drill"}));
    settled();
    EXPECT_TRUE(access.ra->loadOrderSynchronouslyWithId(bare("OLD-1")));
    EXPECT_TRUE(access.ra->loadOrderSynchronouslyWithId(bare("OLD-2")));
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), (Names{"new drill", "new saw", "old saw", "old drill"}));
}

// An order an earlier version kept under its bare id without a note may be of any shop: an account update of one
// shop keeps it unless the update brings that order itself (its number and date), whose record under the shop's
// key then replaces the bare one. Another order of that number is another shop's and leaves it be.
TEST_F(UserListsTest, AnAccountUpdateKeepsABareOrderWithoutANoteItDoesNotBring) {
    using Names = std::vector<std::string>;
    auto bare = [](const char* id) { return ZDRData::copyOf(std::string_view(id)); };
    auto settled = [this] {
        access.ra->calls().drain();
        platform::RunLoop::main()->runPending();
        ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
        access.ra->calls().drain();
    };
    for (auto [id, name, date] : {std::tuple{"OLD-1", "old drill", 500.0}, {"OLD-2", "old saw", 600.0}, {"OLD-3", "old nail", 700.0}})
        ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(bare(id), *numberedOrder(id, name, date)));
    open();
    shopId = 1;
    userListsArrived();
    // OLD-2 is brought as it was (the shop's record of it); OLD-3 of another date is another order of that number.
    lists->updateOrders({numberedOrder("A-1", "new", 9000), numberedOrder("OLD-2", "old saw (sent)", 600),
                         numberedOrder("OLD-3", "new nail", 8000)});
    settled();
    EXPECT_EQ(orderNames(), (Names{"new", "new nail", "old nail", "old saw (sent)", "old drill"}));
    EXPECT_TRUE(access.ra->loadOrderSynchronouslyWithId(bare("OLD-1")));
    EXPECT_FALSE(access.ra->loadOrderSynchronouslyWithId(bare("OLD-2")));
    EXPECT_TRUE(access.ra->loadOrderSynchronouslyWithId(bare("OLD-3")));
    open();
    userListsArrived();
    EXPECT_EQ(orderNames(), (Names{"new", "new nail", "old nail", "old saw (sent)", "old drill"}));
    shopId = 2;
    EXPECT_EQ(orderNames(), (Names{"old nail", "old drill"}));
}

// A store of a family of the user lists cut short inside its last record while the lists hold every record, found
// by another reader of the store (the family read whole, then written back at once) or by the family's own read
// (written back once its answer came, what it lacks laid over it from memory).
struct HeldFamilyLossCase {
    const char* name;
    const char* fileName;  // the family's store
    bool foundByItsOwnRead;
};
void PrintTo(const HeldFamilyLossCase& c, std::ostream* out) { *out << c.name; }

class UserListsStoreLossTest : public UserListsTest, public ::testing::WithParamInterface<HeldFamilyLossCase> {
protected:
    // The stores' check for a file cut short while open, on a clock that stands still until the test moves it.
    void SetUp() override {
        *ZDRHashDatabase::fileCheckClockHook() = [now = now_] { return now->load(); };
        UserListsTest::SetUp();
    }
    void TearDown() override {
        UserListsTest::TearDown();
        *ZDRHashDatabase::fileCheckClockHook() = nullptr;
        ZDRDomainRepair::forgetDeviceDataLosses();
    }
    void writesAnswered() {
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return access.ra->calls().pending() == 0; }));
        platform::RunLoop::main()->runPending();
    }
    // Three records of the family ("record 1" … "record 3"), the third written last.
    void storeThree(UserLists& into) {
        const bool lists = std::string(GetParam().fileName) == "21.dat";
        const bool orders = std::string(GetParam().fileName) == "22.dat";
        for (int n = 1; n <= 3; ++n) {
            const std::string name = "record " + std::to_string(n);
            if (lists) {
                into.storeShoppingList(std::make_shared<ShoppingList>(name));
            } else if (orders) {
                into.storeOrder(numberedOrder("100" + std::to_string(n), name, 1000.0 * n));
            } else {
                auto card = std::make_shared<RCreditCard>();
                card->setId_(ZDRData::copyOf(std::string_view(name)));
                into.storePaymentMethod(card);
            }
            writesAnswered();  // one after the other, so that the third is the store's last record
        }
    }
    // The names of the family's records `of` holds, in name order.
    std::string namesOf(UserLists& of) {
        std::vector<std::string> out;
        const std::string file = GetParam().fileName;
        if (file == "21.dat")
            for (const auto& l : of.shoppingLists()) out.push_back(l->name());
        else if (file == "22.dat")
            for (const auto& o : of.orders()) out.push_back(o->name().value_or("-"));
        else
            for (const auto& m : of.paymentMethods()) out.push_back(std::string(m->id_().view()));
        std::sort(out.begin(), out.end());
        std::string text;
        for (const auto& name : out) text += (text.empty() ? "" : ", ") + name;
        return text;
    }
    // What the store holds now, read by lists of their own over the same access.
    std::string stored() {
        reader = std::make_shared<UserLists>(environment());
        reader->shoppingLists(), reader->orders(), reader->paymentMethods();
        EXPECT_TRUE(platform::RunLoop::runUntil([this] {
            return !reader->isLoadingShoppingLists() && !reader->isLoadingOrders() && !reader->isLoadingPaymentMethods();
        }));
        return namesOf(*reader);
    }
    // The family's store file is cut inside the record of the third (its key, as the store keeps it, in base64); the
    // store's next command finds it cut short, salvages the whole records into a new store and notes the rest lost.
    void cutTheThirdOff(const ZDRData& thirdKey) {
        std::filesystem::path file;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(env.path()))
            if (entry.path().filename() == GetParam().fileName) file = entry.path();
        ASSERT_FALSE(file.empty());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        const size_t key = bytes.rfind(ZDRBase64Util::encodeBase64WithData(thirdKey));
        ASSERT_NE(key, std::string::npos);
        std::filesystem::resize_file(file, key + 3);
        *now_ += ZDRHashDatabase::kFileCheckIntervalMs;
        ZDRDomainRepair::forgetDeviceDataLosses();
    }
    ZDRData thirdKey() {
        const std::string file = GetParam().fileName;
        if (file == "21.dat") return *lists->shoppingLists().back()->id_();
        if (file == "22.dat") return *lists->orders().front()->storedKey();  // newest first
        return ZDRData::copyOf(std::string_view("record 3"));
    }
    // Three records of the family stored, the store cut inside the third, and the cut found: by the family's own
    // read, or by another reader (which finds the first two).
    void storeThreeAndLoseTheThird() {
        userListsArrived();
        storeThree(*lists);
        cutTheThirdOff(thirdKey());
        if (GetParam().foundByItsOwnRead) {
            lists->loadShoppingLists(), lists->loadOrders(), lists->loadPaymentMethods();
            userListsArrived();
        } else {
            EXPECT_EQ(stored(), "record 1, record 2");
        }
    }
    std::shared_ptr<UserLists> reader;
    std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(0);
};

// Mended fault: a store of the shopping lists, the orders or the payment methods found damaged while the app ran
// was told "partly lost", yet the screens went on showing every record, and the records the store lost vanished at
// the next load or start. The lists hear the loss and write back each record of the family they hold.
TEST_P(UserListsStoreLossTest, ALossOfTheStoreIsWrittenBackFromTheRecordsHeld) {
    const HeldFamilyLossCase& c = GetParam();
    shopId = 4;  // the orders go under this shop's key
    testsupport::LogCapture log;
    storeThreeAndLoseTheThird();
    const auto losses = ZDRDomainRepair::deviceDataLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_TRUE(losses[0].partly);
    writesAnswered();
    EXPECT_TRUE(log.contains("records held of it are written again")) << testing::PrintToString(log.lines());
    EXPECT_EQ(namesOf(*lists), "record 1, record 2, record 3");
    EXPECT_FALSE(lists->lastStoreError());
    EXPECT_EQ(stored(), "record 1, record 2, record 3");
    if (std::string(c.fileName) == "22.dat") {  // under the shop's key, none under the bare id
        EXPECT_FALSE(access.ra->loadOrderSynchronouslyWithId(ZDRData::copyOf(std::string_view("1003"))));
    }
    open();
    userListsArrived();
    EXPECT_EQ(namesOf(*lists), "record 1, record 2, record 3");
}

// Where the sync holds the records both ways it writes their stores too (a record deleted on another device, the
// user domain emptied at a logout): memory is not written back over what the sync left.
TEST_P(UserListsStoreLossTest, WhereTheSyncHoldsTheRecordsTheLossIsLeftToIt) {
    shopId = 4;
    bidiSynchronized = true;
    testsupport::LogCapture log;
    storeThreeAndLoseTheThird();
    ASSERT_EQ(ZDRDomainRepair::deviceDataLosses().size(), 1u);
    writesAnswered();
    EXPECT_TRUE(log.contains("the shop's sync brings them back")) << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("records held of it are written again"));
    EXPECT_EQ(stored(), "record 1, record 2");
}

INSTANTIATE_TEST_SUITE_P(
    Families, UserListsStoreLossTest,
    ::testing::Values(HeldFamilyLossCase{"shopping lists, another reader", "21.dat", false},
                      HeldFamilyLossCase{"shopping lists, their own read", "21.dat", true},
                      HeldFamilyLossCase{"orders, another reader", "22.dat", false},
                      HeldFamilyLossCase{"orders, their own read", "22.dat", true},
                      HeldFamilyLossCase{"payment methods, another reader", "24.dat", false},
                      HeldFamilyLossCase{"payment methods, their own read", "24.dat", true}));

}  // namespace
