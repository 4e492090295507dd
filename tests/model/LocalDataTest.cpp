// The local data stores of the resource access: written, read back after a restart of the resource access,
// deleted; the keys of the user's data; a reset that shuts the engine down before its files go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Collector.h"
#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "engine/core/ZDRStorageError.h"
#include "model/AggregateDocumentInfo.h"
#include "model/ModelServices.h"
#include "model/PaymentMethodSeal.h"
#include "platform/RunLoop.h"
#include "model/ResourceIds.h"
#include "support/LogCapture.h"

using namespace modeltest;

namespace {

ZDRData id(const std::string& localText) { return ZDRData::copyOf(std::string_view(localText)); }
// Basket lines are real positions: "position <quantity>".
std::string localText(const std::shared_ptr<Position>& p) { return p ? "position " + std::to_string(p->number()) : "-"; }
// Orders are real orders: their name is their text.
std::string localText(const std::shared_ptr<Order>& o) { return o ? o->name().value_or("-") : "-"; }
// A local profile told apart by its shop configuration name (the test's user environment saves nothing).
User profile(const std::string& shopConfig) {
    User user;
    user.setShopConfig(shopConfig);
    return user;
}
std::string localText(const std::shared_ptr<User>& user) { return user ? user->shopConfig() : "-"; }
// A remote user told apart by its name, an address by its town, a payment method by its info text.
std::shared_ptr<RUser> remoteUser(const std::string& name) {
    auto user = std::make_shared<RUser>();
    user->setName(name);  // no services: kept in memory only
    return user;
}
std::string localText(const std::shared_ptr<RUser>& user) { return user ? user->name().value_or("") : "-"; }
RAddress address(const std::string& town) {
    RAddress a;
    a.postalAddress()->town = town;
    return a;
}
std::string localText(const std::shared_ptr<RAddress>& a) { return a && a->postalAddress() ? a->postalAddress()->town : "-"; }
RPaymentMethod method(const std::string& info) { return RPaymentMethod("VIS", info, ZDRData()); }
std::string localText(const std::shared_ptr<RPaymentMethod>& m) { return m ? m->info().value_or("") : "-"; }
// A document info by its name and the identifier the resource access gave back.
std::string localText(const std::shared_ptr<RDocumentInfo>& i) {
    return i ? i->name().value_or("-") + " " + std::to_string(i->identifier()) : "-";
}
template <class T>
std::vector<std::string> texts(const std::optional<std::vector<std::shared_ptr<T>>>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& r : *list) out.push_back(localText(r));
    std::sort(out.begin(), out.end());
    return out;
}

// Every file below the directory, read whole.
std::string allFileBytes(const std::string& dir) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

Order order(const std::string& name, double seconds) {
    return Order(std::nullopt, name, {}, platform::Date(seconds), Order::kStateClosed, std::nullopt);
}

class LocalDataTest : public ::testing::Test {
protected:
    // Profiles are read in the current format, as the stored format version says; positions of kind 0 are
    // the tests' article positions.
    void SetUp() override {
        positiontest::TestArticlePosition::registerKind();
        auto environment = std::make_shared<UserEnvironment>();
        environment->save = [](const User&) { return true; };
        environment->storedFormatVersion = [] { return std::pair<int64_t, int64_t>{User::kFormatMajor, User::kFormatMinor}; };
        User::setEnvironment(environment);
        // The remote user is read in the current format, as the stored format version says.
        RecordContext::setUserFormatSource([] {
            RecordContext::UserFormat format;
            format.serializationVersion = {RUser::kFormatMajor, RUser::kFormatMinor};
            return format;
        });
    }
    void TearDown() override {
        RecordContext::setUserFormatSource(nullptr);
        User::setEnvironment(nullptr);
        Position::unregisterKind(Position::kArticlePositionKind);
    }
    ModelEnvironment env;
    DemoShop shop;
};

