// Store preparation: the decision table and the folders over a recording host, then the delegate as its host:
// the reset with a live engine (nothing written after it is lost), the credentials, the expiry setting and the
// return to the foreground.
#include "ShellFixture.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRKeyChainUtil.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "model/ModelClasses.h"
#include "model/RRawRecord.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/Shop.h"
#include "model/User.h"
#include "platform/Clock.h"
#include "platform/Directories.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "shell/AppStartProcessor.h"
#include "shell/RShopConfiguration.h"
#include "shell/RememberedLogin.h"
#include "shell/StorePreparation.h"
#include "support/LogCapture.h"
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

// Records what the preparation asks of it; answers with what a test sets.
class RecordingHost : public StorePreparation::Host {
public:
    std::vector<std::string> events;
    ZDRSyncInfo syncInfo{5, ZDRSyncInfo::kCommitted, 20};
    std::shared_ptr<User> user = std::make_shared<User>();
    std::optional<std::pair<std::string, std::string>> loggedInAs;
    // What the remembered login holds, as keepLogin and forgetLogin leave it; and that when the wipe began.
    std::optional<std::pair<std::string, std::string>> kept, keptAtWipe;

    void stopEngine(bool forReset) override {
        events.push_back(forReset ? "stop for reset" : "stop");
        if (forReset) keptAtWipe = kept;
    }
    void startEngine() override { events.push_back("start"); }
    void reloadAfterReset() override { events.push_back("reload"); }
    ZDRSyncInfo lastSyncInfo() override { return syncInfo; }
    uint32_t syncProtocolVersion() override { return 20; }
    std::optional<int32_t> expirySpan = 86400;  // a day, as the demo shop sets
    std::optional<int32_t> syncExpirySpan() override { return expirySpan; }
    std::optional<uint32_t> localDomainId() override { return 4711; }
    std::shared_ptr<User> localUser() override { return user; }
    std::shared_ptr<RUser> loadRemoteUser() override {
        events.push_back("load remote user");
        return nullptr;
    }
    void keepLogin(const std::string& username, const std::string& password) override { kept = {username, password}; }
    void logIn(const std::string& username, const std::string& password) override { loggedInAs = {username, password}; }
    void logOutLocalUser() override { events.push_back("log out"); }
    void forgetLogin() override {
        events.push_back("forget login");
        kept.reset();
    }
};

