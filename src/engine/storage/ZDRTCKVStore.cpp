#include "engine/storage/ZDRTCKVStore.h"

#include <tcutil.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <fstream>

#include "engine/core/ZDRResource.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRAtomicFile.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/SetAside.h"

namespace {
using Records = ZDRDomainRepair::DeviceDataLoss::Records;
using Salvage = ZDRHashDatabase::Salvage;

std::string withCode(const std::string& text, int code) { return text + " (" + std::to_string(code) + ")"; }
// A failed write names a full disk plainly: the command's error is what a failed sync reports; the log says which
// file could not grow.
std::string withCode(const std::string& text, ZDRKVDatabase& db) {
    if (!db.hashDatabase().diskFull()) return withCode(text, db.errorCode());
    SC_LOG_ERR("Disk full: " + db.hashDatabase().path() + " cannot grow; " + text + " fails, what the store held stays");
    return withCode(text, db.errorCode()) + ": disk full";
}
// The failure of a write the database refused, with the full disk as its cause when that was why.
platform::ErrorPtr tckvWriteFailure(const std::string& text, ZDRKVDatabase& db) {
    // A deletion refused because it could not be remembered for the copies waiting to be brought back.
    if (!db.deletionsError().empty())
        return storageFailure(text + ": " + db.deletionsError() + (db.deletionsDiskFull() ? ": disk full" : ""),
                              db.deletionsDiskFull());
    return storageFailure(withCode(text, db), db.hashDatabase().diskFull());
}

// The object bytes of a loaded record, without copying: the block frees the library's whole buffer.
ZDRData objectData(ZDRKVDatabase::Loaded& loaded) {
    auto size = uint32_t(loaded.size());
    char* buffer = loaded.record.release();
    return ZDRData(reinterpret_cast<uint8_t*>(buffer) + 4, size, [buffer](uint8_t*) { std::free(buffer); });
}
}  // namespace

ZDRTCKVStore::ZDRTCKVStore(std::weak_ptr<ZDRActorProtocol> delegate,
                           std::shared_ptr<const ZDRCorePathConfig> pathConfig, std::shared_ptr<platform::Clock> clock)
    : ZDRSingleDelegateActor("StoreKV", 1, std::move(delegate)), pathConfig_(std::move(pathConfig)),
      clock_(clock ? std::move(clock) : platform::Clock::defaultClock()) {
    // The losses told to the user are those of the stores in use from now on.
    ZDRDomainRepair::forgetDeviceDataLosses();
}

ZDRTCKVStore::~ZDRTCKVStore() {
    // Closes every database; an open transaction is rolled back. A file deleted while it was open would go with
    // its handle: it is written back first.
    platform::MutexLock lock(workMutex_);
    using State = ZDRHashDatabase::FileState;
    std::vector<std::pair<uint64_t, State>> found;  // one fstat a file
    for (auto& [id, db] : dbs_)
        if (const State state = db->hashDatabase().fileState(); state != State::Sound) found.emplace_back(id, state);
    if (writeBackAtClose_)
        for (auto& [id, db] : dbs_) db->rewriteDeletionsIfGone();
    for (const auto& [id, state] : found) {
        // Files about to be deleted on purpose are only kept from crashing the close.
        if (state == State::CutShort && !writeBackAtClose_) (void)dbs_[id]->hashDatabase().restoreLength();
        else if (state == State::CutShort) setAsideCutShort(id, "");
        else if (writeBackAtClose_) (void)writtenBackIfDeleted(id, *dbs_[id]);
    }
}

// A store's file cut short while the store has it open (by another program, a disk tool) has lost the records in
// the part cut off, and the library, which reads through its mapping of the file, would end the process with SIGBUS
// at the first read there. The file is made as long again (zeros) so that closing it meets no missing page, closed,
// and repaired as damaged (repairDamaged): set aside, its domain marked for a full sync, a loss of the device's own
// data told.
void ZDRTCKVStore::setAsideCutShort(uint64_t id, const std::string& resourceName) {
    auto it = dbs_.find(id);
    auto& file = it->second->hashDatabase();
    const std::string path = file.path();
    const std::optional<uint32_t> owner = it->second->ownerResource;
    (void)file.restoreLength();
    const std::optional<uint64_t> cutAt = file.lengthWhenCut();
    dbs_.erase(it);
    repairDamaged(path, uint32_t(id >> 32), resourceName, "cut short while open", owner, cutAt);
}

void ZDRTCKVStore::closeWithoutWriteBack() {
    platform::MutexLock lock(workMutex_);
    writeBackAtClose_ = false;
}

// A store's file deleted while the store has it open (by hand, a cleaning tool, the folder removed) still holds
// every record, but only as long as the handle: the records written since, and those before, would be gone at
// the next start. A store of the device's own data is written back to its path as it is, at the store's next
// command and when the store closes, so nothing is lost; one line says so. When it cannot be written (no room),
// the store works on with the deleted file and the next start finds the loss (noteIfMissing). A store of a domain
// that was synced when it was opened is not written back: the deletion took its sync state and search index with
// it as often as not (a cleaner empties the caches folder), and a catalogue back without them is neither synced
// again nor searchable; its domain is marked for a full sync instead, which brings every record back.
bool ZDRTCKVStore::writtenBackIfDeleted(uint64_t id, ZDRKVDatabase& db) {
    auto& file = db.hashDatabase();
    // A transaction's records are not the file's until it ends: written back at the next command after it (its end
    // has the next command look at the file).
    if (file.inTransaction()) return false;
    const uint32_t domainId = uint32_t(id >> 32);
    if (syncedAtOpening_.count(id)) {
        if (writeBackFailed_.insert(file.path()).second) {
            SC_LOG_ERR("Missing file " + file.path() + ": deleted while open; the domain's next sync is a full one");
            ZDRDomainRepair::markForFullSync(*pathConfig_, domainId, "store " + file.path() + " was deleted");
        }
        return false;
    }
    return file.writeBackLogged(writeBackFailed_);
}

void ZDRTCKVStore::process(const std::shared_ptr<ZDRMessage>& message) {
    auto command = std::dynamic_pointer_cast<ZDRStorageCommand>(message);
    if (!command) {
        SC_LOG_ERR("Invalid message received.");
        throw platform::Exception("Invalid switch argument",
                                  "ZDRKVStore: Unknown command: " + std::to_string(message->type()));
    }
    doProcess(*command);
    sendResult(std::move(command));
}

bool ZDRTCKVStore::openFailedOnDamage(const std::string& error) {
    for (int code : {TCEMETA, TCERHEAD, TCEREAD})
        if (error.find(ZDRHashDatabase::messageForCode(code)) != std::string::npos) return true;
    return false;
}

