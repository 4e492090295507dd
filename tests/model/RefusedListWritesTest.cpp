// Shopping lists, orders, addresses and payment methods whose write or deletion the store refused are not lost:
// they stay marked, are written again on the next occasion (a write the store takes, the family's load, the
// application's resign or end) and survive a restart once written; a newer change is never overwritten by an
// older one, a read arriving meanwhile does not drop them, and a store that keeps refusing is asked once per
// occasion, never in a loop. An account update of the shopping lists or cards waits for the family's read
// instead of reading on the main thread.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CheckedStoresFixture.h"
#include "ModelTestSupport.h"
#include "model/Order.h"
#include "model/RAddress.h"
#include "model/RPaymentMethod.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "model/ResourceAccessImpl.h"
#include "model/ShoppingList.h"
#include "model/StoredDataNotice.h"
#include "model/UserLists.h"
#include "model/ZDRIdGenerator.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"

namespace {

// The application's resource access, whose user-list writes and deletions can be refused: the next `n` of them,
// or all. Every such call is counted per family, taken or not.
class RefusingListWritesAccess : public ResourceAccessImpl {
public:
    using ResourceAccessImpl::ResourceAccessImpl;

    void refuseNext(int n) { refusalsLeft += n; }
    // The next `n` reads of a whole family fail (an engine being rebuilt, a store that cannot be read).
    void failNextReads(int n) { readFailuresLeft += n; }
    std::atomic<int> readFailuresLeft{0};
    std::optional<std::vector<std::shared_ptr<ShoppingList>>> loadAllShoppingListsSynchronously() override {
        if (readFails()) return std::nullopt;
        return ResourceAccessImpl::loadAllShoppingListsSynchronously();
    }
    std::optional<std::vector<std::shared_ptr<Order>>> loadAllOrdersSynchronously() override {
        if (readFails()) return std::nullopt;
        return ResourceAccessImpl::loadAllOrdersSynchronously();
    }
    std::optional<std::vector<std::shared_ptr<RAddress>>> loadAllAddressesSynchronously() override {
        if (readFails()) return std::nullopt;
        return ResourceAccessImpl::loadAllAddressesSynchronously();
    }
    std::optional<std::vector<std::shared_ptr<RPaymentMethod>>> loadAllPaymentMethodsSynchronously(
        platform::ErrorPtr* error) override {
        if (readFails()) return std::nullopt;
        return ResourceAccessImpl::loadAllPaymentMethodsSynchronously(error);
    }
    bool readFails() {
        int left = readFailuresLeft.load();
        while (left > 0)
            if (readFailuresLeft.compare_exchange_weak(left, left - 1)) return true;
        return false;
    }
    void refuseAll() { refusalsLeft = INT_MAX; }
    void stopRefusing() { refusalsLeft = 0; }
    int calls() const { return listCalls + orderCalls + addressCalls + methodCalls; }

    std::atomic<int> refusalsLeft{0};
    std::atomic<int> listCalls{0}, orderCalls{0}, addressCalls{0}, methodCalls{0};