TEST_F(LocalDataTest, EachStoreIsWrittenReadBackAfterARestartAndDeleted) {
    auto manager = std::shared_ptr<ZDRResourceManager>();
    {
        auto a = shop.open();
        auto& ra = *a.ra;
        manager = ra.resourceManager();
        ASSERT_TRUE(ra.saveUser(profile("local profile")));
        ASSERT_TRUE(ra.storeUserSynchronously(*remoteUser("remote user")));
        ASSERT_TRUE(ra.storeBasketPositionSynchronouslyWithId(ZDRIdentByteArray::make("p1", 2), *positiontest::article(1, 1), manager));
        ra.storeBasketPositionsSynchronously({{ZDRIdentByteArray::make("p2", 2), positiontest::article(2, 2)},
                                              {ZDRIdentByteArray::make("p3", 2), positiontest::article(3, 3)}},
                                             manager);
        ASSERT_TRUE(ra.storeFavoriteArticleSynchronouslyWithId(ZDRIdentByteArray::make("f1", 2), *positiontest::article(4, 1), manager));
        ASSERT_TRUE(ra.storeShoppingListSynchronouslyWithId(id("list-1"), ShoppingList(std::string("weekend"))));
        ASSERT_TRUE(ra.storeOrderSynchronouslyWithId(id("order-1"), order("old order", 1000)));
        ASSERT_TRUE(ra.storeOrderSynchronouslyWithId(id("order-2"), order("newest order", 3000)));
        ASSERT_TRUE(ra.storeOrderSynchronouslyWithId(id("order-3"), order("middle order", 2000)));
        ASSERT_TRUE(ra.storeAddressSynchronouslyWithId(id("addr-1"), address("Main Street 1")));
        ASSERT_TRUE(ra.storePaymentMethodSynchronouslyWithId(id("card-1"), method("Card Holder Name, **** 4242, 12/29")));
        ASSERT_TRUE(ra.storeDocumentInfoSynchronously(RDocumentInfo(77, "document info"), 77));
        ASSERT_TRUE(ra.saveString("greeting", "hello"));
        ASSERT_TRUE(ra.saveData("blob", id("\x01\x02")));
        ra.shutDown();
        EXPECT_FALSE(ra.resourceManager());
        // After the shutdown nothing reaches the stores, and nothing raises.
        EXPECT_FALSE(ra.storeAddressSynchronouslyWithId(id("addr-2"), address("lost")));
        EXPECT_FALSE(ra.loadAllAddressesSynchronously());
    }
    // Payment methods are not on disk in the clear.
    EXPECT_EQ(allFileBytes(env.path()).find("Card Holder Name"), std::string::npos);

    auto a = shop.open();
    auto& ra = *a.ra;
    manager = ra.resourceManager();
    EXPECT_EQ(localText(ra.loadUser()), "local profile");
    EXPECT_EQ(localText(ra.loadUserSynchronously()), "remote user");
    EXPECT_EQ(texts(ra.loadAllBasketPositionsSynchronouslyWithResourceManager(manager)),
              (std::vector<std::string>{"position 1", "position 2", "position 3"}));
    auto favourites = ra.loadAllFavoriteArticlesSynchronouslyWithResourceManager(manager);
    ASSERT_TRUE(favourites && favourites->size() == 1);
    EXPECT_EQ(favourites->at(0)->ident()->identifier(), ZDRIdentByteArray::make("f1", 2)->identifier());
    auto list = ra.loadShoppingListSynchronouslyWithId(id("list-1"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name(), "weekend");
    // The key comes back byte for byte.
    EXPECT_EQ(list->id_(), id("list-1"));
    auto orders = ra.loadAllOrdersSynchronously();
    ASSERT_TRUE(orders && orders->size() == 3);
    EXPECT_EQ(localText(orders->at(0)), "newest order");
    EXPECT_EQ(localText(orders->at(2)), "old order");
    EXPECT_EQ(texts(ra.loadAllAddressesSynchronously()), std::vector<std::string>{"Main Street 1"});
    EXPECT_EQ(localText(ra.loadPaymentMethodSynchronouslyWithId(id("card-1"))), "Card Holder Name, **** 4242, 12/29");
    EXPECT_EQ(texts(ra.loadAllPaymentMethodsSynchronously()), std::vector<std::string>{"Card Holder Name, **** 4242, 12/29"});
    EXPECT_EQ(localText(ra.loadDocumentInfoSynchronously(77)), "document info 77");
    EXPECT_EQ(ra.loadString("greeting"), "hello");
    EXPECT_EQ(ra.loadData("blob"), id("\x01\x02"));

    // Deleted, one by one and all at once.
    EXPECT_TRUE(ra.deleteBasketPositionSynchronouslyWithId(ZDRIdentByteArray::make("p1", 2), manager));
    EXPECT_EQ(texts(ra.loadAllBasketPositionsSynchronouslyWithResourceManager(manager)).size(), 2u);
    ra.deleteAllBasketPositionsSynchronouslyWithResourceManager(manager);
    EXPECT_TRUE(texts(ra.loadAllBasketPositionsSynchronouslyWithResourceManager(manager)).empty());
    EXPECT_TRUE(ra.deleteFavoriteArticleSynchronouslyWithId(ZDRIdentByteArray::make("f1", 2), manager));
    EXPECT_TRUE(ra.deleteShoppingListSynchronouslyWithId(id("list-1")));
    EXPECT_FALSE(ra.loadShoppingListSynchronouslyWithId(id("list-1")));
    EXPECT_TRUE(ra.deleteOrderSynchronouslyWithId(id("order-2")));
    EXPECT_EQ(ra.loadAllOrdersSynchronously()->size(), 2u);
    ra.deleteAllOrdersSynchronously();
    EXPECT_TRUE(texts(ra.loadAllOrdersSynchronously()).empty());
    ra.deleteAllAddressesSynchronously();
    EXPECT_TRUE(texts(ra.loadAllAddressesSynchronously()).empty());
    EXPECT_TRUE(ra.deletePaymentMethodSynchronouslyWithId(id("card-1")));
    EXPECT_FALSE(ra.loadPaymentMethodSynchronouslyWithId(id("card-1")));
    ra.deleteUserSynchronously();
    EXPECT_FALSE(ra.loadUserSynchronously());
    EXPECT_TRUE(ra.deleteDocumentInfoSynchronously(77));
    EXPECT_TRUE(ra.deleteDocumentSynchronously(78));  // never downloaded: nothing to delete is no refusal
    EXPECT_TRUE(ra.deleteString("greeting"));
    EXPECT_FALSE(ra.loadString("greeting"));
    EXPECT_TRUE(ra.deleteData("blob"));
    EXPECT_FALSE(ra.loadData("blob"));
    ra.deleteAllDocumentInfosSynchronously();
    EXPECT_TRUE(texts(ra.loadAllDocumentInfosSynchronously()).empty());
    ra.shutDown();
}

TEST_F(LocalDataTest, RecordsOfEarlierVersionsAreReadWithTheirOldKeys) {
    // An earlier version: the user record under the four-letter key, payment methods without a key.
    {
        auto a = shop.open();
        auto storage = a.ra->resourceManager()->storageFacade();
        ASSERT_TRUE(storage->storeInstanceSynchronously(kResourceUser, 4711, ZDRIdent32::make(0), *remoteUser("old user"),
                                                        std::string("qmwz")));
        ASSERT_TRUE(storage->storeInstanceSynchronously(kResourcePaymentMethod, 4711, ZDRIdentByteArray::make("c", 1),
                                                        method("old card")));
        storage.reset();  // a holder of the storage would keep the shutdown waiting
        a.ra->shutDown();
    }
    auto a = shop.open();
    EXPECT_EQ(localText(a.ra->loadUserSynchronously()), "old user");
    EXPECT_EQ(texts(a.ra->loadAllPaymentMethodsSynchronously()), std::vector<std::string>{"old card"});
    // Stored again, a payment method is sealed in the current form.
    ASSERT_TRUE(a.ra->storePaymentMethodSynchronouslyWithId(id("c"), method("old card")));
    {
        auto facade = a.ra->resourceManager()->storageFacade();
        auto stored = facade->loadAllDataSynchronously(kResourcePaymentMethod, 4711, std::nullopt);
        ASSERT_TRUE(stored && stored->size() == 1);
        EXPECT_EQ(PaymentMethodSeal::formOf(stored->begin()->second), PaymentMethodSeal::Form::Gcm);
    }
    EXPECT_EQ(texts(a.ra->loadAllPaymentMethodsSynchronously()), std::vector<std::string>{"old card"});
    // Stored again, they are under the current keys.
    ASSERT_TRUE(a.ra->storeUserSynchronously(*a.ra->loadUserSynchronously()));
    platform::ErrorPtr error;
    auto storage = a.ra->resourceManager()->storageFacade();
    EXPECT_FALSE(storage->loadInstanceSynchronously(kResourceUser, 4711, ZDRIdent32::make(0), std::string("qmwz"), &error));
    EXPECT_EQ(localText(a.ra->loadUserSynchronously()), "old user");
    storage.reset();
    a.ra->shutDown();
}

TEST_F(LocalDataTest, ADecryptionFailureKeepsTheUsersRecords) {
    {
        auto a = shop.open();
        ASSERT_TRUE(a.ra->storeUserSynchronously(*remoteUser("remote user")));
        ASSERT_TRUE(a.ra->storePaymentMethodSynchronouslyWithId(id("card-1"), method("card")));
        a.ra->shutDown();
    }
    // The installation id is lost (a restored backup of another installation): the access string changes.
    ZDRUserIdUtil::resetCache();
    ZDRUserIdUtil::storeUserId("fedcba9876543210fedcba9876543210", std::nullopt);
    ZDRUserIdUtil::resetCache();
    testsupport::LogCapture logs;
    {
        auto a = shop.open();
        platform::ErrorPtr error;
        EXPECT_FALSE(a.ra->loadUserSynchronously(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), kZDRStorageErrorDecryptionFailed);
        error = nullptr;
        EXPECT_FALSE(a.ra->loadPaymentMethodSynchronouslyWithId(id("card-1"), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), kZDRStorageErrorDecryptionFailed);
        a.ra->shutDown();
    }
    auto useInstallationId = [](const char* installationId) {
        ZDRUserIdUtil::resetCache();
        ZDRUserIdUtil::storeUserId(installationId, std::nullopt);
        ZDRUserIdUtil::resetCache();
    };
    // Kept: with the old installation id back, both read again.
    useInstallationId(ModelEnvironment::kInstallationId);
    {
        auto a = shop.open();
        EXPECT_EQ(localText(a.ra->loadUserSynchronously()), "remote user");
        EXPECT_EQ(localText(a.ra->loadPaymentMethodSynchronouslyWithId(id("card-1"))), "card");
        a.ra->shutDown();
    }
    // Under the new id the user logs in again: a new record replaces the one that could not be read.
    useInstallationId("fedcba9876543210fedcba9876543210");
    {
        auto a = shop.open();
        ASSERT_TRUE(a.ra->storeUserSynchronously(*remoteUser("after login")));
        EXPECT_EQ(localText(a.ra->loadUserSynchronously()), "after login");
        a.ra->shutDown();
    }
    EXPECT_TRUE(logs.contains("cannot be decrypted"));
    EXPECT_FALSE(logs.contains("qmwz"));  // no key is logged
}

TEST_F(LocalDataTest, AResetShutsTheOldEngineDownBeforeItsFilesAreRemovedAndHoldersMoveOn) {
    auto a = shop.open();
    auto binding = a.ra->resourceManagerBinding();
    // A holder (the basket) keeps the binding and reaches the engine through it.
    ASSERT_TRUE(a.ra->storeBasketPositionSynchronouslyWithId(ZDRIdentByteArray::make("p1", 2), *positiontest::article(1, 1),
                                                             binding->manager()));
    auto oldManager = binding->manager();
    auto signal = oldManager->storageFacade()->destructionSignal();
    a.ra->shutDown();
    // Every store thread has ended and the storage is gone before shutDown returns.
    EXPECT_TRUE(signal->isSignalled());
    EXPECT_FALSE(binding->manager());
    // A late change through the old engine fails instead of writing into files that are about to go.
    EXPECT_FALSE(a.ra->storeBasketPositionSynchronouslyWithId(ZDRIdentByteArray::make("p2", 2), *positiontest::article(2, 2), oldManager));

    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(env.path()) / "Documents", ignored);
    std::filesystem::remove_all(std::filesystem::path(env.path()) / "Library" / "Caches", ignored);

    auto b = shop.open(binding);
    ASSERT_EQ(binding->manager(), b.ra->resourceManager());
    EXPECT_TRUE(texts(b.ra->loadAllBasketPositionsSynchronouslyWithResourceManager(binding->manager())).empty());
    ASSERT_TRUE(b.ra->storeBasketPositionSynchronouslyWithId(ZDRIdentByteArray::make("p3", 2), *positiontest::article(3, 3),
                                                             binding->manager()));
    EXPECT_EQ(texts(b.ra->loadAllBasketPositionsSynchronouslyWithResourceManager(binding->manager())),
              std::vector<std::string>{"position 3"});
    // Releasing the old access later does not touch the binding the new one holds.
    a.ra.reset();
    EXPECT_EQ(binding->manager(), b.ra->resourceManager());
    b.ra->shutDown();
}