class StorePreparationFixture : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::resetStandard(); }
    void TearDown() override { UserDefaults::resetStandard(); }
    static void touch(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    // A shop's sync state on disk (stamp 5, this build's protocol 20), committed or cut off while committing.
    static std::string writeSyncState(bool committed, uint32_t shop = 1) {
        const std::string state = ZDRCorePathConfig().syncStatePathForDomain(shop);
        std::filesystem::create_directories(std::filesystem::path(state).parent_path());
        const uint8_t bytes[16] = {5, 0, 0, 0, 0, 0, 0, 0, uint8_t(committed ? 2 : 0), 0, 0, 0, 20, 0, 0, 0};
        std::ofstream(state, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        return state;
    }
    // Settings of this build with shop 1 selected, its sync committed and not yet due.
    void settleASyncedShop() {
        UserDefaults::standard()->setInteger(2, "serializationVersionMajor");
        UserDefaults::standard()->setInteger(170, "serializationVersionMinor");
        UserDefaults::standard()->setBool(true, "migrationFromOrvo2.0IsCompleted");
        StorePreparation::updateSyncExpirationDate(3600);
        host.user->setSelectedShopId(1);
    }
    // A settings file cut off in the middle, as a crash while it was written leaves it.
    static void damageTheSettings() {
        std::string settings = UserDefaults::standard()->path();
        UserDefaults::resetStandard();
        std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
        std::ofstream(settings) << "<plist><dict><key>serializationVersionMajor</key>";
    }

    // A start whose stores are usable: settings rebuilt from a catalogue store (a start that syncs), then the
    // catalogue's file gone and the sync not yet due.
    void settleAUsableStart() {
        damageTheSettings();
        std::string catalogue = ZDRFileUtil::pathForCacheFilename("resources/1/1/1.dat");
        touch(catalogue);
        ASSERT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
        StorePreparation::updateSyncExpirationDate(3600);
        std::filesystem::remove(catalogue);
        ASSERT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    }

    testsupport::TempDataDirectory data{"shopclient-stores"};
    RecordingHost host;
    StorePreparation preparation{host};
};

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
    std::optional<std::pair<std::string, std::string>> carriedLogin;
    bool loggedOut;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const ZDRSyncInfo kSynced{5, ZDRSyncInfo::kCommitted, 20};
const Row kRows[] = {
    {"CurrentAndFresh", 2, 170, false, kSynced, true, Expiry::Future, false, OldUser::New, 1, false, false, std::nullopt, false},
    {"CurrentAndExpired", 2, 170, false, kSynced, true, Expiry::Past, false, OldUser::New, 2, false, false, std::nullopt, false},
    {"CurrentExpiredAfterACancelledSync", 2, 170, false, kSynced, true, Expiry::Past, true, OldUser::New, 1, false, false, std::nullopt, false},
    {"CurrentWithoutExpiryDate", 2, 170, false, kSynced, true, Expiry::None, false, OldUser::New, 2, false, false, std::nullopt, false},
    {"CurrentNeverSyncedByThisVersion", 2, 170, false, kSynced, false, Expiry::Future, false, OldUser::New, 2, false, false, std::nullopt, false},
    {"CurrentOtherSyncProtocol", 2, 170, false, {5, ZDRSyncInfo::kCommitted, 19}, true, Expiry::Future, false, OldUser::New, 3, true, false, std::nullopt, false},
    // A reset state is usable, whatever protocol wrote it; after a first sync it means the state went (its
    // catalogue with it as often as not), so the catalogue is synced rather than kept empty until it expires.
    {"CurrentOtherProtocolButReset", 2, 170, false, {0, ZDRSyncInfo::kReset, 19}, true, Expiry::Future, false, OldUser::New, 2, false, false, std::nullopt, false},
    {"CurrentSyncStateGone", 2, 170, false, {0, ZDRSyncInfo::kReset, 0}, true, Expiry::Future, false, OldUser::New, 2, false, false, std::nullopt, false},
    {"FreshInstallation", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::New, 3, true, true, std::nullopt, true},
    {"OldUser26WithLogin", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V26Login, 2, true, true, std::pair<std::string, std::string>{"anna", "secret"}, false},
    {"OldUser26NameOnly", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V26NameOnly, 2, true, true, std::nullopt, true},
    {"OldUser100WithLogin", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V100Login, 2, true, true, std::pair<std::string, std::string>{"bert", "geheim"}, false},
    {"OldUser40RemoteUserNotStored", -1, -1, false, kSynced, false, Expiry::None, false, OldUser::V40, 2, true, true, std::nullopt, true},
    {"Version2_171", 2, 171, false, kSynced, true, Expiry::Future, false, OldUser::New, 2, true, true, std::nullopt, true},
    {"Version3_0", 3, 0, false, kSynced, true, Expiry::Future, false, OldUser::New, 2, true, true, std::nullopt, true},
    {"ResetRequested", 2, 170, true, kSynced, true, Expiry::Future, false, OldUser::New, 3, true, true, std::nullopt, false},
};

class StorePreparationTable : public StorePreparationFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(StorePreparationTable, Decision) {
    const Row& row = GetParam();
    auto defaults = UserDefaults::standard();
    for (auto [value, key] : {std::pair{row.major, "serializationVersionMajor"}, std::pair{row.minor, "serializationVersionMinor"}}) {
        if (value >= 0) defaults->setInteger(value, key);
    }
    defaults->setBool(row.reset, "reset");
    if (row.migrated) defaults->setBool(true, "migrationFromOrvo2.0IsCompleted");
    if (row.expiry != Expiry::None)
        defaults->setDouble(nowSinceReference() + (row.expiry == Expiry::Past ? -60 : 3600), "syncExpirationDate");
    host.syncInfo = row.sync;
    switch (row.user) {
        case OldUser::New: break;
        case OldUser::V26Login: host.user = oldUser(6, "anna", "secret"); break;
        case OldUser::V26NameOnly: host.user = oldUser(6, "anna", std::nullopt); break;
        case OldUser::V100Login: host.user = oldUser(100, "bert", "geheim"); break;
        case OldUser::V40: host.user = oldUser(40, std::nullopt, std::nullopt); break;
    }
    std::string cachesMarker = ZDRFileUtil::pathForCacheFilename("resources/77/1/marker");
    std::string documentsMarker = ZDRFileUtil::pathForDocumentFilename("resources/77/1/marker");
    touch(cachesMarker);
    touch(documentsMarker);

    const std::pair<std::string, std::string> earlier{"earlier", "login"};
    host.kept = earlier;

    EXPECT_EQ(preparation.prepare(row.cancelled), row.result);
    // A carried login is kept before the wipe deletes the record holding it, and a login the reset forgets is gone
    // before it: a process killed during the wipe neither loses the one nor, as the next start finds the reset
    // request again, keeps the other beside rebuilt stores. Any other login stays as it was.
    if (row.cachesWiped) {
        std::optional<std::pair<std::string, std::string>> keptBeforeTheWipe = earlier;
        if (row.reset) keptBeforeTheWipe.reset();
        else if (row.carriedLogin) keptBeforeTheWipe = row.carriedLogin;
        EXPECT_EQ(host.keptAtWipe, keptBeforeTheWipe);
    }
    EXPECT_EQ(exists(cachesMarker), !row.cachesWiped);
    EXPECT_EQ(exists(documentsMarker), !row.documentsWiped);
    EXPECT_EQ(host.loggedInAs, row.carriedLogin);
    auto has = [&](const char* event) { return std::ranges::count(host.events, std::string(event)) == 1; };
    EXPECT_EQ(has("log out"), row.loggedOut);
    EXPECT_EQ(has("forget login"), row.reset);
    EXPECT_EQ(has("load remote user"), row.user == OldUser::V40);  // loaded now, not taken from a load in flight
    if (row.cachesWiped) {
        // The engine stops before the folders go and starts again after; what hangs on it is read again.
        auto stop = std::ranges::find(host.events, "stop for reset");
        ASSERT_NE(stop, host.events.end());
        EXPECT_EQ(std::vector<std::string>(stop, stop + 3), (std::vector<std::string>{"stop for reset", "start", "reload"}));
        EXPECT_TRUE(defaults->objectForKey("syncExpirationDate").isNone());
    } else {
        EXPECT_FALSE(has("stop for reset"));
    }
    // Afterwards, always: the current format and no reset request.
    EXPECT_EQ(StorePreparation::serializationVersionMajor(), 2u);
    EXPECT_EQ(StorePreparation::serializationVersionMinor(), 170u);
    EXPECT_FALSE(defaults->boolForKey("reset"));
}

INSTANTIATE_TEST_SUITE_P(Rows, StorePreparationTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Mended fault: the reset deleted the stores and only then their expiry dates. A process killed after the sync
// state went left a catalogue that reads as never synced and not expired: the next start opened the emptied
// stores as usable. At every folder the wipe deletes, the next start now finds the catalogue expired (a sync) or
// the reset request still standing.
TEST_F(StorePreparationFixture, EveryPointOfTheWipeLeavesANextStartThatSyncsOrResetsAgain) {
    for (bool requested : {false, true}) {
        SCOPED_TRACE(requested ? "a reset requested" : "stores synced by another protocol");
        auto defaults = UserDefaults::standard();
        defaults->setInteger(2, "serializationVersionMajor");
        defaults->setInteger(170, "serializationVersionMinor");
        defaults->setBool(true, "migrationFromOrvo2.0IsCompleted");
        defaults->setDouble(nowSinceReference() + 3600, "syncExpirationDate");
        defaults->setBool(requested, "reset");
        host.syncInfo = {5, ZDRSyncInfo::kCommitted, 19};
        touch(ZDRFileUtil::pathForCacheFilename("sync/ModelSyncDomain/1/state"));
        std::vector<std::string> steps;
        StorePreparation::setWipeStepObserver([&](const std::string& deleted) {
            steps.push_back(deleted);
            EXPECT_TRUE(StorePreparation::isResetRequested() || StorePreparation::isSyncExpired()) << deleted;
        });
        EXPECT_EQ(preparation.prepare(false), StorePreparation::kFirstStart);
        StorePreparation::setWipeStepObserver(nullptr);
        EXPECT_GE(steps.size(), 6u);
    }
}

// Mended fault: a settings file that could not be read was taken as "no stored version" and every store was
// rebuilt, the basket emptied and the user logged out. The stores are the truth: the settings are rebuilt from
// them. A store damaged since the last run makes the start sync, so that its catalogue is filled at once.
TEST_F(StorePreparationFixture, DamagedSettingsAreRebuiltFromTheStoresAndADamagedStoreMakesTheStartSync) {
    damageTheSettings();
    std::string basket = ZDRFileUtil::pathForDocumentFilename("resources/4711/33/33.dat");
    std::string catalogue = ZDRFileUtil::pathForCacheFilename("resources/1/1/1.dat");
    touch(basket);
    touch(catalogue);
    ASSERT_TRUE(UserDefaults::standard()->wasDamaged());

    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_TRUE(exists(basket));
    EXPECT_TRUE(exists(catalogue));
    EXPECT_TRUE(host.events.empty()) << host.events.front();  // no reset, no logout
    EXPECT_EQ(StorePreparation::serializationVersionMajor(), 2u);
    EXPECT_EQ(StorePreparation::serializationVersionMinor(), 170u);
    EXPECT_TRUE(UserDefaults::standard()->boolForKey("migrationFromOrvo2.0IsCompleted"));

    // The next start, with sound settings: a fresh catalogue needs no sync...
    StorePreparation::updateSyncExpirationDate(3600);
    std::filesystem::remove(catalogue);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    // ...unless a store of it was damaged meanwhile (cut to 0 bytes, a folder in its place).
    std::ofstream(catalogue).close();
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    std::filesystem::remove(catalogue);
    std::filesystem::create_directories(catalogue);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_TRUE(host.events.empty());
}

// Mended fault: a settings file that was deleted (not damaged) took the road of a first installation: every store
// was rebuilt and the basket emptied. Beside a catalogue this build's sync protocol committed, missing settings
// are settings lost, as damaged ones are: rebuilt from the stores, said in one line, the catalogue synced. Without
// such a sync state (a fresh installation, stores of an old version) the table above holds.
TEST_F(StorePreparationFixture, DeletedSettingsBesideThisBuildsStoresAreRebuiltNotAFirstStart) {
    registerModelClasses();  // the resource configuration names this build's sync protocol
    std::string basket = ZDRFileUtil::pathForDocumentFilename("resources/4711/33/33.dat");
    touch(basket);
    std::string state = writeSyncState(true);
    ASSERT_FALSE(exists(UserDefaults::standard()->path()));
    ASSERT_FALSE(UserDefaults::standard()->wasDamaged());

    EXPECT_EQ(StorePreparation::storedSerializationVersion(), (std::pair<int64_t, int64_t>{2, 170}));  // the profile's read
    testsupport::LogCapture log;
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_TRUE(exists(basket));
    EXPECT_TRUE(host.events.empty()) << host.events.front();  // no reset, no logout
    EXPECT_TRUE(UserDefaults::standard()->boolForKey("migrationFromOrvo2.0IsCompleted"));
    size_t named = 0;
    for (const auto& line : log.lines()) named += line.find("user defaults: ") != std::string::npos;
    EXPECT_EQ(named, 1u) << testing::PrintToString(log.lines());

    // A state of another protocol is no catalogue of this build: the first-start road, as before.
    std::filesystem::remove(UserDefaults::standard()->path());
    UserDefaults::resetStandard();
    const uint8_t older[16] = {5, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 19, 0, 0, 0};
    std::ofstream(state, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(older), sizeof older);
    EXPECT_EQ(StorePreparation::storedSerializationVersion(), (std::pair<int64_t, int64_t>{-1, -1}));
}

// Mended faults: a store file deleted from a synced domain, or a commit cut off by a kill, left the catalogue
// short until the catalogue expired. A synced domain that needs a full sync makes the start sync, so that its
// catalogue is filled at once; a mark of a domain no sync serves (no sync state) does not, or every start would
// sync again.
TEST_F(StorePreparationFixture, ASyncedDomainThatNeedsAFullSyncMakesTheStartSync) {
    UserDefaults::standard()->setInteger(2, "serializationVersionMajor");
    UserDefaults::standard()->setInteger(170, "serializationVersionMinor");
    UserDefaults::standard()->setBool(true, "migrationFromOrvo2.0IsCompleted");
    StorePreparation::updateSyncExpirationDate(3600);
    ZDRDomainRepair::markForFullSync(ZDRCorePathConfig(), 900, "a test");
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    // A commit cut off (the state "committing"): the engine empties the domain when it registers it, so the
    // start syncs at once rather than showing an empty catalogue until the catalogue expires.
    writeSyncState(false);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    // Committed, with a store it made gone.
    writeSyncState(true);
    // (Named so that the damage check, which reads "<store>.dat" files, leaves it alone.)
    const std::string prices = ZDRFileUtil::pathForCacheFilename("resources/1/2/2.store");
    touch(prices);
    std::ofstream(ZDRFileUtil::pathForCacheFilename("resources/1/stores.made")) << "2/2.store\n";
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    // Mended fault: a line cut off by a failed append (the list was appended to) was taken for a store that was
    // made and is gone, so every start synced. Only whole lines name stores.
    std::ofstream(ZDRFileUtil::pathForCacheFilename("resources/1/stores.made")) << "2/2.store\n3/3.st";
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    // So were damaged bytes.
    std::ofstream(ZDRFileUtil::pathForCacheFilename("resources/1/stores.made"), std::ios::binary)
        << "2/2.store\n\x93\x01q/\xff\n\n../x\n7/\n";
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    std::filesystem::remove(prices);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    std::filesystem::remove(ZDRFileUtil::pathForCacheFilename("resources/1/stores.made"));
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    // Marked for a full sync.
    ZDRDomainRepair::markForFullSync(ZDRCorePathConfig(), 1, "a test");
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_TRUE(host.events.empty());
}

// Mended fault: the selected shop's whole store folder deleted between two starts (its sync state kept, committed)
// opened the main screens on an empty catalogue: the list of the stores the domain made went with the folder, so
// nothing said a store was gone before the engine opened them. A committed shop whose folder is gone or empty
// makes the start sync; another shop's folder does not.
TEST_F(StorePreparationFixture, TheSelectedShopsStoreFolderGoneMakesTheStartSync) {
    settleASyncedShop();
    const std::string state = writeSyncState(true);
    const std::string folder = ZDRFileUtil::pathForCacheFilename("resources/1");
    touch(folder + "/1/1.store");
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    std::filesystem::remove_all(ZDRFileUtil::pathForCacheFilename("resources/2"));
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    std::filesystem::create_directories(folder);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    // No committed sync of the shop on disk (never synced, or its state gone with it): nothing to say here.
    std::filesystem::remove(state);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    EXPECT_TRUE(host.events.empty());
}

// Mended fault: offline, a start that had to sync a shop in full failed, "OK" rebuilt the interface, and the
// rebuild's start decided on the same sync again, without end: the basket and lists stayed out of reach until
// the network came back. A sync given up in this run (cancelled, or its failure acknowledged) opens a shop synced
// once as it is stored; the marks stay, so the next start syncs it. A shop never synced is synced still.
TEST_F(StorePreparationFixture, AShopSyncedOnceIsOpenedAsStoredOnceItsFullSyncWasGivenUpInThisRun) {
    settleASyncedShop();
    const std::string state = writeSyncState(true);
    // The store folder gone, then a mark for a full sync beside it.
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        if (marked) {
            touch(ZDRFileUtil::pathForCacheFilename("resources/1/1/1.store"));
            ZDRDomainRepair::markForFullSync(ZDRCorePathConfig(), 1, "a test");
        }
        EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
        EXPECT_EQ(preparation.prepare(true), StorePreparation::kStoresUsable);
        EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    }
    // Mended fault: another shop synced once and marked for a full sync, which no sync of the selected shop clears:
    // the start syncs (the selected shop), and the rebuild after that sync opens the shop (it had synced again and
    // again, online, without end).
    std::filesystem::remove(ZDRCorePathConfig().syncStatePathForDomain(1) + ".full");
    ASSERT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    writeSyncState(true, 2);
    ZDRDomainRepair::markForFullSync(ZDRCorePathConfig(), 2, "a test");
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_EQ(preparation.prepare(true), StorePreparation::kStoresUsable);
    // Expired as well: opened as stored all the same.
    UserDefaults::standard()->removeObjectForKey("syncExpirationDate");
    EXPECT_EQ(preparation.prepare(true), StorePreparation::kStoresUsable);
    // Never synced by this version: nothing to open.
    UserDefaults::standard()->removeObjectForKey("migrationFromOrvo2.0IsCompleted");
    EXPECT_EQ(preparation.prepare(true), StorePreparation::kSyncNeeded);
    EXPECT_TRUE(host.events.empty());
}

// Mended fault: a full sync owed by another shop of the profile's list (marked, its commit cut off, a store of it
// damaged) made every start sync the selected shop, whose sync serves none of that shop's domains: a sync screen at
// each start, online for nothing and offline a failure at each start. That shop's marks and files wait for its own
// sync when it is chosen again; the same on the selected shop's domain still makes the start sync.
TEST_F(StorePreparationFixture, AnotherShopsOwedFullSyncWaitsForThatShop) {
    settleASyncedShop();
    host.user->setShopKeys({ShopKey(1, "de", "DE"), ShopKey(2, "fr", "CH")});
    struct Case {
        const char* what;
        std::function<void(uint32_t shop)> owe;
    };
    const Case cases[] = {
        {"marked for a full sync",
         [](uint32_t shop) {
             writeSyncState(true, shop);
             ZDRDomainRepair::markForFullSync(ZDRCorePathConfig(), shop, "a test");
         }},
        {"its commit cut off", [](uint32_t shop) { writeSyncState(false, shop); }},
        {"a store file cut to nothing",
         [](uint32_t shop) {
             writeSyncState(true, shop);
             const std::string store = ZDRFileUtil::pathForCacheFilename("resources/" + std::to_string(shop) + "/1/1.dat");
             touch(store);
             std::ofstream(store).close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSyncState(true, 1);
        touch(ZDRFileUtil::pathForCacheFilename("resources/1/1/1.store"));
        ASSERT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
        c.owe(2);
        EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
        // Kept for that shop's own sync.
        EXPECT_EQ(exists(ZDRCorePathConfig().syncStatePathForDomain(2) + ".full"),
                  std::string(c.what) == "marked for a full sync");
        c.owe(1);
        EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
        std::filesystem::remove_all(ZDRFileUtil::pathForCacheFilename("resources"));
        std::filesystem::remove_all(ZDRFileUtil::pathForCacheFilename("sync"));
    }
    EXPECT_TRUE(host.events.empty());
}

// Mended fault: a damaged meta file of a domain was only found, never set aside: the meta store opens it only for
// what it records, which a sync need not touch, so every start found it again, synced, and the interface that
// opened after the sync started over into one more sync, without end. It is set aside at the start that finds
// it, its domain is marked for a full sync, and the next start needs none.
TEST_F(StorePreparationFixture, ADamagedMetaFileIsSetAsideOnceAndItsDomainSyncedInFull) {
    ASSERT_NO_FATAL_FAILURE(settleAUsableStart());

    std::string meta = ZDRFileUtil::pathForCacheFilename("resources/900/access.dat");
    std::filesystem::create_directories(std::filesystem::path(meta).parent_path());
    std::ofstream(meta).close();  // cut to nothing
    testsupport::LogCapture log;
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_FALSE(exists(meta));
    size_t setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(meta).parent_path()))
        setAside += entry.path().filename().string().rfind("access.dat.damaged", 0) == 0;
    EXPECT_EQ(setAside, 1u);
    size_t lines = 0;
    for (const auto& line : log.lines())
        if (line.find("access.dat") != std::string::npos) {
            ++lines;
            EXPECT_NE(line.find("the access times of domain 900"), std::string::npos) << line;
        }
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(ZDRCorePathConfig(), 900));

    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    EXPECT_TRUE(host.events.empty());
}