    bool storeShoppingListSynchronouslyWithId(const ZDRData& id, const ShoppingList& list) override {
        return !refused(listCalls) && ResourceAccessImpl::storeShoppingListSynchronouslyWithId(id, list);
    }
    bool deleteShoppingListSynchronouslyWithId(const ZDRData& id) override {
        return !refused(listCalls) && ResourceAccessImpl::deleteShoppingListSynchronouslyWithId(id);
    }
    bool storeOrderSynchronouslyWithId(const ZDRData& id, const Order& order) override {
        return !refused(orderCalls) && ResourceAccessImpl::storeOrderSynchronouslyWithId(id, order);
    }
    bool deleteOrderSynchronouslyWithId(const ZDRData& id) override {
        return !refused(orderCalls) && ResourceAccessImpl::deleteOrderSynchronouslyWithId(id);
    }
    bool storeAddressSynchronouslyWithId(const ZDRData& id, const RAddress& address) override {
        return !refused(addressCalls) && ResourceAccessImpl::storeAddressSynchronouslyWithId(id, address);
    }
    bool deleteAddressSynchronouslyWithId(const ZDRData& id) override {
        return !refused(addressCalls) && ResourceAccessImpl::deleteAddressSynchronouslyWithId(id);
    }
    bool storePaymentMethodSynchronouslyWithId(const ZDRData& id, const RPaymentMethod& method) override {
        return !refused(methodCalls) && ResourceAccessImpl::storePaymentMethodSynchronouslyWithId(id, method);
    }
    bool deletePaymentMethodSynchronouslyWithId(const ZDRData& id) override {
        return !refused(methodCalls) && ResourceAccessImpl::deletePaymentMethodSynchronouslyWithId(id);
    }

private:
    bool refused(std::atomic<int>& calls) {
        ++calls;
        int left = refusalsLeft.load();
        while (left > 0 && !refusalsLeft.compare_exchange_weak(left, left == INT_MAX ? left : left - 1)) {
        }
        return left > 0;
    }
};

// What the user lists' store listeners heard.
class RefusedListWritesHeard : public UserListsStoreListener {
public:
    void userListsStoreChanged(const platform::ErrorPtr& unsaved) override { heard.push_back(unsaved ? "unsaved" : "stored"); }
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

ZDRData refusedListsId(const std::string& key) { return ZDRData::copyOf(std::string_view(key)); }
std::string refusedListsKey(const ZDRData& id) { return std::string(id.view()); }
std::string refusedListsKey(const std::optional<ZDRData>& id) { return id ? std::string(id->view()) : std::string(); }

// One family as the tests use it: a record under a key holds a "version" (a list's or order's name, an
// address's town, a method's info text).
struct RefusedListsFamily {
    const char* name;
    std::function<void(UserLists&, const std::string& key, const std::string& version)> put;
    std::function<void(UserLists&, const std::string& key)> remove;
    std::function<void(UserLists&)> load;
    std::function<bool(const UserLists&)> loading;
    std::function<std::map<std::string, std::string>(UserLists&)> held;  // key → version
    std::function<int(const RefusingListWritesAccess&)> calls;
    std::function<std::string(const std::string& version)> named;  // in lastStoreError()
};

template <class T>
std::shared_ptr<T> refusedListsRecord(const std::vector<std::shared_ptr<T>>& records, const std::string& key) {
    for (const auto& record : records)
        if (refusedListsKey(record->id_()) == key) return record;
    return nullptr;
}

std::vector<RefusedListsFamily> refusedListsFamilies() {
    std::vector<RefusedListsFamily> families;
    families.push_back(
        {"shopping lists",
         [](UserLists& l, const std::string& key, const std::string& version) {
             auto list = std::make_shared<ShoppingList>(version);
             list->setId_(refusedListsId(key));
             l.storeShoppingList(list);
         },
         [](UserLists& l, const std::string& key) { l.deleteShoppingList(refusedListsRecord(l.shoppingLists(), key)); },
         [](UserLists& l) { l.loadShoppingLists(); }, [](const UserLists& l) { return l.isLoadingShoppingLists(); },
         [](UserLists& l) {
             std::map<std::string, std::string> held;
             for (const auto& list : l.shoppingLists()) held[refusedListsKey(list->id_())] = list->name();
             return held;
         },
         [](const RefusingListWritesAccess& a) { return a.listCalls.load(); }, [](const std::string& v) { return "the shopping list \u201c" + v + "\u201d"; }});
    families.push_back(
        {"orders",
         [](UserLists& l, const std::string& key, const std::string& version) {
             l.storeOrder(std::make_shared<Order>(refusedListsId(key), version, std::vector<PositionPtr>{},
                                                  platform::Date(1000), 1, std::nullopt));
         },
         [](UserLists& l, const std::string& key) {
             for (const auto& order : l.orders())
                 if (refusedListsKey(order->orderId()) == key) l.deleteOrder(order);
         },
         [](UserLists& l) { l.loadOrders(); }, [](const UserLists& l) { return l.isLoadingOrders(); },
         [](UserLists& l) {
             std::map<std::string, std::string> held;
             for (const auto& order : l.orders()) held[refusedListsKey(order->orderId())] = order->name().value_or("-");
             return held;
         },
         [](const RefusingListWritesAccess& a) { return a.orderCalls.load(); }, [](const std::string&) { return std::string("an order"); }});
    families.push_back(
        {"addresses",
         [](UserLists& l, const std::string& key, const std::string& version) {
             auto address = std::make_shared<RAddress>();
             address->setId_(refusedListsId(key));
             address->postalAddress()->town = version;
             l.storeAddress(address);
         },
         [](UserLists& l, const std::string& key) { l.deleteAddress(refusedListsRecord(l.addresses(), key)); },
         [](UserLists& l) { l.loadAddresses(); }, [](const UserLists& l) { return l.isLoadingAddresses(); },
         [](UserLists& l) {
             std::map<std::string, std::string> held;
             for (const auto& address : l.addresses()) held[refusedListsKey(address->id_())] = address->postalAddress()->town;
             return held;
         },
         [](const RefusingListWritesAccess& a) { return a.addressCalls.load(); }, [](const std::string&) { return std::string("an address"); }});
    families.push_back(
        {"payment methods",
         [](UserLists& l, const std::string& key, const std::string& version) {
             l.storePaymentMethod(std::make_shared<RPaymentMethod>("INVOICE", version, refusedListsId(key)));
         },
         [](UserLists& l, const std::string& key) { l.deletePaymentMethod(refusedListsRecord(l.paymentMethods(), key)); },
         [](UserLists& l) { l.loadPaymentMethods(); }, [](const UserLists& l) { return l.isLoadingPaymentMethods(); },
         [](UserLists& l) {
             std::map<std::string, std::string> held;
             for (const auto& method : l.paymentMethods()) held[refusedListsKey(method->id_())] = method->info().value_or("-");
             return held;
         },
         [](const RefusingListWritesAccess& a) { return a.methodCalls.load(); }, [](const std::string&) { return std::string("a payment method"); }});
    return families;
}

// "a:v1 b:v1": the records under keys starting with `prefix` (which is left out), in key order.
std::string refusedListsText(const std::map<std::string, std::string>& held, const std::string& prefix) {
    std::string text;
    for (const auto& [key, version] : held)
        if (key.rfind(prefix, 0) == 0) text += (text.empty() ? "" : " ") + key.substr(prefix.size()) + ":" + version;
    return text;
}

class RefusedListWritesTest : public modeltest::CheckedStoresFixture {
protected:
    void SetUp() override {
        CheckedStoresFixture::SetUp();
        restart();
    }
    void TearDown() override {
        EXPECT_TRUE(broken.empty()) << broken.front();
        CheckedStoresFixture::TearDown();
    }
    // A refusing access over the same stores, as after a restart (what was queued is written first), and new
    // user lists over it.
    void restart() {
        refusing = reopenWith<RefusingListWritesAccess>("RefusedListWritesTest restart");
        UserLists::Environment environment;
        environment.ra = [this] { return access.ra; };
        environment.hasUserAccount = [] { return false; };
        lists = std::make_shared<UserLists>(environment);
        listening = lists->addStoreListener(heard);
        heard->take();
    }
    void arrived(const RefusedListsFamily& family) {
        family.load(*lists);
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !family.loading(*lists) && !lists->isUpdateWaiting(); }));
    }
    // A fresh start with the family read and one record ("a", version "v1") stored.
    void startedWithOneRecord(const RefusedListsFamily& family, const std::string& prefix) {
        restart();
        arrived(family);
        family.put(*lists, prefix + "a", "v1");
        answered();
    }
    std::string afterRestart(const RefusedListsFamily& family, const std::string& prefix) {
        restart();
        arrived(family);
        return refusedListsText(family.held(*lists), prefix);
    }

    std::shared_ptr<RefusingListWritesAccess> refusing;
    std::shared_ptr<UserLists> lists;
    std::shared_ptr<RefusedListWritesHeard> heard = std::make_shared<RefusedListWritesHeard>();
    platform::Subscription listening;
    int cases = 0;
};

