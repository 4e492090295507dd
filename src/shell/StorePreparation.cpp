#include "shell/StorePreparation.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "foundation/ZDRFileUtil.h"
#include "model/RUser.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "model/User.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Directories.h"
#include "platform/Log.h"
#include "platform/SetAside.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kResetKey = "reset";
constexpr const char* kSyncExpirationKey = "syncExpirationDate";
constexpr const char* kPdfExpirationKey = "pdfExpirationDate";
constexpr const char* kMigrationCompletedKey = "migrationFromOrvo2.0IsCompleted";
constexpr const char* kVersionMajorKey = "serializationVersionMajor";
constexpr const char* kVersionMinorKey = "serializationVersionMinor";
constexpr uint32_t kAbsent = 0xFFFFFFFFu;
// Seconds between 1970 and the platform's reference date (2001-01-01), in which the expiry dates are kept.
constexpr double kReferenceDateOffset = 978307200.0;

std::string documents(const std::string& name) { return ZDRFileUtil::pathForDocumentFilename(name); }
std::string caches(const std::string& name) { return ZDRFileUtil::pathForCacheFilename(name); }

double nowSinceReferenceDate() {
    auto wall = platform::Clock::defaultClock()->wallNow();
    return std::chrono::duration<double>(wall.time_since_epoch()).count() - kReferenceDateOffset;
}

uint32_t storedUnsigned(const char* key) {
    auto value = platform::UserDefaults::standard()->objectForKey(key);
    return value.isNone() ? kAbsent : static_cast<uint32_t>(value.toInt(-1));
}

std::function<void(const std::string&)>& storeWipeStepObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

bool anyStoreOnDisk() {
    for (const auto& path : {caches("resources"), caches("sync"), documents("resources")})
        if (!StorePreparation::isDirectoryMissingOrEmptyAtPath(path)) return true;
    return false;
}

// A sync state of this build's stores: committed (state 2 or later) by the sync protocol this build speaks. The
// stores of a version before the format version was kept never hold one, so a state like this beside absent
// version keys means the settings were lost (the file deleted, or emptied), not that the stores are old.
bool currentSyncStateOnDisk() {
    auto resourceConfig = makeResourceAccessConfig();
    const uint32_t protocol = resourceConfig ? resourceConfig->syncProtocolVersion() : 0;
    if (protocol == 0) return false;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(caches("sync"), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code inner;
        if (it->path().filename() != "state" || !it->is_regular_file(inner) || it->file_size(inner) != 16) continue;
        uint8_t bytes[16] = {};
        if (!std::ifstream(it->path(), std::ios::binary).read(reinterpret_cast<char*>(bytes), sizeof bytes)) continue;
        int32_t state = 0;
        uint32_t version = 0;
        std::memcpy(&state, bytes + 8, 4);
        std::memcpy(&version, bytes + 12, 4);
        if (state >= ZDRSyncInfo::kCommitted && version == protocol) return true;
    }
    return false;
}

// The settings were lost while this build's stores stayed: the settings file was damaged (and set aside) in this
// run, or it is gone (deleted, or made anew without the version keys) beside a catalogue this build synced.
bool settingsLostWithStoresKept() {
    if (!anyStoreOnDisk()) return false;
    return platform::UserDefaults::standard()->wasDamaged() || currentSyncStateOnDisk();
}

}  // namespace

// A file (or anything but a folder) where the documents folder, the caches folder or the folder above it belongs
// made every store's file there impossible to make: each sync failed before its end and nothing the user stored
// was kept, at every start. The temporary folder, where a sync and an opened data sheet write, likewise. It is set aside (kept for a look, named in the log) and the folder made, before any
// store is opened or moved.
void StorePreparation::clearWayForDataFolders() {
    const std::string caches = platform::Directories::cachesDirectory();
    const std::string library = std::filesystem::path(caches).parent_path().string();
    for (const auto& [path, what] : {std::pair{library, "the folder of the caches"}, std::pair{caches, "the caches folder"},
                                     std::pair{platform::Directories::documentsDirectory(), "the documents folder"},
                                     std::pair{platform::Directories::temporaryDirectory(), "the temporary folder"}}) {
        if (platform::setaside::clearWayForFolder(path, what, "the catalogue and what the user stores cannot be kept"))
            platform::Directories::ensureDirectory(path);
    }
}