// Mended fault: the damaged meta file was set aside before its domain's mark was written, so a mark that could not
// be written left nothing on disk to ask for the full sync once the run ended. The file stays in place until the
// mark is on disk, and goes at the start that can write it.
TEST_F(StorePreparationFixture, ADamagedMetaFileStaysUntilItsDomainsMarkIsWritten) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(settleAUsableStart());

    std::string meta = ZDRFileUtil::pathForCacheFilename("resources/900/order.dat");
    fs::create_directories(fs::path(meta).parent_path());
    std::ofstream(meta).close();  // cut to nothing
    const fs::path mark = ZDRCorePathConfig().syncStatePathForDomain(900) + ".full";
    fs::create_directories(mark / "in the way");
    {
        testsupport::LogCapture log;
        EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
        EXPECT_TRUE(exists(meta));
        EXPECT_TRUE(log.contains("is left in place until its domain's mark for a full sync can be written"));
    }
    fs::remove_all(mark);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_FALSE(exists(meta));
    EXPECT_TRUE(fs::is_regular_file(mark));
    EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(ZDRCorePathConfig(), 900));
}

// Mended fault: the start-up check read meta files the engine had open, and the meta store writes them after a
// load has answered (not among the store calls the check waits for): a file growing under a write was taken for
// damage, a needless full sync started, and the file could be set aside while in use (local changes not yet
// sent lost with it). A file the engine has open is left to it; once closed, the same bytes are damage.
TEST_F(StorePreparationFixture, AMetaFileTheEngineHasOpenIsLeftToIt) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(settleAUsableStart());

    const std::string meta = ZDRFileUtil::pathForCacheFilename("resources/900/changes.dat");
    std::unique_ptr<ZDRHashDatabase> open;
    ASSERT_EQ(ZDRHashDatabase::open(meta, ZDRHashDatabaseTuning::keyValueStore(), open), ZDRHashDatabase::OpenResult::Opened);
    ASSERT_TRUE(open->put("change", "not sent yet"));
    // The header on disk unlike a store's for a moment, as a write under way can leave it (the library writes
    // it again from what it holds when it closes the file).
    auto zeroHeader = [&] {
        std::fstream file(meta, std::ios::in | std::ios::out | std::ios::binary);
        file.write(std::string(32, '\0').data(), 32);
    };
    zeroHeader();
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    EXPECT_TRUE(fs::exists(meta));
    for (const auto& entry : fs::directory_iterator(fs::path(meta).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();

    // Closed, the same bytes are damage: set aside, the domain synced in full.
    open.reset();
    zeroHeader();
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_FALSE(fs::exists(meta));
}

using StoreFolders = StorePreparationFixture;

// Mended fault: a file where the documents folder, the caches folder or the folder above it (or the temporary
// folder) belongs made every store's file impossible to make, so each start's sync failed before its end and nothing was kept. The start sets
// it aside, with one log line, and makes the folder.
TEST_F(StoreFolders, AFileWhereADataFolderBelongsIsSetAsideAtTheStart) {
    namespace fs = std::filesystem;
    const std::string caches = platform::Directories::cachesDirectory();
    const struct {
        const char* what;
        std::string path;
    } cases[] = {{"the caches folder", caches},
                 {"the folder of the caches", fs::path(caches).parent_path().string()},
                 {"the documents folder", platform::Directories::documentsDirectory()},
                 {"the temporary folder", platform::Directories::temporaryDirectory()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(c.path);
        std::ofstream(c.path) << "not a folder";
        testsupport::LogCapture log;
        preparation.prepare(false);
        EXPECT_TRUE(fs::is_directory(c.path));
        EXPECT_TRUE(fs::is_directory(caches));
        std::string aside;
        for (const auto& entry : fs::directory_iterator(fs::path(c.path).parent_path()))
            if (entry.path().filename().string().rfind(fs::path(c.path).filename().string() + ".damaged-", 0) == 0)
                aside = entry.path().string();
        ASSERT_FALSE(aside.empty());
        std::ifstream in(aside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a folder");
        const auto lines = log.lines();
        const auto named = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("Something other than " + std::string(c.what) + " at " + c.path + " moved to " + aside) !=
                   std::string::npos;
        });
        EXPECT_EQ(named, 1) << testing::PrintToString(lines);
        fs::remove(aside);
    }
}

TEST_F(StoreFolders, SeedIsCopiedOnlyIntoEmptyStoreFolders) {
    EXPECT_TRUE(StorePreparation::isDirectoryMissingOrEmptyAtPath(ZDRFileUtil::pathForCacheFilename("nothing-here")));
    touch(ZDRFileUtil::pathForCacheFilename("file"));
    EXPECT_FALSE(StorePreparation::isDirectoryMissingOrEmptyAtPath(ZDRFileUtil::pathForCacheFilename("file")));
    std::filesystem::create_directories(ZDRFileUtil::pathForCacheFilename("emptydir"));
    EXPECT_TRUE(StorePreparation::isDirectoryMissingOrEmptyAtPath(ZDRFileUtil::pathForCacheFilename("emptydir")));

    testsupport::TempDir bundle{"shopclient-bundle"};
    touch(bundle.path() + "/AppData.bundle/resources/0/34/seed");
    touch(bundle.path() + "/AppData.bundle/sync/0/state");
    Bundle::setMainBundlePath(bundle.path());
    preparation.reset(true);
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("resources/0/34/seed")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("sync/0/state")));
    // Not into stores that hold something.
    std::filesystem::remove(ZDRFileUtil::pathForCacheFilename("resources/0/34/seed"));
    StorePreparation::copyAppDataBundle();
    EXPECT_FALSE(exists(ZDRFileUtil::pathForCacheFilename("resources/0/34/seed")));
    Bundle::setMainBundlePath("");
}