// The change the store refused once, then an occasion to write it again: it is stored, named until then, and
// there after a restart.
struct RefusedListsChange {
    const char* name;
    std::function<void(const RefusedListsFamily&, UserLists&, const std::string& prefix)> change;
    const char* named;  // in lastStoreError(), with the family's name of the record for "%"
    const char* namedVersion;
    const char* after;
};

std::vector<RefusedListsChange> refusedListsChanges() {
    return {
        {"an added record", [](const RefusedListsFamily& f, UserLists& l, const std::string& p) { f.put(l, p + "b", "v2"); }, "%", "v2",
         "a:v1 b:v2"},
        {"a changed record", [](const RefusedListsFamily& f, UserLists& l, const std::string& p) { f.put(l, p + "a", "v2"); }, "%", "v2",
         "a:v2"},
        {"a removed record", [](const RefusedListsFamily& f, UserLists& l, const std::string& p) { f.remove(l, p + "a"); },
         "the removal of %", "v1", ""},
    };
}

class RefusedListWritesOccasions : public RefusedListWritesTest {
protected:
    // Each family × each change, written again at `occasion`, which may itself add "z:v9".
    void writtenAt(const std::function<void(const RefusedListsFamily&, UserLists&, const std::string& prefix)>& occasion,
                   const std::string& extra) {
        for (const auto& family : refusedListsFamilies()) {
            for (const auto& row : refusedListsChanges()) {
                SCOPED_TRACE(std::string(row.name) + " of the " + family.name);
                const std::string prefix = "case" + std::to_string(++cases) + "-";
                restart();
                arrived(family);
                family.put(*lists, prefix + "a", "v1");
                answered();
                refusing->refuseNext(1);
                row.change(family, *lists, prefix);
                answered();
                ASSERT_TRUE(lists->hasUnsavedChanges());
                std::string named = row.named;
                named.replace(named.find('%'), 1, family.named(row.namedVersion));
                ASSERT_TRUE(lists->lastStoreError());
                EXPECT_NE(lists->lastStoreError()->description().find("Not stored yet: " + named + "."), std::string::npos)
                    << lists->lastStoreError()->description();
                EXPECT_EQ(heard->take(), std::vector<std::string>{"unsaved"});
                // Memory keeps what the user did.
                EXPECT_EQ(refusedListsText(family.held(*lists), prefix), row.after);

                occasion(family, *lists, prefix);
                answered();
                EXPECT_FALSE(lists->hasUnsavedChanges());
                EXPECT_FALSE(lists->lastStoreError());
                EXPECT_EQ(heard->take(), std::vector<std::string>{"stored"});
                std::string expected = row.after;
                if (!extra.empty()) expected += (expected.empty() ? "" : " ") + extra;
                EXPECT_EQ(refusedListsText(family.held(*lists), prefix), expected);
                EXPECT_EQ(afterRestart(family, prefix), expected);
            }
        }
    }
};

