#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include "engine/sync/ZDRSync.h"

class User;
class RUser;

// Gets the stores on disk ready before the interface uses them, at every start of the interface: moves stores an
// old version left in the documents directory, honours a reset request, checks the stored format version and the
// sync protocol of the stored catalogue, rebuilds the stores when they cannot be used (copying the pre-seeded
// data into them), carries the login of an old user record over a rebuild, and answers where the start-up goes
// next. It also keeps the catalogue's expiry date and the stored format version in the user defaults.
//
// It does not own the engine or the users: its Host (the application delegate) stops and starts the engine and
// reloads what hangs on it, so that no engine thread writes into a folder while it is moved or deleted.
//
// Owned by the application delegate. Main thread; the static calls read and write the user defaults only and
// may be called from any thread.
class StorePreparation {
public:
    // Where the start-up goes after the stores were prepared.
    enum Result : int { kStoresUsable = 1, kSyncNeeded = 2, kFirstStart = 3 };
    // The format version of the stores this build writes.
    static constexpr uint32_t kSerializationVersionMajor = 2;
    static constexpr uint32_t kSerializationVersionMinor = 170;

    // What the preparation needs of whoever owns the engine, the users and the remembered login.
    class Host {
    public:
        virtual ~Host() = default;
        // Stops the engine completely (its threads joined, its files closed); no new one is made until
        // startEngine. `forReset`: the stores are about to be deleted, so a remote-user load in flight ends first.
        virtual void stopEngine(bool forReset) = 0;
        // A new engine over the stores as they are now.
        virtual void startEngine() = 0;
        // After the stores were rebuilt: the current shop's domains registered again, the users, the lists and
        // the basket read again.
        virtual void reloadAfterReset() = 0;
        // The state of the stored catalogue's sync.
        virtual ZDRSyncInfo lastSyncInfo() = 0;
        // The sync protocol this build speaks (0 without a resource configuration).
        virtual uint32_t syncProtocolVersion() = 0;
        // The shop's expiry span ("secondsUntilSyncExpires"), none when the shop sets none.
        virtual std::optional<int32_t> syncExpirySpan() = 0;
        // The local domain of this system, which stays in the documents directory (none without a resource
        // configuration).
        virtual std::optional<uint32_t> localDomainId() = 0;
        // The local user as stored (a new one when none is).
        virtual std::shared_ptr<User> localUser() = 0;
        // The remote user, loaded on the calling thread now (none when it cannot be loaded).
        virtual std::shared_ptr<RUser> loadRemoteUser() = 0;
        // Keeps a login carried over from an old user record in the remembered login (name and password, with
        // remember-password on), before the rebuild deletes the record that holds it.
        virtual void keepLogin(const std::string& username, const std::string& password) = 0;
        // Records a login carried over from an old user record.
        virtual void logIn(const std::string& username, const std::string& password) = 0;
        // The local user is logged out (the remembered login is left as it is).
        virtual void logOutLocalUser() = 0;
        // Forgets the remembered user name and password.
        virtual void forgetLogin() = 0;
    };

    explicit StorePreparation(Host& host) : host_(host) {}

    // The decision at the start of the interface (see the table in the implementation). `syncCancelled`: a sync
    // was cancelled or given up after its failure in this run (or has just ended), so a catalogue synced once is
    // used as it is stored, expired or short of a full sync. Afterwards the stored format version
    // is the current one and no reset is requested.
    Result prepare(bool syncCancelled);
    // Wipes and rebuilds the stores: the engine is stopped first, the expiry dates cleared, then the store
    // directories are deleted (the documents directory's "resources" only with the flag), "reset" cleared, the
    // pre-seeded data copied, a new engine started and what hangs on it reloaded.
    void reset(bool alsoDocumentResources);
    // Tests: called after each store folder the reset deletes, with its path, so that a test reads what a process
    // killed there leaves on disk. None (the default) calls nothing. Main thread.
    static void setWipeStepObserver(std::function<void(const std::string& deleted)> observer);
    // Sets aside anything but a folder where the documents folder, the caches folder, the folder above it or the
    // temporary folder belongs, and makes the folder; prepare does it first.
    static void clearWayForDataFolders();
    // Moves stores an old version left in the documents directory into the caches directory, once.
    void migrateStorageFromDocumentsToCachesDirectory();
    // Copies "AppData.bundle" of the main bundle into the caches directory when its "idx", "resources" and
    // "sync" are each missing or empty. A copy that fails part way is taken back (what it made is removed), so
    // that the stores start empty and the next sync brings the whole catalogue.
    static void copyAppDataBundle();

    // True when nothing is at the path, or an empty directory that lists without error.
    static bool isDirectoryMissingOrEmptyAtPath(const std::string& path);
    // Creates the destination's parent directories, then moves; errors are ignored.
    static void createPathAndMoveDirTo(const std::string& destination, const std::string& source);

    // The stored versions, 0xFFFFFFFF when absent.
    static uint32_t serializationVersionMajor();
    static uint32_t serializationVersionMinor();
    // The same versions as the model reads them, each -1 when absent.
    static std::pair<int64_t, int64_t> storedSerializationVersion();
    static void updateSerializationVersion();

    // The catalogue has expired: "syncExpirationDate" is absent or past. A catalogue never synced, or synced
    // while the shop set no "secondsUntilSyncExpires", has no date and so counts as expired. With the shop's
    // span given, a date more than that span ahead of now counts as expired too: a sync writes now plus the
    // span, so such a date was written while the clock stood ahead, and the clock set right again would keep the
    // catalogue until that far date. Without a span (a caller that knows no shop) the date is taken as it is.
    // A stored date that is no finite number counts as expired.
    static bool isSyncExpired(std::optional<int32_t> expirySpan = std::nullopt);
    // After a successful sync: now plus `seconds` as "syncExpirationDate"; without a setting the key is removed
    // (no expiry date, so the catalogue counts as expired).
    static void updateSyncExpirationDate(std::optional<int32_t> seconds);
    // Whether a reset of the stores was requested (the "reset" user default).
    static bool isResetRequested();

private:
    Result prepareStoresWithoutVersion();
    // Whether any store is on disk (the settings may be lost while the stores are not).
    static bool storesArePresent();
    // After the settings file was damaged or lost: the format version and the completed first sync taken from the
    // stores.
    void rebuildSettingsFromStores();
    // Whether a key-value store or meta file of the caches directory is damaged (ZDRDomainRepair::hashDatabaseDamage);
    // a damaged meta file is set aside on the way and its domain marked for a full sync.
    bool damagedStoreFound();
    // Whether a domain with a sync state needs a full sync: marked for one (ZDRDomainRepair::markForFullSync), its
    // last commit cut off, or a store it made deleted.
    bool syncedDomainNeedsFullSync();
    // Whether the domain (named by its folder) is the private domain of a shop of the profile's list other than the
    // selected one: no sync of the selected shop serves it, so what it owes waits for that shop's own sync.
    bool isAnotherShopsDomain(const std::string& domainName);
    // Whether the selected shop's store folder is missing or empty while its sync state on disk is committed.
    bool selectedShopsStoresGone();
    // Sets a damaged meta file ("access.dat", "changes.dat", "order.dat") of the domain's folder aside, saying what
    // is lost, and marks the domain for a full sync.
    static void setMetaFileAside(const std::string& path, const std::string& domainName, const std::string& damage);

    Host& host_;
};