namespace {
std::string everyRecordOf(const std::string& resourceName, uint32_t domainId) {
    return "every " + (resourceName.empty() ? std::string("record") : resourceName + " record") + " of domain " +
           std::to_string(int32_t(domainId));
}
}  // namespace

void ZDRTCKVStore::repairDamaged(const std::string& path, uint32_t domainId, const std::string& resourceName,
                                 const std::string& reason, std::optional<uint32_t> resourceId,
                                 std::optional<uint64_t> cutAt) {
    std::error_code ec;
    bool synced = std::filesystem::exists(pathConfig_->syncStatePathForDomain(domainId), ec);
    if (synced) {
        ZDRDomainRepair::setDatabaseAside(path, reason,
                                          everyRecordOf(resourceName, domainId) +
                                              "; what the server holds comes back with the domain's next, full sync");
        ZDRDomainRepair::markForFullSync(*pathConfig_, domainId, "store " + path + " was damaged");
        return;
    }
    // A domain that was never synced (the device's own data) gets nothing back from a server: the whole records of
    // the copy set aside are brought into a new store in its place, and only the rest is lost.
    // One that cannot be moved (a full disk may refuse even the rename) stays as it is, unopened for the rest of the
    // run: deleted, its records would be lost, and a new store in its place would take over its name.
    auto aside = ZDRDomainRepair::setDatabaseAside(
        path, reason,
        "those of " + everyRecordOf(resourceName, domainId) + " that cannot be read (it was kept on this "
        "device only; the whole records are copied into a new store)",
        true);
    ZDRDomainRepair::markForFullSync(*pathConfig_, domainId, "store " + path + " was damaged");
    std::error_code left;
    if (!aside && std::filesystem::symlink_status(path, left).type() != std::filesystem::file_type::not_found) {
        unmoved_.insert(path);
        return;
    }
    bool partly = false;
    if (aside) {
        std::string error;
        bool notWritten = false;
        if (auto salvaged = salvageInto(*aside, path, &error, cutAt, &notWritten)) {
            const bool uncounted = salvaged->lost == 0 && salvaged->partLost();
            SC_LOG_ERR("Salvaged " + path + " from " + *aside + ": " + std::to_string(salvaged->kept) +
                       " whole records kept, " +
                       (uncounted ? std::string("an unknown number") : std::to_string(salvaged->lost)) + " lost" +
                       (salvaged->damage.empty() ? std::string() : " (" + salvaged->damage + ")"));
            if (!salvaged->partLost()) return;  // every record is back: nothing to tell
            partly = salvaged->kept > 0;
        } else if (notWritten && keepAsideForLater(path, *aside, cutAt, error)) {
            if (resourceId) ZDRDomainRepair::noteDeviceDataLost({domainId, *resourceId, false, Records::KeptAside});
            return;
        } else {
            SC_LOG_ERR("Nothing salvaged from " + *aside + ": " + error + "; lost: " +
                       everyRecordOf(resourceName, domainId));
        }
    }
    if (resourceId) ZDRDomainRepair::noteDeviceDataLost({domainId, *resourceId, partly});
}

std::optional<ZDRHashDatabase::Salvage> ZDRTCKVStore::salvageInto(const std::string& aside, const std::string& path,
                                                                  std::string* error, std::optional<uint64_t> cutAt,
                                                                  bool* notWritten) {
    // Either tuning opens the new file: they differ in what is mapped only.
    return ZDRHashDatabase::salvage(aside, path, ZDRHashDatabaseTuning::keyValueStore(), error, cutAt, notWritten);
}

namespace {
constexpr std::string_view kKeptAsideInfix = ".unsalvaged-";
constexpr std::string_view kSetAsideInfix = ".damaged-";
// Beside the store while copies of it wait: the store's file was opened (made anew, or holding what a failed merge
// left) since they were kept, so it holds records of its own and a deletion of it loses them.
std::string remadeMark(const std::string& path) { return path + ".opened-since-kept"; }
}  // namespace

// The name itself is the mark that a salvage waits: it outlives a kill as the copy does, costs no byte of a full
// disk (a rename in the same folder), and is not one of the copies kept for inspection, of which only the newest is
// kept (platform::setaside::removeOlder), so a later damage of the new store does not remove it.
bool ZDRTCKVStore::keepAsideForLater(const std::string& path, const std::string& aside, std::optional<uint64_t> cutAt,
                                     const std::string& why) {
    namespace fs = std::filesystem;
    // The set-aside name's time (and number); "-<n>" added where a copy kept in the same second holds the name,
    // which a rename would silently replace.
    const std::string stamp = aside.substr(std::min(aside.size(), path.size() + kSetAsideInfix.size()));
    const std::string base = path + std::string(kKeptAsideInfix) + stamp.substr(0, stamp.find('-'));
    std::string kept = base;
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(kept, ec)); ++n)
        kept = base + "-" + std::to_string(n);
    ec.clear();
    // Where a file cut while open ended is not known to a later run: what the zeros made longer is cut off again
    // (which needs no room), so that a later walk ends where the records did.
    if (cutAt && fs::file_size(aside, ec) > *cutAt && !ec) fs::resize_file(aside, *cutAt, ec);
    // The first copy to wait: a mark left from copies merged before (its removal failed) holds deletions older than
    // this copy, which must not keep its records out. Removed before the rename, so that one flush covers both.
    if (!ec && keptAsideCopies(path).empty()) {
        std::error_code stale;
        if (!fs::remove(remadeMark(path), stale) && stale)
            SC_LOG_ERR("Cannot remove " + remadeMark(path) + ", left from copies brought back before: " +
                       stale.message() + "; the deletions it holds keep those records out of the copy kept now");
    }
    if (!ec) fs::rename(aside, kept, ec);
    if (ec) {
        SC_LOG_ERR("Nothing salvaged from " + aside + ": " + why + "; and it cannot be kept for a later salvage: " +
                   ec.message());
        return false;
    }
    std::error_code ignored;
    if (fs::exists(aside + ".wal", ignored)) fs::rename(aside + ".wal", kept + ".wal", ignored);
    ZDRAtomicFile::syncFolderOf(path);
    SC_LOG_ERR("Salvage of " + path + " cannot be written now: " + why + "; its whole records are kept in " + kept +
               " and brought back at the store's first opening in a later run");
    return true;
}