// Stores of an old version in the documents directory move to the caches directory once, with no engine
// running on them; the folders that belong in the documents directory (the engine's internal resource, the old
// local domain, this system's local domain) stay or come back there.
TEST_F(StoreFolders, OldStoresMoveOnceFromDocumentsToCaches) {
    touch(ZDRFileUtil::pathForDocumentFilename("resources/1/1/old"));
    touch(ZDRFileUtil::pathForDocumentFilename("resources/0/-1/internal"));
    touch(ZDRFileUtil::pathForDocumentFilename("resources/999/1/local"));
    touch(ZDRFileUtil::pathForDocumentFilename("sync/ModelSyncDomain/999/state"));
    touch(ZDRFileUtil::pathForDocumentFilename("sync/1/state"));
    touch(ZDRFileUtil::pathForDocumentFilename("resources/4711/26/profile"));
    preparation.migrateStorageFromDocumentsToCachesDirectory();
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("resources/1/1/old")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("sync/1/state")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/-1/-1/internal")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/999/1/local")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("sync/ModelSyncDomain/999/state")));
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/4711/26/profile")));  // this system's local domain
    EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "start"}));
    // Once: with "resources" in the caches directory nothing moves again.
    touch(ZDRFileUtil::pathForDocumentFilename("resources/2/1/late"));
    preparation.migrateStorageFromDocumentsToCachesDirectory();
    EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename("resources/2/1/late")));
    EXPECT_EQ(host.events.size(), 2u);
}

