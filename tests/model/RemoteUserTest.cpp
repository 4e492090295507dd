#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <utility>
#include "ModelTestSupport.h"
#include "model/ModelServices.h"
#include "model/RShop.h"
#include "model/RUser.h"
#include "engine/core/ZDRStorageError.h"
#include "model/RemoteUserHolder.h"
#include "model/ResourceIds.h"
#include "model/ResourceAccessCalls.h"
#include "model/User.h"
#include "platform/RunLoop.h"
#include "UsersideFixtures.h"
#include "support/LogCapture.h"

using namespace userside;

namespace {

ZDRData remoteUserBytes(std::string_view s) { return ZDRData::copyOf(s); }

// The services the remote user reaches: a resource access (none unless a test opens one), a shop with the
// given warehouses, a local user, the stored format version.
struct RemoteUserServices : ModelServices {
    std::shared_ptr<ResourceAccess> access;
    std::shared_ptr<const RShop> shop;
    std::shared_ptr<User> local = std::make_shared<User>();
    std::pair<int64_t, int64_t> version{2, 170};
    bool bidi = false;
    std::shared_ptr<ResourceAccess> ra() override { return access; }
    std::shared_ptr<const RShop> rshop() override { return shop; }
    std::shared_ptr<User> lUser() override { return local; }
    std::pair<int64_t, int64_t> serializationVersion() override { return version; }
    bool isBidiSynchronized() override { return bidi; }

    void setWarehouses(std::vector<std::string> ids) {
        std::vector<RWarehouse> warehouses;
        for (const auto& id : ids) warehouses.emplace_back(remoteUserBytes(id), std::nullopt);
        shop = std::make_shared<RShop>(std::vector<RCurrency>{}, std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                       std::move(warehouses));
    }
};

struct Listeners : UserLoginStateListener, InvoiceAddressListener, DefaultWarehouseListener, RUserObserver, UserListener {
    std::vector<platform::Subscription> listening;
    std::vector<bool> login;
    int invoice = 0;
    std::vector<std::optional<ZDRData>> warehouses;
    std::vector<std::string> will, did;
    int priceVisibility = 0;
    void userLoginStateChanged(bool loggedIn) override { login.push_back(loggedIn); }
    void defaultInvoiceAddressChanged() override { ++invoice; }
    void defaultWarehouseIdChanged(const std::optional<ZDRData>& id) override { warehouses.push_back(id); }
    void willChangeValueForKey(const std::string& key) override { will.push_back(key); }
    void didChangeValueForKey(const std::string& key) override { did.push_back(key); }
    void updatedPriceVisibility(bool) override { ++priceVisibility; }

    static std::shared_ptr<Listeners> on(RUser& user) {
        auto l = std::make_shared<Listeners>();
        l->listening.push_back(user.addUserLoginStateListener(l));
        l->listening.push_back(user.addInvoiceAddressListener(l));
        l->listening.push_back(user.addDefaultWarehouseListener(l));
        l->listening.push_back(user.addObserver(l));
        return l;
    }
};

std::shared_ptr<RUser> readUser(ZDRReader& r) { return std::make_shared<RUser>(r); }

// Each user gets the services handed in (setStore), and stored users are read in the format the services
// answer, as the application's holder and launch arrange it.
class RemoteUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordContext::setUserFormatSource([weak = std::weak_ptr<RemoteUserServices>(services)] {
            RecordContext::UserFormat format;
            if (auto set = weak.lock()) {
                format.serializationVersion = set->version;
                if (set->local)
                    format.localMigrationVersion = {set->local->migrationVersionMajor(), set->local->migrationVersionMinor()};
            }
            return format;
        });
    }
    void TearDown() override { RecordContext::setUserFormatSource(nullptr); }
    // A holder whose first read of the stored user fails (the store busy at start); later reads read the store.
    std::shared_ptr<RemoteUserHolder> holderFailingItsFirstRead() {
        return RemoteUserHolder::make([services = services, failFirst = true](platform::ErrorPtr* error) mutable
                                      -> std::shared_ptr<RUser> {
            if (std::exchange(failFirst, false)) {
                *error = storageFailure("read error");
                return nullptr;
            }
            return RemoteUserHolder::storedUserLoader(services)(error);
        }, {}, services);
    }
    std::shared_ptr<RemoteUserServices> services = std::make_shared<RemoteUserServices>();
};

