// Store preparation: the decision table, the reset with a live engine (nothing written after it is lost), the
// pre-seeded data, the credentials and the return to the foreground.
#include "ShellFixture.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRKeyChainUtil.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "model/ResourceAccess.h"
#include "model/User.h"
#include "platform/RunLoop.h"
#include "shell/RememberedLogin.h"
#include "support/VectorWriter.h"

using namespace shelltest;
using platform::Bundle;
using platform::UserDefaults;

namespace {

constexpr double kReferenceOffset = 978307200.0;
double nowSinceReference() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - kReferenceOffset;
}

// A local user record of a version before the format version was kept.
std::shared_ptr<User> oldUser(uint32_t minor, std::optional<std::string> username, std::optional<std::string> password) {
    testsupport::VectorWriter w;
    w.write2BString(std::string_view("2"));
    w.writeUInt(minor);
    if (minor == 6) {
        w.writeByte(password ? 1 : 0);
        w.write2BString(std::string_view(username.value_or("")));
        if (password) {
            w.writeByte(1);
            w.write2BString(std::string_view(*password));
        }
    } else if (minor >= 80) {
        w.writeByte(username ? 1 : 0);
        if (username) w.write1BString(std::string_view(*username));
        w.writeByte(password ? 1 : 0);
        if (password) w.write1BString(std::string_view(*password));
    }
    ZDRInMemoryBuffer buffer(std::span<const uint8_t>(w.data.data(), w.data.size()));
    return std::make_shared<User>(buffer);
}

enum class Expiry { None, Past, Future };
enum class OldUser { New, V26Login, V26NameOnly, V100Login, V40 };

struct Row {
    const char* name;
    int64_t major, minor;  // -1: absent
    bool reset;
    ZDRSyncInfo sync;
    bool migrated;
    Expiry expiry;
    bool cancelled;
    OldUser user;
    int result;
    bool cachesWiped, documentsWiped;
    bool loggedIn;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const ZDRSyncInfo kSynced{5, ZDRSyncInfo::kCommitted, 20};
const Row kRows[] = {
    {"CurrentAndFresh", 2, 170, false, kSynced, true, Expiry::Future, false, OldUser::New, 1, false, false, false},
    {"CurrentAndExpired", 2, 170, false, kSynced, true, Expiry::Past, false, OldUser::New, 2, false, false, false},
    {"CurrentExpiredAfterACancelledSync", 2, 170, false, kSynced, true, Expiry::Past, true, OldUser::New, 1, false, false, false},
    {"CurrentWithoutExpiryDate", 2, 170, false, kSynced, true, Expiry::None, false, OldUser::New, 2, false, false, false},
    {"CurrentNeverSyncedByThisVersion", 2, 170, false, kSynced, false, Expiry::Future, false, OldUser::New, 2, false, false, false},
    {"CurrentOtherSyncProtocol", 2, 170, false, {5, ZDRSyncInfo::kCommitted, 19}, true, Expiry::Future, false, OldUser::New, 3, true, false, false},
    {"CurrentOtherProtocolButReset", 2, 170, false, {0, ZDRSyncInfo::kReset, 19}, true, Expiry::Future, false, OldUser::New, 1, false, false, false},
    {"FreshInstallation", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::New, 3, true, true, false},
    {"OldUser26WithLogin", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V26Login, 2, true, true, true},
    {"OldUser26NameOnly", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V26NameOnly, 2, true, true, false},
    {"OldUser100WithLogin", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V100Login, 2, true, true, true},
    {"OldUser40RemoteUserNotStored", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V40, 2, true, true, false},
    {"Version2_171", 2, 171, false, kSynced, true, Expiry::Future, false, OldUser::New, 2, true, true, false},
    {"Version3_0", 3, 0, false, kSynced, true, Expiry::Future, false, OldUser::New, 2, true, true, false},
    {"ResetRequested", 2, 170, true, kSynced, true, Expiry::Future, false, OldUser::New, 3, true, true, false},
};

class StorePreparationTable : public DelegateFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(StorePreparationTable, Decision) {
    const Row& row = GetParam();
    auto defaults = UserDefaults::standard();
    auto app = launch();
    for (auto [value, key] : {std::pair{row.major, "serializationVersionMajor"}, std::pair{row.minor, "serializationVersionMinor"}}) {
        if (value >= 0) {
            defaults->setInteger(value, key);
        } else {
            defaults->removeObjectForKey(key);
        }
    }
    defaults->setBool(row.reset, "reset");
    if (row.migrated) defaults->setBool(true, "migrationFromOrvo2.0IsCompleted");
    if (row.expiry != Expiry::None)
        defaults->setDouble(nowSinceReference() + (row.expiry == Expiry::Past ? -60 : 3600), "syncExpirationDate");
    app->syncInfo = row.sync;
    app->setCancelSynchronization(row.cancelled);
    switch (row.user) {
        case OldUser::New: break;
        case OldUser::V26Login: app->setLUser(oldUser(6, "anna", "secret")); break;
        case OldUser::V26NameOnly: app->setLUser(oldUser(6, "anna", std::nullopt)); break;
        case OldUser::V100Login: app->setLUser(oldUser(100, "bert", "geheim")); break;
        case OldUser::V40: app->setLUser(oldUser(40, std::nullopt, std::nullopt)); break;
    }
    if (row.reset) app->didLoginUsername("someone", "before");
    std::string cachesMarker = ZDRFileUtil::pathForCacheFilename("resources/77/1/marker");
    std::string documentsMarker = ZDRFileUtil::pathForDocumentFilename("resources/77/1/marker");
    touch(cachesMarker);
    touch(documentsMarker);

