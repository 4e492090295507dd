#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ZDRCorePathConfig.h"
#include "engine/actors/ZDRActor.h"
#include "engine/core/ZDRStorageDescriptor.h"
#include "engine/storage/ZDRKVDatabase.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"

class ZDRData;
class ZDRIdent;
class ZDRStorageCommand;
class ZDRResource;
class ZDRSerializable;

// The key-value store: the objects of every resource with storage type 1, in Tokyo Cabinet hash databases,
// one file "<store dir>/<store id>.dat" per domain and store id, opened on first use and kept open. The actor
// "StoreKV" with one thread; every command goes back, acknowledged, to its one delegate (the main store).
//
// Records: the write time (4 bytes LE) and the object bytes; keys as in ZDRStoreKeys.h; for resources with
// variants an index record per base (see ZDRKVDatabase.h). Bytes are stored as they come: encryption is the
// main store's business.
//
// A single record for a synchronous requester is read on the requester's thread or the main store's
// (readHere) when nothing the main store sent here is outstanding; the work of every command, whichever
// thread does it, holds one mutex.
//
// Transactions are opened and closed by commands: the sync's begin, commit and rollback, and a bulk store with
// autocommit that wraps itself when none is open. A change made on the device (a command that tracks
// changes) while the sync's transaction is open survives a rollback of that transaction (ZDRKVDatabase).
//
// A damaged database file (its header on opening, or the library's errors on reading) is closed, moved aside
// and replaced by an empty one, and its domain is marked for a full sync (ZDRDomainRepair.h); the command that
// met the damage fails. A store of the device's own data gets the whole records of the copy back; when they cannot
// be written (no room), the copy is kept as "<file>.unsalvaged-<time>" and its records are merged into the store at
// its first opening in a later run (keepAsideForLater, bringBackKeptAside); what is deleted from the store while a copy
// waits is remembered beside it and stays deleted (ZDRKVDatabase::rememberDeletionsIn). A file deleted from a synced domain marks it too; one deleted from the device's own data
// is told (noteIfMissing). A file of the device's own data deleted while it is open is written back from the open
// file; one of a synced domain marks it for a full sync (writtenBackIfDeleted). One cut short while open is repaired
// as damaged (setAsideCutShort), found before a command (at most once every 100 ms; for a read answered on the main
// store's thread, right after its answer: readHere) or by the command that meets the part cut off, which fails
// instead of ending the process (ZDRHashDatabase::cutWhileOpen). A write-back the end of the process
// cut off is finished, or its copy set aside, before the store's first opening in the next run
// (ZDRDomainRepair::finishWriteBack).
//
// Records carry no resource id, so a database must belong to one resource: the whole-database commands (load
// all, all keys, delete all) fail with 100100 on a database that several resources have used.
class ZDRTCKVStore : public ZDRSingleDelegateActor {
public:
    // How a store's database is tuned: by the size of the records its resource declares (ZDRStorageDescriptor).
    static ZDRHashDatabaseTuning tuningFor(ZDRStorageDescriptor::RecordSize recordSize);

    // clock: the write times and refresh ages (seconds since 1970); none takes the default clock.
    ZDRTCKVStore(std::weak_ptr<ZDRActorProtocol> delegate, std::shared_ptr<const ZDRCorePathConfig> pathConfig,
                 std::shared_ptr<platform::Clock> clock = nullptr);
    ~ZDRTCKVStore() override;

    // Tests: called with a store's file instead of flushing it to the disk after a kept copy is merged into it;
    // answers 0 or the error number. An empty function flushes.
    static std::function<int(const std::string& path)>* mergeFlushHook();