TEST_F(RemoteUserTest, RecordReadWrittenBackAndCut) {
    auto user = readWhole(usersideFixture("remote_user"), std::function(readUser));
    EXPECT_EQ(user->name(), "Kim Meier");
    ASSERT_TRUE(user->person());
    EXPECT_EQ(user->person()->getType(), RPerson::kNaturalPerson);
    EXPECT_EQ(user->sessionId(), remoteUserBytes("session-secret-bytes"));
    EXPECT_EQ(user->pricePermissionLevel(), 3);
    EXPECT_EQ(user->defaultWarehouseId(), remoteUserBytes("W2"));
    EXPECT_EQ(user->defaultInvoiceAddressId(), remoteUserBytes("addr-8"));
    EXPECT_TRUE(user->mustAcceptTerms());
    EXPECT_EQ(user->favoriteArticleIds(), (std::vector<uint32_t>{17, 4711}));
    ASSERT_EQ(user->suggestions().size(), 2u);
    EXPECT_EQ(user->suggestions()[0]->color(), 0xFF8800u);
    EXPECT_FALSE(user->suggestions()[1]->hasColor());
    EXPECT_EQ(user->suggestions()[1]->color(), 0u);
    ASSERT_EQ(user->consignments().size(), 1u);
    ASSERT_EQ(user->buildings().size(), 2u);
    EXPECT_EQ(user->buildings()[1]->name(), "Hall 1");
    EXPECT_EQ(user->preferredWarehouseIndex(), -1);  // no shop
    EXPECT_EQ(written(*user), usersideFixture("remote_user"));
    EXPECT_EQ(written(*readWhole(usersideFixture("remote_user_empty"), std::function(readUser))), usersideFixture("remote_user_empty"));
    EXPECT_EQ(written(RUser()), usersideFixture("remote_user_empty"));
    expectEveryCutRefused(usersideFixture("remote_user"), std::function(readUser), "remote user");
}

TEST_F(RemoteUserTest, RecordsOfOtherVersions) {
    // A local user migrated from 2.50: only the remembered login.
    services->version = {-1, -1};
    std::vector<uint8_t> profile = {1, 0, '2', 50, 0, 0, 0, 0, 0};  // a 2.50 profile without login
    {
        ZDRInMemoryBuffer buffer{std::span<const uint8_t>(profile)};
        services->local = std::make_shared<User>(buffer);
    }
    ASSERT_EQ(services->local->migrationVersionMajor(), 2u);
    auto old = readWhole(usersideFixture("remote_user_old_2_50"), std::function(readUser));
    EXPECT_EQ(old->migrationUsername(), "kim");
    EXPECT_EQ(old->migrationPassword(), "old-secret");
    EXPECT_EQ(old->name(), std::nullopt);
    EXPECT_EQ(old->preferredWarehouseIndex(), -1);

    // Another version: nothing is read.
    services->version = {2, 100};
    auto bytesOfCurrent = usersideFixture("remote_user");
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytesOfCurrent)};
    RUser other(buffer);
    EXPECT_EQ(other.name(), std::nullopt);
    EXPECT_EQ(other.pricePermissionLevel(), 0);
}