// Mended fault: a process killed after the whole folders moved and before the old engine resource (the user
// record, with the login it kept) was back in the documents directory left the record where nothing read it,
// and the next start took the move as done: the rebuild then deleted the record and its login. At every point
// the move can be cut, the next start finishes it.
TEST_F(StoreFolders, AMoveCutOffByAKillIsFinishedByTheNextStart) {
    struct Piece {
        const char* moved;   // below the caches directory, as the move of the whole folders leaves it
        const char* staying; // below the documents directory, where it belongs
    };
    const Piece pieces[] = {{"resources/999/1/local", "resources/999/1/local"},
                            {"sync/ModelSyncDomain/999/state", "sync/ModelSyncDomain/999/state"},
                            {"resources/4711/26/profile", "resources/4711/26/profile"},
                            {"resources/0/-1/internal", "resources/-1/-1/internal"}};
    // Cut after the whole folders moved and after each piece but the last was back, in the order of the move.
    for (size_t back = 0; back < std::size(pieces); ++back) {
        SCOPED_TRACE(std::to_string(back) + " pieces back");
        for (const char* folder : {"resources", "sync"}) {
            std::filesystem::remove_all(ZDRFileUtil::pathForCacheFilename(folder));
            std::filesystem::remove_all(ZDRFileUtil::pathForDocumentFilename(folder));
        }
        host.events.clear();
        touch(ZDRFileUtil::pathForCacheFilename("resources/1/1/old"));
        touch(ZDRFileUtil::pathForCacheFilename("sync/1/state"));
        for (size_t i = 0; i < std::size(pieces); ++i)
            touch(i < back ? ZDRFileUtil::pathForDocumentFilename(pieces[i].staying)
                           : ZDRFileUtil::pathForCacheFilename(pieces[i].moved));
        preparation.migrateStorageFromDocumentsToCachesDirectory();
        for (const auto& piece : pieces) {
            EXPECT_TRUE(exists(ZDRFileUtil::pathForDocumentFilename(piece.staying))) << piece.staying;
            EXPECT_FALSE(exists(ZDRFileUtil::pathForCacheFilename(piece.moved))) << piece.moved;
        }
        EXPECT_TRUE(exists(ZDRFileUtil::pathForCacheFilename("resources/1/1/old")));
        EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "start"}));
    }
}