bool ZDRTCKVStore::markRemade(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string mark = remadeMark(path);
    std::error_code ec;
    const bool marked = fs::exists(mark, ec);
    if (keptAsideCopies(path).empty()) {
        if (marked) fs::remove(mark, ec);
        return false;
    }
    if (marked) return true;
    // An empty file: a name in the folder, hardly a byte of a full disk.
    if (!std::ofstream(mark) || !ZDRAtomicFile::syncFolderOf(path))
        SC_LOG_ERR("Cannot mark " + path + " as opened since copies of it were kept aside: a deletion of it before "
                   "they are brought back goes untold");
    return true;
}

std::function<int(const std::string& path)>* ZDRTCKVStore::mergeFlushHook() {
    static std::function<int(const std::string& path)> hook;
    return &hook;
}

std::vector<std::string> ZDRTCKVStore::keptAsideCopies(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const std::string prefix = file.filename().string() + std::string(kKeptAsideInfix);
    std::vector<std::pair<std::string, std::string>> found;  // by the time (and number) in the name
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) continue;
        const std::string stamp = name.substr(prefix.size());
        if (stamp.find_first_not_of("0123456789-") != std::string::npos) continue;  // a companion (".wal")
        // Equal lengths compare as numbers; a longer time is a later one.
        const size_t dash = stamp.find('-');
        const std::string seconds = stamp.substr(0, dash), number = dash == std::string::npos ? "" : stamp.substr(dash + 1);
        found.emplace_back(std::string(20 - std::min<size_t>(20, seconds.size()), '0') + seconds + "-" +
                               std::string(4 - std::min<size_t>(4, number.size()), '0') + number,
                           it->path().string());
    }
    std::sort(found.rbegin(), found.rend());  // the newest first: its records win over an older copy's
    std::vector<std::string> copies;
    for (auto& entry : found) copies.push_back(std::move(entry.second));
    return copies;
}

// A copy kept aside is set aside as damaged copies are once it has given what it can (kept for inspection, the
// newest only), so that it is never brought back twice.
namespace {
// `keepOlder`: for a file that was perhaps never a copy this store kept (a stray one of the same name), which must
// not cost the copies of the store's own damage.
std::string retire(const std::string& path, const std::string& copy, bool keepOlder = false) {
    namespace fs = std::filesystem;
    const std::string target = platform::setaside::freshName(path);
    std::error_code ec;
    fs::rename(copy, target, ec);
    if (ec) {
        fs::remove(copy, ec);
        fs::remove(copy + ".wal", ec);
        return "; the copy removed";
    }
    std::error_code ignored;
    if (fs::exists(copy + ".wal", ignored)) fs::rename(copy + ".wal", target + ".wal", ignored);
    ZDRAtomicFile::syncFolderOf(path);
    return "; the copy moved to " + target + (keepOlder ? std::string() : platform::setaside::removeOlder(path, target, {".wal"}));
}

// The store's file on the disk as it is now: what a merge committed must be there before the copy it came from is
// retired, or a power cut leaves neither.
bool syncedToDisk(const std::string& path, std::string* error) {
    if (const auto& hook = *ZDRTCKVStore::mergeFlushHook()) {
        const int failed = hook(path);
        if (failed) *error = std::strerror(failed);
        return !failed;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced) *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return synced;
}
}  // namespace

bool ZDRTCKVStore::bringBackKeptAside(ZDRKVDatabase& db, uint32_t domainId, uint32_t resourceId,
                                      const std::vector<std::string>& copies, bool openedSinceKept) {
    const std::string& path = db.hashDatabase().path();
    const auto deletions = ZDRKVDatabase::readDeletions(remadeMark(path));
    // A record of deletions missing (while the store was opened since), refused, damaged or marked as not whole: a
    // record deleted since may come back with the copies, and the user is told so with them. The copies still come
    // back: leaving them out would lose every record the user did not delete.
    const bool deletionsUnknown = !deletions.complete() && (openedSinceKept || deletions.found || deletions.refused);
    if (openedSinceKept && !deletions.found && !deletions.refused)
        SC_LOG_ERR("The deletions made in " + path + " since copies of it were kept are not known (" +
                   remadeMark(path) + " is missing): a record deleted since may come back with them");
    else if (deletions.unreadable > 0)
        SC_LOG_ERR(std::to_string(deletions.unreadable) + " lines of " + remadeMark(path) + " cannot be read: the "
                   "records whose deletion they held come back with the copies of " + path + " kept aside");
    else if (deletions.marked)
        SC_LOG_ERR(remadeMark(path) + " is marked as not whole: records deleted in " + path + " before it was made "
                   "anew may come back with the copies kept aside");
    else if (deletions.refused)
        SC_LOG_ERR("The deletions made in " + path + " since copies of it were kept are not known (" +
                   remadeMark(path) + " refused): a record deleted since may come back with them");
    for (const auto& copy : copies) {
        std::string error;
        auto whole = ZDRHashDatabase::wholeRecordsOf(copy, &error);
        if (!whole) {
            // Never to give a record: not tried again. Told as lost: the user was told its records were kept and
            // would come back, and only this name marks a copy kept so. The older damaged copies stay (it may
            // still be a stray file).
            SC_LOG_ERR("Kept copy " + copy + " of " + path + " cannot be salvaged: " + error + "; every record it "
                       "held is lost, the store itself is untouched" + retire(path, copy, true));
            ZDRDomainRepair::noteDeviceDataLost({domainId, resourceId, false});
            continue;
        }
        auto merged = db.mergeSalvaged(whole->records, deletions);
        if (!merged) {
            SC_LOG_ERR("Kept copy " + copy + " of " + path + " cannot be brought back now: " +
                       db.hashDatabase().errorMessage() + "; tried again at the store's first opening in a later run");
            return false;
        }
        if (std::string why; !syncedToDisk(path, &why)) {
            // Merged again then: a record already there is left as it is.
            SC_LOG_ERR("Kept copy " + copy + " of " + path + " merged, but the store cannot be flushed to the disk: " +
                       why + "; the copy waits, merged again at the store's first opening in a later run");
            continue;
        }
        const Salvage& counts = whole->counts;
        const bool uncounted = counts.lost == 0 && counts.partLost();
        SC_LOG_ERR("Salvaged " + path + " from " + copy + ", kept since it could not be written: " +
                   std::to_string(counts.kept) + " whole records kept (" + std::to_string(merged->added) +
                   " brought back, " + std::to_string(merged->deletedSince) + " deleted since, which stay deleted, " +
                   std::to_string(counts.kept - merged->added - merged->deletedSince) +
                   " stored again since, which stay), " +
                   (uncounted ? std::string("an unknown number") : std::to_string(counts.lost)) + " lost" +
                   (counts.damage.empty() ? std::string() : " (" + counts.damage + ")") + retire(path, copy));
        // Told also when this merge added nothing: an earlier one whose copy could not be retired may have.
        if (counts.partLost()) ZDRDomainRepair::noteDeviceDataLost({domainId, resourceId, counts.kept > 0});
        if (deletionsUnknown)
            ZDRDomainRepair::noteDeviceDataLost({domainId, resourceId, false, Records::BackDeletionsUnknown});
        else if (!counts.partLost())
            ZDRDomainRepair::noteDeviceDataLost({domainId, resourceId, false, Records::BroughtBack});
    }
    return true;
}