    EXPECT_EQ(app->prepareResourceAccess(), row.result);
    EXPECT_EQ(exists(cachesMarker), !row.cachesWiped);
    EXPECT_EQ(exists(documentsMarker), !row.documentsWiped);
    EXPECT_EQ(app->loggedIn(), row.loggedIn);
    if (row.user == OldUser::V26Login) {
        EXPECT_EQ(app->rememberedLogin().username(), "anna");
    }
    if (row.user == OldUser::V100Login) {
        EXPECT_EQ(app->rememberedLogin().password(), "geheim");
    }
    // Afterwards, always: the current format, no cancelled sync, no reset request.
    EXPECT_EQ(AppDelegate::serializationVersionMajor(), 2u);
    EXPECT_EQ(AppDelegate::serializationVersionMinor(), 170u);
    EXPECT_FALSE(app->cancelSynchronization());
    EXPECT_FALSE(defaults->boolForKey("reset"));
    if (row.cachesWiped) {
        EXPECT_TRUE(defaults->objectForKey("syncExpirationDate").isNone());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StorePreparationTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

using StorePreparationTest = DelegateFixture;

// The reset shuts the live engine down before the folders go, and the basket and the favourites (made before
// the reset) write to the new engine: after a restart both are there.
TEST_F(StorePreparationTest, ResetWithALiveEngineLosesNothingWrittenAfterIt) {
    auto app = launch();
    app->prepareResourceAccess();
    auto basket = app->basket();
    auto favourites = app->favoriteList();
    ASSERT_TRUE(basket && favourites);
    basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(101, 1));
    auto engineBefore = app->ra()->resourceManager();

    app->resetResourceAccess(true);
    EXPECT_NE(app->ra()->resourceManager(), engineBefore);
    EXPECT_EQ(basket->positions().size(), 0u);  // reloaded from the wiped stores
    basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(202, 3));
    EXPECT_FALSE(basket->lastStoreError());
    EXPECT_TRUE(favourites->addArticlePosition(std::make_shared<ArticlePosition>(303, 1)));

