#include "engine/storage/ZDRMetaStore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "engine/core/ZDRResource.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "foundation/ZDRThread.h"
#include "platform/Exception.h"
#include "platform/Log.h"

namespace {
constexpr uint32_t kMetaDocumentsDirectory = 9;  // the platform's standard-directory number


bool hasSizeLimits(const ZDRResource& resource) {
    return resource.storageDescriptor() && resource.storageDescriptor()->hasSizeLimits();
}
bool tracksChangesOrOrder(const ZDRResource& resource) {
    return resource.bidiSyncMode() == 1 || resource.maintainInsertionOrder();
}
std::string u(uint32_t v) { return std::to_string(v); }

// The files under a store directory, by their path below it ("<d1>/<d2>/<name>.dat"), from one walk of its
// buckets: a few reads of each directory instead of a look-up of every object's path. A directory that cannot
// be read is left out; whoever asks looks at a file it does not find here once more on its own.
void walkFilesForMetaStore(const std::string& dir, const std::string& below, std::unordered_set<std::string>& found,
                           int depth) {
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) return;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::lstat((dir + "/" + entry->d_name).c_str(), &info) != 0) continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_REG) found.insert(below + entry->d_name);
        // Buckets two deep, and a base directory in them for the variants of one object.
        else if (type == DT_DIR && depth < 3)
            walkFilesForMetaStore(dir + "/" + entry->d_name, below + entry->d_name + "/", found, depth + 1);
    }
    ::closedir(stream);
}

std::unordered_set<std::string> filesFoundByMetaStoreWalk(const std::string& storeDir) {
    std::unordered_set<std::string> found;
    walkFilesForMetaStore(storeDir, "", found, 0);
    return found;
}

// Every key of a database; collected before anything changes it. None when the walk did not reach the last record
// (a broken one, or a handle that refuses after a full disk): a part of the keys is never taken for all of them, the
// log says why, and the damage (errorCode()) sets the file aside after the command.
std::optional<std::vector<std::string>> allKeys(ZDRHashDatabase& db) {
    std::vector<std::string> keys;
    const bool walked = db.forEachKey([&](std::string_view key) {
        keys.emplace_back(key);
        return true;
    });
    if (walked) return keys;
    SC_LOG_ERR("Cannot list the records of " + db.path() + " (" + db.errorMessage() + ", after " +
               std::to_string(keys.size()) + " keys)");
    return std::nullopt;
}
// What a command that could not list a file's records answers: the full disk named as such, not as damage.
platform::ErrorPtr walkFailure(ZDRHashDatabase& db, const std::string& what) {
    return storageFailure("Cannot list the records of " + db.path() + " (" + what + "): " + db.errorMessage(),
                          db.diskFull());
}

std::vector<ZDRIdentPtr> keysOf(const auto& dictionary) {
    std::vector<ZDRIdentPtr> keys;
    for (const auto& [key, value] : dictionary) keys.push_back(key);
    return keys;
}

// A put, or without a value a removal; a record already absent counts as removed.
bool applyRecord(ZDRHashDatabase& db, const std::string& key, const std::optional<std::string>& value) {
    return value ? db.put(key, *value) : db.out(key) || db.errorCode() == ZDRHashDatabase::notFoundCode();
}
}  // namespace

ZDRMetaStore::ZDRMetaStore(std::weak_ptr<ZDRMultiDelegateActor> store,
                           std::shared_ptr<const ZDRCorePathConfig> pathConfig, std::string metaFilePath,
                           std::shared_ptr<platform::Clock> clock)
    : ZDRSingleDelegateActor("StoreMeta", 1, std::weak_ptr<ZDRActorProtocol>(store)), store_(std::move(store)),
      pathConfig_(std::move(pathConfig)), metaFilePath_(std::move(metaFilePath)),
      clock_(clock ? std::move(clock) : platform::Clock::defaultClock()) {
    openMetaFile(0, true);
}