TEST_F(RefusedListWritesOccasions, ARefusedChangeIsWrittenAfterTheNextWriteTheStoreTakes) {
    writtenAt([](const RefusedListsFamily& f, UserLists& l, const std::string& p) { f.put(l, p + "z", "v9"); }, "z:v9");
}

// Mended fault: every refusal of the user lists was told as the shopping lists' ("The shopping lists could not
// save the change"), also an order placed on a full disk. The user is told the family that failed, once a spell
// each: the lists, or the account's orders, addresses and payment methods.
TEST_F(RefusedListWritesTest, ARefusalIsToldAsTheFamilyThatFailed) {
    using K = StoredDataNotice::Kind;
    const std::map<std::string, K> toldFor = {{"shopping lists", K::ListsNotSaved},
                                              {"orders", K::AccountRecordsNotSaved},
                                              {"addresses", K::AccountRecordsNotSaved},
                                              {"payment methods", K::AccountRecordsNotSaved}};
    for (const auto& family : refusedListsFamilies()) {
        SCOPED_TRACE(family.name);
        const std::string prefix = "told" + std::to_string(++cases) + "-";
        restart();
        arrived(family);
        std::vector<K> told;
        auto notice = StoredDataNotice::watch(nullptr, lists, [&](K kind) { told.push_back(kind); });
        refusing->refuseNext(2);
        family.put(*lists, prefix + "a", "v1");
        family.put(*lists, prefix + "b", "v1");
        answered();
        EXPECT_EQ(told, std::vector<K>{toldFor.at(family.name)});
    }
    EXPECT_STREQ(StoredDataNotice::messageKey(K::AccountRecordsNotSaved), "account_records_not_saved");
}

TEST_F(RefusedListWritesOccasions, ARefusedChangeIsWrittenAtTheFamilysNextLoad) {
    writtenAt(
        [](const RefusedListsFamily& f, UserLists& l, const std::string&) {
            f.load(l);
            ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !f.loading(l); }));
        },
        "");
}

TEST_F(RefusedListWritesOccasions, ARefusedChangeIsWrittenWhenTheApplicationResigns) {
    writtenAt([](const RefusedListsFamily&, UserLists& l, const std::string&) { l.writeUnsavedAgain(); }, "");
}