    terminate();
    auto again = launch();
    ASSERT_EQ(again->basket()->positions().size(), 1u);
    EXPECT_EQ(again->basket()->positions()[0]->positionArticleId(), 202u);
    EXPECT_EQ(again->basket()->quantityForArticleId(202), 3u);
    EXPECT_TRUE(again->favoriteList()->hasArticlePositionWithId(303));
}

TEST_F(StorePreparationTest, SeedIsCopiedOnlyIntoEmptyStoreFolders) {
    auto app = launch();
    EXPECT_TRUE(AppDelegate::isDirectoryMissingOrEmptyAtPath(ZDRFileUtil::pathForCacheFilename("nothing-here")));
    touch(ZDRFileUtil::pathForCacheFilename("file"));
    EXPECT_FALSE(AppDelegate::isDirectoryMissingOrEmptyAtPath(ZDRFileUtil::pathForCacheFilename("file")));
    std::filesystem::create_directories(ZDRFileUtil::pathForCacheFilename("emptydir"));
    EXPECT_TRUE(AppDelegate::isDirectoryMissingOrEmptyAtPath(ZDRFileUtil::pathForCacheFilename("emptydir")));

    testsupport::TempDir bundle{"shopclient-bundle"};
    for (auto& entry : std::filesystem::directory_iterator(platform::Bundle::main()->resourcePath()))
        if (entry.is_regular_file()) std::filesystem::copy(entry.path(), std::filesystem::path(bundle.path()) / entry.path().filename());
    touch(bundle.path() + "/AppData.bundle/resources/0/34/seed");
    touch(bundle.path() + "/AppData.bundle/sync/0/state");
    platform::Bundle::setMainBundlePath(bundle.path());
    app->resetResourceAccess(true);
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("resources/0/34/seed")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("sync/0/state")));
    // Not into stores that hold something.
    std::filesystem::remove(ZDRFileUtil::pathForCacheFilename("resources/0/34/seed"));
    app->copyAppDataBundle();
    EXPECT_FALSE(exists(ZDRFileUtil::pathForCacheFilename("resources/0/34/seed")));
    platform::Bundle::setMainBundlePath("");
}

TEST_F(StorePreparationTest, Credentials) {
    auto app = launch();
    EXPECT_FALSE(app->loggedIn());
    app->rememberedLogin().setUsername("anna");
    app->rememberedLogin().setRememberPassword(false);
    app->rememberedLogin().setPassword("secret");
    // Held in memory only: logged in, but the key chain has no password.
    EXPECT_TRUE(app->loggedIn());
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "password"));
    app->rememberedLogin().setRememberPassword(true);
    EXPECT_TRUE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "password"));
    app->rememberedLogin().setPassword("");
    EXPECT_FALSE(app->loggedIn());  // an empty password is no login
    app->rememberedLogin().setPassword("secret");
    terminate();

    auto again = launch();
    EXPECT_TRUE(again->loggedIn());
    EXPECT_TRUE(again->rememberedLogin().rememberPassword());
    EXPECT_EQ(again->rememberedLogin().username(), "anna");
    again->didLogout();
    EXPECT_FALSE(again->loggedIn());
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "username"));

    again->rememberedLogin().setLastUsername("carl");
    EXPECT_EQ(again->rememberedLogin().lastUsername(), "carl");
}