// A store's file that is not there when it is first opened in a run was deleted, unless the store is new. Every
// domain keeps the names of the stores made in it in "stores.made" beside them (stores made before that file was
// kept are added the first time they are opened; not those of records fetched from an address, which come back
// when asked for), and in a copy of that list beside the domain's folder, which tells the stores lost when the
// whole folder was deleted. A store of a domain that holds a committed sync was made by that sync (every sync opens all
// of its domain's stores). The device's own data is never synced: a store named in "stores.made" and missing was
// deleted. Either way one line says what is gone; a synced domain's next sync is a full
// one, which brings the records back; the device's own data is told to the user.
void ZDRTCKVStore::noteIfMissing(const std::string& path, uint32_t domainId, const ZDRResource& resource) {
    namespace fs = std::filesystem;
    checked_.insert(path);
    std::error_code ec;
    const bool missing = fs::symlink_status(path, ec).type() == fs::file_type::not_found;
    // A record fetched from an address is fetched again when it is asked for.
    if (resource.url() || resource.bulkURL()) return;
    const fs::path file(path);
    const std::string name = (file.parent_path().filename() / file.filename()).string();
    const std::string domainDir = file.parent_path().parent_path().string();
    auto names = [&name](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    const bool keptBeside = names(ZDRDomainRepair::madeStoresBeside(domainDir));
    const bool keptOutside = names(ZDRDomainRepair::madeStoresOutside(domainDir));
    // The whole folder gone takes its list with it (and another store may have made the folder anew in this run
    // already): the copy beside it tells what was made there, and the list is written anew from it. The folder
    // holding it (the documents folder) gone takes that copy too; the one outside it still tells.
    const bool listInside = fs::exists(fs::symlink_status(fs::path(domainDir) / "stores.made", ec));
    const bool holderGone = !listInside && !keptBeside && keptOutside &&
                            !fs::exists(fs::symlink_status(ZDRDomainRepair::madeStoresBesidePath(domainDir), ec));
    bool known = (keptBeside || keptOutside) && !listInside;
    for (const auto& line : ZDRDomainRepair::madeStores(domainDir)) known = known || line == name;
    // Listed for every domain once its file is made: the start reads the list to learn, before anything opens a
    // store, that one is gone.
    if (!known || !keptBeside || !listInside ||
        (!keptOutside && !ZDRDomainRepair::madeStoresOutsidePath(domainDir).empty()))
        unlisted_.insert(path);
    if (fs::exists(pathConfig_->syncStatePathForDomain(domainId), ec)) {
        if (!missing || !ZDRDomainRepair::hasCommittedSync(*pathConfig_, domainId)) return;
        SC_LOG_ERR("Missing file " + path + ": the store of " + everyRecordOf(resource.name(), domainId) +
                   " is gone; the domain's next sync is a full one");
        ZDRDomainRepair::markForFullSync(*pathConfig_, domainId, "store " + path + " is missing");
        return;
    }
    if (!known || !missing) return;
    // Its records wait in a copy kept aside for a salvage that could not be written: they come back when it opens,
    // unless the file was made anew after the keep and may have held records the copy does not.
    if (keptAside_.count(path) && !fs::exists(remadeMark(path), ec)) return;
    SC_LOG_ERR("Missing file " + path + ": the store was deleted" +
               (holderGone ? " with the folder " + ZDRDomainRepair::madeStoresHolder(domainDir) +
                                 " that held it (every store kept there is lost)"
                           : std::string()) +
               "; lost: " + everyRecordOf(resource.name(), domainId) + "; it was kept on this device only");
    ZDRDomainRepair::noteDeviceDataLost({domainId, resource.id()});
}

// A list that cannot be written (a full disk) is named; the store works on, and is listed when it is next opened
// in a later run. Until then a deletion of its file goes unnoticed in the device's own data (a synced domain
// learns of it from its committed sync).
void ZDRTCKVStore::listMadeStore(const std::string& path) {
    const std::filesystem::path file(path);
    std::string error;
    if (!ZDRDomainRepair::noteStoreMade(file.parent_path().parent_path().string(),
                                        (file.parent_path().filename() / file.filename()).string(), &error))
        SC_LOG_ERR("Cannot list the store " + path + " as made: " + error +
                   "; it is listed when it is next opened, and a deletion of it goes unnoticed until then");
}

namespace {
// A command's store in the table of open databases: its domain and store id; none for a command without a store.
std::optional<uint64_t> tableKeyOf(const ZDRStorageCommand& command) {
    const auto& resource = command.resource();
    if (!resource || !resource->storageDescriptor()) return std::nullopt;
    return (uint64_t(command.domainId()) << 32) | resource->storageDescriptor()->storeId();
}
}  // namespace

// A database whose library reports damage is closed and moved aside at once, so that nothing more is read
// from it; the next command of its store opens a new, empty one, and the domain's next sync is a full one.
bool ZDRTCKVStore::checkDamage(ZDRStorageCommand& command, uint64_t id, ZDRKVDatabase& db) {
    if (!ZDRDomainRepair::isDamageCode(db.errorCode())) return false;
    const auto& resource = command.resource();
    std::string path = db.hashDatabase().path();
    std::string reason = "library error " + db.hashDatabase().errorMessage();
    dbs_.erase(id);
    repairDamaged(path, command.domainId(), resource->name(), reason, resource->id());
    command.ackNOK(storageFailure("Damaged store: " + reason));
    return true;
}

// After a write the disk had no room for, the library takes its handle for broken and refuses every later write.
// The database is closed, which rolls its open transaction back (the file as before it). With the sync's
// transaction open, the store refuses writes until that transaction is rolled back or a new one begins: a write
// of the failed sync still queued must not land outside a transaction. Without one (a basket line, a list, a
// fetched picture: no sync's transaction ever comes for the device's own data) the next command opens the file
// again, so the same write goes through once there is room.
void ZDRTCKVStore::closeIfDiskFull(uint64_t id, ZDRKVDatabase& db, bool inTransaction,
                                   const ZDRStorageCommand& command) {
    if (!db.hashDatabase().diskFull()) return;
    const std::string path = db.hashDatabase().path();
    // Made under the sync's transaction, answered as done: the closing rollback takes them, and the broken handle
    // cannot write them again.
    auto changes = db.takeLocalChanges();
    dbs_.erase(id);
    if (!changes.empty() && command.resource()) {
        auto& held = heldChanges_[id];
        held.domainId = command.domainId();
        held.resource = command.resource();
        held.changes.insert(held.changes.end(), std::make_move_iterator(changes.begin()),
                            std::make_move_iterator(changes.end()));
        applyHeldChanges(id);
    }
    if (!inTransaction) {
        SC_LOG_ERR("Disk full: a write to " + path + " was refused; the store is opened again for the next one");
        return;
    }
    SC_LOG_ERR("Disk full: " + path +
               " is closed and its open transaction rolled back; its writes fail until the next transaction");
    fullDiskRefused_.insert(id);
}

// The rollback that took them has given back the room the transaction used, as a rule: they are written at once.
// When they cannot be (still no room), they wait for the store's next command; reads meanwhile answer what the file
// held before them.
void ZDRTCKVStore::applyHeldChanges(uint64_t id) {
    auto it = heldChanges_.find(id);
    if (it == heldChanges_.end()) return;
    HeldChanges& held = it->second;
    ZDRKVDatabase* db = createDB(held.domainId, *held.resource, false);
    if (!db || db->inTransaction()) return;
    if (db->applyLocalChanges(held.changes)) {
        SC_LOG_ERR("Disk full: " + std::to_string(held.changes.size()) + " changes made on the device under the closed "
                   "transaction of " + db->hashDatabase().path() + " are written again");
        heldChanges_.erase(it);
        return;
    }
    SC_LOG_ERR("Disk full: " + std::to_string(held.changes.size()) + " changes made on the device to " +
               db->hashDatabase().path() + " cannot be written yet; kept until there is room");
    if (db->hashDatabase().diskFull()) dbs_.erase(id);  // a broken handle: opened anew for the next try
}

bool ZDRTCKVStore::refusedForFullDisk(ZDRStorageCommand& command, uint64_t id) {
    if (!fullDiskRefused_.count(id)) return false;
    switch (command.type()) {
        case kZDRStorageCommandTransactionBegin: fullDiskRefused_.erase(id); return false;
        case kZDRStorageCommandTransactionRollback:
            fullDiskRefused_.erase(id);
            command.ackOK();  // rolled back when it was closed
            return true;
        case kZDRStorageCommandStore:
        case kZDRStorageCommandStoreBulk:
        case kZDRStorageCommandDelete:
        case kZDRStorageCommandDeleteBulk:
        case kZDRStorageCommandDeleteAll:
        case kZDRStorageCommandTransactionCommit:
            command.ackNOK(storageFailure("Disk full: the store's transaction was rolled back", true));
            return true;
        default: return false;  // reads go on
    }
}

void ZDRTCKVStore::doProcess(ZDRStorageCommand& command) { doProcess(command, FileLook::BeforeRead); }

void ZDRTCKVStore::doProcess(ZDRStorageCommand& command, FileLook look) {
    platform::MutexLock lock(workMutex_);
    const std::optional<uint64_t> id = tableKeyOf(command);
    if (!id) return doProcessCommand(command);
    if (!heldChanges_.empty()) applyHeldChanges(*id);
    if (!fullDiskRefused_.empty() && refusedForFullDisk(command, *id)) return;
    // A transaction open before the command is the sync's (a bulk store's own begins and ends inside it).
    const auto open = dbs_.find(*id);
    const bool inTransaction = open != dbs_.end() && open->second->inTransaction();
    inUse_ = nullptr;
    // Also when the work raises: the store's next command looks at its file itself.
    struct LookLater {
        bool& later;
        ~LookLater() { later = false; }
    } lookLater{lookLater_};
    lookLater_ = look == FileLook::AfterAnswer;
    doProcessCommand(command);
    ZDRKVDatabase* db = std::exchange(inUse_, nullptr);
    if (!db) return;  // the command never reached its database: the library did nothing that could fail
    // The command met the part of its file that another program cut off (the call failed, the process lives on):
    // the file goes aside as one found cut before a command.
    if (db->hashDatabase().cutWhileOpen()) {
        setAsideCutShort(*id, command.resource()->name());
        return command.ackNOK(storageFailure("Damaged store: cut short while open"));
    }
    // A single-record read that succeeded met no library error (the library sets its code on failures only, and
    // a code left by an earlier command was looked at after that command) and wrote nothing.
    const bool readSucceeded = command.isAckedOK() && (command.type() == kZDRStorageCommandLoad ||
                                                       command.type() == kZDRStorageCommandLoadState);
    if (readSucceeded) return;
    if (!checkDamage(command, *id, *db)) closeIfDiskFull(*id, *db, inTransaction, command);
}

bool ZDRTCKVStore::readHere(ZDRStorageCommand& command, FileLook look) {
    if (command.type() != kZDRStorageCommandLoad && command.type() != kZDRStorageCommandLoadState) return false;
    if (isQuit()) return false;
    try {
        doProcess(command, look);
    } catch (const std::exception& e) {
        // What the actor's thread does with a command whose work raised (ZDRActor's processFailed).
        SC_LOG_ERR("Actor " + name() + " failed on message " + std::to_string(command.type()) + "|" +
                   std::to_string(command.id()) + ": " + e.what());
        if (!command.isAcked())
            command.ackNOK(makeStorageError(kZDRStorageErrorFailure, std::string("Command failed: ") + e.what()));
    }
    return true;
}

void ZDRTCKVStore::lookAtFileAfterRead(const ZDRStorageCommand& command) {
    platform::MutexLock lock(workMutex_);
    const std::optional<uint64_t> id = tableKeyOf(command);
    if (!id) return;
    // Gone when the read met a cut (set aside then) or the store was never opened.
    auto it = dbs_.find(*id);
    if (it == dbs_.end()) return;
    (void)keptAfterLook(*id, *it->second, it->second->hashDatabase().fileStateIfDue(), command.resource()->name());
}

void ZDRTCKVStore::doProcessCommand(ZDRStorageCommand& command) {
    if (command.resource() && command.resource()->hasLargeObjects())
        throw platform::Exception(platform::kInternalInconsistencyException, "ZDRKVStore: Large objects not supported.");
    switch (command.type()) {
        case kZDRStorageCommandLoad: load(command); break;
        case kZDRStorageCommandLoadAll: loadAll(command, false); break;
        case kZDRStorageCommandLoadAllKeys: loadAll(command, true); break;
        case kZDRStorageCommandLoadBulk: loadBulk(command); break;
        case kZDRStorageCommandStore: store(command); break;
        case kZDRStorageCommandStoreBulk: storeBulk(command); break;
        case kZDRStorageCommandDelete: deleteOne(command); break;
        case kZDRStorageCommandDeleteAll: deleteAll(command); break;
        case kZDRStorageCommandDeleteBulk: deleteBulk(command); break;
        case kZDRStorageCommandTransactionBegin: transBegin(command); break;
        case kZDRStorageCommandTransactionCommit: transCommit(command); break;
        case kZDRStorageCommandTransactionRollback: transRollback(command); break;
        case kZDRStorageCommandLoadState: loadState(command); break;
        default:
            SC_LOG_ERR("Invalid message received.");
            throw platform::Exception("Invalid switch argument",
                                      "ZDRKVStore: Unknown command: " + std::to_string(command.type()));
    }
}

ZDRHashDatabaseTuning ZDRTCKVStore::tuningFor(ZDRStorageDescriptor::RecordSize recordSize) {
    return recordSize == ZDRStorageDescriptor::RecordSize::Large ? ZDRHashDatabaseTuning::largeRecordStore()
                                                                 : ZDRHashDatabaseTuning::keyValueStore();
}

ZDRKVDatabase* ZDRTCKVStore::createDB(uint32_t domainId, const ZDRResource& resource, bool checkFile) {
    const auto& descriptor = *resource.storageDescriptor();
    const uint32_t storeId = descriptor.storeId();
    const std::string& resourceName = resource.name();
    uint64_t id = (uint64_t(domainId) << 32) | storeId;
    if (auto it = dbs_.find(id); it != dbs_.end()) {
        auto& file = it->second->hashDatabase();
        // A handle that met a cut answers CutShort without a system call, so it is never left to the later look.
        if (lookLater_ && !file.cutWhileOpen()) return it->second.get();
        if (keptAfterLook(id, *it->second, checkFile ? file.fileState() : file.fileStateIfDue(), resourceName))
            return it->second.get();
        // Closed: a new, empty one (the file set aside) or the one written back is opened below.
    }
    std::string path = pathConfig_->storeFilePathForDomainWithFormat(domainId, storeId,
                                                                     std::to_string(int32_t(storeId)) + ".dat");
    std::unique_ptr<ZDRHashDatabase> hdb;
    std::string error;
    const ZDRHashDatabaseTuning tuning = tuningFor(descriptor.recordSize());
    // The store's file there while copies wait: it was opened since they were kept (the keep took the file).
    bool openedSinceKept = false;
    // Opened since, and yet its record of deletions gone: what was deleted before this opening is not known.
    bool deletionsKnown = true;
    if (unmoved_.count(path)) {
        lastOpenError_ = "damaged, and kept in place until the next start since it cannot be moved aside";
        return nullptr;
    }
    if (!checked_.count(path)) {
        ZDRDomainRepair::finishWriteBack(path);
        if (auto copies = keptAsideCopies(path); !copies.empty()) {
            keptAside_[path] = std::move(copies);
            std::error_code ec;
            openedSinceKept = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
            deletionsKnown = !openedSinceKept || std::filesystem::exists(std::filesystem::symlink_status(remadeMark(path), ec));
        }
        noteIfMissing(path, domainId, resource);
    }
    if (auto damage = ZDRDomainRepair::hashDatabaseDamage(path))
        repairDamaged(path, domainId, resourceName, *damage, resource.id());
    auto opened = ZDRHashDatabase::OpenResult::Failed;
    if (!unmoved_.count(path)) opened = ZDRHashDatabase::open(path, tuning, hdb, &error);
    if (opened == ZDRHashDatabase::OpenResult::Failed && openFailedOnDamage(error)) {
        repairDamaged(path, domainId, resourceName, error, resource.id());
        if (!unmoved_.count(path)) opened = ZDRHashDatabase::open(path, tuning, hdb, &error);
    }
    if (unmoved_.count(path)) {
        lastOpenError_ = "damaged, and kept in place until the next start since it cannot be moved aside";
        return nullptr;
    }
    switch (opened) {
        case ZDRHashDatabase::OpenResult::Opened:
            lastOpenError_.clear();
            if (unlisted_.erase(path)) listMadeStore(path);
            break;
        case ZDRHashDatabase::OpenResult::CannotCreateDirectories:
            // Kept unopened: every later command on it fails in the library until the store is made anew.
            SC_LOG_ERR("db cannot create dirs");
            break;
        case ZDRHashDatabase::OpenResult::Failed:
            if (error.rfind("db open", 0) == 0) SC_LOG_ERR(error + ": " + path);
            else SC_LOG_WNG(error);
            lastOpenError_ = error;
            return nullptr;  // the next command tries again
    }
    std::error_code synced;
    if (std::filesystem::exists(pathConfig_->syncStatePathForDomain(domainId), synced)) syncedAtOpening_.insert(id);
    auto db = std::make_unique<ZDRKVDatabase>(std::move(hdb));
    // Before anything reads the store in this run, so that what is read holds them; tried once a run.
    if (auto kept = keptAside_.find(path); kept != keptAside_.end() && opened == ZDRHashDatabase::OpenResult::Opened) {
        // Listed again: a copy kept at this very opening (the store found damaged again) is newer than those
        // listed before it, and its records must win over theirs.
        const auto copies = keptAsideCopies(path);
        keptAside_.erase(kept);
        if (!bringBackKeptAside(*db, domainId, resource.id(), copies, openedSinceKept)) {
            // The failed write left the handle refusing writes: closed (which rolls the merge back whole) and opened
            // again, as after any write the disk had no room for.
            db.reset();
            if (ZDRHashDatabase::open(path, tuning, hdb, &error) != ZDRHashDatabase::OpenResult::Opened) {
                SC_LOG_ERR(error + ": " + path);
                lastOpenError_ = error;
                return nullptr;  // the next command tries again
            }
            db = std::make_unique<ZDRKVDatabase>(std::move(hdb));
        }
    }
    // While copies wait, what is deleted from the store is remembered beside it, so that it does not come back.
    if (opened == ZDRHashDatabase::OpenResult::Opened && markRemade(path))
        db->rememberDeletionsIn(remadeMark(path), deletionsKnown);
    auto* raw = db.get();
    dbs_.emplace(id, std::move(db));
    return raw;
}

bool ZDRTCKVStore::keptAfterLook(uint64_t id, ZDRKVDatabase& db, ZDRHashDatabase::FileState state,
                                 const std::string& resourceName) {
    switch (state) {
        case ZDRHashDatabase::FileState::Sound: return true;
        case ZDRHashDatabase::FileState::CutShort: setAsideCutShort(id, resourceName); return false;
        case ZDRHashDatabase::FileState::Deleted:
            if (!writtenBackIfDeleted(id, db)) return true;
            dbs_.erase(id);  // the deleted file closed; its path is opened again at the next command
            return false;
    }
    return true;
}

ZDRKVDatabase* ZDRTCKVStore::databaseFor(ZDRStorageCommand& command) {
    const auto& resource = command.resource();
    if (!resource || !resource->storageDescriptor()) return nullptr;
    const bool lookFirst = command.type() == kZDRStorageCommandTransactionCommit ||
                           (command.type() == kZDRStorageCommandLoadState &&
                            static_cast<const ZDRStorageCommandLoadState&>(command).lookAtFileFirst());
    ZDRKVDatabase* db = createDB(command.domainId(), *resource, lookFirst);
    if (!db) return nullptr;
    inUse_ = db;
    if (!db->ownerResource) {
        db->ownerResource = resource->id();
    } else if (*db->ownerResource != resource->id() && !db->sharedByResources) {
        db->sharedByResources = true;
        SC_LOG_ERR("Store " + std::to_string(int32_t(resource->storageDescriptor()->storeId())) + " of domain " +
                   std::to_string(int32_t(command.domainId())) + " is used by resources " +
                   std::to_string(*db->ownerResource) + " and " + std::to_string(resource->id()) +
                   "; store ids must not be shared");
    }
    return db;
}

platform::ErrorPtr ZDRTCKVStore::noDatabase(const std::string& text) const {
    // Why the store's file could not be opened (a full disk names itself), when an opening failed.
    return storageFailure(lastOpenError_.empty() ? text : text + ": " + lastOpenError_);
}

bool ZDRTCKVStore::refuseShared(ZDRStorageCommand& command, ZDRKVDatabase& db) {
    if (!db.sharedByResources) return false;
    command.ackNOK(storageFailure("Store shared by several resources: cannot tell their records apart"));
    return true;
}

void ZDRTCKVStore::load(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandLoad&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(storageFailure("Resource type not found"));
    auto key = storekeys::recordKey(command.resource()->keyClazz(), *command.key());
    if (!key) return command.ackNOK(makeStorageError(kZDRStorageErrorNotFound, "Resource not found"));
    ZDRKVDatabase::Loaded loaded;
    switch (db->load(*key, loaded)) {
        case ZDRKVDatabase::LoadResult::Found: {
            uint32_t time = loaded.time;
            ZDRData data = objectData(loaded);
            std::shared_ptr<ZDRSerializable> decoded;
            if (setAsideIfUnreadable(command, *command.key(), *db, data, decoded))
                return command.ackNOK(makeStorageError(kZDRStorageErrorNotFound, "Resource not found"));
            command.ackOKWithData(std::move(data), time, std::move(decoded));
            break;
        }
        case ZDRKVDatabase::LoadResult::NotFound:
            command.ackNOK(makeStorageError(kZDRStorageErrorNotFound, "Resource not found"));
            break;
        case ZDRKVDatabase::LoadResult::Failed:
            command.ackNOK(storageFailure(withCode("Cannot read resource", db->errorCode())));
            break;
    }
}

// A record of a resource fetched from an address that cannot be read as its object (a picture cut short, bytes
// that are no picture) is removed and answered as missing, so that it is fetched again, as the file store does
// with its files; once a run per record, so that a server sending the same bad bytes is not asked for ever.
// The object read to find that out is handed on, so that the record is decoded once a load, not twice.
bool ZDRTCKVStore::setAsideIfUnreadable(ZDRStorageCommand& command, const ZDRIdent& key, ZDRKVDatabase& db,
                                        const ZDRData& data, std::shared_ptr<ZDRSerializable>& decoded) {
    const auto& resource = *command.resource();
    if (!(resource.url() || resource.bulkURL()) || resource.cryptKey()) return false;
    const ZDRStorageCommandLoadStore* load = &typeid(command) == &typeid(ZDRStorageCommandLoad)
                                                 ? static_cast<const ZDRStorageCommandLoad*>(&command)
                                                 : dynamic_cast<const ZDRStorageCommandLoadStore*>(&command);
    if (load && load->cryptKey()) return false;
    auto reading = ZDRDomainRepair::readRecord(resource, data);
    if (!reading.damage) {
        decoded = std::move(reading.object);
        return false;
    }
    const std::string& damage = *reading.damage;
    std::string name = std::to_string(int32_t(command.domainId())) + "/" + std::to_string(resource.id()) + "/" +
                       key.identifier();
    if (!refetched_.insert(name).second) return false;
    auto forms = storekeys::kvKeyForms(resource.keyClazz(), key);
    if (!forms) return false;
    db.remove(*forms, false);
    SC_LOG_ERR("Damaged record " + resource.name() + " " + key.identifier() + " in " +
               db.hashDatabase().path() + " removed: " + damage + "; lost: this " + resource.name() +
               " until it is fetched again");
    return true;
}

void ZDRTCKVStore::loadState(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandLoadState&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(storageFailure("Resource type not found"));
    auto key = storekeys::recordKey(command.resource()->keyClazz(), *command.key());
    if (!key) return command.ackOKWithAvailability(1);
    ZDRKVDatabase::Loaded loaded;
    switch (db->load(*key, loaded)) {
        case ZDRKVDatabase::LoadResult::Found: command.ackOKWithAvailability(0, loaded.time); break;
        case ZDRKVDatabase::LoadResult::NotFound: command.ackOKWithAvailability(1); break;
        case ZDRKVDatabase::LoadResult::Failed:
            command.ackNOK(storageFailure(withCode("Cannot read resource", db->errorCode())));
            break;
    }
}

void ZDRTCKVStore::loadBulk(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandLoadBulk&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (loadBulk)"));
    const auto& keyClass = command.resource()->keyClazz();
    const uint32_t now = clock_->secondsSince1970();
    for (const auto& key : command.keys()) {
        auto recordKey = storekeys::recordKey(keyClass, *key);
        ZDRKVDatabase::Loaded loaded;
        auto result = recordKey ? db->load(*recordKey, loaded) : ZDRKVDatabase::LoadResult::NotFound;
        switch (result) {
            case ZDRKVDatabase::LoadResult::Found: {
                uint32_t time = loaded.time;
                command.addData(objectData(loaded), key, time, now);
                break;
            }
            case ZDRKVDatabase::LoadResult::NotFound:
                command.addError(makeStorageError(kZDRStorageErrorNotFound, ""), key);
                break;
            case ZDRKVDatabase::LoadResult::Failed:
                command.addError(storageFailure(withCode("Cannot read resource", db->errorCode())), key);
                break;
        }
    }
    command.ackOK();
}

void ZDRTCKVStore::loadAll(ZDRStorageCommand& command, bool keysOnly) {
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase(keysOnly ? "Cannot get DB (loadAllKeys)" : "Cannot get DB (loadAll)"));
    if (refuseShared(command, *db)) return;
    const auto& resource = *command.resource();
    const auto recordKeys = db->keys(resource.hasVariants());
    if (!recordKeys)
        return command.ackNOK(
            storageFailure(withCode("Cannot list the instances of " + resource.name(), db->errorCode())));
    std::vector<ZDRIdentPtr> keys;
    for (const auto& recordKey : *recordKeys) {
        ZDRIdentPtr key = storekeys::keyFromRecordKey(resource.keyClazz(), recordKey);
        if (!key) {
            SC_LOG_WNG("Skipping a record whose key cannot be read back (" + std::to_string(recordKey.size()) +
                       " bytes)");
            continue;
        }
        if (keysOnly) {
            keys.push_back(std::move(key));
            continue;
        }
        ZDRKVDatabase::Loaded loaded;
        if (db->load(recordKey, loaded) != ZDRKVDatabase::LoadResult::Found)
            return command.ackNOK(storageFailure("No value found for key."));
        static_cast<ZDRStorageCommandLoadAll&>(command).addData(objectData(loaded), key);
    }
    if (keysOnly) static_cast<ZDRStorageCommandLoadAllKeys&>(command).ackOKWithKeys(std::move(keys));
    else command.ackOK();
}

