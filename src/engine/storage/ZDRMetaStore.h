#pragma once
#include "platform/Clock.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ZDRCorePathConfig.h"
#include "engine/actors/ZDRActor.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRMetaRecords.h"
#include "foundation/ZDRIdent.h"

class ZDRStorageCommand;
class ZDRResource;

// The meta store: the bookkeeping the object stores do not do. When each object of a size-limited resource
// was last stored or loaded ("access.dat", for pruning), which objects changed on the device since the last
// upload ("changes.dat", for two-way sync), in which order objects were created ("order.dat", for resources
// that keep insertion order), and the installation's version counter ("meta.dat" in the documents
// directory). Records are laid out as in ZDRMetaRecords.h.
//
// The actor "StoreMeta" with one thread at priority 0.0. The main store sends it copies of successful results
// (nothing goes back) and the commands only it handles (sorting, prune, load and commit of modifications,
// deleting stores), which go back to the main store.
//
// Pruning reads "access.dat" here, on the store's own thread, and hands the deletions to a background thread
// that sends them to the main store as ordinary delete commands; it stops when the store quits.
//
// Damaged files. Each file is checked before the library opens it (ZDRDomainRepair::hashDatabaseDamage), once
// what a write-back cut off by the end of the process left beside it was taken in (ZDRDomainRepair::finishWriteBack),
// and after every command the library's error codes are looked at. A damaged file is moved aside and an empty
// one takes its place. A domain file's domain is marked for a full sync, which stores every object again and
// so rebuilds the access times and the creation records of what the server holds; what a damaged "changes"
// file recorded (local changes not yet uploaded) is lost, and the log says so. The version counter never goes
// back: opening a domain's "changes" or "order" file raises it above every version recorded there, so a
// damaged "meta.dat" is rebuilt from the domains' records. A "changes" file missing at its first opening in a run
// while its domain holds a committed sync was deleted: that is logged and the domain marked the same way.
//
// A full disk. After a write it had no room for, the library refuses every later write on that handle. Such a
// handle is closed after the command (a domain's file opens again at its next use, "meta.dat" at once), and what
// could not be written stays in memory and is written at the next command that finds room: a change recorded
// for upload is not lost while the process runs. Until then the domain's upload is refused (loadModified
// answers "disk full"), so that no change is left out of it unseen; a commit whose records could not all be
// written answers the same.
class ZDRMetaStore : public ZDRSingleDelegateActor {
public:
    // metaFilePath: "meta.dat"; empty for "<documents>//resources/meta.dat".
    ZDRMetaStore(std::weak_ptr<ZDRMultiDelegateActor> store, std::shared_ptr<const ZDRCorePathConfig> pathConfig,
                 std::string metaFilePath = {}, std::shared_ptr<platform::Clock> clock = nullptr);
    ~ZDRMetaStore() override;

    double threadPriority() const override { return 0.0; }
    void quit() override;

    uint64_t version() const { return version_->version(); }
    // "%c%c": 'G' global, 'L' other stored scope, '_' no order record; then 'u' update, 'd' other change, '_'
    // none. For diagnostics; call on the store's thread (or while it has no work).
    std::string stateStringForIdent(const ZDRIdent& key, uint32_t domainId, const ZDRResource& resource);

    // The work of one command without the trip through the queue; answers whether the command goes back.
    bool doProcess(ZDRStorageCommand& command);

protected:
    void process(const std::shared_ptr<ZDRMessage>& message) override;

private:
    ZDRHashDatabase* database(uint32_t domainId, MetaType type);
    std::string pathFor(uint32_t domainId, MetaType type) const;
    // Opens a file, setting it aside first when it is damaged (domainId: none for "meta.dat"); `missing`, when
    // given, tells whether no file stood there (once a write-back cut off was finished).
    ZDRHashDatabase::OpenResult openDatabase(const std::string& path, const ZDRHashDatabaseTuning& tuning,
                                             std::optional<uint32_t> domainId, MetaType type,
                                             std::unique_ptr<ZDRHashDatabase>& db, std::string& error,
                                             bool* missing = nullptr);
    void setAside(const std::string& path, std::optional<uint32_t> domainId, MetaType type,
                  const std::string& reason);
    // (Re)opens "meta.dat"; the counter goes on from at least `carried`. With `retry`, a file whose version
    // record cannot be read is set aside and opened once more.
    void openMetaFile(uint64_t carried, bool retry);
    void raiseVersionFrom(ZDRHashDatabase& db);
    // Sets aside every open file whose library reported damage during the last command.
    void checkDamage();
    // Writes back every open file deleted while open, with every record it holds (ZDRHashDatabase::writeBack);
    // with `reopen` the path is opened again (a domain's file at its next use), else the handles stay as they are.
    // Sets aside every open file cut short while open, before the library reads the part cut off, or after a command
    // that met it. With `reopen` (at a command) a file is looked at once in the check's interval
    // (ZDRHashDatabase::fileStateIfDue), without (at the close) always.
    void writeBackDeletedFiles(bool reopen);
    bool doProcessCommand(ZDRStorageCommand& command);
    static uint64_t fileId(uint32_t domainId, MetaType type) { return (uint64_t(domainId) << 32) | uint32_t(type); }
    // Puts `value` at `key` of the domain file `id` (`db`), or removes the key (nullopt; a key that is not there
    // is removed). A write that fails is kept for writeUnwritten and noted for the command's answer.
    bool write(uint64_t id, ZDRHashDatabase& db, const std::string& key, std::optional<std::string> value);
    // The record at `key`, a write still kept in memory first.
    std::optional<std::string> read(uint64_t id, ZDRHashDatabase& db, const std::string& key);
    // Writes what earlier commands could not; what still finds no room stays.
    void writeUnwritten();
    // Whether a change or creation record of the domain waits in memory.
    bool hasUnwrittenChanges(uint32_t domainId) const;
    // Forgets kept writes of a domain (all of its files, or the records of one resource).
    void forgetUnwritten(uint32_t domainId, std::optional<uint32_t> resourceId);
    // Closes every handle the library refuses writes on; "meta.dat" is opened again at once.
    void closeRefusingHandles();
    std::optional<std::string> metaKey(const ZDRResource& resource, const ZDRIdent& key);
    ZDRIdentPtr keyFromMetaKey(const ZDRResource& resource, std::string_view metaKey);