// The catalogue expires when "syncExpirationDate" is absent or past; a sync stores now plus the configured
// seconds, or, without the setting, removes the date (so the catalogue counts as expired again).
TEST_F(StorePreparationTest, ExpiryTable) {
    struct Case {
        const char* name;
        bool secondsConfigured;          // the demo shop's day, or no setting
        std::optional<double> dateFromNow;  // the stored date, none: absent
        bool synced;                     // updateSyncExpirationDate after a sync
        bool expired;
    };
    const Case cases[] = {
        {"never synced, no date", true, std::nullopt, false, true},
        {"date past", true, -1, false, true},
        {"date ahead", true, 3600, false, false},
        {"synced with a day configured", true, -1, true, false},
        {"no setting, no date", false, std::nullopt, false, true},
        {"no setting, date ahead", false, 3600, false, false},
        {"synced without the setting", false, 3600, true, true},
    };
    auto unconfigured = demoBundleWithout("secondsUntilSyncExpires");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.secondsConfigured) Bundle::setMainBundlePath(unconfigured->path());
        auto app = launch();
        Bundle::setMainBundlePath("");
        auto defaults = UserDefaults::standard();
        if (c.dateFromNow) defaults->setDouble(nowSinceReference() + *c.dateFromNow, "syncExpirationDate");
        else defaults->removeObjectForKey("syncExpirationDate");
        if (c.synced) app->updateSyncExpirationDate();
        EXPECT_EQ(app->isSyncExpired(), c.expired);
        if (c.synced && c.secondsConfigured) {
            EXPECT_NEAR(defaults->doubleForKey("syncExpirationDate"), nowSinceReference() + 86400, 60);
        }
        if (c.synced && !c.secondsConfigured) {
            EXPECT_TRUE(defaults->objectForKey("syncExpirationDate").isNone());
        }
        terminate();
    }
}

// A reset request found on return to the foreground shows the alert; its button restarts the interface, whose
// store preparation wipes the stores. Nothing is thrown and no sync starts.
TEST_F(StorePreparationTest, ResetRequestOnReturnToTheForeground) {
    auto app = launch();
    UserDefaults::standard()->setBool(true, "reset");
    app->applicationWillEnterForeground();
    auto alert = app->exitAlertView();
    ASSERT_TRUE(alert);
    const auto& shown = platform::UIAlertBase::history().back();
    EXPECT_EQ(shown.title, ZDRLocalization::sharedLocalization().localizedStringForKey("info"));
    EXPECT_EQ(shown.message, ZDRLocalization::sharedLocalization().localizedStringForKey("restart_after_reset_on_startup"));
    size_t opened = app->navigator().openedURLs().size();
    EXPECT_TRUE(alert->pressButton(0));
    platform::RunLoop::runUntil([&] { return app->navigator().openedURLs().size() > opened; }, std::chrono::seconds(10));
    EXPECT_EQ(app->navigator().openedURLs().back().url, "shopclient://dummyRoot");
    EXPECT_FALSE(app->exitAlertView());
}

}  // namespace

namespace {

// Stores of an old version in the documents directory move to the caches directory once; the folders that
// belong in the documents directory (the engine's internal resource, the old local domain, this system's local
// domain) stay or come back there.
TEST_F(StorePreparationTest, OldStoresMoveOnceFromDocumentsToCaches) {
    auto app = launch();
    std::filesystem::remove_all(ZDRFileUtil::pathForCacheFilename("resources"));
    touch(ZDRFileUtil::pathForDocumentFilename("resources/1/1/old"));
    touch(ZDRFileUtil::pathForDocumentFilename("resources/0/-1/internal"));
    touch(ZDRFileUtil::pathForDocumentFilename("resources/999/1/local"));
    touch(ZDRFileUtil::pathForDocumentFilename("sync/ModelSyncDomain/999/state"));
    touch(ZDRFileUtil::pathForDocumentFilename("sync/1/state"));
    touch(ZDRFileUtil::pathForDocumentFilename("resources/4711/26/profile"));
    app->migrateStorageFromDocumentsToCachesDirectory();
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("resources/1/1/old")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("sync/1/state")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/-1/-1/internal")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/999/1/local")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("sync/ModelSyncDomain/999/state")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/4711/26/profile")));  // this system's local domain
    EXPECT_TRUE(app->ra() && app->ra()->resourceManager());  // a new engine over the moved stores
    // Once: with "resources" in the caches directory nothing moves again.
    touch(ZDRFileUtil::pathForDocumentFilename("resources/2/1/late"));
    app->migrateStorageFromDocumentsToCachesDirectory();
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/2/1/late")));
}

}  // namespace