void ZDRTCKVStore::store(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandStore&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (store)"));
    auto key = storekeys::kvKeyForms(command.resource()->keyClazz(), *command.key());
    if (!key) return command.ackNOK(storageFailure("Cannot store (key is not a number)"));
    const ZDRData& data = command.data();
    if (db->store(*key, clock_->secondsSince1970(), data.data(), data.size(), command.deleteVariants(), command.trackChanges()))
        command.ackOK();
    else
        command.ackNOK(tckvWriteFailure("Cannot store", *db));
}

void ZDRTCKVStore::storeBulk(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandStoreBulk&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (storeBulk)"));
    bool own = command.autocommit() && !db->inTransaction();
    if (own && !db->transactionBegin(true))
        return command.ackNOK(tckvWriteFailure("Cannot begin bulk transaction", *db));
    const auto& keyClass = command.resource()->keyClazz();
    uint32_t now = clock_->secondsSince1970();
    platform::ErrorPtr error;
    for (const auto& [key, data] : command.data()) {
        auto forms = storekeys::kvKeyForms(keyClass, *key);
        if (!forms || !db->store(*forms, now, data.data(), data.size(), command.deleteVariants(),
                                 command.trackChanges())) {
            // A store refused because its deletions could not be remembered names why, as a full disk when it is.
            error = db->hashDatabase().diskFull() || !db->deletionsError().empty()
                        ? tckvWriteFailure("Cannot store instance (storeBulk): " + key->identifier(), *db)
                        : storageFailure("Cannot store instance (storeBulk): " + key->identifier());
            break;
        }
    }
    if (own) {
        if (error) {
            if (!db->transactionRollback())
                SC_LOG_WNG("Cannot rollback transaction: " + std::to_string(db->errorCode()));
        } else if (!db->transactionCommit()) {
            error = tckvWriteFailure("Cannot commit bulk transaction", *db);
        }
    }
    if (error) command.ackNOK(error);
    else command.ackOK();
}

