// The user's own data over the store calls, with main-thread waits checked: addresses, orders, payment methods
// and the remote user change in memory at once, are written in the order changed, arrive on a later turn after
// a restart, and nothing changed while a read is out, or just before a logout, is lost or comes back.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CheckedStoresFixture.h"
#include "ModelTestSupport.h"
#include "model/ModelServices.h"
#include "model/RUser.h"
#include "model/RecordContext.h"
#include "model/RemoteUserHolder.h"
#include "model/ResourceAccessCalls.h"
#include "model/User.h"
#include "model/UserLists.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

namespace {

std::shared_ptr<RAddress> userStoreCallsAddress(const std::string& id, const std::string& town) {
    auto address = std::make_shared<RAddress>();
    address->setId_(ZDRData::copyOf(std::string_view(id)));
    address->postalAddress()->town = town;
    return address;
}

std::vector<std::string> userStoreCallsTowns(const std::vector<std::shared_ptr<RAddress>>& addresses) {
    std::vector<std::string> towns;
    for (const auto& address : addresses) towns.push_back(address->postalAddress()->town);
    std::sort(towns.begin(), towns.end());
    return towns;
}

// The store services a remote user writes itself through.
struct UserStoreCallsServices : ModelServices {
    std::shared_ptr<ResourceAccess> access;
    std::shared_ptr<User> local = std::make_shared<User>();
    std::shared_ptr<ResourceAccess> ra() override { return access; }
    std::shared_ptr<User> lUser() override { return local; }
    std::pair<int64_t, int64_t> serializationVersion() override { return {2, 170}; }
};

class UserStoreCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stored users are read in the format of this installation, as the application's holder arranges it.
        RecordContext::setUserFormatSource([] {
            RecordContext::UserFormat format;
            format.serializationVersion = {2, 170};
            return format;
        });
        reopen();
        waitsChecked.emplace(broken);
    }
    void TearDown() override {
        waitsChecked.reset();
        EXPECT_TRUE(broken.empty()) << broken.size() << " waits on the main thread";
        lists.reset();
        if (access.ra) access.ra->shutDown();
        RecordContext::setUserFormatSource(nullptr);
    }
    // A new resource access and new lists over the same stores, as after a restart; what was queued is
    // written first.
    void reopen() {
        platform::threadcheck::MainThreadWaitAllowance restarting("UserStoreCallsTest restart");
        if (access.ra) access.ra->shutDown();
        access = shop.open(binding);
        services->access = access.ra;
        UserLists::Environment e;
        e.ra = [this] { return access.ra; };
        e.hasUserAccount = [] { return true; };
        lists = std::make_shared<UserLists>(e);
    }
    std::vector<std::string> arrivedTowns() {
        lists->addresses();
        EXPECT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingAddresses(); }));
        return userStoreCallsTowns(lists->addresses());
    }

    modeltest::ModelEnvironment env;
    modeltest::DemoShop shop;
    std::shared_ptr<ResourceManagerBinding> binding = std::make_shared<ResourceManagerBinding>();
    modeltest::DemoShop::Access access;
    std::shared_ptr<UserStoreCallsServices> services = std::make_shared<UserStoreCallsServices>();
    std::shared_ptr<UserLists> lists;
    std::vector<std::string> broken;
    std::optional<modeltest::MainThreadWaitsFailing> waitsChecked;
};

TEST_F(UserStoreCallsTest, AddressesArriveOnALaterTurnAndTheirEditsSurviveARestart) {
    EXPECT_TRUE(lists->addresses().empty());
    EXPECT_TRUE(lists->isLoadingAddresses());  // never answered in the calling turn
    EXPECT_TRUE(arrivedTowns().empty());
    lists->updateAddresses({userStoreCallsAddress("a1", "Home"), userStoreCallsAddress("a2", "Work")});
    lists->storeAddress(userStoreCallsAddress("a3", "Farm"));
    auto moved = userStoreCallsAddress("a2", "Office");
    lists->storeAddress(moved);
    EXPECT_EQ(userStoreCallsTowns(lists->addresses()), (std::vector<std::string>{"Farm", "Home", "Office"}));  // at once
    reopen();
    EXPECT_EQ(arrivedTowns(), (std::vector<std::string>{"Farm", "Home", "Office"}));
    lists->deleteAddress(lists->addressForId(ZDRData::copyOf(std::string_view("a1"))));
    reopen();
    EXPECT_EQ(arrivedTowns(), (std::vector<std::string>{"Farm", "Office"}));
}