void ZDRMetaStore::openMetaFile(uint64_t carried, bool retry) {
    version_.reset();
    metaDB_.reset();
    std::string error;
    try {
        if (metaFilePath_.empty())
            metaFilePath_ = pathConfig_->resourcesDirPathInDirectory(kMetaDocumentsDirectory) + "meta.dat";
        if (openDatabase(metaFilePath_, ZDRHashDatabaseTuning::metaStore(1), std::nullopt, MetaType::Meta, metaDB_,
                         error) != ZDRHashDatabase::OpenResult::Opened && error.empty())
            error = "cannot create dirs";
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Without the file counting goes on in memory: orders recorded now are good for this run only.
    if (!error.empty()) SC_LOG_ERR("Cannot open meta.dat: " + error);
    bool open = metaDB_ && metaDB_->isOpen();
    version_ = std::make_unique<ZDRMetaVersion>(open ? metaDB_.get() : nullptr, carried);
    if (open && retry &&
        (version_->foundDamagedRecord() || ZDRDomainRepair::isDamageCode(metaDB_->errorCode()))) {
        uint64_t counted = std::max(version_->version(), carried);
        version_.reset();
        metaDB_.reset();
        setAside(metaFilePath_, std::nullopt, MetaType::Meta, "the version record cannot be read");
        openMetaFile(counted, false);
    }
}

void ZDRMetaStore::setAside(const std::string& path, std::optional<uint32_t> domainId, MetaType type,
                            const std::string& reason) {
    if (!domainId) {
        ZDRDomainRepair::setDatabaseAside(path, reason,
                                          "the version counter, which goes on from the largest version the domains "
                                          "have recorded");
        return;
    }
    std::string domain = std::to_string(int32_t(*domainId));
    std::string lost;
    switch (type) {
        case MetaType::Changes:
            lost = "local changes of domain " + domain + " not yet sent to the server are lost";
            break;
        case MetaType::Access: lost = "the access times of domain " + domain; break;
        default: lost = "the record order of domain " + domain; break;
    }
    ZDRDomainRepair::setDatabaseAside(path, reason, lost + "; the domain's next sync is a full one");
    ZDRDomainRepair::markForFullSync(*pathConfig_, *domainId, std::string("meta file ") + path + " was damaged",
                                     type == MetaType::Changes);
}

ZDRHashDatabase::OpenResult ZDRMetaStore::openDatabase(const std::string& path, const ZDRHashDatabaseTuning& tuning,
                                                       std::optional<uint32_t> domainId, MetaType type,
                                                       std::unique_ptr<ZDRHashDatabase>& db, std::string& error,
                                                       bool* missing) {
    ZDRDomainRepair::finishWriteBack(path);
    struct stat st{};
    if (missing) *missing = ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    // The library trusts a file's header: a cut-off file gives SIGBUS, a zeroed one an absurd allocation.
    if (auto damage = ZDRDomainRepair::hashDatabaseDamage(path)) setAside(path, domainId, type, *damage);
    auto opened = ZDRHashDatabase::open(path, tuning, db, &error);
    if (opened == ZDRHashDatabase::OpenResult::Failed && ZDRDomainRepair::isDamageOpenError(error)) {
        setAside(path, domainId, type, error);
        error.clear();
        opened = ZDRHashDatabase::open(path, tuning, db, &error);
    }
    return opened;
}

void ZDRMetaStore::raiseVersionFrom(ZDRHashDatabase& db) {
    uint64_t largest = 0;
    // Every key the walk reaches counts, also when it stops at damage (the file then goes aside after the command,
    // and the counter is carried over from what was read).
    std::vector<std::string> keys;
    db.forEachKey([&](std::string_view key) {
        keys.emplace_back(key);
        return true;
    });
    for (const auto& key : keys) {
        auto record = db.get(key);
        auto value = record ? metarecord::typedVersionFrom(record->view()) : std::nullopt;
        if (value) largest = std::max(largest, value->version);
    }
    if (largest > version_->version()) {
        SC_LOG_WNG("The version counter was behind " + db.path() + "; it goes on from " + std::to_string(largest));
        version_->raiseTo(largest);
    }
}

void ZDRMetaStore::checkDamage() {
    std::vector<uint64_t> damaged;
    for (const auto& [id, db] : dbs_)
        if (db->isOpen() && ZDRDomainRepair::isDamageCode(db->errorCode())) damaged.push_back(id);
    for (uint64_t id : damaged) {
        auto it = dbs_.find(id);
        std::string path = it->second->path();
        std::string reason = "library error " + it->second->errorMessage();
        dbs_.erase(it);  // closed before it is moved
        setAside(path, uint32_t(id >> 32), MetaType(uint32_t(id)), reason);
    }
    if (metaDB_ && metaDB_->isOpen() && ZDRDomainRepair::isDamageCode(metaDB_->errorCode())) {
        std::string reason = "library error " + metaDB_->errorMessage();
        uint64_t counted = version_->version();
        version_.reset();
        metaDB_.reset();
        setAside(metaFilePath_, std::nullopt, MetaType::Meta, reason);
        openMetaFile(counted, true);
    }
}

// A file deleted while the store has it open (by hand, a cleaning tool, the domain's folder removed) still holds
// every record, but only as long as the handle: "changes.dat" may hold local changes not yet sent, and they would be
// gone at the next start. Such a file is written back to its path, at the store's next command and when the store
// closes. A file the store closes on purpose (set aside when damaged, closed before a domain's files are deleted) is
// no longer open here and so is left alone.
//
// A file cut short while open (by another program) has lost what was in the part cut off, and the library, which
// reads through its mapping of the file, would end the process with SIGBUS at its first read there: the file is made
// as long again so that closing it meets no missing page, closed, and set aside as damaged (its domain marked for a
// full sync, "meta.dat" rebuilt from the domains' records), as checkDamage does. One fstat a file tells both: at a
// command at most once every 100 ms a file (ZDRHashDatabase::fileStateIfDue; a command that meets the part cut off
// meanwhile fails that call, and the file is set aside after it), at the close always.
void ZDRMetaStore::writeBackDeletedFiles(bool reopen) {
    using State = ZDRHashDatabase::FileState;
    auto stateOf = [reopen](ZDRHashDatabase& db) { return reopen ? db.fileStateIfDue() : db.fileState(); };
    auto cutShort = [](ZDRHashDatabase& db, State state) {
        if (state != State::CutShort) return false;
        (void)db.restoreLength();
        return true;
    };
    for (auto it = dbs_.begin(); it != dbs_.end();) {
        const State state = stateOf(*it->second);
        if (cutShort(*it->second, state)) {
            const std::string path = it->second->path();
            const uint64_t id = it->first;
            it = dbs_.erase(it);  // closed before it is moved
            setAside(path, uint32_t(id >> 32), MetaType(uint32_t(id)), "cut short while open");
        } else if (state == State::Deleted && it->second->writeBackLogged(writeBackRefused_) && reopen) {
            it = dbs_.erase(it);  // the file written back opens at its next use
        } else {
            ++it;
        }
    }
    if (!metaDB_) return;
    const State state = stateOf(*metaDB_);
    if (cutShort(*metaDB_, state)) {
        const uint64_t counted = version_->version();
        version_.reset();
        metaDB_.reset();
        setAside(metaFilePath_, std::nullopt, MetaType::Meta, "cut short while open");
        if (reopen) openMetaFile(counted, true);
    } else if (state == State::Deleted && metaDB_->writeBackLogged(writeBackRefused_) && reopen) {
        openMetaFile(version_->version(), true);
    }
}

ZDRMetaStore::~ZDRMetaStore() { writeBackDeletedFiles(false); }

void ZDRMetaStore::quit() {
    stopping_->store(true);
    ZDRSingleDelegateActor::quit();
}

std::string ZDRMetaStore::pathFor(uint32_t domainId, MetaType type) const {
    return pathConfig_->resourcesFilePathForDomainWithFormat(domainId, std::string(metaTypeName(type)) + ".dat");
}

ZDRHashDatabase* ZDRMetaStore::database(uint32_t domainId, MetaType type) {
    const uint64_t id = fileId(domainId, type);
    if (auto it = dbs_.find(id); it != dbs_.end()) return it->second.get();
    std::string path = pathFor(domainId, type);
    std::unique_ptr<ZDRHashDatabase> db;
    std::string error;
    bool missing = false;
    const bool firstInRun = openedInRun_.insert(id).second;
    switch (openDatabase(path, ZDRHashDatabaseTuning::metaStore(32768), domainId, type, db, error,
                         firstInRun && type == MetaType::Changes ? &missing : nullptr)) {
        case ZDRHashDatabase::OpenResult::Opened: break;
        case ZDRHashDatabase::OpenResult::CannotCreateDirectories: SC_LOG_WNG("meta db cannot create dirs"); break;
        case ZDRHashDatabase::OpenResult::Failed: SC_LOG_WNG(error); return nullptr;
    }
    // Every sync of a domain loads its changes, which makes the file: one missing where a sync was committed was
    // deleted with the changes not yet sent. The full sync then sends every object the domain holds both ways.
    const bool setAside = firstInRun && type == MetaType::Changes && ZDRDomainRepair::takeMovedAside(path);
    if (missing && !setAside && ZDRDomainRepair::hasCommittedSync(*pathConfig_, domainId)) {
        SC_LOG_ERR("Missing file " + path + ": local changes of domain " + std::to_string(int32_t(domainId)) +
                   " not yet sent to the server are lost; the domain's next sync is a full one");
        ZDRDomainRepair::markForFullSync(*pathConfig_, domainId, "meta file " + path + " is missing", true);
    }
    auto* raw = db.get();
    dbs_.emplace(id, std::move(db));
    if (raw->isOpen() && (type == MetaType::Changes || type == MetaType::Order)) {
        // Versions are compared across the two files of a domain: the counter must be ahead of both.
        raiseVersionFrom(*raw);
        MetaType sibling = type == MetaType::Changes ? MetaType::Order : MetaType::Changes;
        std::error_code ec;
        if (std::filesystem::exists(pathFor(domainId, sibling), ec)) database(domainId, sibling);
    }
    return raw;
}

std::optional<std::string> ZDRMetaStore::metaKey(const ZDRResource& resource, const ZDRIdent& key) {
    auto form = storekeys::recordKey(resource.keyClazz(), key);
    if (!form) return std::nullopt;
    return metarecord::key(resource.id(), *form);
}

ZDRIdentPtr ZDRMetaStore::keyFromMetaKey(const ZDRResource& resource, std::string_view key) {
    return storekeys::keyFromRecordKey(resource.keyClazz(), metarecord::keyFormOf(key));
}

void ZDRMetaStore::process(const std::shared_ptr<ZDRMessage>& message) {
    auto command = std::dynamic_pointer_cast<ZDRStorageCommand>(message);
    if (!command) {
        SC_LOG_ERR("Invalid message received.");
        throw platform::Exception("Invalid switch argument",
                                  "ZDRMetaStore: Unknown command: " + std::to_string(message->type()));
    }
    if (doProcess(*command)) sendResult(std::move(command));
}

bool ZDRMetaStore::doProcess(ZDRStorageCommand& command) {
    writeBackDeletedFiles(true);
    if (!unwritten_.empty()) writeUnwritten();
    writeFailed_ = writeFailedForSpace_ = false;
    bool back = doProcessCommand(command);
    writeBackDeletedFiles(true);  // sets aside a file the command met cut short, before checkDamage takes it for another damage
    checkDamage();
    closeRefusingHandles();
    return back;
}

bool ZDRMetaStore::write(uint64_t id, ZDRHashDatabase& db, const std::string& key, std::optional<std::string> value) {
    // A handle that refused a write refuses the rest: they are kept without asking the library again.
    if (!refusing_.count(id)) {
        if (applyRecord(db, key, value)) {
            if (auto file = unwritten_.find(id); file != unwritten_.end()) {
                file->second.erase(key);
                if (file->second.empty()) unwritten_.erase(file);
            }
            return true;
        }
        const bool full = db.diskFull();
        SC_LOG_ERR(std::string(full ? "Disk full: " : "Cannot write ") + db.path() + ": " + db.errorMessage() +
                   "; its records are kept in memory and written when there is room");
        refusing_[id] = full;
    }
    writeFailed_ = true;
    writeFailedForSpace_ = writeFailedForSpace_ || refusing_[id];
    unwrittenForSpace_ = unwrittenForSpace_ || refusing_[id];
    unwritten_[id][key] = std::move(value);
    return false;
}

std::optional<std::string> ZDRMetaStore::read(uint64_t id, ZDRHashDatabase& db, const std::string& key) {
    if (auto file = unwritten_.find(id); file != unwritten_.end())
        if (auto record = file->second.find(key); record != file->second.end()) return record->second;
    auto record = db.get(key);
    if (!record) return std::nullopt;
    return std::string(record->view());
}

void ZDRMetaStore::writeUnwritten() {
    bool forSpace = false;
    for (auto file = unwritten_.begin(); file != unwritten_.end();) {
        ZDRHashDatabase* db = database(uint32_t(file->first >> 32), MetaType(uint32_t(file->first)));
        auto& records = file->second;
        while (db && db->isOpen() && !records.empty()) {
            const auto& [key, value] = *records.begin();
            if (!applyRecord(*db, key, value)) {
                refusing_[file->first] = db->diskFull();
                forSpace = forSpace || db->diskFull();
                break;
            }
            records.erase(records.begin());
        }
        if (records.empty()) {
            SC_LOG_WNG("Records kept in memory for want of room written to " + pathFor(uint32_t(file->first >> 32),
                                                                                  MetaType(uint32_t(file->first))));
            file = unwritten_.erase(file);
        } else {
            ++file;
        }
    }
    unwrittenForSpace_ = forSpace;
}

bool ZDRMetaStore::hasUnwrittenChanges(uint32_t domainId) const {
    return unwritten_.count(fileId(domainId, MetaType::Changes)) || unwritten_.count(fileId(domainId, MetaType::Order));
}

void ZDRMetaStore::forgetUnwritten(uint32_t domainId, std::optional<uint32_t> resourceId) {
    for (auto file = unwritten_.begin(); file != unwritten_.end();) {
        if (uint32_t(file->first >> 32) == domainId) {
            std::erase_if(file->second, [&](const auto& record) {
                return !resourceId || metarecord::resourceIdOf(record.first) == *resourceId;
            });
        }
        file = file->second.empty() ? unwritten_.erase(file) : std::next(file);
    }
}

// After a failed write the library refuses every later write on the handle, for the rest of the run; a new handle
// on the same file writes again once there is room.
void ZDRMetaStore::closeRefusingHandles() {
    refusing_.clear();
    for (auto it = dbs_.begin(); it != dbs_.end();) {
        if (it->second->refusesWrites()) {
            SC_LOG_ERR(it->second->path() + " refuses writes after a failed one: closed, opened again at its next use");
            it = dbs_.erase(it);
        } else {
            ++it;
        }
    }
    if (metaDB_ && metaDB_->refusesWrites()) {
        SC_LOG_ERR(metaFilePath_ + " refuses writes after a failed one: closed and opened again");
        openMetaFile(version_->version(), false);
    }
}

bool ZDRMetaStore::doProcessCommand(ZDRStorageCommand& command) {
    const ZDRResource* resource = command.resource().get();
    switch (command.type()) {
        case kZDRStorageCommandLoad: {
            auto& load = static_cast<ZDRStorageCommandLoad&>(command);
            if (resource) touch(command.domainId(), *resource, {load.key()});
            return false;
        }
        case kZDRStorageCommandLoadAll: {
            auto& all = static_cast<ZDRStorageCommandLoadAll&>(command);
            if (resource && resource->maintainInsertionOrder() && !all.isSorted()) {
                sortKeys(command);
                return true;
            }
            if (resource && hasSizeLimits(*resource)) touch(command.domainId(), *resource, keysOf(all.data()));
            return false;
        }
        case kZDRStorageCommandLoadAllKeys: sortKeys(command); return true;
        case kZDRStorageCommandLoadBulk: {
            auto& bulk = static_cast<ZDRStorageCommandLoadBulk&>(command);
            if (resource) {
                touch(command.domainId(), *resource, keysOf(bulk.data()));
                touch(command.domainId(), *resource, keysOf(bulk.outdatedData()));
            }
            return false;
        }
        case kZDRStorageCommandStore:
        case kZDRStorageCommandStoreBulk:
        case kZDRStorageCommandDelete:
        case kZDRStorageCommandDeleteBulk: storeBookkeeping(command); return false;
        case kZDRStorageCommandDeleteAll: deleteAll(command); return false;
        case kZDRStorageCommandPrune: prune(command); return false;
        case kZDRStorageCommandDeleteStores: deleteStores(command); return true;
        case kZDRStorageCommandLoadModified: loadModified(command); return true;
        case kZDRStorageCommandCommitModified: commitModified(command); return true;
        default:
            SC_LOG_ERR("Invalid message received.");
            throw platform::Exception("Invalid switch argument",
                                      "ZDRMetaStore: Unknown command: " + std::to_string(command.type()));
    }
}

// Access times

void ZDRMetaStore::touch(uint32_t domainId, const ZDRResource& resource, const std::vector<ZDRIdentPtr>& keys) {
    if (keys.empty()) return;
    ZDRHashDatabase* db = database(domainId, MetaType::Access);
    if (!db) return;
    const uint64_t id = fileId(domainId, MetaType::Access);
    std::string now = metarecord::u32Value(clock_->secondsSince1970());
    for (const auto& key : keys) {
        auto k = metaKey(resource, *key);
        // Only objects that have an access record are refreshed: loads of unlimited resources cost no writes.
        if (k && read(id, *db, *k)) write(id, *db, *k, now);
    }
}

void ZDRMetaStore::setTime(uint32_t domainId, const ZDRResource& resource, const std::vector<ZDRIdentPtr>& keys) {
    ZDRHashDatabase* db = database(domainId, MetaType::Access);
    if (!db) return;
    std::string now = metarecord::u32Value(clock_->secondsSince1970());
    for (const auto& key : keys)
        if (auto k = metaKey(resource, *key)) write(fileId(domainId, MetaType::Access), *db, *k, now);
}

void ZDRMetaStore::removeTime(uint32_t domainId, const ZDRResource& resource,
                              const std::vector<ZDRIdentPtr>& keys) {
    ZDRHashDatabase* db = database(domainId, MetaType::Access);
    if (!db) return;
    for (const auto& key : keys)
        if (auto k = metaKey(resource, *key)) write(fileId(domainId, MetaType::Access), *db, *k, std::nullopt);
}

// Stores and deletes

void ZDRMetaStore::storeBookkeeping(ZDRStorageCommand& command) {
    if (!command.resource()) return;
    const ZDRResource& resource = *command.resource();
    std::vector<ZDRIdentPtr> keys;
    ChangeType change = ChangeTypeUpdate;
    switch (command.type()) {
        case kZDRStorageCommandStore: keys = {static_cast<ZDRStorageCommandStore&>(command).key()}; break;
        case kZDRStorageCommandStoreBulk: keys = keysOf(static_cast<ZDRStorageCommandStoreBulk&>(command).data()); break;
        case kZDRStorageCommandDelete:
            keys = {static_cast<ZDRStorageCommandDelete&>(command).key()};
            change = ChangeTypeDelete;
            break;
        default:
            keys = static_cast<ZDRStorageCommandDeleteBulk&>(command).keys();
            change = ChangeTypeDelete;
            break;
    }
    if (hasSizeLimits(resource)) {
        if (change == ChangeTypeUpdate) setTime(command.domainId(), resource, keys);
        else removeTime(command.domainId(), resource, keys);
    }
    bookkeepChange(command, change, keys);
}

void ZDRMetaStore::bookkeepChange(ZDRStorageCommand& command, ChangeType change,
                                  const std::vector<ZDRIdentPtr>& keys) {
    const ZDRResource& resource = *command.resource();
    if (!tracksChangesOrOrder(resource)) return;
    setModified(change, command.domainId(), resource, command.trackChanges(), keys);
    if (resource.maintainInsertionOrder())
        setCreated(change, command.domainId(), resource, command.trackChanges(), keys);
}

void ZDRMetaStore::deleteAll(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandDeleteAll&>(base);
    if (!command.resource()) return;
    const ZDRResource& resource = *command.resource();
    if (hasSizeLimits(resource)) {
        if (ZDRHashDatabase* db = database(command.domainId(), MetaType::Access)) {
            // Access records that cannot be listed stay; a prune forgets those whose objects are gone.
            for (const auto& key : allKeys(*db).value_or(std::vector<std::string>{}))
                if (metarecord::resourceIdOf(key) == resource.id())
                    write(fileId(command.domainId(), MetaType::Access), *db, key, std::nullopt);
        }
    }
    bookkeepChange(command, ChangeTypeDelete, command.keys());
}

void ZDRMetaStore::setModified(ChangeType change, uint32_t domainId, const ZDRResource& resource, bool trackChanges,
                               const std::vector<ZDRIdentPtr>& keys) {
    ZDRHashDatabase* db = database(domainId, MetaType::Changes);
    if (!db) {
        SC_LOG_ERR("Could not get DB to store update or delete for domain: " + u(domainId) +
                   ", resource: " + u(resource.id()));
        return;
    }
    for (const auto& key : keys) {
        auto k = metaKey(resource, *key);
        if (!k) continue;
        const uint64_t id = fileId(domainId, MetaType::Changes);
        if (trackChanges) {
            // A failure is logged once a file, and the change kept until there is room.
            write(id, *db, *k, metarecord::typedVersionValue({change, version_->increment()}));
            continue;
        }
        // A change from the sync supersedes the local one.
        write(id, *db, *k, std::nullopt);
        if (auto domain = commitDeletes_.find(domainId); domain != commitDeletes_.end()) {
            if (auto list = domain->second.find(resource.id()); list != domain->second.end())
                std::erase_if(list->second, [&](const ZDRIdentPtr& listed) { return listed->isEqual(*key); });
        }
    }
}

void ZDRMetaStore::setCreated(ChangeType change, uint32_t domainId, const ZDRResource& resource, bool trackChanges,
                              const std::vector<ZDRIdentPtr>& keys) {
    ZDRHashDatabase* db = database(domainId, MetaType::Order);
    if (!db) {
        SC_LOG_ERR("Could not get DB to load/store create versions for domain: " + u(domainId) +
                   ", resource: " + u(resource.id()));
        return;
    }
    bool fromServer = resource.bidiSyncMode() != 0 && !trackChanges;
    bool uploadPending = commitVersions_.count(domainId) > 0;
    for (const auto& key : keys) {
        auto k = metaKey(resource, *key);
        if (!k) continue;
        const uint64_t id = fileId(domainId, MetaType::Order);
        uint32_t current = ObjectScopeNone;
        if (auto record = read(id, *db, *k)) {
            auto value = metarecord::typedVersionFrom(*record);
            current = value ? value->type : uint32_t(-1);  // a damaged record is a scope we do not know
        }
        auto scope = metarecord::newObjectScope(current, change, fromServer, uploadPending);
        if (!scope) {
            SC_LOG_ERR("invalid getNewObjectScope object scope: " + std::to_string(int32_t(current)));
            continue;
        }
        if (*scope == current) continue;
        if (*scope == ObjectScopeNone) write(id, *db, *k, std::nullopt);
        else write(id, *db, *k, metarecord::typedVersionValue({*scope, version_->increment()}));
    }
}

// Creation order

uint64_t ZDRMetaStore::creationVersion(ZDRHashDatabase* order, const ZDRResource& resource, const ZDRIdent& key) {
    auto k = metaKey(resource, key);
    if (!k) return 0;
    auto record = order->get(*k);
    if (!record) return 0;
    auto value = metarecord::typedVersionFrom(record->view());
    return value ? value->version : 0;
}

void ZDRMetaStore::sortByCreation(ZDRHashDatabase* order, const ZDRResource& resource,
                                  std::vector<ZDRIdentPtr>& keys) {
    metarecord::sortByVersion<ZDRIdentPtr>(
        keys, [&](const ZDRIdentPtr& key) { return creationVersion(order, resource, *key); });
}

void ZDRMetaStore::sortKeys(ZDRStorageCommand& command) {
    ZDRHashDatabase* order = database(command.domainId(), MetaType::Order);
    if (!order || !command.resource()) {
        SC_LOG_ERR("Cannot sort keys (no DB available).");
        return command.ackNOK(storageFailure("Unable to sort keys (sortKeys)."));
    }
    auto& sortable = dynamic_cast<ZDRKeySortable&>(command);
    // Ranks by (version, position): a strict order, whatever sort the command uses; equal versions keep their
    // order.
    std::vector<ZDRIdentPtr> keys = sortable.keysToSort();
    std::vector<ZDRIdentPtr> sorted = keys;
    sortByCreation(order, *command.resource(), sorted);
    std::unordered_map<const ZDRIdent*, size_t> rank;
    for (size_t i = 0; i < sorted.size(); ++i) rank.emplace(sorted[i].get(), i);
    sortable.sortUsingComparator([rank = std::move(rank)](const ZDRIdentPtr& a, const ZDRIdentPtr& b) {
        return rank.at(a.get()) < rank.at(b.get());
    });
    command.ackOK();
}

// Pruning

// An object of the file store whose file is gone (deleted outside the application, a cache emptied by hand) is
// absent: a load finds no file and fetches it again where its resource has an address. Its access record would
// still count it: against the element limit, so that objects still on the device were pruned to make room for
// it, and in the deletion pass, which would try to delete it at every prune (a delete that finds nothing leaves
// the record). Such records go here, before anything is counted, with one line per resource in the log. Only
// here, once a prune: a load that finds its file costs no look at the disk more.
void ZDRMetaStore::forgetGoneObjectFiles(ZDRHashDatabase& access, uint32_t domainId,
                                         const std::map<uint32_t, std::shared_ptr<const ZDRResource>>& limited,
                                         std::vector<std::string>& keys) {
    struct Gone {
        size_t count = 0;
        std::string named;  // the first few keys
    };
    std::map<uint32_t, Gone> gone;
    struct StoreDir {
        std::string path;
        std::unordered_set<std::string> files;  // below path, as one walk found them
    };
    std::map<uint32_t, StoreDir> storeDirs;
    std::vector<std::string> kept;
    kept.reserve(keys.size());
    for (auto& key : keys) {
        auto id = metarecord::resourceIdOf(key);
        auto found = id ? limited.find(*id) : limited.end();
        const ZDRResource* resource = found == limited.end() ? nullptr : found->second.get();
        if (!resource || resource->storageDescriptor()->storageType() != ZDRStorageDescriptor::kStorageTypeFile) {
            kept.push_back(std::move(key));
            continue;
        }
        ZDRIdentPtr object = keyFromMetaKey(*resource, key);
        if (!object) {
            kept.push_back(std::move(key));
            continue;
        }
        auto dir = storeDirs.find(*id);
        if (dir == storeDirs.end()) {
            std::string path = pathConfig_->storeDirPathForDomain(domainId, resource->storageDescriptor()->storeId());
            auto files = filesFoundByMetaStoreWalk(path);
            dir = storeDirs.emplace(*id, StoreDir{std::move(path), std::move(files)}).first;
        }
        // The walk says which files are there; one it did not find is looked for once more (it may have been
        // stored since, or lie in a directory the walk could not read) before its record goes.
        const std::string path = ZDRObjectFiles::pathFor(dir->second.path, storekeys::fileKey(*object), resource->hasVariants());
        const bool walked = path.size() > dir->second.path.size() + 1 && path.starts_with(dir->second.path) &&
                            dir->second.files.count(path.substr(dir->second.path.size() + 1));
        struct stat info {};
        if (walked || ::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
            kept.push_back(std::move(key));
            continue;
        }
        access.out(key);
        Gone& counted = gone[*id];
        if (++counted.count <= 5) counted.named += " " + object->identifier();
    }
    keys = std::move(kept);
    for (const auto& [id, counted] : gone) {
        const ZDRResource& resource = *limited.at(id);
        SC_LOG_WNG(std::to_string(counted.count) + " object file" + (counted.count > 1 ? "s" : "") + " of " + resource.name() +
                   " gone from " + storeDirs.at(id).path + " (" + counted.named.substr(1) + (counted.count > 5 ? " ..." : "") +
                   "): counted absent" +
                   (resource.url() || resource.bulkURL() ? ", fetched again when asked for" : ""));
    }
}

void ZDRMetaStore::prune(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandPrune&>(base);
    const uint32_t domainId = command.domainId();
    ZDRHashDatabase* access = database(domainId, MetaType::Access);
    if (!access || !access->isOpen()) return;
    auto resources = command.resourceById();
    if (!resources) return;

    std::map<uint32_t, std::shared_ptr<const ZDRResource>> limited;
    std::map<uint32_t, std::vector<ZDRStorageSizeLimit>> ageLimits;
    std::map<uint32_t, uint32_t> elementLimit;
    for (const auto& [id, resource] : *resources) {
        if (!resource || !hasSizeLimits(*resource)) continue;
        limited[id] = resource;
        auto& ages = ageLimits[id];
        for (const auto& limit : *resource->storageDescriptor()->sizeLimits()) {
            if (limit.maxElements() != 0) elementLimit[id] = limit.maxElements();
            else ages.push_back(limit);
        }
    }
    auto listed = allKeys(*access);
    // Counted from a part of the records, the element limits would keep too much or drop too much: no prune.
    if (!listed) return;
    std::vector<std::string> keys = std::move(*listed);
    forgetGoneObjectFiles(*access, domainId, limited, keys);
    if (!elementLimit.empty()) {
        std::map<uint32_t, std::vector<uint32_t>> times;
        for (const auto& key : keys) {
            auto id = metarecord::resourceIdOf(key);
            if (!id || !elementLimit.count(*id)) continue;
            auto record = access->get(key);
            auto time = record ? metarecord::u32From(record->view()) : std::nullopt;
            if (!time) {
                SC_LOG_WNG("Pruning error: No value found for key.");
                continue;
            }
            times[*id].push_back(*time);
        }
        for (auto& [id, list] : times)
            if (auto keep = metarecord::minimumAccessTimeToKeep(std::move(list), elementLimit[id]))
                ageLimits[id].push_back(ZDRStorageSizeLimit::withMinAbsoluteAccessTime(double(*keep)));
    }

    // The deletion pass: which objects go is decided here, on this thread, from this store's own handle.
    const uint32_t now = clock_->secondsSince1970();
    std::vector<std::pair<std::shared_ptr<const ZDRResource>, ZDRIdentPtr>> doomed;
    for (const auto& key : keys) {
        if (stopping_->load()) return;
        auto id = metarecord::resourceIdOf(key);
        if (!id) continue;
        auto limits = ageLimits.find(*id);
        if (limits == ageLimits.end() || limits->second.empty()) continue;
        auto record = access->get(key);
        auto time = record ? metarecord::u32From(record->view()) : std::nullopt;
        if (!time) continue;
        for (const auto& limit : limits->second) {
            bool match = false;
            if (limit.minAbsoluteAccessTime() > 0) match = double(*time) < limit.minAbsoluteAccessTime();
            else if (limit.maxAccessAge() != 0) match = *time < now && now - *time > limit.maxAccessAge();
            else SC_LOG_ERR("invalid limitsMatch limit.");
            if (!match) continue;
            if (auto object = keyFromMetaKey(*limited[*id], key)) doomed.emplace_back(limited[*id], object);
            break;
        }
    }
    if (doomed.empty()) return;

    // The deletions travel as ordinary commands through the main store, which answers copies back here. They
    // are sent from a thread of their own: this thread sending into the main store's queue while the main
    // store sends into this one's could leave both waiting on full queues.
    auto sender = ZDRThread::threadWithName("bg_thread_sendDeleteCommands");
    sender->performOnTarget([store = store_, stopping = stopping_, domainId, doomed = std::move(doomed)] {
        for (const auto& [resource, key] : doomed) {
            if (stopping->load()) return;
            auto main = store.lock();
            if (!main || main->isQuit()) return;
            auto del = std::make_shared<ZDRStorageCommandDelete>(key, domainId, resource);
            // Pruning frees space; the user deleted nothing, so nothing may be sent to the server.
            del->setTrackChanges(false);
            main->send(std::static_pointer_cast<ZDRCommand>(del), std::static_pointer_cast<platform::Object>(main));
        }
    });
}

// Modifications for upload

void ZDRMetaStore::loadModified(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandLoadModified&>(base);
    const uint32_t domainId = command.domainId();
    // What an earlier load (of a sync that failed) noted is not this upload's: a load that fails here must leave
    // nothing for the commit, or the commit would record changes that this sync never sent as uploaded.
    commitVersions_.erase(domainId);
    commitDeletes_.erase(domainId);
    if (hasUnwrittenChanges(domainId))
        return command.ackNOK(storageFailure("Local changes of domain " + u(domainId) +
                                                 " are not yet written (loadModified): they are kept until there is room",
                                             unwrittenForSpace_));
    ZDRHashDatabase* order = database(domainId, MetaType::Order);
    if (!order) return command.ackNOK(storageFailure("Unable to open creation DB (loadModified)."));
    ZDRHashDatabase* changes = database(domainId, MetaType::Changes);
    if (!changes) return command.ackNOK(storageFailure("Unable to open changes DB (loadModified)."));

    // A part of the changes is no upload: the rest would be taken for sent when it is committed.
    const auto changed = allKeys(*changes);
    if (!changed) return command.ackNOK(walkFailure(*changes, "loadModified"));
    commitVersions_[domainId] = version_->version();
    std::map<uint32_t, std::vector<ZDRIdentPtr>> updated, deleted;
    auto resources = command.resourceById();
    for (const auto& key : *changed) {
        auto id = metarecord::resourceIdOf(key);
        auto record = changes->get(key);
        auto value = record ? metarecord::typedVersionFrom(record->view()) : std::nullopt;
        if (!id || !value) {
            SC_LOG_WNG("Skipping a damaged change record");
            continue;
        }
        auto it = resources ? resources->find(*id) : decltype(resources->end()){};
        if (!resources || it == resources->end() || !it->second) {
            // Not a resource of this run: it stays recorded for a later upload.
            SC_LOG_WNG("Change record of unknown resource " + u(*id) + " left for later");
            continue;
        }
        ZDRIdentPtr object = keyFromMetaKey(*it->second, key);
        if (!object) continue;
        switch (value->type) {
            case ChangeTypeUpdate: updated[*id].push_back(object); break;
            case ChangeTypeDelete: deleted[*id].push_back(object); break;
            default:
                SC_LOG_ERR("Invalid modification type: " + std::to_string(int32_t(value->type)));
                commitVersions_.erase(domainId);
                throw platform::Exception("Invalid switch argument", "ZDRMetaStore: Unknown modification type: " +
                                                                         std::to_string(int32_t(value->type)));
        }
    }
    for (auto& [id, keys] : updated) {
        const auto& resource = resources->at(id);
        if (resource->maintainInsertionOrder()) sortByCreation(order, *resource, keys);
    }
    commitDeletes_[domainId] = deleted;
    command.ackOKWithUpdatedKeys(std::move(updated), std::move(deleted));
}

void ZDRMetaStore::commitModified(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandCommitModified&>(base);
    const uint32_t domainId = command.domainId();
    ZDRHashDatabase* order = database(domainId, MetaType::Order);
    if (!order) return command.ackNOK(storageFailure("Unable to open creation DB (commitModified)."));
    auto versionIt = commitVersions_.find(domainId);
    if (versionIt == commitVersions_.end())
        return command.ackNOK(storageFailure("No modification timestamp found (commitModified)."));
    const uint64_t committed = versionIt->second;
    ZDRHashDatabase* changes = database(domainId, MetaType::Changes);
    if (!changes) {
        commitVersions_.erase(domainId);
        return command.ackNOK(storageFailure("Unable to open changes DB (commitModified)."));
    }
    const uint64_t changesId = fileId(domainId, MetaType::Changes), orderId = fileId(domainId, MetaType::Order);
    auto resources = command.resourceById();
    const auto changed = allKeys(*changes);
    if (!changed) {
        // The upload cannot be recorded: its changes stay, and are sent again.
        commitDeletes_.erase(domainId);
        commitVersions_.erase(domainId);
        return command.ackNOK(walkFailure(*changes, "commitModified"));
    }
    std::map<uint32_t, std::vector<ZDRIdentPtr>> madeGlobal;
    for (const auto& key : *changed) {
        auto record = changes->get(key);
        auto value = record ? metarecord::typedVersionFrom(record->view()) : std::nullopt;
        if (value && value->version <= committed) write(changesId, *changes, key, std::nullopt);  // part of the upload
        auto id = metarecord::resourceIdOf(key);
        if (!id || !resources) continue;
        auto it = resources->find(*id);
        if (it == resources->end() || !it->second) continue;
        auto created = read(orderId, *order, key);
        auto scope = created ? metarecord::typedVersionFrom(*created) : std::nullopt;
        if (scope && scope->type == ObjectScopeLocal && scope->version <= committed)
            if (auto object = keyFromMetaKey(*it->second, key)) madeGlobal[*id].push_back(object);
    }
    for (auto& [id, keys] : madeGlobal) {
        const auto& resource = *resources->at(id);
        sortByCreation(order, resource, keys);  // the objects keep their relative order
        for (const auto& key : keys)
            if (auto k = metaKey(resource, *key))
                write(orderId, *order, *k, metarecord::typedVersionValue({ObjectScopeGlobal, version_->increment()}));
    }
    if (auto deletes = commitDeletes_.find(domainId); deletes != commitDeletes_.end() && resources) {
        for (const auto& [id, keys] : deletes->second) {
            auto it = resources->find(id);
            if (it == resources->end() || !it->second || !it->second->maintainInsertionOrder()) continue;
            for (const auto& key : keys) {
                auto k = metaKey(*it->second, *key);
                if (!k) continue;
                write(orderId, *order, *k, std::nullopt);
                auto change = read(changesId, *changes, *k);
                auto value = change ? metarecord::typedVersionFrom(*change) : std::nullopt;
                if (value && value->type == ChangeTypeUpdate)  // stored again after the upload was loaded
                    write(orderId, *order, *k, metarecord::typedVersionValue({ObjectScopeLocal, version_->increment()}));
            }
        }
    }
    commitDeletes_.erase(domainId);
    commitVersions_.erase(domainId);
    // What could not be written is kept and written when there is room; until then an upload is not recorded on
    // the device, and a run ended now would send it again.
    if (writeFailed_)
        return command.ackNOK(storageFailure("The upload of domain " + u(domainId) +
                                                 " cannot be recorded (commitModified): kept until there is room",
                                             writeFailedForSpace_));
    command.ackOK();
}

// Deleting stores

void ZDRMetaStore::deleteStores(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandDeleteStores&>(base);
    const uint32_t domainId = command.domainId();
    const auto& list = command.resources();
    if (!list) {
        constexpr MetaType types[] = {MetaType::Access, MetaType::Changes, MetaType::Order};
        for (MetaType type : types) {
            dbs_.erase(fileId(domainId, type));  // closes the cached handle
            if (ZDRHashDatabase* db = database(domainId, type)) db->vanish();
        }
        // Opening one file may have opened its sibling: none stays open, the directories go next.
        for (MetaType type : types) dbs_.erase(fileId(domainId, type));
        forgetUnwritten(domainId, std::nullopt);
        return command.ackOK();
    }
    ZDRHashDatabase* access = database(domainId, MetaType::Access);
    ZDRHashDatabase* changes = database(domainId, MetaType::Changes);
    ZDRHashDatabase* order = database(domainId, MetaType::Order);
    platform::ErrorPtr unlisted;
    auto removeOf = [&](ZDRHashDatabase* db, MetaType type, uint32_t id) {
        if (!db) return;
        auto keys = allKeys(*db);
        if (!keys) {
            if (!unlisted) unlisted = walkFailure(*db, "deleteStores");
            return;
        }
        for (const auto& key : *keys)
            if (metarecord::resourceIdOf(key) == id) write(fileId(domainId, type), *db, key, std::nullopt);
    };
    for (const auto& resource : *list) {
        if (!resource) continue;
        forgetUnwritten(domainId, resource->id());
        if (tracksChangesOrOrder(*resource)) removeOf(changes, MetaType::Changes, resource->id());
        if (resource->maintainInsertionOrder()) removeOf(order, MetaType::Order, resource->id());
        if (hasSizeLimits(*resource)) removeOf(access, MetaType::Access, resource->id());
    }
    if (unlisted) return command.ackNOK(unlisted);
    if (writeFailed_)
        return command.ackNOK(storageFailure("The records of the deleted stores cannot all be removed (deleteStores)",
                                             writeFailedForSpace_));
    command.ackOK();
}

std::string ZDRMetaStore::stateStringForIdent(const ZDRIdent& key, uint32_t domainId, const ZDRResource& resource) {
    char state[3] = {'_', '_', 0};
    auto k = metaKey(resource, key);
    if (!k) return state;
    if (ZDRHashDatabase* order = database(domainId, MetaType::Order))
        if (auto r = order->get(*k))
            if (auto v = metarecord::typedVersionFrom(r->view())) state[0] = v->type == ObjectScopeGlobal ? 'G' : 'L';
    if (ZDRHashDatabase* changes = database(domainId, MetaType::Changes))
        if (auto r = changes->get(*k))
            if (auto v = metarecord::typedVersionFrom(r->view())) state[1] = v->type == ChangeTypeUpdate ? 'u' : 'd';
    return state;
}
