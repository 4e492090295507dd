// The application's records of orders whose outcome is unknown, in the user defaults: one per shop and user,
// read over the records earlier builds kept under the shop's key alone or under the bare key.
#include <gtest/gtest.h>
#include <cstring>
#include "model/User.h"
#include "platform/UserDefaults.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "webservice/LoaderTestSupport.h"

namespace {

using Pending = CheckoutModelHost::PendingOrder;

Pending record(const char* id, const std::string& user) {
    return Pending{SoapData(id, id + std::strlen(id)), "basket of " + user, user, 1234};
}

// As earlier builds wrote a record.
void storeEarlier(const std::string& key, const Pending& pending) {
    platform::Value::Dictionary stored;
    stored["checkoutId"] = platform::Value(platform::Value::Bytes(pending.checkoutId.begin(), pending.checkoutId.end()));
    stored["basket"] = platform::Value(pending.basket);
    stored["user"] = platform::Value(pending.user);
    stored["total"] = platform::Value(*pending.total);
    platform::UserDefaults::standard()->setObject(platform::Value(std::move(stored)), key);
}

class CheckoutPendingOrderRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UserDefaults::resetStandard();
        for (const auto& key : {shopKey, std::string("pendingOrder")}) platform::UserDefaults::standard()->removeObjectForKey(key);
        for (const char* user : {"demo", "kim"}) host->forgetPendingOrderOf(user);
    }
    void TearDown() override { SetUp(); }
    void logInAs(const char* user) { env.host->username_ = user; }
    bool stored(const std::string& key) { return platform::UserDefaults::standard()->dictionaryForKey(key).has_value(); }

    loadertest::LoaderEnvironment env{false};
    std::shared_ptr<CheckoutModelHost> host = CheckoutModelHost::forServices(ScreenServices());
    // Without an account the host's shop is none.
    const std::string shopKey = "pendingOrder." + std::to_string(User::kNoShop);
};

TEST_F(CheckoutPendingOrderRecordsTest, AnotherUsersRecordDoesNotTakeThePlaceOfTheFirst) {
    logInAs("demo");
    ASSERT_TRUE(host->setPendingOrder(record("A", "demo")));
    logInAs("kim");
    EXPECT_FALSE(host->pendingOrder());
    ASSERT_TRUE(host->setPendingOrder(record("B", "kim")));
    ASSERT_TRUE(host->setPendingOrder(std::nullopt));  // kim's order answered
    EXPECT_FALSE(host->pendingOrder());
    logInAs("demo");
    EXPECT_EQ(host->pendingOrder(), record("A", "demo"));
    // Logged out, the sender's record is still found by its user and cleared.
    logInAs("");
    EXPECT_EQ(host->pendingOrderOf("demo"), record("A", "demo"));
    ASSERT_TRUE(host->forgetPendingOrderOf("demo"));
    EXPECT_FALSE(host->pendingOrderOf("demo"));
}

// An earlier build's record, under the shop's key or the bare one, is its user's until the user's own record
// replaces it; another user's record leaves it where it is.
TEST_F(CheckoutPendingOrderRecordsTest, AnEarlierBuildsRecordStaysItsUsers) {
    for (const std::string& key : {shopKey, std::string("pendingOrder")}) {
        SCOPED_TRACE(key);
        storeEarlier(key, record("A", "demo"));
        logInAs("kim");
        EXPECT_FALSE(host->pendingOrder());
        ASSERT_TRUE(host->setPendingOrder(record("B", "kim")));
        ASSERT_TRUE(host->setPendingOrder(std::nullopt));
        EXPECT_TRUE(stored(key));
        logInAs("demo");
        EXPECT_EQ(host->pendingOrder(), record("A", "demo"));
        ASSERT_TRUE(host->setPendingOrder(record("C", "demo")));
        EXPECT_FALSE(stored(key));
        EXPECT_EQ(host->pendingOrder(), record("C", "demo"));
        ASSERT_TRUE(host->setPendingOrder(std::nullopt));
        EXPECT_FALSE(host->pendingOrder());
    }
}

}  // namespace