TEST_F(RemoteUserTest, PreferredWarehouseIndex) {
    struct Case {
        std::vector<std::string> warehouses;
        std::optional<std::string> defaultId;
        int32_t index;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases = {
        {{"A", "B", "C"}, "C", 2, "C"},
        {{"A", "B", "C"}, "X", 0, "A"},
        {{"A", "B", "C"}, std::nullopt, 0, "A"},
        {{"A", "B", "C"}, "CC", 0, "A"},
        {{"B"}, "C", 0, "B"},
        {{}, "C", -1, std::nullopt},
    };
    for (const auto& c : cases) {
        services->setWarehouses(c.warehouses);
        RUser user;
        user.setStore(services);
        user.didLoginWarehouseId(c.defaultId ? std::optional(remoteUserBytes(*c.defaultId)) : std::nullopt);
        EXPECT_EQ(user.preferredWarehouseIndex(), c.index) << c.defaultId.value_or("-");
        EXPECT_EQ(user.preferredWarehouseId(), c.id ? std::optional(remoteUserBytes(*c.id)) : std::nullopt);
    }
    // Cached for the shop record it was worked out from. After a sync the new record replaces the held one a
    // turn after the index was invalidated: an index worked out in between, from the old record, is not kept
    // for the new one (B moved to the front; before, 1 stayed and named A).
    services->setWarehouses({"A", "B", "C"});
    RUser user;
    user.setStore(services);
    user.didLoginWarehouseId(remoteUserBytes("B"));
    EXPECT_EQ(user.preferredWarehouseIndex(), 1);
    services->setWarehouses({"B", "A"});
    EXPECT_EQ(user.preferredWarehouseIndex(), 0);
    EXPECT_EQ(user.preferredWarehouseId(), remoteUserBytes("B"));
    user.invalidatePreferredWarehouseIndex();
    EXPECT_EQ(user.preferredWarehouseIndex(), 0);
    auto choice = user.warehouseChoice();
    EXPECT_EQ(choice.defaultWarehouseId, remoteUserBytes("B"));
    EXPECT_EQ(choice.preferredWarehouseId, remoteUserBytes("B"));
    EXPECT_EQ(choice.preferredWarehouseIndex, 0u);
    // A new default warehouse is worked out again at once.
    services->setWarehouses({"A", "B", "C"});
    user.invalidatePreferredWarehouseIndex();
    EXPECT_EQ(user.preferredWarehouseIndex(), 1);
    user.setDefaultWarehouseId(remoteUserBytes("C"));
    EXPECT_EQ(user.preferredWarehouseIndex(), 2);
    EXPECT_EQ(user.preferredWarehouseId(), remoteUserBytes("C"));
    // The same default in a new shop record of two warehouses: its own place, never 2, beyond the list.
    services->setWarehouses({"C", "A"});
    user.setDefaultWarehouseId(remoteUserBytes("C"));
    EXPECT_EQ(user.preferredWarehouseIndex(), 0);
    services->setWarehouses({});
    user.invalidatePreferredWarehouseIndex();
    EXPECT_EQ(user.warehouseChoice().preferredWarehouseIndex, UINT32_MAX);
}

TEST_F(RemoteUserTest, SettersNotifyAsTheyShould) {
    RUser user;
    user.setStore(services);
    auto l = Listeners::on(user);
    l->listening.push_back(services->local->addUserListener(l));

    user.setDefaultWarehouseId(remoteUserBytes("W1"));
    user.setDefaultWarehouseId(remoteUserBytes("W1"));  // same bytes: no default-warehouse notification
    user.setDefaultWarehouseId(std::nullopt);  // none always notifies
    ASSERT_EQ(l->warehouses.size(), 2u);
    EXPECT_EQ(l->warehouses[0], remoteUserBytes("W1"));
    EXPECT_EQ(l->warehouses[1], std::nullopt);
    EXPECT_EQ(l->did, (std::vector<std::string>{"defaultWarehouseId", "defaultWarehouseId"}));

    // The same price permission still tells everybody.
    l->did.clear();
    user.setPricePermissionLevel(0);
    EXPECT_EQ(l->will, (std::vector<std::string>{"defaultWarehouseId", "defaultWarehouseId", "pricePermissionLevel"}));
    EXPECT_EQ(l->did, std::vector<std::string>{"pricePermissionLevel"});
    EXPECT_EQ(l->priceVisibility, 1);

    user.setDefaultInvoiceAddressId(remoteUserBytes("a1"));
    user.setDefaultInvoiceAddressId(remoteUserBytes("a1"));
    user.setDefaultInvoiceAddressId(remoteUserBytes("a2"));
    EXPECT_EQ(l->invoice, 2);

    l->did.clear();
    user.setName(std::string("Kim"));
    user.setName(std::string("Kim"));
    EXPECT_EQ(l->did, std::vector<std::string>{"name"});
}

// A user nobody handed the store services (made in a test, or outside the holder) is kept in memory only: its
// setters store nothing and say so, and it has no shop to find a warehouse in. The services in the fixture,
// with a resource access and warehouses, are not reached behind its back.
TEST_F(RemoteUserTest, AUserWithoutStoreServicesIsKeptInMemoryOnly) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop demo;
    auto opened = demo.open();
    services->access = opened.ra;
    services->setWarehouses({"A", "B"});
    RUser user;
    EXPECT_FALSE(user.setName(std::string("Kim")));
    EXPECT_EQ(user.name(), "Kim");  // kept in memory
    EXPECT_FALSE(user.didLoginWarehouseId(remoteUserBytes("B")));
    EXPECT_EQ(user.preferredWarehouseIndex(), -1);
    EXPECT_EQ(user.shopMode(), 0);
    EXPECT_EQ(opened.ra->loadUserSynchronously(), nullptr);  // nothing stored
    // Handed in, the same user stores itself.
    user.setStore(services);
    EXPECT_TRUE(user.setName(std::string("Kim M.")));
    opened.ra->calls().drain();  // the write is queued
    ASSERT_NE(opened.ra->loadUserSynchronously(), nullptr);
    EXPECT_EQ(opened.ra->loadUserSynchronously()->name(), "Kim M.");
    opened.ra->shutDown();
}