// The decision, after the one-time move and a reset request (result 3):
//
//   stored version | further test                                              | action                  | result
//   2 / 170        | sync state not usable                                     | reset, documents kept   | 3
//   2 / 170        | "migrationFromOrvo2.0IsCompleted" absent                  | none                    | 2
//   2 / 170        | the shop's sync state gone (reset) after its first sync   | none                    | 2
//   2 / 170        | not expired                                               | none                    | 1
//   2 / 170        | expired, no sync cancelled in this run                    | none                    | 2
//   2 / 170        | expired, a sync was cancelled in this run                 | none                    | 1
//   2 / 170        | a store file damaged (damagedStoreFound), no sync given   | none                    | 2
//                  | up in this run                                            |                         |
//   2 / 170        | a synced domain needs a full sync (marked for one, its    | none                    | 2
//                  | commit cut off, a store of it deleted), no sync given up  |                         |
//                  | (another shop's domain or damaged store does not count)   |                         |
//   2 / 170        | either of the two, a sync cancelled or failed in this run | none                    | 1
//   absent, the settings file was damaged, or is gone beside a catalogue committed by this sync protocol, and
//          stores are there: settings lost, not the stores; rebuilt, taken as 2 / 170 (above)
//   absent         | local user record 2.6 or 2.80-2.169                       | reset, its login kept   | 2
//   absent         | local user record 2.0-2.79 (the remote user's login)      | reset, its login kept   | 2
//   absent         | any other user record                                     | reset, logged out       | 3
//   other          |                                                           | reset, logged out       | 2
//
// The sync state is usable when it is "reset" (never synchronised) or was written by this sync protocol.
// Expired means "syncExpirationDate" is absent or past, or further ahead than the shop's span (isSyncExpired).
StorePreparation::Result StorePreparation::prepare(bool syncCancelled) {
    SC_ASSERT_MAIN_THREAD();
    clearWayForDataFolders();
    migrateStorageFromDocumentsToCachesDirectory();
    auto defaults = platform::UserDefaults::standard();
    Result result;
    if (isResetRequested()) {
        // The login goes while the request still stands: a process killed during the rebuild finds the request
        // again and finishes it, rather than rebuilt stores beside the login the user asked to forget.
        host_.forgetLogin();
        reset(true);
        result = kFirstStart;
    } else {
        uint32_t major = serializationVersionMajor(), minor = serializationVersionMinor();
        if (major == kAbsent && minor == kAbsent && settingsLostWithStoresKept()) {
            // The settings were lost, not the stores: nothing of the user's is reset for it. They are rebuilt
            // from what the stores hold; the lost expiry date makes the catalogue expired, so it is synced. A
            // damaged file was named when it was set aside; a missing one is named here.
            if (!defaults->wasDamaged())
                SC_LOG_ERR("user defaults: " + defaults->path() +
                           " is missing (or holds no format version) beside this version's stores; the settings are "
                           "taken from the stores, and the catalogue is synced");
            rebuildSettingsFromStores();
            major = kSerializationVersionMajor;
            minor = kSerializationVersionMinor;
        }
        if (major == kSerializationVersionMajor && minor == kSerializationVersionMinor) {
            ZDRSyncInfo info = host_.lastSyncInfo();
            bool usable = info.state == ZDRSyncInfo::kReset || info.version == host_.syncProtocolVersion();
            if (!usable) {
                reset(false);
                result = kFirstStart;
            } else if (defaults->objectForKey(kMigrationCompletedKey).isNone() || info.state == ZDRSyncInfo::kReset) {
                // A catalogue synced once whose sync state is gone went with it as often as not (a cleaner empties
                // the caches folder): kept as usable, the shop would stay empty and unsearchable until it expired.
                result = kSyncNeeded;
            } else if (damagedStoreFound() || syncedDomainNeedsFullSync() || selectedShopsStoresGone()) {
                // A shop synced once whose sync was given up in this run (cancelled, or its failure acknowledged:
                // offline) is opened as it is stored, with the basket and the lists; syncing again at once would
                // fail again, and every "OK" rebuilt the interface into the same sync. Its marks stay, so the next
                // start syncs it.
                result = syncCancelled ? kStoresUsable : kSyncNeeded;
            } else if (!isSyncExpired(host_.syncExpirySpan())) {
                result = kStoresUsable;
            } else {
                result = syncCancelled ? kStoresUsable : kSyncNeeded;
            }
        } else if (major == kAbsent && minor == kAbsent) {
            result = prepareStoresWithoutVersion();
        } else {
            reset(true);
            host_.logOutLocalUser();
            result = kSyncNeeded;
        }
    }
    updateSerializationVersion();
    return result;
}

