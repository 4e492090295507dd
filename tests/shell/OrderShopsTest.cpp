// Orders by shop as the application runs them: the shops offered are the profile's, so an order of a shop the
// server's list dropped is listed (its pending one too) in the shop the user is sent to; a logout that deletes the
// user's domain (the user data synchronised both ways) forgets which shop took each order.
#include <gtest/gtest.h>
#include "ShellFixture.h"
#include "config/ViewHost.h"
#include "model/Order.h"
#include "model/ResourceAccessConfigImpl.h"
#include "model/ModelClasses.h"
#include "model/User.h"
#include "model/UserLists.h"
#include "platform/ClassRegistry.h"
#include "platform/UserDefaults.h"

namespace {

std::shared_ptr<Order> orderShopsPending(const std::string& id) {
    return std::make_shared<Order>(ZDRData::copyOf(std::string_view(id)), id, std::vector<PositionPtr>{},
                                   platform::Date(1000), Order::kStatePending, std::nullopt);
}

std::vector<std::string> orderShopsNames(UserLists& lists) {
    std::vector<std::string> out;
    for (const auto& o : lists.orders()) out.push_back(o->name().value_or("-"));
    return out;
}

class OrderShopsTest : public shelltest::DelegateFixture {
protected:
    std::shared_ptr<shelltest::TestAppDelegate> launchPrepared() {
        auto app = launch();
        settleStoreCalls();
        app->prepareResourceAccess();
        settleStoreCalls();
        return app;
    }
};

TEST_F(OrderShopsTest, AnOrderOfAShopTheServerDroppedIsListedInTheShopTheUserIsSentTo) {
    auto app = launchPrepared();
    auto user = app->lUser();
    ASSERT_TRUE(user);
    user->setShopKeys({ShopKey(1, "de", "DE"), ShopKey(2, "fr", "CH")});
    user->setSelectedShopId(1);
    auto lists = app->userLists();
    lists->storeOrder(orderShopsPending("DE-1"));
    user->setSelectedShopId(2);
    EXPECT_TRUE(orderShopsNames(*lists).empty());
    EXPECT_FALSE(config::ViewHost::current()->hasPendingOrder());

    // The server's list no longer offers shop 1.
    user->setShopKeys({ShopKey(2, "fr", "CH"), ShopKey(3, "en", "GB")});
    EXPECT_EQ(orderShopsNames(*lists), std::vector<std::string>{"DE-1"});
    ASSERT_TRUE(lists->pendingOrder());
    EXPECT_EQ(lists->pendingOrder()->name(), "DE-1");
    EXPECT_TRUE(config::ViewHost::current()->hasPendingOrder());
}

// The resource configuration of a shop whose user data are synchronised both ways.
class BothWaysConfig : public ResourceAccessConfigImpl {
public:
    bool isBidiSynchronized() const override { return true; }
};

class BothWaysOrderShopsTest : public OrderShopsTest {
protected:
    void SetUp() override {
        OrderShopsTest::SetUp();
        platform::ClassRegistry::shared().add<BothWaysConfig>("ResourceAccessConfigImpl");
    }
    void TearDown() override {
        OrderShopsTest::TearDown();
        platform::ClassRegistry::shared().unregisterClass("ResourceAccessConfigImpl");
        registerModelClasses();
    }
};

TEST_F(BothWaysOrderShopsTest, ALogoutThatDeletesTheUserDomainForgetsTheShopsOfItsOrders) {
    auto app = launchPrepared();
    ASSERT_TRUE(app->isBidiSynchronized());
    auto user = app->lUser();
    ASSERT_TRUE(user);
    user->setSelectedShopId(1);
    app->userLists()->storeOrder(orderShopsPending("DE-1"));
    auto notes = [] { return platform::UserDefaults::standard()->dictionaryForKey("orderShops").value_or(platform::Value::Dictionary{}); };
    EXPECT_EQ(notes().size(), 1u);
    app->didLogout();
    EXPECT_TRUE(notes().empty());
}

}  // namespace