TEST_F(RemoteUserTest, DescriptionLeavesSecretsOut) {
    auto user = readWhole(usersideFixture("remote_user"), std::function(readUser));
    user->setMigrationUsername(std::string("kim"));
    user->setMigrationPassword(std::string("old-secret"));
    std::string text = user->description();
    EXPECT_NE(text.find("Kim Meier"), std::string::npos);
    EXPECT_EQ(text.find("old-secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("session-secret"), std::string::npos) << text;
    EXPECT_EQ(text.find(*user->session()), std::string::npos) << text;
    EXPECT_NE(text.find("session=(set)"), std::string::npos);
}

TEST_F(RemoteUserTest, SuggestionsReadAndWritten) {
    auto read = std::function([](ZDRReader& r) { return RSuggestion(r); });
    auto withColor = readWhole(usersideFixture("suggestion"), read);
    EXPECT_EQ(withColor.articleId(), 17u);
    EXPECT_EQ(withColor.departmentId(), 3u);
    EXPECT_EQ(withColor.ident()->identifier(), "17");
    EXPECT_EQ(withColor.description(), "<RSuggestion> name=Cordless Drill departmentId=3 articleId=17 color=16746496");
    // Without colour: a 0 flag, colour 0 when read back.
    RSuggestion plain(18, "Nail", std::nullopt, 3);
    EXPECT_EQ(written(plain), usersideFixture("suggestion_no_color"));
    EXPECT_EQ(readWhole(usersideFixture("suggestion_no_color"), read).color(), 0u);
    expectEveryCutRefused(usersideFixture("suggestion"), read, "suggestion");
}

// The user stored, changed, loaded again through a new holder, and its login cleared on logout.
TEST_F(RemoteUserTest, StoredChangedReloadedAndClearedOnLogout) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop demo;
    auto opened = demo.open();
    services->access = opened.ra;
    services->setWarehouses({"W1", "W2"});

    std::atomic<int> loadedCalls{0};
    auto holder = RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), [&] { ++loadedCalls; }, services);
    auto first = holder->loadRUser();
    ASSERT_TRUE(first);  // nothing stored: a new user
    EXPECT_EQ(first->name(), std::nullopt);

    auto l = Listeners::on(*first);
    ASSERT_TRUE(first->setSessionId(remoteUserBytes("s-1")));
    ASSERT_TRUE(first->setName(std::string("Kim")));
    ASSERT_TRUE(first->setDefaultPaymentMethodId(remoteUserBytes("pm")));
    ASSERT_TRUE(first->didLoginWarehouseId(remoteUserBytes("W2")));
    EXPECT_EQ(first->preferredWarehouseIndex(), 1);
    EXPECT_EQ(l->login, std::vector<bool>{true});

    auto again = RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services)->loadRUser();
    EXPECT_EQ(again->name(), "Kim");
    EXPECT_EQ(again->sessionId(), remoteUserBytes("s-1"));
    EXPECT_EQ(again->defaultWarehouseId(), remoteUserBytes("W2"));

    // Loading again into the held user changes it in place.
    ASSERT_TRUE(again->setName(std::string("Kim M.")));
    EXPECT_EQ(holder->loadRUser(), first);
    EXPECT_EQ(first->name(), "Kim M.");
    EXPECT_EQ(loadedCalls, 2);

    ASSERT_TRUE(first->didLogout());
    EXPECT_EQ(l->login, (std::vector<bool>{true, false}));
    auto afterLogout = RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services)->loadRUser();
    EXPECT_EQ(afterLogout->sessionId(), std::nullopt);
    EXPECT_EQ(afterLogout->defaultWarehouseId(), std::nullopt);
    EXPECT_EQ(afterLogout->defaultPaymentMethodId(), std::nullopt);
    EXPECT_EQ(afterLogout->name(), "Kim M.");  // the person stays known
    EXPECT_EQ(first->preferredWarehouseIndex(), 0);
    opened.ra->shutDown();
}