bool StorePreparation::storesArePresent() { return anyStoreOnDisk(); }

void StorePreparation::rebuildSettingsFromStores() {
    updateSerializationVersion();
    // A catalogue committed by this protocol was synced at least once by this version. The shop's domains may
    // not be known this early: a sync state of any domain stands for it then.
    ZDRSyncInfo info = host_.lastSyncInfo();
    bool synced = info.state == ZDRSyncInfo::kCommitted ? info.version == host_.syncProtocolVersion()
                                                         : !isDirectoryMissingOrEmptyAtPath(caches("sync"));
    if (synced) platform::UserDefaults::standard()->setBool(true, kMigrationCompletedKey);
}

// The engine checks a store's file when it first opens it, and a damaged one makes its domain's next sync a full
// one; checked here, before anything opens them, a store damaged since the last run makes this start sync.
bool StorePreparation::damagedStoreFound() {
    bool found = false;
    std::error_code error;
    for (std::filesystem::directory_iterator domain(caches("resources"), error), end; !error && domain != end;
         domain.increment(error)) {
        std::error_code inner;
        const bool otherShop = isAnotherShopsDomain(domain->path().filename().string());
        for (std::filesystem::directory_iterator store(domain->path(), inner); !inner && store != end; store.increment(inner)) {
            std::string name = store->path().filename().string();
            // "<store>/<store>.dat": a key-value store; "access.dat", "changes.dat", "order.dat": meta files.
            bool keyValueStore = store->is_directory(inner);
            std::string path = keyValueStore ? (store->path() / (name + ".dat")).string() : store->path().string();
            if (path.size() < 4 || path.compare(path.size() - 4, 4, ".dat") != 0) continue;
            // A file the running engine has open is left to it: a store may write it at any moment (the meta
            // store records the access of a load after the load has answered), and mid-write its header does not
            // match its length yet. The engine checked it when it opened it and watches every read. A closed
            // file is examined (and set aside) while no store can open it.
            ZDRHashDatabase::whileClosed(path, [&] {
                auto damage = ZDRDomainRepair::hashDatabaseDamage(path);
                if (!damage) return;
                // Another shop's damaged store is set aside by that shop's sync, when it is chosen again.
                if (!otherShop) found = true;
                // A store is set aside by its own opening, which every sync of its domain does. A meta file is
                // opened only for what it records, which a sync may never touch: left in place it would be found
                // here at every start and every start would sync again. It is set aside now, and its domain synced
                // in full.
                if (!keyValueStore) setMetaFileAside(path, domain->path().filename().string(), *damage);
            });
        }
    }
    return found;
}

// What leaves a synced domain's catalogue short until a full sync, found here before anything opens a store (the
// shop's domains are registered with the engine later on the road of usable stores, and the engine repairs and
// names what it finds only then): a mark for a full sync ("state.full" beside the domain's state: a store damaged
// or deleted, found by an earlier run), a commit cut off (the state "committing"), or a store the domain made
// ("stores.made" beside its stores) whose file is gone while its state says committed. Only a domain that has a
// sync state counts: a sync clears its mark when it commits, while a mark of a domain no sync serves would make
// every start sync. Nor does another shop's domain: the selected shop's sync leaves it as it is, so every start
// would sync the selected shop for nothing; that shop syncs in full when it is chosen again.
bool StorePreparation::syncedDomainNeedsFullSync() {
    namespace fs = std::filesystem;
    for (const auto& base : {std::string("caches"), std::string("documents")}) {
        auto at = [&](const std::string& name) { return base == "caches" ? caches(name) : documents(name); };
        std::error_code error;
        for (fs::directory_iterator it(at("sync"), error), end; !error && it != end; it.increment(error)) {
            std::error_code inner;
            const fs::path state = it->path() / "state";
            if (!fs::is_regular_file(state, inner) || isAnotherShopsDomain(it->path().filename().string())) continue;
            if (fs::exists(it->path() / "state.full", inner)) return true;
            uint8_t bytes[16] = {};
            if (fs::file_size(state, inner) != 16 ||
                !std::ifstream(state, std::ios::binary).read(reinterpret_cast<char*>(bytes), sizeof bytes))
                continue;
            int32_t stateValue = 0;
            std::memcpy(&stateValue, bytes + 8, 4);
            if (stateValue == ZDRSyncInfo::kCommitting) return true;
            if (stateValue < ZDRSyncInfo::kCommitted) continue;
            const fs::path domain = fs::path(at("resources")) / it->path().filename();
            for (const auto& store : ZDRDomainRepair::madeStores(domain.string()))
                if (!fs::exists(fs::symlink_status(domain / store, inner))) return true;
        }
    }
    return false;
}