// A later change of the same record decides, whichever answer comes last; a removed record is deleted, never
// written back.
TEST_F(RefusedListWritesTest, TheNewestChangeOfARecordWins) {
    struct Step {
        // 'p' put the version, 'r' remove, 'w' write the marked ones again, 's' let the answers come; `refused`:
        // the store refuses the step's call
        char what;
        const char* version;
        bool refused;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        const char* after;
    };
    const std::vector<Row> rows = {
        {"a refused write, then a newer one taken", {{'p', "v2", true}, {'s', "", false}, {'p', "v3", false}}, "a:v3"},
        {"a refused write answered after a newer one was asked", {{'p', "v2", true}, {'p', "v3", false}}, "a:v3"},
        {"a refused write, then the removal taken", {{'p', "v2", true}, {'s', "", false}, {'r', "", false}}, ""},
        {"a refused removal, then a write taken", {{'r', "", true}, {'s', "", false}, {'p', "v3", false}}, "a:v3"},
        {"a refused write, then a refused removal", {{'p', "v2", true}, {'s', "", false}, {'r', "", true}, {'w', "", false}}, ""},
        {"a refused removal, then a refused write", {{'r', "", true}, {'s', "", false}, {'p', "v3", true}, {'s', "", false}}, "a:v3"},
        {"two refused writes, written again once", {{'p', "v2", true}, {'p', "v3", true}, {'w', "", false}}, "a:v3"},
    };
    for (const auto& family : refusedListsFamilies()) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " of the " + family.name);
            const std::string prefix = "case" + std::to_string(++cases) + "-";
            restart();
            arrived(family);
            family.put(*lists, prefix + "a", "v1");
            answered();
            for (const auto& step : row.steps) {
                if (step.refused) refusing->refuseNext(1);
                if (step.what == 'p') family.put(*lists, prefix + "a", step.version);
                if (step.what == 'r') family.remove(*lists, prefix + "a");
                if (step.what == 'w') lists->writeUnsavedAgain();
                if (step.what == 's') answered();
            }
            answered();
            lists->writeUnsavedAgain();
            answered();
            EXPECT_FALSE(lists->hasUnsavedChanges());
            EXPECT_EQ(refusedListsText(family.held(*lists), prefix), row.after);
            EXPECT_EQ(afterRestart(family, prefix), row.after);
        }
    }
}

// A read asked while a write is out, whose write the store then refuses, does not take the record from memory
// (nor bring back one whose removal was refused); it is written at the next occasion.
TEST_F(RefusedListWritesTest, AReadArrivingAfterARefusedWriteKeepsWhatTheUserDid) {
    for (const auto& family : refusedListsFamilies()) {
        for (bool removal : {false, true}) {
            SCOPED_TRACE(std::string(removal ? "a removal" : "a new record") + " of the " + family.name);
            const std::string prefix = "case" + std::to_string(++cases) + "-";
            restart();
            arrived(family);
            family.put(*lists, prefix + "a", "v1");
            answered();
            refusing->refuseNext(1);
            if (removal) family.remove(*lists, prefix + "a");
            else family.put(*lists, prefix + "b", "v1");
            arrived(family);  // the read is asked behind the write, which is refused before the read runs
            const std::string expected = removal ? "" : "a:v1 b:v1";
            EXPECT_EQ(refusedListsText(family.held(*lists), prefix), expected);
            EXPECT_TRUE(lists->hasUnsavedChanges());
            lists->writeUnsavedAgain();
            answered();
            EXPECT_FALSE(lists->hasUnsavedChanges());
            EXPECT_EQ(afterRestart(family, prefix), expected);
        }
    }
}

// A read of a family that fails keeps what was held (the records read before and the changes since) instead of
// an empty family; the next read that succeeds brings the stored records.
TEST_F(RefusedListWritesTest, AFailedReadKeepsWhatWasHeld) {
    for (const auto& family : refusedListsFamilies()) {
        const std::string prefix = "case" + std::to_string(++cases) + "-";
        SCOPED_TRACE(std::string(family.name) + " " + prefix);
        startedWithOneRecord(family, prefix);
        refusing->failNextReads(1);
        arrived(family);
        EXPECT_EQ(refusedListsText(family.held(*lists), prefix), "a:v1");
        arrived(family);
        EXPECT_EQ(refusedListsText(family.held(*lists), prefix), "a:v1");
    }
}

// The account update after a failed read of the lists keeps the lists made on the device, in memory and stored.
TEST_F(RefusedListWritesTest, AnAccountUpdateAfterAFailedReadKeepsTheDevicesOwnLists) {
    arrived(refusedListsFamilies().front());
    lists->storeShoppingList(std::make_shared<ShoppingList>(std::string("Garden")));
    answered();
    refusing->failNextReads(1);
    arrived(refusedListsFamilies().front());
    auto shop = std::make_shared<ShoppingList>(std::string("Shop list"));
    shop->setId_(refusedListsId("shop-1"));
    lists->updateShoppingLists({shop});
    answered();
    auto names = [this] {
        std::set<std::string> out;
        for (const auto& list : lists->shoppingLists()) out.insert(list->name());
        return out;
    };
    EXPECT_EQ(names(), (std::set<std::string>{"Garden", "Shop list"}));
    restart();
    arrived(refusedListsFamilies().front());
    EXPECT_EQ(names(), (std::set<std::string>{"Garden", "Shop list"}));
}