// A profile that cannot be read (damaged, or under another key) is set aside in one line, kept beside for
// inspection: left in place, the new profile's first save would overwrite it.
TEST_F(LocalDataTest, TheProfileFilesKeyIsASetting) {
    {
        auto a = shop.open();
        ASSERT_TRUE(a.ra->saveUser(profile("my local profile")));
        a.ra->shutDown();
    }
    EXPECT_EQ(allFileBytes(env.path()).find("my local profile"), std::string::npos);
    {
        auto a = shop.open();  // the default key, the one earlier versions used
        EXPECT_EQ(localText(a.ra->loadUser()), "my local profile");
        a.ra->shutDown();
    }
    ResourceAccessSettings settings;
    settings.userFileKey = "another key";
    ResourceAccessSettings::set(settings);
    auto a = shop.open();
    testsupport::LogCapture log;
    EXPECT_FALSE(a.ra->loadUser());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("user.dat moved to "), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(a.ra->loadUser());  // nothing left to set aside: no second line
    EXPECT_EQ(log.lines().size(), 1u);
    a.ra->shutDown();
    ResourceAccessSettings::reset();
}

TEST_F(LocalDataTest, ThereIsNoUserDomainToDelete) {
    auto a = shop.open();
    ASSERT_TRUE(a.ra->storeUserSynchronously(*remoteUser("remote user")));
    auto storage = a.ra->resourceManager()->storageFacade();
    ASSERT_TRUE(storage->storeSerializable("marker", profile("engine's own"), std::nullopt, nullptr, "User"));
    a.ra->deleteUserDomain();  // the configuration names none: nothing is deleted, the engine's domain neither
    EXPECT_TRUE(storage->loadSerializable("marker"));
    storage.reset();
    EXPECT_EQ(localText(a.ra->loadUserSynchronously()), "remote user");
    a.ra->shutDown();
}

}  // namespace