bool StorePreparation::isAnotherShopsDomain(const std::string& domainName) {
    auto user = host_.localUser();
    if (!user || user->selectedShopId() == User::kNoShop) return false;
    char* rest = nullptr;
    errno = 0;
    const unsigned long id = std::strtoul(domainName.c_str(), &rest, 10);
    if (domainName.empty() || !rest || *rest != '\0' || errno != 0 || id > UINT32_MAX || id == user->selectedShopId())
        return false;
    const auto& keys = user->shopKeys();
    return std::any_of(keys.begin(), keys.end(), [id](const ShopKey& key) { return key.shopId == id; });
}

// The selected shop's whole store folder gone while its sync state on disk says committed (a cleaner or a person
// deleted it): the list of the stores the domain made went with it, so syncedDomainNeedsFullSync cannot tell, and
// the engine learns it only as it opens each store, after the main screens showed an empty catalogue. Only the
// selected shop's folder counts: another shop's is synced when that shop is chosen again.
bool StorePreparation::selectedShopsStoresGone() {
    auto user = host_.localUser();
    if (!user || user->selectedShopId() == User::kNoShop) return false;
    const std::string shop = std::to_string(user->selectedShopId());
    if (!ZDRDomainRepair::hasCommittedSync(ZDRCorePathConfig(), user->selectedShopId())) return false;
    const std::string folder = caches("resources/" + shop);
    if (!isDirectoryMissingOrEmptyAtPath(folder)) return false;
    SC_LOG_ERR("The stores of shop " + shop + " (" + folder +
               ") are gone while its catalogue counts as synced; the start syncs it");
    return true;
}

void StorePreparation::setMetaFileAside(const std::string& path, const std::string& domainName,
                                        const std::string& damage) {
    char* rest = nullptr;
    long domainId = std::strtol(domainName.c_str(), &rest, 10);
    bool named = !domainName.empty() && rest && *rest == '\0';
    std::string file = std::filesystem::path(path).filename().string();
    std::string lost = file == "changes.dat" ? "local changes of domain " + domainName + " not yet sent to the server are lost"
                       : file == "access.dat" ? "the access times of domain " + domainName
                                              : "the record order of domain " + domainName;
    // The mark first: set aside without it on disk, the file would be gone and nothing left to ask for the full sync
    // once this run ends. Left in place, the next start finds it again and tries once more.
    if (named &&
        !ZDRDomainRepair::markForFullSync(ZDRCorePathConfig(), uint32_t(domainId), "meta file " + path + " was damaged",
                                          file == "changes.dat")) {
        SC_LOG_ERR("Damaged file " + path + " (" + damage + ") is left in place until its domain's mark for a full sync "
                   "can be written");
        return;
    }
    ZDRDomainRepair::setDatabaseAside(path, damage, lost + "; the domain's next sync is a full one");
}

// No stored format version: a fresh installation, or stores of a version before the format version was kept,
// whose user record may hold the login to carry over the rebuild.
StorePreparation::Result StorePreparation::prepareStoresWithoutVersion() {
    auto user = host_.localUser();
    uint32_t userMajor = user ? user->migrationVersionMajor() : kAbsent;
    uint32_t userMinor = user ? user->migrationVersionMinor() : kAbsent;
    bool carry = false;
    std::optional<std::string> oldUsername, oldPassword;
    if (userMajor == 2 && (userMinor == 6 || (userMinor >= 80 && userMinor <= 169))) {
        carry = true;
        oldUsername = user->migrationUsername();
        oldPassword = user->migrationPassword();
    } else if (userMajor == 2 && userMinor <= 79) {
        // The remote user is loaded here and now, not taken from a background load that may not have ended yet
        // (which would make the outcome depend on timing).
        carry = true;
        if (auto remote = host_.loadRemoteUser()) {
            oldUsername = remote->migrationUsername();
            oldPassword = remote->migrationPassword();
        }
    }
    // The login is kept before the rebuild deletes the record that holds it (a wipe takes a second or more): a
    // process killed during the wipe leaves it remembered, not lost with the record. The profile learns of it
    // once the rebuilt stores are read, below.
    const bool carryLogin = carry && oldUsername && oldPassword;
    if (carryLogin) host_.keepLogin(*oldUsername, *oldPassword);
    reset(true);
    if (carryLogin) {
        host_.logIn(*oldUsername, *oldPassword);
    } else {
        host_.logOutLocalUser();
    }
    return carry ? kSyncNeeded : kFirstStart;
}