TEST_F(RemoteUserTest, BidirectionalLogoutDeletesTheStoredUser) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop demo;
    auto opened = demo.open();
    services->access = opened.ra;
    services->bidi = true;
    RUser user;
    user.setStore(services);
    ASSERT_TRUE(user.setName(std::string("Kim")));
    ASSERT_TRUE(user.didLogout());
    EXPECT_EQ(user.name(), std::nullopt);
    opened.ra->calls().drain();  // the deletion and the write are queued, in that order
    auto stored = opened.ra->loadUserSynchronously();
    ASSERT_TRUE(stored);  // stored again, empty, by the logout's save
    EXPECT_EQ(stored->name(), std::nullopt);
    opened.ra->shutDown();
}

// A stored user that cannot be read says nothing of who is logged in: a reload keeps the held user as it is
// (a later save would otherwise write a default record over it). Only an empty store gives the new user.
TEST_F(RemoteUserTest, AFailedReloadKeepsTheHeldUser) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop demo;
    auto opened = demo.open();
    services->access = opened.ra;
    services->setWarehouses({"W1", "W2"});
    auto holder = RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services);
    auto held = holder->loadRUser();
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->setSessionId(remoteUserBytes("s-1")));
    ASSERT_TRUE(held->setName(std::string("Kim")));
    ASSERT_TRUE(held->didLoginWarehouseId(remoteUserBytes("W2")));

    // The record is replaced by one under a key this installation does not have.
    opened.ra->calls().drain();
    {
        auto storage = opened.ra->resourceManager()->storageFacade();
        RUser other;
        other.setName(std::string("Other"));  // unsaved: no store
        ASSERT_TRUE(storage->storeInstanceSynchronously(kResourceUser, 4711, ZDRIdent32::make(0), other,
                                                        std::string("not this installation's key")));
    }
    testsupport::LogCapture logs;
    EXPECT_EQ(holder->loadRUser(), held);
    EXPECT_EQ(held->sessionId(), remoteUserBytes("s-1"));
    EXPECT_EQ(held->name(), "Kim");
    EXPECT_EQ(held->defaultWarehouseId(), remoteUserBytes("W2"));
    EXPECT_TRUE(logs.contains("The stored user could not be read"));
    // Taken from a read elsewhere, the failure keeps it too; a plain "nothing stored" gives the new user.
    EXPECT_EQ(holder->takeLoaded(nullptr, storageFailure("read error")), held);
    EXPECT_EQ(held->name(), "Kim");
    EXPECT_EQ(holder->takeLoaded(nullptr, makeStorageError(kZDRStorageErrorNotFound, "none")), held);
    EXPECT_EQ(held->sessionId(), std::nullopt);
    EXPECT_EQ(held->name(), std::nullopt);
    opened.ra->shutDown();
}