// When the very first read of the lists or cards fails, nothing stored is known: the account update waits
// (writing its whole set would delete the device's lists and cards nobody read) and is applied over the first
// read that succeeds; a list made meanwhile takes an id no stored list has. Whether the update asked the read
// or came while it was out.
TEST_F(RefusedListWritesTest, AnAccountUpdateAfterAFailedFirstReadWaitsForARead) {
    auto names = [this] {
        std::set<std::string> out;
        for (const auto& list : lists->shoppingLists()) out.insert(list->name());
        return out;
    };
    auto shopList = [] {
        auto list = std::make_shared<ShoppingList>(std::string("Shop list"));
        list->setId_(refusedListsId("shop-1"));
        return list;
    };
    auto invoice = [] { return std::make_shared<RPaymentMethod>("INVOICE", std::string("by invoice"), refusedListsId("p1")); };
    std::set<std::string> expected{"Shop list"};  // the device's lists of both cases, stored one after the other
    for (bool readAskedFirst : {true, false}) {
        SCOPED_TRACE(readAskedFirst ? "read asked before the update" : "the update asks the read");
        const std::string prefix = "case" + std::to_string(++cases) + "-";
        restart();
        arrived(refusedListsFamilies().front());
        lists->storeShoppingList(std::make_shared<ShoppingList>(prefix + "Garden"));
        auto card = std::make_shared<RCreditCard>();
        card->setId_(refusedListsId(prefix + "card"));
        lists->storePaymentMethod(card);
        answered();

        restart();
        refusing->failNextReads(2);
        if (readAskedFirst) {
            lists->loadShoppingLists();
            lists->loadPaymentMethods();
        }
        lists->updateShoppingLists({shopList()});
        lists->updatePaymentMethods({invoice()});
        ASSERT_TRUE(platform::RunLoop::runUntil(
            [&] { return !lists->isLoadingShoppingLists() && !lists->isLoadingPaymentMethods(); }));
        EXPECT_TRUE(lists->isUpdateWaiting());
        EXPECT_EQ(names(), std::set<std::string>{});
        lists->storeShoppingList(std::make_shared<ShoppingList>(prefix + "Late"));
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isChoosingListIds(); }));

        lists->loadShoppingLists();
        lists->loadPaymentMethods();
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isUpdateWaiting(); }));
        expected.insert({prefix + "Garden", prefix + "Late"});
        EXPECT_EQ(names(), expected);
        answered();
        restart();
        arrived(refusedListsFamilies().front());
        EXPECT_EQ(names(), expected);
        std::set<std::string> ids;
        for (const auto& list : lists->shoppingLists()) ids.insert(refusedListsKey(list->id_()));
        EXPECT_EQ(ids.size(), expected.size());
        EXPECT_EQ(afterRestart(refusedListsFamilies()[3], prefix), "card:-");
        EXPECT_EQ(refusedListsText(refusedListsFamilies()[3].held(*lists), "p"), "1:by invoice");
    }
}

// After a failed first read of the addresses nothing stored is known, so the account's set handed to the update
// was not merged with the addresses made on this device: the update deletes none of them, and they are there
// after the next read and a restart. A logout removes them all the same, read or not.
TEST_F(RefusedListWritesTest, AnAccountUpdateAfterAFailedFirstReadKeepsTheAddressesMadeOnTheDevice) {
    const auto addresses = refusedListsFamilies()[2];
    arrived(addresses);
    addresses.put(*lists, "k-farm", "Farm");
    answered();
    restart();
    refusing->failNextReads(1);
    arrived(addresses);
    EXPECT_EQ(refusedListsText(addresses.held(*lists), "k-"), "");
    auto shop = std::make_shared<RAddress>();
    shop->setId_(refusedListsId("k-shop"));
    shop->postalAddress()->town = "Shop";
    lists->updateAddresses({shop});
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isLoadingAddresses(); }));
    EXPECT_EQ(refusedListsText(addresses.held(*lists), "k-"), "farm:Farm shop:Shop");
    EXPECT_EQ(afterRestart(addresses, "k-"), "farm:Farm shop:Shop");

    restart();
    refusing->failNextReads(1);
    arrived(addresses);
    lists->clearAddresses();
    answered();
    EXPECT_EQ(afterRestart(addresses, "k-"), "");
}

// Ids that follow the list count alone (as a customer's generator may): an id chosen without knowing the
// stored lists is then a stored list's.
class RefusedListsCountingGenerator : public ZDRIdGenerator {
public:
    ZDRData generateShoppingListId(uint32_t number) const override {
        const uint8_t bytes[9] = {'L', 'I', 'D', 1, 1, 0, 0, 0, uint8_t(number)};
        return ZDRData::copyOf(bytes, sizeof bytes);
    }
};