// The catalogue expires when "syncExpirationDate" is absent or past; a sync stores now plus the configured
// seconds, or, without the setting, removes the date (so the catalogue counts as expired again).
TEST_F(StoreFolders, ExpiryTable) {
    struct Case {
        const char* name;
        std::optional<int32_t> seconds;     // the shop's setting
        std::optional<double> dateFromNow;  // the stored date, none: absent
        bool synced;                        // updateSyncExpirationDate after a sync
        bool expired;
    };
    const Case cases[] = {
        {"never synced, no date", 86400, std::nullopt, false, true},
        {"date past", 86400, -1, false, true},
        {"date ahead", 86400, 3600, false, false},
        {"synced with a day configured", 86400, -1, true, false},
        {"no setting, no date", std::nullopt, std::nullopt, false, true},
        {"no setting, date ahead", std::nullopt, 3600, false, false},
        {"synced without the setting", std::nullopt, 3600, true, true},
        // Only a sync writes the date, as now plus the span: one further ahead was written with the clock ahead.
        {"date further ahead than the span", 86400, 86400.0 * 365, false, true},
        {"no setting, date far ahead", std::nullopt, 86400.0 * 365, false, false},
    };
    auto defaults = UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dateFromNow) defaults->setDouble(nowSinceReference() + *c.dateFromNow, "syncExpirationDate");
        else defaults->removeObjectForKey("syncExpirationDate");
        if (c.synced) StorePreparation::updateSyncExpirationDate(c.seconds);
        EXPECT_EQ(StorePreparation::isSyncExpired(c.seconds), c.expired);
        if (c.synced && c.seconds) {
            EXPECT_NEAR(defaults->doubleForKey("syncExpirationDate"), nowSinceReference() + *c.seconds, 60);
        }
        if (c.synced && !c.seconds) {
            EXPECT_TRUE(defaults->objectForKey("syncExpirationDate").isNone());
        }
    }
}

// Mended fault: a settings file edited or damaged to hold "nan" as the expiry date (the property list reads it as
// a number that is none) compared false with every time, so the catalogue never expired and was never synced
// again. A date that is no finite number counts as expired, with or without the shop's span.
TEST_F(StoreFolders, AnExpiryDateThatIsNoNumberCountsAsExpired) {
    struct Case {
        const char* name;
        double stored;
        std::optional<int32_t> span;
    };
    const Case cases[] = {
        {"nan with a span", std::nan(""), 86400},
        {"nan without a span", std::nan(""), std::nullopt},
        {"endless without a span", HUGE_VAL, std::nullopt},
        {"endless with a span", HUGE_VAL, 86400},
    };
    auto defaults = UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->setDouble(c.stored, "syncExpirationDate");
        EXPECT_TRUE(StorePreparation::isSyncExpired(c.span));
    }
    // A sync writes a date that holds again.
    StorePreparation::updateSyncExpirationDate(86400);
    EXPECT_FALSE(StorePreparation::isSyncExpired(86400));
}

// Mended fault: the expiry date is a wall date, so a sync while the device's clock stood a year ahead kept the
// catalogue from expiring for a year after the clock was set right. The date written that way is further ahead
// than the shop's span and counts as expired: the start syncs, and the sync writes a date that holds.
TEST_F(StoreFolders, ASyncWithTheClockAheadExpiresOnceTheClockIsSetRight) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Clock::setDefaultClock(clock);
    settleAUsableStart();
    auto setRight = clock->wallNow();
    clock->setWallTime(setRight + std::chrono::hours(24 * 365));
    StorePreparation::updateSyncExpirationDate(86400);
    clock->setWallTime(setRight);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_EQ(preparation.prepare(true), StorePreparation::kStoresUsable);  // a cancelled sync uses it as it is
    StorePreparation::updateSyncExpirationDate(86400);
    clock->advanceSeconds(3600);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kStoresUsable);
    clock->advanceSeconds(86400);
    EXPECT_EQ(preparation.prepare(false), StorePreparation::kSyncNeeded);
    EXPECT_TRUE(host.events.empty());  // nothing reset for it
    platform::Clock::setDefaultClock(nullptr);
}

using StorePreparationTest = DelegateFixture;

// Lets a held access's store calls go when the test says, and at the latest when it ends, so that a failed
// assertion never leaves the store thread waiting.
class AccessGate {
public:
    std::shared_future<void> released() const { return released_; }
    void letGo() {
        std::call_once(once_, [&] { release_.set_value(); });
    }
    ~AccessGate() { letGo(); }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::once_flag once_;
};

// While it lives main-thread waits fail, and each one the check catches is noted and lets the held store calls
// go, so that the test ends either way.
class WaitsCaught {
public:
    WaitsCaught(AccessGate& gate, std::vector<std::string>& broken)
        : previous_(platform::threadcheck::setFailureHandler([&gate, &broken](const char* rule, const char*, int) {
              broken.emplace_back(rule);
              gate.letGo();
          })),
          waitsFailedBefore_(platform::threadcheck::mainThreadWaitsFail()) {
        platform::threadcheck::setMainThreadWaitsFail(true);
    }
    ~WaitsCaught() {
        platform::threadcheck::setMainThreadWaitsFail(waitsFailedBefore_);
        platform::threadcheck::setFailureHandler(std::move(previous_));
    }

private:
    platform::threadcheck::FailureHandler previous_;
    bool waitsFailedBefore_;
};

// A delegate whose next new resource access has its store calls held from its first use until the test lets
// them go: the profile's read that a rebuild of the stores starts stays out.
class HeldStoreCallsDelegate : public TestAppDelegate {
public:
    using TestAppDelegate::TestAppDelegate;
    void holdTheNextAccessUntil(std::shared_future<void> released) {
        std::lock_guard lock(holdMutex_);
        known_ = TestAppDelegate::ra();
        released_ = std::move(released);
    }
    std::shared_ptr<ResourceAccess> ra() override {
        auto access = TestAppDelegate::ra();
        std::lock_guard lock(holdMutex_);
        if (released_.valid() && access && access != known_) {
            access->calls().run([released = released_](ResourceAccess&) { released.wait(); });
            released_ = {};
        }
        return access;
    }

private:
    std::mutex holdMutex_;
    std::shared_ptr<ResourceAccess> known_;
    std::shared_future<void> released_;
};

// While it lives the start-up flow does not begin: the test prepares and rebuilds the stores itself, and the
// flow's own preparation (after the store calls queued before it) would rebuild them once more at a moment of
// its own, with a profile read the test does not expect.
struct StorePreparationStartHeld {
    StorePreparationStartHeld() { AppStartProcessor::setStartHold([](std::function<void()>) {}); }
    ~StorePreparationStartHeld() { AppStartProcessor::setStartHold(nullptr); }
};