void ZDRTCKVStore::deleteOne(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandDelete&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (delete)"));
    auto forms = storekeys::kvKeyForms(command.resource()->keyClazz(), *command.key());
    if (forms && !db->remove(*forms, command.trackChanges()))
        return command.ackNOK(tckvWriteFailure("Cannot delete instance: " + command.key()->identifier(), *db));
    command.ackOK();  // also when nothing was there
}

void ZDRTCKVStore::deleteBulk(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandDeleteBulk&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (deleteBulk)"));
    const auto& keyClass = command.resource()->keyClazz();
    for (const auto& key : command.keys()) {
        auto forms = storekeys::kvKeyForms(keyClass, *key);
        if (forms && !db->remove(*forms, command.trackChanges()))
            return command.ackNOK(
                tckvWriteFailure("Cannot delete instance (deleteBulk): " + key->identifier(), *db));
    }
    command.ackOK();
}

void ZDRTCKVStore::deleteAll(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandDeleteAll&>(base);
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (deleteAll)"));
    if (refuseShared(command, *db)) return;
    const auto& resource = *command.resource();
    std::vector<ZDRIdentPtr> keys;
    auto removed = db->removeAll(resource.hasVariants(), command.trackChanges());
    if (!removed) return command.ackNOK(tckvWriteFailure("Cannot delete all instances of " + resource.name(), *db));
    for (const auto& recordKey : *removed)
        if (auto key = storekeys::keyFromRecordKey(resource.keyClazz(), recordKey)) keys.push_back(std::move(key));
    command.ackOKWithKeys(std::move(keys));
}

void ZDRTCKVStore::transBegin(ZDRStorageCommand& command) {
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (transBegin)"));
    if (db->transactionBegin()) command.ackOK();
    else command.ackNOK(tckvWriteFailure("Cannot begin bulk transaction", *db));
}

void ZDRTCKVStore::transCommit(ZDRStorageCommand& command) {
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (transCommit)"));
    db->hashDatabase().checkFileAtNextUse();  // a file deleted during the transaction is written back next
    if (db->transactionCommit()) command.ackOK();
    else command.ackNOK(tckvWriteFailure("Cannot commit transaction", *db));
}

void ZDRTCKVStore::transRollback(ZDRStorageCommand& command) {
    ZDRKVDatabase* db = databaseFor(command);
    if (!db) return command.ackNOK(noDatabase("Cannot get DB (transRollback)"));
    if (!db->inTransaction()) return command.ackOK();  // nothing to roll back (closed since, which rolled it back)
    db->hashDatabase().checkFileAtNextUse();  // as after a commit
    if (db->transactionRollback()) command.ackOK();
    else command.ackNOK(tckvWriteFailure("Cannot abort transaction", *db));
}