    // The work of one command, without the trip through the queue: the command is acknowledged but not sent
    // back. Runs on the actor's thread, on the main store's (readHere), or in benchmarks and tests on one
    // thread while the actor has none; one command at a time (workMutex_).
    void doProcess(ZDRStorageCommand& command) SC_EXCLUDES(workMutex_);
    // A single-record read (a load, or an object's state) done on the calling thread, acknowledged but not sent
    // back: a synchronous requester's load is answered so without waking this thread (ZDRStore says when).
    // The caller must know that nothing the main store sent here earlier is still queued or being worked on
    // (the main store counts what it sent), so that the read comes in the order it was sent. A failure of the work is the
    // command's (100100, logged as the actor's thread would). False, the command untouched, for any other
    // command or once the store has quit.
    //
    // `look` says when the read looks at its file for a deletion or a cut by another program, if that look is due
    // (ZDRHashDatabase::fileStateIfDue): before the read, as every command does, or AfterAnswer, for a thread that
    // answers the read and then calls lookAtFileAfterRead before it does anything else. A read whose look comes
    // after it answers exactly as a read within the look's interval does: a deleted file still holds every record
    // (the write-back copies that very file), and a read that meets the part of a file cut off fails and sets the
    // file aside. What the look does (a write-back, a full sync marked, a cut file set aside) then comes before
    // the store's next command, as before: the look is left to the reading thread's next step, not skipped.
    enum class FileLook { BeforeRead, AfterAnswer };
    bool readHere(ZDRStorageCommand& command, FileLook look = FileLook::BeforeRead) SC_EXCLUDES(workMutex_);
    // The look a read made with FileLook::AfterAnswer left out, at the file of `command`'s store, if it is due
    // (what it finds acted on as before a command). Called on the thread that made the read, once its answer
    // is on its way; the command is only read.
    void lookAtFileAfterRead(const ZDRStorageCommand& command) SC_EXCLUDES(workMutex_);
    // Before a store is quit so that its files can be deleted: it closes without writing back a file deleted while
    // open (which it does otherwise, writtenBackIfDeleted), so a file deleted on purpose stays deleted even if the
    // store closes late. Any thread.
    void closeWithoutWriteBack() SC_EXCLUDES(workMutex_);

protected:
    void process(const std::shared_ptr<ZDRMessage>& message) override;

private:
    void doProcess(ZDRStorageCommand& command, FileLook look) SC_EXCLUDES(workMutex_);
    void doProcessCommand(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    // Damaged databases: found before opening (header), when opening fails, or by a command's library error.
    static bool openFailedOnDamage(const std::string& error);
    // Moves a damaged store aside (one log line naming what was lost) and marks its domain for a full sync.
    // A store of the device's own data gets the whole records of the copy set aside in a new store at its path
    // (salvageInto, one more log line with how many were kept and lost); when records are lost it is noted as a
    // loss (ZDRDomainRepair::noteDeviceDataLost, `resourceId` known), and as a partial one when some were kept.
    // Such a store that cannot be moved aside stays in place, unopened for the rest of the run (`unmoved_`).
    void repairDamaged(const std::string& path, uint32_t domainId, const std::string& resourceName,
                       const std::string& reason, std::optional<uint32_t> resourceId = std::nullopt,
                       std::optional<uint64_t> cutAt = std::nullopt) SC_REQUIRES(workMutex_);
    // ZDRHashDatabase::salvage of the copy set aside into `path` (with the log of a transaction left open, which it
    // rolls back).
    static std::optional<ZDRHashDatabase::Salvage> salvageInto(const std::string& aside, const std::string& path,
                                                               std::string* error, std::optional<uint64_t> cutAt,
                                                               bool* notWritten);
    // A salvage that could not be written (no room): the copy set aside (`aside`, its whole records untouched) is
    // renamed "<path>.unsalvaged-<its time>" ("-<n>" added when a copy kept in the same second has that name), a
    // name that marks it for keptAsideCopies, with one log line naming
    // `why`. False (logged) when it cannot be renamed; its records are then told as lost.
    static bool keepAsideForLater(const std::string& path, const std::string& aside, std::optional<uint64_t> cutAt,
                                  const std::string& why);
    // The copies of `path` kept aside so, the newest first.
    static std::vector<std::string> keptAsideCopies(const std::string& path);
    // At each opening of `path`: while copies of it wait, a mark beside it that its file holds records of its own
    // (noteIfMissing then tells its deletion); removed once none waits. The mark also holds the keys deleted from
    // the store while the copies wait (ZDRKVDatabase::rememberDeletionsIn), so that they go with the last copy.
    // True while copies wait.
    static bool markRemade(const std::string& path);
    // Merges the whole records of every copy kept aside (ZDRKVDatabase::mergeSalvaged; a record stored since stays,
    // one deleted since, as remembered beside the store, stays deleted; `openedSinceKept`: the store's file was
    // there, so a missing record of its deletions means they are not known), newest copy first, and sets each aside
    // as damaged copies are once it is in and the store flushed to the disk, or once it proves unreadable (logged
    // and told lost, since its records were told kept; it is not tried again, and older damaged copies stay); one
    // log line a copy. The records back are told (DeviceDataLoss::Records::BroughtBack), or, when some were lost
    // with the damage, the loss; when the record of deletions is missing, refused, damaged or marked "?", also
    // that what was deleted since may be back (Records::BackDeletionsUnknown, in place of BroughtBack). False, the merge of
    // the copy that failed left for the next run, when a write failed: the handle then refuses writes (the caller
    // closes it, which rolls that merge back, and opens the store again).
    bool bringBackKeptAside(ZDRKVDatabase& db, uint32_t domainId, uint32_t resourceId,
                            const std::vector<std::string>& copies, bool openedSinceKept) SC_REQUIRES(workMutex_);
    // Before a store's first opening in this run: a missing file that must have been there (see the
    // implementation) is logged, and its domain marked for a full sync or its loss noted. A store not yet listed
    // as made is listed once its file was made (unlisted_).
    void noteIfMissing(const std::string& path, uint32_t domainId, const ZDRResource& resource) SC_REQUIRES(workMutex_);
    void listMadeStore(const std::string& path) SC_REQUIRES(workMutex_);
    // A database (`id` its key in dbs_) whose file was found deleted while open: the file written back to its path,
    // or its synced domain marked for a full sync (see the implementation); true when it was written back, and the
    // caller opens the path again. Within a transaction nothing yet: its commit or rollback has the next command
    // look at the file again.
    bool writtenBackIfDeleted(uint64_t id, ZDRKVDatabase& db) SC_REQUIRES(workMutex_);
    // A database (`id` its key in dbs_) whose file was cut short while open: closed without a crash and repaired as
    // damaged (see the implementation); its store's next command opens a new one.
    void setAsideCutShort(uint64_t id, const std::string& resourceName) SC_REQUIRES(workMutex_);
    // The checks after a command, on the database it used (`id` its key in dbs_): true when it was damaged.
    bool checkDamage(ZDRStorageCommand& command, uint64_t id, ZDRKVDatabase& db) SC_REQUIRES(workMutex_);
    // A database whose write failed for want of space is closed (its transaction rolled back). When the sync's
    // transaction was open (`inTransaction`, as the command began) its store refuses writes until the next
    // transaction begins or the failed one is rolled back; otherwise the next command opens it again.
    // The changes the device made under the sync's transaction are taken out first and applied again on the file
    // opened anew (applyHeldChanges), since the broken handle cannot replay them after its rollback.
    void closeIfDiskFull(uint64_t id, ZDRKVDatabase& db, bool inTransaction, const ZDRStorageCommand& command)
        SC_REQUIRES(workMutex_);
    // Applies the device's changes held for the store `id` (closeIfDiskFull), when its file opens and no
    // transaction is open on it; kept for the store's next command when there is still no room.
    void applyHeldChanges(uint64_t id) SC_REQUIRES(workMutex_);
    bool refusedForFullDisk(ZDRStorageCommand& command, uint64_t id) SC_REQUIRES(workMutex_);
    // Opens the database of a store on its first use; the first resource to use it decides its tuning. An open one
    // is checked for a file deleted or cut short while open (ZDRHashDatabase::fileStateIfDue): at most once in
    // the check's interval, or now with `checkFile` (before a transaction's commit, so that a commit is not made
    // into a file already cut), or not here while the command's look comes after its answer (lookLater_).
    ZDRKVDatabase* createDB(uint32_t domainId, const ZDRResource& resource, bool checkFile) SC_REQUIRES(workMutex_);
    // Acts on what a look at an open database's file found (`id` its key in dbs_): true when the database stays
    // open and in use; false when it was closed (cut short and set aside, or deleted and written back).
    bool keptAfterLook(uint64_t id, ZDRKVDatabase& db, ZDRHashDatabase::FileState state,
                       const std::string& resourceName) SC_REQUIRES(workMutex_);
    ZDRKVDatabase* databaseFor(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    bool refuseShared(ZDRStorageCommand& command, ZDRKVDatabase& db);
    // The error of a command whose store could not be opened.
    platform::ErrorPtr noDatabase(const std::string& text) const SC_REQUIRES(workMutex_);

    void load(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    // Removes a fetched resource's record that cannot be read (logged), so that it is fetched again; true when it
    // did. Once a run per record. A record that reads well leaves its object in `decoded`.
    bool setAsideIfUnreadable(ZDRStorageCommand& command, const ZDRIdent& key, ZDRKVDatabase& db,
                              const ZDRData& data, std::shared_ptr<ZDRSerializable>& decoded) SC_REQUIRES(workMutex_);
    void loadState(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void loadBulk(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void loadAll(ZDRStorageCommand& command, bool keysOnly) SC_REQUIRES(workMutex_);
    void store(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void storeBulk(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void deleteOne(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void deleteBulk(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void deleteAll(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void transBegin(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void transCommit(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);
    void transRollback(ZDRStorageCommand& command) SC_REQUIRES(workMutex_);

    std::shared_ptr<const ZDRCorePathConfig> pathConfig_;
    const std::shared_ptr<platform::Clock> clock_;
    // Held for the work of each command, whichever thread does it (the actor's, or the main store's in
    // readHere): the databases are opened without the library's own mutexes.
    platform::Mutex workMutex_;
    std::unordered_map<uint64_t, std::unique_ptr<ZDRKVDatabase>> dbs_ SC_GUARDED_BY(workMutex_);
    // The database the command being worked on opened or found (databaseFor), for the checks after it.
    ZDRKVDatabase* inUse_ SC_GUARDED_BY(workMutex_) = nullptr;
    // The command being worked on is a read whose look at its file comes after its answer (readHere).
    bool lookLater_ SC_GUARDED_BY(workMutex_) = false;
    // The records removed by setAsideIfUnreadable in this run ("<domain>/<resource>/<key>").
    std::set<std::string> refetched_ SC_GUARDED_BY(workMutex_);
    std::string lastOpenError_ SC_GUARDED_BY(workMutex_);  // of the last opening that failed
    std::set<uint64_t> fullDiskRefused_ SC_GUARDED_BY(workMutex_);  // stores closed by closeIfDiskFull
    struct HeldChanges {
        uint32_t domainId = 0;
        std::shared_ptr<const ZDRResource> resource;
        std::vector<ZDRKVLocalChange> changes;
    };
    std::map<uint64_t, HeldChanges> heldChanges_ SC_GUARDED_BY(workMutex_);  // by store, until they are written
    // Copies of store files kept aside by a salvage that could not be written (keptAsideCopies), found at a store's
    // first opening in this run and brought back when it has opened.
    std::map<std::string, std::vector<std::string>> keptAside_ SC_GUARDED_BY(workMutex_);
    // Damaged store files of the device's own data that could not be moved aside: left as they are, never opened in
    // this run (their commands fail, naming it), and repaired at the next start.
    std::set<std::string> unmoved_ SC_GUARDED_BY(workMutex_);
    // The store files looked at by noteIfMissing in this run (once a run each).
    std::set<std::string> checked_ SC_GUARDED_BY(workMutex_);
    // Store files to be listed in their domain's "stores.made" when an opening makes them (not before: a store whose
    // file could not be made must not be taken for a deleted one at the next start).
    std::set<std::string> unlisted_ SC_GUARDED_BY(workMutex_);
    // Files deleted while open whose writing back failed, or that are not written back (a synced domain's), so that
    // each is logged once (until a writing back succeeds).
    std::set<std::string> writeBackFailed_ SC_GUARDED_BY(workMutex_);
    // The databases (keys of dbs_) whose domain had a sync state when they were opened.
    std::set<uint64_t> syncedAtOpening_ SC_GUARDED_BY(workMutex_);
    bool writeBackAtClose_ SC_GUARDED_BY(workMutex_) = true;
};