// A login and a shop chosen on the main thread while the rebuilt stores' profile is read neither wait for that
// read nor are lost: they reach the profile when it arrives.
TEST_F(StorePreparationTest, ALoginAndAShopChosenWhileTheRebuiltStoresProfileIsReadReachItWithoutAWait) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled in";
    StorePreparationStartHeld startHeld;
    navigators.push_back(std::make_unique<platform::URLNavigator>());
    auto app = std::make_shared<HeldStoreCallsDelegate>(navigators.back().get());
    delegate = app;
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    settleStoreCalls();
    // A fresh installation: the preparation rebuilds the stores and logs the profile out once it is read.
    app->prepareResourceAccess();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !app->startWaitsForReads(); }));
    app->setSelectableShops([](uint32_t id) -> std::optional<Shop> {
        if (id == 7) return Shop(7, "Schweiz", "de", "CH", "demoShop");
        return std::nullopt;
    });
    AccessGate gate;
    app->holdTheNextAccessUntil(gate.released());
    app->resetResourceAccess(true);
    ASSERT_TRUE(app->startWaitsForReads());

    std::vector<std::string> broken;
    {
        WaitsCaught caught(gate, broken);
        app->didLoginAccountType(3, "kim", "kim-pass", true, std::nullopt);
        app->setSelectedShopId(7);
        EXPECT_EQ(app->shopId(), User::kNoShop);  // not known until the profile is in
    }
    EXPECT_EQ(broken, std::vector<std::string>{});
    gate.letGo();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !app->startWaitsForReads(); }));
    EXPECT_EQ(app->shopId(), 7u);
    EXPECT_EQ(app->language(), "de");
    EXPECT_TRUE(app->loggedIn());
    auto user = app->lUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->accountType(), 3);
}

// The shop list in the record bytes the shops loader answers with: one shop, 7, in Switzerland.
std::shared_ptr<RShopConfigurationList> swissShopList() {
    testsupport::VectorWriter w;
    w.writeByte(1);
    w.writeInt(7);
    w.writeByte(RShopConfiguration::kShop);
    w.write1BString(std::string_view("CH"));
    w.write1BString(std::string_view("de"));
    w.write1BString(std::string_view("Schweiz"));
    w.writeByte(1);
    w.write1BString(std::string_view("demoShop"));
    RRawRecord raw(ZDRData::copyOf(std::span<const uint8_t>(w.data)));
    return RShopConfigurationList::fromRecord(&raw);
}

// Mended faults: the shop list answered while the rebuilt stores' profile was read made the main thread wait for
// that read (taking the profile to compare its shop keys), and so did the screens' ask for the shop (the
// department icons). The list now waits for the profile without a wait: its keys reach the profile when it
// arrives, and the start goes on from there; the shop is none until then.
TEST_F(StorePreparationTest, AShopListAnsweredWhileTheRebuiltStoresProfileIsReadReachesItWithoutAWait) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled in";
    // The start-up flow does not begin (its own shop list would reach the profile too): this list is the only one.
    StorePreparationStartHeld startHeld;
    navigators.push_back(std::make_unique<platform::URLNavigator>());
    auto app = std::make_shared<HeldStoreCallsDelegate>(navigators.back().get());
    delegate = app;
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    settleStoreCalls();
    app->prepareResourceAccess();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !app->startWaitsForReads(); }));
    AccessGate gate;
    app->holdTheNextAccessUntil(gate.released());
    app->resetResourceAccess(true);
    ASSERT_TRUE(app->startWaitsForReads());

    auto list = swissShopList();
    ASSERT_TRUE(list);
    auto start = AppStartProcessor::instance();
    ASSERT_TRUE(start);
    std::vector<std::string> broken;
    {
        WaitsCaught caught(gate, broken);
        start->onRequestCompleted(list);
        EXPECT_EQ(app->account().shopId(), User::kNoShop);  // the screens' ask: not known until the profile is in
    }
    EXPECT_EQ(broken, std::vector<std::string>{});
    gate.letGo();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !app->startWaitsForReads(); }));
    auto user = app->lUser();
    ASSERT_TRUE(user);
    ASSERT_EQ(user->shopKeys().size(), 1u);
    EXPECT_TRUE(user->shopKeysAreEqualToShops(app->shopConfigurationModel()->selectableShops()));
    ASSERT_TRUE(app->shopConfigurationModel()->selectableShopForId(7));
}

// A rebuild of the stores logs the profile out once it is read (stores of another format), or carries over the
// login of an old user record. Both waited for every read of the start, so what the user did after them while
// those reads were out (a login, a logout) was undone: they now reach the profile in the order they were made.
TEST_F(StorePreparationTest, WhatTheUserDoesWhileTheRebuildsReadsAreOutComesAfterTheRebuildsLoginOrLogout) {
    struct Case {
        const char* name;
        bool oldUserRecord;  // else: stores of another format
        bool userLogsIn;     // else: the user logs out
        int32_t accountType;
    } cases[] = {
        {"a login after the rebuild's logout", false, true, 3},
        {"a logout after the rebuild's carried-over login", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        auto app = std::make_shared<HeldStoreCallsDelegate>(navigators.back().get());
        delegate = app;
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        settleStoreCalls();
        if (c.oldUserRecord) {
            UserDefaults::standard()->removeObjectForKey("serializationVersionMajor");
            UserDefaults::standard()->removeObjectForKey("serializationVersionMinor");
            app->setLUser(oldUser(100, "bert", "geheim"));
        } else {
            UserDefaults::standard()->setInteger(1, "serializationVersionMajor");
        }
        AccessGate gate;
        app->holdTheNextAccessUntil(gate.released());
        EXPECT_EQ(app->prepareResourceAccess(), StorePreparation::kSyncNeeded);
        ASSERT_TRUE(app->startWaitsForReads());
        if (c.userLogsIn)
            app->didLoginAccountType(3, "kim", "kim-pass", true, std::nullopt);
        else
            app->didLogout();
        gate.letGo();
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !app->startWaitsForReads(); }));
        EXPECT_EQ(app->loggedIn(), c.userLogsIn);
        auto user = app->lUser();
        ASSERT_TRUE(user);
        EXPECT_EQ(user->accountType(), c.accountType);
    }
}