    void touch(uint32_t domainId, const ZDRResource& resource, const std::vector<ZDRIdentPtr>& keys);
    void setTime(uint32_t domainId, const ZDRResource& resource, const std::vector<ZDRIdentPtr>& keys);
    void removeTime(uint32_t domainId, const ZDRResource& resource, const std::vector<ZDRIdentPtr>& keys);
    void bookkeepChange(ZDRStorageCommand& command, ChangeType change, const std::vector<ZDRIdentPtr>& keys);
    void setModified(ChangeType change, uint32_t domainId, const ZDRResource& resource, bool trackChanges,
                     const std::vector<ZDRIdentPtr>& keys);
    void setCreated(ChangeType change, uint32_t domainId, const ZDRResource& resource, bool trackChanges,
                    const std::vector<ZDRIdentPtr>& keys);
    uint64_t creationVersion(ZDRHashDatabase* order, const ZDRResource& resource, const ZDRIdent& key);
    void sortByCreation(ZDRHashDatabase* order, const ZDRResource& resource, std::vector<ZDRIdentPtr>& keys);

    void sortKeys(ZDRStorageCommand& command);
    void storeBookkeeping(ZDRStorageCommand& command);
    void deleteAll(ZDRStorageCommand& command);
    void prune(ZDRStorageCommand& command);
    // Removes the access records of file-store objects whose file is gone, and their keys from `keys`.
    void forgetGoneObjectFiles(ZDRHashDatabase& access, uint32_t domainId,
                               const std::map<uint32_t, std::shared_ptr<const ZDRResource>>& limited,
                               std::vector<std::string>& keys);
    void loadModified(ZDRStorageCommand& command);
    void commitModified(ZDRStorageCommand& command);
    void deleteStores(ZDRStorageCommand& command);

    const std::weak_ptr<ZDRMultiDelegateActor> store_;
    const std::shared_ptr<const ZDRCorePathConfig> pathConfig_;
    std::string metaFilePath_;
    std::unordered_map<uint64_t, std::unique_ptr<ZDRHashDatabase>> dbs_;
    // The domain files opened in this run: only a file missing at its first opening was deleted between runs.
    std::set<uint64_t> openedInRun_;
    std::map<uint32_t, uint64_t> commitVersions_;
    std::map<uint32_t, std::map<uint32_t, std::vector<ZDRIdentPtr>>> commitDeletes_;
    std::unique_ptr<ZDRHashDatabase> metaDB_;
    std::unique_ptr<ZDRMetaVersion> version_;
    // Writes the disk had no room for, by file (fileId), key and value (nullopt: a removal).
    std::map<uint64_t, std::map<std::string, std::optional<std::string>>> unwritten_;
    // Files whose handle failed a write and refuses the rest, each with whether for want of space; closed after
    // the command.
    std::map<uint64_t, bool> refusing_;
    // Whether a write of the command under way failed, and whether for want of space.
    bool writeFailed_ = false;
    bool writeFailedForSpace_ = false;
    bool unwrittenForSpace_ = false;  // what unwritten_ holds found no room
    std::set<std::string> writeBackRefused_;  // files deleted while open that could not be written back
    const std::shared_ptr<platform::Clock> clock_;  // access times and "now" in age limits
    // Set when the store quits: a running prune stops sending deletions.
    const std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
};