// Many asks while nothing is held start one background load, whose result is stored under the lock.
TEST_F(RemoteUserTest, OneBackgroundLoadAtATime) {
    std::atomic<int> loads{0};
    std::mutex gate;
    gate.lock();
    auto holder = RemoteUserHolder::make([&](platform::ErrorPtr*) -> std::shared_ptr<RUser> {
        ++loads;
        std::lock_guard wait(gate);
        auto user = std::make_shared<RUser>();
        user->setMigrationUsername(std::string("loaded"));
        return user;
    });
    std::vector<std::thread> askers;
    std::atomic<int> nones{0};
    for (int i = 0; i < 4; ++i)
        askers.emplace_back([&] {
            for (int j = 0; j < 50; ++j)
                if (!holder->rUser()) ++nones;
        });
    for (auto& t : askers) t.join();
    EXPECT_EQ(nones, 200);  // nothing held while the load waits
    gate.unlock();
    holder->waitForBackgroundLoad();
    EXPECT_EQ(loads, 1);
    auto user = holder->rUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->migrationUsername(), "loaded");
    EXPECT_EQ(holder->rUser(), user);
    EXPECT_EQ(loads, 1);
}

}  // namespace

namespace {

// A stored user that could not be read when the application started is not written over by the new user held
// meanwhile: what the user changes then (a login) is laid over the stored record once that reads, and a save
// that still cannot read it is refused and kept for later.
TEST_F(RemoteUserTest, AUserHeldAfterAFailedFirstReadDoesNotWriteOverTheStoredOne) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop demo;
    auto opened = demo.open();
    services->access = opened.ra;
    services->setWarehouses({"W1", "W2"});
    auto stored = std::make_shared<RUser>();
    stored->setStore(services);
    ASSERT_TRUE(stored->setName(std::string("Kim")));
    ASSERT_TRUE(stored->setFavoriteArticleIds({7, 9}));
    opened.ra->calls().drain();
    auto readBack = [&] { return RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services)->loadRUser(); };

    // The first read fails (the store busy at start); the store reads fine again when the user logs in.
    auto holder = holderFailingItsFirstRead();
    auto held = holder->loadRUser();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->name(), std::nullopt);
    ASSERT_TRUE(held->setSessionId(remoteUserBytes("s-2")));
    ASSERT_TRUE(held->didLoginWarehouseId(remoteUserBytes("W2")));
    opened.ra->calls().drain();
    auto after = readBack();
    EXPECT_EQ(after->name(), "Kim");
    EXPECT_EQ(after->favoriteArticleIds(), (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(after->sessionId(), remoteUserBytes("s-2"));
    EXPECT_EQ(after->defaultWarehouseId(), remoteUserBytes("W2"));
    // The held user learns the stored fields on the main loop, keeping the login.
    platform::RunLoop::runUntil([&] { return held->name().has_value(); });
    EXPECT_EQ(held->name(), "Kim");
    EXPECT_EQ(held->sessionId(), remoteUserBytes("s-2"));

    // Unreadable at start and still at the login: the login stays in memory, the record as it was; once the
    // record reads, the login is laid over it and stored. (The record is spoilt behind the store calls' back:
    // nothing of theirs may still run.)
    opened.ra->calls().drain();
    {
        auto storage = opened.ra->resourceManager()->storageFacade();
        RUser other;
        other.setName(std::string("Other"));
        ASSERT_TRUE(storage->storeInstanceSynchronously(kResourceUser, 4711, ZDRIdent32::make(0), other,
                                                        std::string("not this installation's key")));
    }
    auto second = RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services);
    auto user = second->loadRUser();
    ASSERT_TRUE(user);
    testsupport::LogCapture logs;
    ASSERT_TRUE(user->didLoginWarehouseId(remoteUserBytes("W1")));
    opened.ra->calls().drain();
    EXPECT_TRUE(logs.contains("not written over"));
    platform::ErrorPtr error;
    EXPECT_FALSE(opened.ra->loadUserSynchronously(&error));
    EXPECT_TRUE(error && !isStorageNotFound(error));
    stored->setName(std::string("Kim M."));  // the record reads again
    opened.ra->calls().drain();
    EXPECT_EQ(second->loadRUser(), user);
    EXPECT_EQ(user->name(), "Kim M.");
    EXPECT_EQ(user->defaultWarehouseId(), remoteUserBytes("W1"));
    opened.ra->calls().drain();
    after = readBack();
    EXPECT_EQ(after->name(), "Kim M.");
    EXPECT_EQ(after->defaultWarehouseId(), remoteUserBytes("W1"));
    opened.ra->shutDown();
}