// The reset shuts the live engine down before the folders go, and the basket and the favourites (made before
// the reset) write to the new engine: after a restart both are there.
TEST_F(StorePreparationTest, ResetWithALiveEngineLosesNothingWrittenAfterIt) {
    auto app = launch();
    // As the start-up flow does, the preparation comes once the launch's profile read is in.
    settleStoreCalls();
    app->prepareResourceAccess();
    auto basket = app->basket();
    auto favourites = app->favoriteList();
    ASSERT_TRUE(basket && favourites);
    basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(101, 1));
    auto engineBefore = app->ra()->resourceManager();

    app->resetResourceAccess(true);
    EXPECT_NE(app->ra()->resourceManager(), engineBefore);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    EXPECT_EQ(basket->positions().size(), 0u);  // reloaded from the wiped stores
    basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(202, 3));
    EXPECT_FALSE(basket->lastStoreError());
    EXPECT_TRUE(favourites->addArticlePosition(std::make_shared<ArticlePosition>(303, 1)));

    terminate();
    auto again = launch();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return again->basket()->isLoaded(); }));
    ASSERT_EQ(again->basket()->positions().size(), 1u);
    EXPECT_EQ(again->basket()->positions()[0]->positionArticleId(), 202u);
    EXPECT_EQ(again->basket()->quantityForArticleId(202), 3u);
    auto favouritesAgain = again->favoriteList();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return favouritesAgain->isLoaded(); }));
    EXPECT_TRUE(favouritesAgain->hasArticlePositionWithId(303));
}

// Through the delegate: an old user record's login is carried over the rebuild into the remembered login, and
// the sync cancelled in this run is forgotten.
// Mended fault: the login reached the key chain only after the wipe had deleted the record (a second or more), so
// a process killed during the wipe lost the login the user had kept. It is kept before the wipe now; the next
// start, finding the stores without a version and the record gone, rebuilds them and leaves it as it is.
TEST_F(StorePreparationTest, AnOldUsersLoginIsCarriedOverTheRebuildAndSurvivesAKillDuringTheWipe) {
    auto withoutFormatVersion = [] {
        auto defaults = UserDefaults::standard();
        defaults->removeObjectForKey("serializationVersionMajor");
        defaults->removeObjectForKey("serializationVersionMinor");
    };
    auto keyChain = [](const char* item) -> std::optional<std::string> {
        auto data = ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, item);
        if (!data) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(data->data()), data->size());
    };
    auto app = launch();
    withoutFormatVersion();
    app->setLUser(oldUser(100, "bert", "geheim"));
    app->setCancelSynchronization(true);
    std::optional<std::string> username, password;
    StorePreparation::setWipeStepObserver([&](const std::string& deleted) {
        if (deleted != ZDRFileUtil::pathForDocumentFilename("resources")) return;
        username = keyChain("username");  // what a process killed as the record goes leaves
        password = keyChain("password");
    });
    EXPECT_EQ(app->prepareResourceAccess(), StorePreparation::kSyncNeeded);
    StorePreparation::setWipeStepObserver(nullptr);
    EXPECT_EQ(username, "bert");
    EXPECT_EQ(password, "geheim");
    // The rebuilt stores' profile is read on the store calls; the login reaches it when it has arrived.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !app->startWaitsForReads(); }));
    EXPECT_TRUE(app->loggedIn());
    EXPECT_EQ(app->account().login().username(), "bert");
    EXPECT_EQ(app->account().login().password(), "geheim");
    EXPECT_FALSE(app->cancelSynchronization());
    EXPECT_TRUE(app->ra() && app->ra()->resourceManager());
    terminate();

    // The next start of a process killed there: no version stored, the old record gone.
    withoutFormatVersion();
    auto again = launch();
    settleStoreCalls();
    EXPECT_EQ(again->prepareResourceAccess(), StorePreparation::kFirstStart);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !again->startWaitsForReads(); }));
    EXPECT_TRUE(again->loggedIn());
    EXPECT_EQ(again->account().login().username(), "bert");
    EXPECT_EQ(again->account().login().password(), "geheim");
}

TEST_F(StorePreparationTest, Credentials) {
    auto app = launch();
    EXPECT_FALSE(app->loggedIn());
    app->account().login().setUsername("anna");
    app->account().login().setRememberPassword(false);
    app->account().login().setPassword("secret");
    // Held in memory only: logged in, but the key chain has no password.
    EXPECT_TRUE(app->loggedIn());
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "password"));
    app->account().login().setRememberPassword(true);
    EXPECT_TRUE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "password"));
    app->account().login().setPassword("");
    EXPECT_FALSE(app->loggedIn());  // an empty password is no login
    app->account().login().setPassword("secret");
    terminate();

    auto again = launch();
    EXPECT_TRUE(again->loggedIn());
    EXPECT_TRUE(again->account().login().rememberPassword());
    EXPECT_EQ(again->account().login().username(), "anna");
    again->didLogout();
    EXPECT_FALSE(again->loggedIn());
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "username"));

    again->account().login().setLastUsername("carl");
    EXPECT_EQ(again->account().login().lastUsername(), "carl");
}

// After a sync the delegate keeps the shop's "secondsUntilSyncExpires" (a day in the demo shop); a shop without
// the setting leaves no date.
TEST_F(StorePreparationTest, ExpiryFollowsTheShopsSetting) {
    auto defaults = UserDefaults::standard();
    auto app = launch();
    app->updateSyncExpirationDate();
    EXPECT_NEAR(defaults->doubleForKey("syncExpirationDate"), nowSinceReference() + 86400, 60);
    // The same span is what the date is checked against: one more than a day ahead was written with the clock
    // ahead.
    EXPECT_EQ(app->syncExpirySpan(), 86400);
    EXPECT_FALSE(StorePreparation::isSyncExpired(app->syncExpirySpan()));
    defaults->setDouble(nowSinceReference() + 2 * 86400, "syncExpirationDate");
    EXPECT_TRUE(StorePreparation::isSyncExpired(app->syncExpirySpan()));
    terminate();

    auto unconfigured = demoBundleWithout("secondsUntilSyncExpires");
    Bundle::setMainBundlePath(unconfigured->path());
    app = launch();
    Bundle::setMainBundlePath("");
    app->updateSyncExpirationDate();
    EXPECT_TRUE(defaults->objectForKey("syncExpirationDate").isNone());
    EXPECT_EQ(app->syncExpirySpan(), std::nullopt);
    EXPECT_TRUE(StorePreparation::isSyncExpired());
}

// A reset request found on return to the foreground shows the alert; its button restarts the interface, whose
// store preparation wipes the stores. Nothing is thrown and no sync starts; a second return asks no second time.
TEST_F(StorePreparationTest, ResetRequestOnReturnToTheForeground) {
    auto app = launch();
    UserDefaults::standard()->setBool(true, "reset");
    app->applicationWillEnterForeground();
    auto alert = app->exitAlertView();
    ASSERT_TRUE(alert);
    // Mended fault: every return while the question was still up showed it once more.
    const size_t alerts = platform::UIAlertBase::history().size();
    app->applicationWillEnterForeground();
    EXPECT_EQ(platform::UIAlertBase::history().size(), alerts);
    EXPECT_EQ(app->exitAlertView(), alert);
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