void StorePreparation::setWipeStepObserver(std::function<void(const std::string& deleted)> observer) {
    storeWipeStepObserver() = std::move(observer);
}

void StorePreparation::reset(bool alsoDocumentResources) {
    SC_ASSERT_MAIN_THREAD();
    // The engine goes first, completely: no store thread may still write (or recreate) a file of the folders
    // deleted below.
    host_.stopEngine(true);

    // The expiry dates go before the stores: a process killed once the sync state is deleted, its dates still
    // kept, would find a catalogue never synced and not expired, and open the empty stores as they are. Without
    // them the next start syncs.
    auto defaults = platform::UserDefaults::standard();
    defaults->removeObjectForKey(kSyncExpirationKey);
    defaults->removeObjectForKey(kPdfExpirationKey);

    auto wipe = [](const std::string& path) {
        ZDRFileUtil::deleteFileAtPath(path);
        if (const auto& observer = storeWipeStepObserver()) observer(path);
    };
    for (const auto& path : {documents("idx"), caches("idx")}) wipe(path);
    // The lists of the stores made kept outside the folders go first: the stores are deleted on purpose, not lost.
    if (alsoDocumentResources) ZDRDomainRepair::forgetMadeStoresOutside(documents("resources"));
    ZDRDomainRepair::forgetMadeStoresOutside(caches("resources"));
    if (alsoDocumentResources) wipe(documents("resources"));
    for (const auto& path : {caches("resources"), documents("sync"), caches("sync"), caches("livebook")}) wipe(path);

    defaults->setBool(false, kResetKey);
    defaults->synchronize();

    copyAppDataBundle();

    host_.startEngine();
    host_.reloadAfterReset();
}

bool StorePreparation::isDirectoryMissingOrEmptyAtPath(const std::string& path) {
    std::error_code error;
    auto status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (error || status.type() != std::filesystem::file_type::directory) return false;
    std::filesystem::directory_iterator it(path, error);
    if (error) return false;
    return it == std::filesystem::directory_iterator();
}