// Changes made while the stored addresses are read win: one stored meanwhile is kept, one deleted meanwhile does
// not come back, in memory and after a restart.
TEST_F(UserStoreCallsTest, EditsWhileTheAddressesAreReadWin) {
    lists->updateAddresses({userStoreCallsAddress("a1", "Home"), userStoreCallsAddress("a2", "Work")});
    reopen();
    lists->loadAddresses();
    lists->storeAddress(userStoreCallsAddress("a3", "Farm"));
    lists->deleteAddress(userStoreCallsAddress("a1", "Home"));
    lists->storeAddress(userStoreCallsAddress("a2", "Office"));
    EXPECT_EQ(arrivedTowns(), (std::vector<std::string>{"Farm", "Office"}));
    reopen();
    EXPECT_EQ(arrivedTowns(), (std::vector<std::string>{"Farm", "Office"}));
}

// A logout clears the user's addresses, orders and payment methods right after they were saved: memory is
// empty at once, a read still out does not bring the old user's data back, and the next user's address,
// stored right after, is the only one after a restart.
TEST_F(UserStoreCallsTest, ALogoutRightAfterASaveLeavesNothingOfTheOldUser) {
    lists->updateAddresses({userStoreCallsAddress("a1", "Home")});
    auto order = std::make_shared<Order>(ZDRData::copyOf(std::string_view("o1")), "first", std::vector<PositionPtr>{},
                                         platform::Date(1000), 2, std::nullopt);
    lists->storeOrder(order);
    lists->storePaymentMethod(std::make_shared<RPaymentMethod>("INVOICE", std::string("by invoice"),
                                                               ZDRData::copyOf(std::string_view("p1"))));
    EXPECT_EQ(lists->pendingOrder(), order);
    lists->loadAddresses();  // a read of the old user's addresses is out
    lists->loadOrders();
    lists->clearAddresses();
    lists->clearOrders();
    lists->clearPaymentMethods();
    EXPECT_TRUE(lists->addresses().empty());
    EXPECT_FALSE(lists->pendingOrder());
    lists->storeAddress(userStoreCallsAddress("b1", "Next"));
    EXPECT_EQ(arrivedTowns(), std::vector<std::string>{"Next"});
    EXPECT_TRUE(platform::RunLoop::runUntil([this] { return !lists->isLoadingOrders(); }));
    EXPECT_TRUE(lists->orders().empty());
    reopen();
    EXPECT_EQ(arrivedTowns(), std::vector<std::string>{"Next"});
    lists->orders();
    lists->paymentMethods();
    EXPECT_TRUE(platform::RunLoop::runUntil(
        [this] { return !lists->isLoadingOrders() && !lists->isLoadingPaymentMethods(); }));
    EXPECT_TRUE(lists->orders().empty());
    EXPECT_TRUE(lists->paymentMethods().empty());
}

// The remote user's saves are queued copies: a login and a logout right after it are stored in that order, and
// a new holder's load, asked right after them, reads behind them the last state, as one after a restart does.
TEST_F(UserStoreCallsTest, ARemoteUsersLogoutRightAfterItsLoginIsWhatTheNextLoadReads) {
    auto user = std::make_shared<RUser>();
    user->setStore(services);
    ASSERT_TRUE(user->setName(std::string("Kim")));
    ASSERT_TRUE(user->setSessionId(ZDRData::copyOf(std::string_view("s-1"))));
    ASSERT_TRUE(user->didLoginWarehouseId(ZDRData::copyOf(std::string_view("W1"))));
    ASSERT_TRUE(user->didLogout());
    ASSERT_TRUE(user->setName(std::string("Kim M.")));
    EXPECT_EQ(user->name(), "Kim M.");
    platform::threadcheck::MainThreadWaitAllowance reading("the holder's own load");
    auto next = RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services)->loadRUser();
    EXPECT_EQ(next->name(), "Kim M.");
    EXPECT_EQ(next->sessionId(), std::nullopt);
    EXPECT_EQ(next->defaultWarehouseId(), std::nullopt);
    reopen();  // and after a restart
    auto again = RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services)->loadRUser();
    EXPECT_EQ(again->name(), "Kim M.");
    EXPECT_EQ(again->sessionId(), std::nullopt);
}

}  // namespace