// A new list whose id is to be chosen while the stored lists cannot be read takes no id blind (it would
// overwrite a stored list): it stays shown and named as not stored, and the next load chooses its id.
TEST_F(RefusedListWritesTest, ANewListWaitsForAReadOfTheStoredListsBeforeItTakesAnId) {
    struct Generator {
        Generator() {
            platform::ClassRegistry::shared().add<RefusedListsCountingGenerator>("CustomIdGenerator");
            ZDRIdGenerator::resetInstance();
        }
        ~Generator() {
            platform::ClassRegistry::shared().unregisterClass("CustomIdGenerator");
            ZDRIdGenerator::resetInstance();
        }
    } counting;
    auto names = [this] {
        std::set<std::string> out;
        for (const auto& list : lists->shoppingLists()) out.insert(list->name());
        return out;
    };
    auto idsChosen = [this] {
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isLoadingShoppingLists() && !lists->isChoosingListIds(); }));
    };
    lists->storeShoppingList(std::make_shared<ShoppingList>(std::string("Bakery")));
    idsChosen();
    restart();
    refusing->failNextReads(2);  // the read the new list asks for, and the one its id is chosen on
    auto fresh = std::make_shared<ShoppingList>(std::string("Cellar"));
    lists->storeShoppingList(fresh);
    idsChosen();
    EXPECT_EQ(names(), std::set<std::string>{"Cellar"});
    EXPECT_FALSE(fresh->id_());
    ASSERT_TRUE(lists->lastStoreError());
    EXPECT_NE(lists->lastStoreError()->message().find("Cellar"), std::string::npos) << lists->lastStoreError()->message();
    EXPECT_EQ(heard->take(), std::vector<std::string>{"unsaved"});
    // One deleted while it waits is no longer named.
    refusing->failNextReads(1);
    auto mistake = std::make_shared<ShoppingList>(std::string("Mistake"));
    lists->storeShoppingList(mistake);
    idsChosen();
    EXPECT_NE(lists->lastStoreError()->message().find("Mistake"), std::string::npos);
    lists->deleteShoppingList(mistake);
    EXPECT_EQ(lists->lastStoreError()->message().find("Mistake"), std::string::npos);
    EXPECT_NE(lists->lastStoreError()->message().find("Cellar"), std::string::npos);
    heard->take();

    arrived(refusedListsFamilies().front());
    idsChosen();
    EXPECT_EQ(names(), (std::set<std::string>{"Bakery", "Cellar"}));
    EXPECT_TRUE(fresh->id_());
    EXPECT_FALSE(lists->hasUnsavedChanges());
    EXPECT_EQ(heard->take(), std::vector<std::string>{"stored"});
    restart();
    arrived(refusedListsFamilies().front());
    EXPECT_EQ(names(), (std::set<std::string>{"Bakery", "Cellar"}));
    std::set<std::string> ids;
    for (const auto& list : lists->shoppingLists()) ids.insert(refusedListsKey(list->id_()));
    EXPECT_EQ(ids.size(), 2u);
}

// Each occasion asks the store once per marked record; a refusal itself starts nothing.
TEST_F(RefusedListWritesTest, AStoreThatAlwaysRefusesIsAskedOncePerOccasion) {
    for (const auto& family : refusedListsFamilies()) {
        SCOPED_TRACE(family.name);
        const std::string prefix = "case" + std::to_string(++cases) + "-";
        restart();
        arrived(family);
        family.put(*lists, prefix + "a", "v1");
        answered();
        refusing->refuseAll();
        const int before = family.calls(*refusing);
        family.put(*lists, prefix + "a", "v2");
        family.put(*lists, prefix + "b", "v1");
        answered();
        EXPECT_EQ(family.calls(*refusing) - before, 2);
        lists->writeUnsavedAgain();
        answered();
        EXPECT_EQ(family.calls(*refusing) - before, 4);
        arrived(family);
        answered();
        EXPECT_EQ(family.calls(*refusing) - before, 6);
        family.remove(*lists, prefix + "a");
        answered();
        EXPECT_EQ(family.calls(*refusing) - before, 7);  // its own call only
        EXPECT_EQ(refusedListsText(family.held(*lists), prefix), "b:v1");
        EXPECT_TRUE(lists->hasUnsavedChanges());
        refusing->stopRefusing();
        lists->writeUnsavedAgain();
        answered();
        EXPECT_FALSE(lists->hasUnsavedChanges());
        EXPECT_EQ(afterRestart(family, prefix), "b:v1");
    }
}

