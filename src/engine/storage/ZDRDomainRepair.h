#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZDRCorePathConfig;
class ZDRData;
class ZDRResource;
class ZDRSerializable;
class ZDRStorage;

// What the engine does with data it can no longer trust (a damaged store file, a damaged index file, a
// commit cut off between two stores): the damaged file is moved aside, and the domain is marked so that its
// next sync is a full one, which replaces everything the domain holds.
//
// The mark is the file "state.full" beside the domain's sync state, so it outlives the process. It holds a
// token that changes with every new mark: the sync notes the token when it starts, and removes the mark when
// a full sync of the domain commits only if the token is still the same. Damage found while a sync runs thus
// still forces the next one. Every function may be called from any thread.
namespace ZDRDomainRepair {

// Marks the domain (a new token). Logs only when the mark cannot be written: the repair that marks logs what
// was lost (one line per repaired file, see moveAside). A mark that cannot be written (false) counts all the same
// for the rest of the run: fullSyncMark answers it (and tries to write it again), so the next sync is a full one.
// `changesLost`: the record of the domain's local changes not yet sent was lost with it (a changes file damaged or
// missing); the mark says so until the full sync commits, and a later mark of the domain keeps saying it.
bool markForFullSync(const ZDRCorePathConfig& paths, uint32_t domainId, const std::string& reason,
                     bool changesLost = false);
// Whether the mark (a token fullSyncMark answered) says the domain's record of local changes was lost.
bool marksLostChanges(const std::string& token);
// The token of the domain's mark; none when the domain is not marked. Something at the mark's place that cannot be
// read (a folder) is a mark too, which clearFullSyncMark removes with the token answered for it.
std::optional<std::string> fullSyncMark(const ZDRCorePathConfig& paths, uint32_t domainId);
// Removes the mark when it still holds the token.
void clearFullSyncMark(const ZDRCorePathConfig& paths, uint32_t domainId, const std::string& token);
// Tries once more to write every mark that is still held in memory only (markForFullSync could not write it), as
// the application ends: one lost with the process would leave its domain short with no full sync coming. True
// when none is left unwritten; each that still cannot be written is logged.
bool writeHeldMarks();

// Renames a damaged file (or whatever stands in its place, a folder too) to "<path>.damaged-<seconds since
// 1970>[-n]" beside it, so that a new one can be made and the old one is kept for inspection, with its
// companions (files that belong to it, such as a transaction log: "<target><their suffix>"). Only that newest copy
// is kept: the older copies of the path and their companions are removed (platform::setaside::removeOlder). Logs
// exactly one line naming the file, why, `lost` (what the user or the catalogue lost until it is brought back),
// and how many older copies were removed (naming any that could not be). False
// (logged) when it could not be moved; then it is deleted, since a damaged file left in place would be opened
// again.
bool moveAside(const std::string& path, const std::string& reason, const std::string& lost);
// `movedTo` (when given) learns the name the file was moved to. With `keepUnmoved`, a file that cannot be moved
// stays where it is with its companions (a store of records kept nowhere else: deleting it would lose what a later
// salvage can still read), and the caller must not open it.
bool moveAside(const std::string& path, const std::string& reason, const std::string& lost,
               const std::vector<std::string>& companions, std::string* movedTo = nullptr, bool keepUnmoved = false);

// Whether moveAside was called for the path since the last call for it (its line then named what was lost): a
// file missing after that is no second loss. Forgets the path.
bool takeMovedAside(const std::string& path);

// Checks the header of a Tokyo Cabinet hash database file before the library opens it (the library trusts
// it: a zeroed header makes it ask for an absurd allocation, a cut-off file fails every later write). None
// when the file is missing or looks sound; else what is wrong. An empty file is damage: the library writes
// its header when it makes a file, so a store that held records and now holds none was cut off. So is a
// folder (or anything but a file) in its place. Beside the log of a transaction left open, the header is left to
// the library's rollback; a log cut off is damage (ZDRHashDatabase::unfinishedTransactionDamage).
std::optional<std::string> hashDatabaseDamage(const std::string& path);
// Before a hash database file's first opening in a run: what a write-back cut off by the end of the process left
// beside it ("<path>.back", ZDRHashDatabase::writeBack) is taken in. When nothing is at the path and the copy is
// whole (its header, written last, there and sound, every record readable), it is renamed into place: the file's
// records are back, with one log line. A copy that is not whole, or one beside a file at the path (which was made
// since, and is newer), is set aside (moveAside), so that nothing is opened from it; a missing file is then told as
// such by its store. A whole copy that cannot be renamed is left for the next start. Does nothing while this
// process has the path open. Answers whether the file was put back.
bool finishWriteBack(const std::string& path);

// Whether an error code of the library says that the file's contents are damaged (bad meta data, a bad
// record header, a read beyond the end).
bool isDamageCode(int code);
// Whether a failed opening ("db open error: <the library's text>") failed on damage.
bool isDamageOpenError(const std::string& error);
// Why a stored record cannot be read as an object of its resource's class (its reader throws or gives none,
// or the stored-record check of its class finds it damaged); none when it can, or when the class has no reader.
std::optional<std::string> recordDamage(const ZDRResource& resource, const ZDRData& data);
// The same check, keeping what it read: the object (none when the class has no reader or the record is damaged),
// so that whoever asked for the record need not decode it a second time.
struct RecordReading {
    std::optional<std::string> damage;
    std::shared_ptr<ZDRSerializable> object;
};
RecordReading readRecord(const ZDRResource& resource, const ZDRData& data);
// Why a stored record of a value class (by its name) is damaged although the class's reader takes it; none
// when it is sound. A reader that takes any bytes on purpose (a document is every byte it is given) cannot tell
// a transfer cut off on its way from a short record; the stores, which keep what was fetched whole, can.
using StoredRecordCheck = std::function<std::optional<std::string>(const ZDRData& record)>;
// Sets (or with none, removes) the check of a value class's stored records; recordDamage applies it.
void setStoredRecordCheck(const std::string& className, StoredRecordCheck check);
// Moves the file of a named object of the storage (ZDRStorage::loadSerializable) that cannot be read aside
// (moveAside), so that a new one is stored in its place. False when nothing was there to move.
bool setNamedObjectAside(const ZDRStorage& storage, const std::string& name, const std::string& reason,
                         const std::string& lost);
// Moves a damaged database file aside, with its transaction log when there is one, in one log line (moveAside).
// Answers the name it was moved to; none when it could not be moved (it was deleted, or with `keepUnmoved` left in
// place, see moveAside).
std::optional<std::string> setDatabaseAside(const std::string& path, const std::string& reason,
                                            const std::string& lost, bool keepUnmoved = false);

// The stores made in a domain, listed in "stores.made" in its folder ("<store>/<file>", one a line) so that a
// store's file found missing later is known to have been deleted rather than never made. Only whole lines that
// name a store ("<id>/<id>.<extension>") count: a line cut off by a failed write (of an older build, which
// appended) or damaged bytes name none, so they cannot make every start sync for a store that never was.
std::vector<std::string> madeStores(const std::string& domainDir);
// Adds a store to the list after its file was made. The list is written whole to a new file that replaces the old
// one, so a failed write (a full disk) leaves the old list as it was and names no store that was never made. False
// with `error` set when it cannot be written; the store is then added when it is next opened in a later run.
bool noteStoreMade(const std::string& domainDir, const std::string& store, std::string* error = nullptr);
// The same list kept beside the domain's folder ("<domain>.stores.made" in the folder that holds it), written with the
// one inside: when the whole folder is deleted, its list goes with it, and only this copy still tells that stores
// were made there (and so are lost, not new). A folder made anew starts its list from this copy, so that the stores
// not opened in that run are told lost when they are. noteStoreMade writes it also for a store the list inside names
// already (listed by a build that kept no copy beside). Removed with the folder where the engine deletes it on purpose.
std::vector<std::string> madeStoresBeside(const std::string& domainDir);
std::string madeStoresBesidePath(const std::string& domainDir);
// A third copy kept outside the folder that holds the domains' folders and the copies beside them (the documents
// folder: "<folder>.<resources>.<domain>.stores.made" beside it), written with the other two: when that whole folder
// is deleted, the basket, the lists and the profile with it, only this copy still tells that stores were made. Empty
// path (no copy) for a domain folder too near the root to have a place outside. Removed with the copy beside.
std::vector<std::string> madeStoresOutside(const std::string& domainDir);
std::string madeStoresOutsidePath(const std::string& domainDir);
// Removes the copies outside of every domain in `resourcesDir` (the folder of the domains' folders), for a caller
// that deletes that whole folder on purpose; before it deletes the folder, so that a deletion cut off by the end of
// the process is not taken for a loss of the stores later.
void forgetMadeStoresOutside(const std::string& resourcesDir);
// The folder that holds the domain's folder's parent (the documents folder), named when it was deleted whole.
std::string madeStoresHolder(const std::string& domainDir);

// Whether the domain's sync state says a sync was committed (whatever the marks say). Read only: a damaged state
// is left to the sync, which sets it aside.
bool hasCommittedSync(const ZDRCorePathConfig& paths, uint32_t domainId);

// Data kept on this device only that a repair lost (a damaged store set aside, a store file found missing): the
// stores log it, and the interface tells the user. Kept until a new key-value store starts (a new engine), so
// that a screen made after the repair still learns of it; a watcher also hears of later ones, on the thread of
// the repair.
struct DeviceDataLoss {
    uint32_t domainId = 0;
    uint32_t resourceId = 0;
    bool partly = false;  // the whole records of a damaged store were kept, the rest is lost
    // A damaged store whose whole records could not be written into a new one (no room): they are KeptAside in the
    // copy set aside and come back at the store's first opening in a later run, which notes them BroughtBack when
    // every record came back (otherwise a loss, partly or not). BackDeletionsUnknown: records came back while the
    // record of what was deleted since they were kept is lost or damaged, so some deleted since may be back too
    // (told beside a loss of the rest, or in place of BroughtBack).
    enum class Records { Lost, KeptAside, BroughtBack, BackDeletionsUnknown } records = Records::Lost;
};
void noteDeviceDataLost(const DeviceDataLoss& loss);
std::vector<DeviceDataLoss> deviceDataLosses();
// Installs a watcher of later losses beside any others (the notice that tells the user, and each holder of records
// in memory that writes them back into the store made anew); answers its token, and in `before` the losses noted
// before it. unwatchLosses removes the watcher of that token. A watcher may hear a loss once more after it is
// removed, when the loss was being told as it was.
uint64_t watchLosses(std::function<void(const DeviceDataLoss&)> observer, std::vector<DeviceDataLoss>& before);
void unwatchLosses(uint64_t token);
// Forgets the losses noted (a new engine starts over the stores as they are now).
void forgetDeviceDataLosses();

}  // namespace ZDRDomainRepair