void StorePreparation::copyAppDataBundle() {
    auto bundle = platform::Bundle::main();
    if (!bundle) return;
    std::string seed = bundle->resourcePath() + "/AppData.bundle";
    std::error_code error;
    if (!std::filesystem::is_directory(seed, error)) return;
    if (!isDirectoryMissingOrEmptyAtPath(caches("idx")) || !isDirectoryMissingOrEmptyAtPath(caches("resources")) ||
        !isDirectoryMissingOrEmptyAtPath(caches("sync")))
        return;
    // What the copy may make: the seed's top-level entries the caches directory does not hold yet (the three
    // store folders are empty, so nothing of the user's is in them).
    std::vector<std::string> made;
    for (std::filesystem::directory_iterator it(seed, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code looked;
        if (name == "idx" || name == "resources" || name == "sync" ||
            (!std::filesystem::exists(caches(name), looked) && !looked))
            made.push_back(name);
    }
    int32_t copyError = 0;
    if (ZDRFileUtil::copyFilesRecursivelyToPath(platform::Directories::cachesDirectory(), seed, &copyError)) return;
    // A catalogue copied in part (a full disk) would be taken for a whole one, its sync state saying it is synced
    // while records are missing. What the copy made goes again: the stores start empty, and the sync that every
    // rebuild leads to fetches the whole catalogue from the shop.
    for (const auto& name : made) ZDRFileUtil::deleteFileAtPath(caches(name));
    SC_LOG_ERR("pre-seeded data could not be copied (error " + std::to_string(copyError) +
               "); what was copied of it is removed, and the catalogue comes whole from the shop's next sync");
}

void StorePreparation::createPathAndMoveDirTo(const std::string& destination, const std::string& source) {
    ZDRFileUtil::createDirectoriesToPath(destination);
    ZDRFileUtil::moveFileToPath(destination, source);
}

// Stores of an old version lay in the documents directory. They move to the caches directory, except what
// stays in the documents directory: the engine's internal resource, the old local domain (999) and its sync
// state, and this system's local domain. The move happens only while no engine runs on those folders.
void StorePreparation::migrateStorageFromDocumentsToCachesDirectory() {
    auto localDomainId = host_.localDomainId();
    std::string localDomain = localDomainId ? std::to_string(*localDomainId) : "";
    // The old version's engine resource (the user record, with the login it kept) lay in domain 0, where this
    // version keeps none. Found there beside no engine resource in the documents directory, it is a move a
    // process killed after the whole folders went and before what stays was back: the move is finished, else
    // nothing would read the record again and the rebuild that follows would delete it with the old stores.
    std::error_code looked;
    const bool cutOff = std::filesystem::exists(caches("resources/0/-1"), looked) &&
                        !std::filesystem::exists(documents("resources/-1/-1"), looked);
    const bool moved = std::filesystem::exists(caches("resources"), looked);
    if (moved && !cutOff) return;
    bool oldStores = cutOff;
    std::error_code error;
    for (std::filesystem::directory_iterator it(documents("resources"), error), end; !moved && !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name != "-1" && name != "999" && name != localDomain) oldStores = true;
    }
    if (!oldStores) return;

    host_.stopEngine(false);
    if (!moved)
        for (const char* name : {"idx", "resources", "sync"}) ZDRFileUtil::moveFileToPath(caches(name), documents(name));
    createPathAndMoveDirTo(documents("resources/999"), caches("resources/999"));
    createPathAndMoveDirTo(documents("sync/ModelSyncDomain/999"), caches("sync/ModelSyncDomain/999"));
    if (!localDomain.empty()) createPathAndMoveDirTo(documents("resources/" + localDomain), caches("resources/" + localDomain));
    // The engine resource last: until it is back, the next start finds the move cut off (above).
    createPathAndMoveDirTo(documents("resources/-1/-1"), caches("resources/0/-1"));
    host_.startEngine();
}

uint32_t StorePreparation::serializationVersionMajor() { return storedUnsigned(kVersionMajorKey); }
uint32_t StorePreparation::serializationVersionMinor() { return storedUnsigned(kVersionMinorKey); }

std::pair<int64_t, int64_t> StorePreparation::storedSerializationVersion() {
    uint32_t major = serializationVersionMajor(), minor = serializationVersionMinor();
    // Lost with damaged settings while the stores stayed: the stores are this build's, as the preparation takes
    // them when it rebuilds the settings. Records read before it (the profile, at launch) are not taken for
    // records of a version before the format version was kept, which would drop the chosen shop.
    if (major == kAbsent && minor == kAbsent && settingsLostWithStoresKept())
        return {kSerializationVersionMajor, kSerializationVersionMinor};
    auto signedVersion = [](uint32_t stored) { return stored == kAbsent ? int64_t(-1) : int64_t(stored); };
    return {signedVersion(major), signedVersion(minor)};
}

void StorePreparation::updateSerializationVersion() {
    auto defaults = platform::UserDefaults::standard();
    defaults->setInteger(kSerializationVersionMajor, kVersionMajorKey);
    defaults->setInteger(kSerializationVersionMinor, kVersionMinorKey);
}

bool StorePreparation::isSyncExpired(std::optional<int32_t> expirySpan) {
    auto stored = platform::UserDefaults::standard()->objectForKey(kSyncExpirationKey);
    if (stored.isNone()) return true;
    double date = stored.toDouble(0), now = nowSinceReferenceDate();
    // A date that is no number ("nan" in a damaged or edited settings file) compares false both ways and would
    // keep the catalogue fresh for ever; an endless one would as well.
    if (!std::isfinite(date)) return true;
    return date < now || (expirySpan && date > now + double(*expirySpan));
}

void StorePreparation::updateSyncExpirationDate(std::optional<int32_t> seconds) {
    auto defaults = platform::UserDefaults::standard();
    if (seconds)
        defaults->setDouble(nowSinceReferenceDate() + double(*seconds), kSyncExpirationKey);
    else
        defaults->removeObjectForKey(kSyncExpirationKey);
    defaults->synchronize();
}

bool StorePreparation::isResetRequested() { return platform::UserDefaults::standard()->boolForKey(kResetKey); }