// The held user learns the record its login was laid over on the main loop, later than the write: what another
// writer stores meanwhile (another user object, the sync) is not written over by that user again.
TEST_F(RemoteUserTest, AUserLearningTheStoredRecordLeavesALaterWriteOfItAlone) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop demo;
    auto opened = demo.open();
    services->access = opened.ra;
    services->setWarehouses({"W1", "W2"});
    auto other = std::make_shared<RUser>();
    other->setStore(services);
    ASSERT_TRUE(other->setName(std::string("Kim")));
    ASSERT_TRUE(other->setFavoriteArticleIds({7, 9}));
    opened.ra->calls().drain();

    auto holder = holderFailingItsFirstRead();
    auto held = holder->loadRUser();
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->didLoginWarehouseId(remoteUserBytes("W2")));
    opened.ra->calls().drain();
    // Another writer reads the record the login went into and changes it, before the main loop hands the held
    // user that record.
    auto readBack = [&] { return RemoteUserHolder::make(RemoteUserHolder::storedUserLoader(services), {}, services)->loadRUser(); };
    auto later = readBack();
    ASSERT_EQ(later->defaultWarehouseId(), remoteUserBytes("W2"));
    ASSERT_TRUE(later->setFavoriteArticleIds({7, 9, 11}));
    opened.ra->calls().drain();
    platform::RunLoop::runUntil([&] { return held->name().has_value(); });
    EXPECT_EQ(held->name(), "Kim");
    EXPECT_EQ(held->defaultWarehouseId(), remoteUserBytes("W2"));
    EXPECT_FALSE(held->storedUnknown());
    opened.ra->calls().drain();
    auto after = readBack();
    EXPECT_EQ(after->favoriteArticleIds(), (std::vector<uint32_t>{7, 9, 11}));
    EXPECT_EQ(after->defaultWarehouseId(), remoteUserBytes("W2"));
    EXPECT_EQ(after->name(), "Kim");
    opened.ra->shutDown();
}

}  // namespace
