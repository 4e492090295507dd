#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <map>
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/User.h"
#include "support/VectorWriter.h"
#include "ModelFixtureFiles.h"

// Profiles of every format, from the fixtures of tests/model/write_record_fixtures.py.
namespace {
using modelfixtures::fixture;

std::vector<uint8_t> userWritten(const User& user) {
    testsupport::VectorWriter w;
    user.writeToWriter(w);
    return w.data;
}

struct Environment {
    std::pair<int64_t, int64_t> version{2, 170};
    bool saveWorks = true;
    int saves = 0;
    std::vector<uint8_t> saved;
    std::map<std::string, bool> booleans;
    bool loggedIn = false;
    int permission = 0;

    void install() {
        auto env = std::make_shared<UserEnvironment>();
        env->save = [this](const User& u) {
            ++saves;
            if (saveWorks) saved = userWritten(u);
            return saveWorks;
        };
        env->catalogBoolean = [this](const std::string& n) { return booleans[n]; };
        env->loggedIn = [this] { return loggedIn; };
        env->pricePermissionLevel = [this] { return permission; };
        env->storedFormatVersion = [this] { return version; };
        env->fallbackLanguage = "en";
        env->fallbackShopConfig = "shop_default";
        User::setEnvironment(env);
    }
};

std::shared_ptr<User> read(const std::vector<uint8_t>& bytes) {
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    return std::make_shared<User>(buffer);
}

struct UserRecorder : UserListener {
    std::vector<bool> visibility;
    std::vector<std::string> keys;
    int failures = 0;
    void updatedPriceVisibility(bool visible) override { visibility.push_back(visible); }
    void userDidChange(const std::string& key) override { keys.push_back(key); }
    void userSaveFailed(const platform::ErrorPtr&) override { ++failures; }
};

class UserTest : public ::testing::Test {
protected:
    void SetUp() override { env.install(); }
    void TearDown() override { User::setEnvironment(nullptr); }
    Environment env;
};

TEST_F(UserTest, CurrentFormatFromFixtureAndBack) {
    auto bytes = fixture("profile_2_170.bin");
    auto u = read(bytes);
    EXPECT_EQ(u->language(), "de");
    EXPECT_EQ(u->shopConfig(), "shop_ch");
    EXPECT_EQ(u->selectedShopId(), 2u);
    EXPECT_EQ(u->accountType(), 1);
    EXPECT_FALSE(u->selectedInvoiceAddressId());
    EXPECT_EQ(u->selectedDeliveryAddressId()->view(), "addr-7");
    EXPECT_EQ(u->selectedDeliveryMethodId()->view(), "dhl");
    ASSERT_EQ(u->shopKeys().size(), 2u);
    EXPECT_EQ(u->shopKeys()[1].country, "CH");
    EXPECT_EQ(u->currencyIndex(), 1u);
    EXPECT_FALSE(u->priceHiddenFlag() || u->lastSelectedShoppingListId());
    EXPECT_EQ(u->migrationVersionMajor(), 0xFFFFFFFFu);
    EXPECT_EQ(userWritten(*u), bytes);

    User fresh;
    EXPECT_EQ(fresh.language(), "en");
    EXPECT_EQ(fresh.selectedShopId(), User::kNoShop);
    auto out = userWritten(fresh);
    // "en", "shop_default", shop, account, then four NO flags, no keys, currency 0.
    EXPECT_EQ(out.size(), 4u + 14 + 4 + 4 + 4 + 4 + 4);
}

// The chosen currency's code is kept after the profile's last field of earlier versions: their profiles read
// with no code and are written back as they were, and a profile with a code reads whole in both versions.
TEST_F(UserTest, TheCurrencyCodeIsKeptAfterTheFieldsOfEarlierVersions) {
    auto earlier = fixture("profile_2_170.bin");
    auto withCode = fixture("profile_2_170_currency.bin");
    EXPECT_EQ(read(earlier)->currencyCode(), "");
    auto u = read(withCode);
    EXPECT_EQ(u->currencyIndex(), 1u);
    EXPECT_EQ(u->currencyCode(), "USD");
    EXPECT_EQ(userWritten(*u), withCode);
    EXPECT_EQ(userWritten(*u->storedCopy()), withCode);

    // The code saved with a place is the held list's currency there; none held, none saved.
    std::vector<std::string> held{"EUR", "CHF"};
    auto env2 = std::make_shared<UserEnvironment>(*User::environment());
    env2->currencyCodeAt = [&held](uint32_t i) { return i < held.size() ? held[i] : std::string(); };
    User::setEnvironment(env2);
    auto chosen = read(earlier);
    ASSERT_TRUE(chosen->setCurrencyIndex(1));
    EXPECT_EQ(read(env.saved)->currencyCode(), "CHF");
    held.clear();
    ASSERT_TRUE(chosen->setCurrencyIndex(1));
    EXPECT_EQ(env.saved, earlier);  // the fixture's place again, with no code to keep
    ASSERT_TRUE(chosen->setCurrency(2, "GBP"));
    EXPECT_EQ(read(env.saved)->currencyIndex(), 2u);
    EXPECT_EQ(read(env.saved)->currencyCode(), "GBP");
}

TEST_F(UserTest, OldProfilesAreMigrated) {
    env.version = {-1, -1};
    struct Case {
        const char* fixture;
        uint32_t major, minor;
        std::optional<std::string> name, password;
    } cases[] = {
        {"profile_old_2_100.bin", 2, 100, "anna", "secret"},
        {"profile_old_2_6.bin", 2, 6, "bert", std::nullopt},
        {"profile_old_2_6_password.bin", 2, 6, "bert", "pw6"},
        {"profile_old_1_6.bin", 1, 6, std::nullopt, std::nullopt},
        {"profile_old_2_50.bin", 2, 50, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto u = read(fixture(c.fixture));
        EXPECT_EQ(u->migrationVersionMajor(), c.major) << c.fixture;
        EXPECT_EQ(u->migrationVersionMinor(), c.minor) << c.fixture;
        EXPECT_EQ(u->migrationUsername(), c.name) << c.fixture;
        EXPECT_EQ(u->migrationPassword(), c.password) << c.fixture;
        EXPECT_EQ(u->language(), "en") << c.fixture;  // the rest starts from the defaults
    }
    // Another stored version: nothing of the record is used.
    env.version = {2, 100};
    auto other = read(fixture("profile_2_170.bin"));
    EXPECT_EQ(other->language(), "en");
    EXPECT_EQ(other->selectedShopId(), User::kNoShop);
}

TEST_F(UserTest, DamagedProfilesFailCleanly) {
    auto bytes = fixture("profile_2_170.bin");
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_THROW(read({bytes.begin(), bytes.begin() + long(cut)}), ZDRReaderException) << cut;
    // A shop key count far beyond the bytes.
    std::vector<uint8_t> huge{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_THROW(read(huge), ZDRReaderException);
}

TEST_F(UserTest, ChangesAreSavedAndAFailedSaveIsReported) {
    User u;
    auto recorder = std::make_shared<UserRecorder>();
    auto userListening = u.addUserListener(recorder);
    EXPECT_TRUE(u.setSelectedShopId(2));
    EXPECT_EQ(env.saves, 1);
    EXPECT_EQ(read(env.saved)->selectedShopId(), 2u);
    EXPECT_TRUE(u.setLanguage("en"));  // the same value: saved, not announced
    EXPECT_EQ(env.saves, 2);
    EXPECT_EQ(recorder->keys, std::vector<std::string>{"selectedShopId"});

    env.saveWorks = false;
    EXPECT_FALSE(u.setLanguage("fr"));
    EXPECT_EQ(u.language(), "fr");  // kept in memory
    ASSERT_TRUE(u.lastSaveError());
    EXPECT_EQ(u.lastSaveError()->code(), 1);
    EXPECT_EQ(recorder->failures, 1);
    EXPECT_EQ(read(env.saved)->language(), "en");  // the stored profile is the one before

    env.saveWorks = true;
    EXPECT_TRUE(u.didLogout());
    EXPECT_FALSE(u.lastSaveError());

    // Another shop with its language and configuration is one save: no stored profile holds one shop with
    // another's language. Without a shop (a language chosen ahead of the shop's sync) the shop stays.
    const int before = env.saves;
    recorder->keys.clear();
    EXPECT_TRUE(u.setShop(3, "de", "shop_de"));
    EXPECT_EQ(env.saves, before + 1);
    auto stored = read(env.saved);
    EXPECT_EQ(stored->selectedShopId(), 3u);
    EXPECT_EQ(stored->language(), "de");
    EXPECT_EQ(stored->shopConfig(), "shop_de");
    EXPECT_EQ(recorder->keys, (std::vector<std::string>{"selectedShopId", "language", "shopConfig"}));
    EXPECT_TRUE(u.setShop(std::nullopt, "fr", "shop_fr"));
    EXPECT_EQ(env.saves, before + 2);
    EXPECT_EQ(read(env.saved)->selectedShopId(), 3u);
    EXPECT_EQ(read(env.saved)->language(), "fr");
}

TEST_F(UserTest, IdentifiersLongerThan255BytesAreRefused) {
    User u;
    EXPECT_TRUE(u.setSelectedDeliveryAddressId(ZDRData::copyOf(std::string(255, 'a'))));
    EXPECT_FALSE(u.setSelectedPaymentMethodId(ZDRData::copyOf(std::string(256, 'b'))));
    EXPECT_FALSE(u.selectedPaymentMethodId());
    EXPECT_EQ(u.lastSaveError()->code(), 2);
    EXPECT_EQ(read(userWritten(u))->selectedDeliveryAddressId()->size(), 255u);
}

TEST_F(UserTest, PriceVisibility) {
    User u;
    auto recorder = std::make_shared<UserRecorder>();
    auto userListening = u.addUserListener(recorder);
    u.setPriceHidden(true);
    EXPECT_FALSE(u.isPriceHidden());  // "userCanHidePrices" off
    env.booleans["userCanHidePrices"] = true;
    EXPECT_TRUE(u.isPriceHidden());
    u.setPriceHidden(false);
    env.permission = 2;
    EXPECT_FALSE(u.isPriceHidden());
    // Hidden while logged out: listeners hear "not visible", though the user's own flag is off.
    env.booleans["hidePricesWhenLoggedOut"] = true;
    u.setPriceHidden(false);
    EXPECT_FALSE(u.isPriceVisible());
    EXPECT_EQ(recorder->visibility.back(), false);
    env.loggedIn = true;
    u.notifyUserListeners();
    EXPECT_EQ(recorder->visibility.back(), true);
}

TEST_F(UserTest, ShopKeys) {
    User u;
    std::vector<Shop> shops{{1, "A", "de", "DE", "a"}, {2, "B", "de", "CH", "b"}};
    EXPECT_FALSE(u.shopKeysAreEqualToShops(shops));
    EXPECT_TRUE(u.shopKeysAreEqualToShops({}));
    EXPECT_TRUE(u.updateShopKeys(shops));
    EXPECT_TRUE(u.shopKeysAreEqualToShops(shops));
    EXPECT_FALSE(u.shopKeysAreEqualToShops({shops[1], shops[0]}));
    EXPECT_EQ(read(env.saved)->shopKeys().size(), 2u);
}

}  // namespace