// The account's shopping lists or cards arriving while the family's read is out wait for it (nothing reads
// on the main thread) and keep what the device made; the last update wins.
TEST_F(RefusedListWritesTest, AnAccountUpdateDuringTheReadIsAppliedWhenTheReadHasAnswered) {
    auto serverList = [](const char* name, const char* id) {
        auto list = std::make_shared<ShoppingList>(std::string(name));
        list->setId_(refusedListsId(id));
        return list;
    };
    auto names = [](const std::vector<ShoppingListPtr>& held) {
        std::string text;
        for (const auto& list : held) text += (text.empty() ? "" : " ") + list->name();
        return text;
    };
    lists->storeShoppingList(std::make_shared<ShoppingList>(std::string("Mine")));  // a device list, local id
    answered();
    restart();
    lists->loadShoppingLists();
    lists->updateShoppingLists({serverList("Office", "server-1")});
    lists->updateShoppingLists({serverList("Bakery", "server-2"), serverList("Office", "server-1")});
    EXPECT_TRUE(lists->isUpdateWaiting());
    EXPECT_EQ(names(lists->shoppingLists()), "");  // as it was, until the read has answered
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isUpdateWaiting(); }));
    EXPECT_EQ(names(lists->shoppingLists()), "Bakery Mine Office");
    answered();
    restart();
    lists->updateShoppingLists({serverList("Office", "server-1")});  // no read asked yet: the update asks it
    EXPECT_TRUE(lists->isLoadingShoppingLists());
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isUpdateWaiting(); }));
    EXPECT_EQ(names(lists->shoppingLists()), "Mine Office");

    // Without user accounts the cards entered on the device stay beside the methods the update brings.
    auto card = std::make_shared<RCreditCard>();
    card->setId_(refusedListsId("card-1"));
    lists->storePaymentMethod(card);
    answered();
    restart();
    lists->loadPaymentMethods();
    lists->updatePaymentMethods({std::make_shared<RPaymentMethod>("INVOICE", std::string("by invoice"), refusedListsId("p1"))});
    EXPECT_TRUE(lists->isUpdateWaiting());
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isUpdateWaiting(); }));
    std::vector<std::string> ids;
    for (const auto& method : lists->paymentMethods()) ids.push_back(refusedListsKey(method->id_()));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"card-1", "p1"}));
    answered();
    EXPECT_EQ(afterRestart(refusedListsFamilies()[3], ""), "card-1:- p1:by invoice");
}

// An order an earlier version kept under its bare id moves to the key of its shop. While the store refuses that
// record the bare one, the device's only record of the order, stays with its note; the next load moves it.
TEST_F(RefusedListWritesTest, ABareOrderStaysUntilItsShopsRecordIsStored) {
    const ZDRData bare = refusedListsId("DE-1");
    const ZDRData keyed = Order::storedKey(bare, 1u);
    // What the stores hold, asked as the test's own check.
    auto stored = [this](const ZDRData& key) {
        platform::threadcheck::MainThreadWaitAllowance checking("ABareOrderStaysUntilItsShopsRecordIsStored check");
        return bool(access.ra->loadOrderSynchronouslyWithId(key));
    };
    {
        platform::threadcheck::MainThreadWaitAllowance earlier("ABareOrderStaysUntilItsShopsRecordIsStored earlier version");
        ASSERT_TRUE(access.ra->storeOrderSynchronouslyWithId(
            bare, Order(bare, std::string("moved"), {}, platform::Date(1000), Order::kStateClosed, std::nullopt)));
    }
    std::map<std::string, uint32_t> notes{{"DE-1", 1}};
    UserLists::Environment environment;
    environment.ra = [this] { return access.ra; };
    environment.hasUserAccount = [] { return false; };
    environment.shopId = [] { return 1u; };
    environment.loadOrderShops = [&notes] { return notes; };
    environment.saveOrderShops = [&notes](const std::map<std::string, uint32_t>& shops) { notes = shops; };
    lists = std::make_shared<UserLists>(environment);
    auto loaded = [this] {
        lists->loadOrders();
        ASSERT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
        answered();
    };
    refusing->refuseNext(1);
    loaded();
    EXPECT_TRUE(stored(bare));
    EXPECT_FALSE(stored(keyed));
    EXPECT_EQ(notes.count("DE-1"), 1u);
    ASSERT_EQ(lists->orders().size(), 1u);
    EXPECT_EQ(lists->orders().front()->name(), "moved");
    EXPECT_TRUE(lists->hasUnsavedChanges());

    loaded();
    EXPECT_FALSE(stored(bare));
    EXPECT_TRUE(stored(keyed));
    EXPECT_EQ(notes.count("DE-1"), 0u);
    ASSERT_EQ(lists->orders().size(), 1u);
    EXPECT_FALSE(lists->hasUnsavedChanges());
}

}  // namespace