namespace {
class DocumentInfoServices : public ModelServices {
public:
    std::shared_ptr<ResourceAccess> access;
    std::shared_ptr<ResourceAccess> ra() override { return access; }
};
// Told the names of the document infos that arrive.
class DocumentInfoTold : public DocumentInfoListener {
public:
    std::vector<std::string> names;
    void updatedDocumentInfo(const RecordPtr<RDocumentInfo>& info, AggregateObject&) override {
        names.push_back(info->name().value_or("-"));
    }
    void loadDocumentInfoError(const platform::ErrorPtr&, AggregateObject&) override { names.push_back("error"); }
};
}  // namespace

TEST_F(LocalDataTest, ADocumentInfosAggregateLoadsItByItsNumberOnce) {
    platform::RunLoop::main();
    auto a = shop.open();
    ASSERT_TRUE(a.ra->storeDocumentInfoSynchronously(RDocumentInfo(5, "Data sheet"), 5));
    auto services = std::make_shared<DocumentInfoServices>();
    services->access = a.ra;
    ScopedModelServices scoped(services);
    AggregateLoads::setShared(AggregateLoads::overStore(services));  // the resource access of the services

    auto aggregate = AggregateDocumentInfo::make(ZDRIdent32::make(5));
    auto told = std::make_shared<DocumentInfoTold>();
    auto documentInfoListening = aggregate->addDocumentInfoListener(told);
    EXPECT_EQ(aggregate->documentInfo(), nullptr);
    EXPECT_EQ(aggregate->documentInfo(), nullptr);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !told->names.empty(); }));
    platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(told->names, std::vector<std::string>{"Data sheet"});
    ASSERT_NE(aggregate->documentInfo(), nullptr);
    EXPECT_EQ(aggregate->documentInfoStatus(), AggregateSlot::kLoaded);

    // One that is not stored: its error is told, and the slot is not asked again.
    auto missing = AggregateDocumentInfo::make(ZDRIdent32::make(6));
    auto missingListening = missing->addDocumentInfoListener(told);
    missing->documentInfo();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return told->names.size() == 2; }));
    EXPECT_EQ(told->names.back(), "error");
    EXPECT_EQ(missing->documentInfo(), nullptr);
    EXPECT_EQ(missing->documentInfoStatus(), AggregateSlot::kLoading);
    a.ra->shutDown();
}
