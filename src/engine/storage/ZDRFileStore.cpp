/*
 * Carries out storage commands against files that hold one object each. A queued message goes
 * through process to doProcess, which picks the work by command type, and a handled command is
 * acknowledged there before process sends it back. The paths that touch files get their directory
 * from storeDirFor, which also notes the resource that uses it. Writes and deletes by key then
 * call stageForSync before writeTargets, since the first may begin the staged content that the
 * second looks for. Two threads run this code, so the records of owners, open transactions and
 * set-aside files are used under ownersLock_, while the file work is done outside it.
 */
#include "engine/storage/ZDRFileStore.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/core/ZDRResource.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace {
platform::ErrorPtr notFound() { return makeStorageError(kZDRStorageErrorNotFound, ""); }

// A write that failed for want of space says so, as the key-value store does: the user can act on it.
platform::ErrorPtr fileWriteFailure(std::string text, int error) {
    // EDQUOT means that the user's quota is used up, which calls for the same action as a full
    // disk. An error of 0, passed when no system number is known, counts as neither and leaves the
    // text as it is.
    const bool full = error == ENOSPC || error == EDQUOT;
    if (full) text += " (disk full)";
    return storageFailure(std::move(text), full);
}

// Only the path is wrapped, not the file's content, so answering with a large object reads none of
// its bytes.
ZDRData largeObjectRef(const std::string& path) { return ZDRRLargeObjectRef(path).copyData(); }

// The inverse of largeObjectRef. Bytes that do not parse and a reference with an empty path both
// give nullopt, so doStore has a single case to refuse.
std::optional<std::string> largeObjectPath(const ZDRData& data) {
    try {
        ZDRInMemoryBuffer buffer(data);
        std::string path = ZDRRLargeObjectRef(buffer).filePath();
        if (path.empty()) return std::nullopt;
        return path;
    } catch (const ZDRReaderException&) {
        return std::nullopt;
    }
}

// Limits only the identifiers named in the error of a bulk store. The failures themselves are all
// counted.
constexpr size_t kNamedFailures = 5;

// The crypt key that applies to a load: the request's, else the resource's.
bool encryptedLoad(const ZDRStorageCommand& command) {
    // The resource's key decides for every command type, and the casts below only look for a key
    // that the request brings itself. A true result turns the record check off, since encrypted
    // bytes would look damaged to it.
    if (command.resource()->cryptKey()) return true;
    if (auto* load = dynamic_cast<const ZDRStorageCommandLoadStore*>(&command)) return bool(load->cryptKey());
    if (auto* bulk = dynamic_cast<const ZDRStorageCommandLoadBulk*>(&command)) return bool(bulk->cryptKey());
    if (auto* all = dynamic_cast<const ZDRStorageCommandLoadAll*>(&command)) return bool(all->cryptKey());
    return false;
}

// Why the bytes of an object file cannot be the resource's record, or none when they can (or when only the
// main store, after decrypting, could tell).
std::optional<std::string> undecodable(const ZDRResource& resource, const ZDRData& data) {
    return ZDRDomainRepair::recordDamage(resource, data);
}

// Something other than a file in an object's place (a folder): no record can be read from it, and none written over
// it, so that every load would fail and every fetch of the object would be lost. None for a file, or for nothing.
std::optional<std::string> notAnObjectFileOfTheFileStore(const std::string& path) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the object's place is reported even when
    // it leads to a regular file. A path that cannot be examined, such as a missing one, gives
    // nullopt, and the caller keeps the status it had.
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
    return std::string(S_ISDIR(info.st_mode) ? "a folder" : "something other than a file") + " in its place";
}

// What a damaged object file loses until it is brought back.
std::string refetchText(const ZDRResource& resource) {
    return "this " + (resource.name().empty() ? std::string("object") : resource.name()) +
           (resource.url() || resource.bulkURL() ? " until it is fetched again" : " until the domain's next, full sync");
}
}  // namespace

ZDRFileStore::ZDRFileStore(std::shared_ptr<const ZDRCorePathConfig> pathConfig, std::shared_ptr<platform::Clock> clock)
    : ZDRMultiDelegateActor("StoreFile", 2), pathConfig_(std::move(pathConfig)),
      clock_(clock ? std::move(clock) : platform::Clock::defaultClock()) {}

// doProcess must have acknowledged the command by the time it returns, because the command is then
// moved into sendResult and not touched here again.
void ZDRFileStore::process(const std::shared_ptr<ZDRMessage>& message) {
    auto command = std::dynamic_pointer_cast<ZDRStorageCommand>(message);
    if (!command) {
        SC_LOG_ERR("Invalid message received.");
        throw platform::Exception("Invalid switch argument",
                                  "ZDRFileStore: Unknown command: " + std::to_string(message->type()));
    }
    doProcess(*command);
    sendResult(std::move(command));
}

// Besides building the path for the domain and store id, this registers the resource as the user
// of the directory. The shared mark that refuseShared tests is set here and nowhere else.
std::string ZDRFileStore::storeDirFor(ZDRStorageCommand& command) {
    const auto& resource = *command.resource();
    std::string dir = pathConfig_->storeDirPathForDomain(command.domainId(), resource.storageDescriptor()->storeId());
    bool firstUse = false;
    {
        platform::MutexLock lock(ownersLock_);
        // emplace leaves an existing entry alone, so the first resource to use a directory stays
        // its recorded owner. When resource 7 comes first and resource 9 follows, owners_ keeps 7,
        // shared_ becomes true and the error is logged. Later calls find the mark set and log
        // nothing more.
        auto [it, inserted] = owners_.emplace(dir, resource.id());
        firstUse = inserted;
        if (!inserted && it->second != resource.id() && !shared_[dir]) {
            shared_[dir] = true;
            SC_LOG_ERR("Store directory " + dir + " is used by resources " + std::to_string(it->second) + " and " +
                       std::to_string(resource.id()) + "; store ids must not be shared");
        }
    }
    // Only the call that registered the directory gets here, so the clean-up is started once per
    // directory in the life of this object. It is file work and waits until the lock is released,
    // so that the other thread can look up its own directory meanwhile.
    if (firstUse) files_.removeLeftoverStaging(dir);
    return dir;
}

bool ZDRFileStore::stageForSync(ZDRStorageCommand& command, const std::string& dir) {
    // Nothing needs starting in three cases: the command tracks changes and so is not the sync's
    // own write, no transaction is open, or staging exists already. In the last case a delete-all
    // may have begun it empty, and a copy of the store would bring the deleted objects back.
    if (command.trackChanges() || !inTransaction(dir) || files_.isStaging(dir)) return true;
    return files_.beginStagingFromStore(dir);
}

std::vector<ZDRObjectFiles::Target> ZDRFileStore::writeTargets(ZDRStorageCommand& command, const std::string& dir) {
    using Target = ZDRObjectFiles::Target;
    // Without staging the store itself is written, whoever sent the command. Callers run
    // stageForSync first, so that a write of the sync inside a transaction finds its staging
    // begun.
    if (!files_.isStaging(dir)) return {Target::Live};
    // The sync's own writes go to the content it stages; a change made on the device meanwhile goes to both,
    // so that it survives whether the sync commits or not.
    if (!command.trackChanges()) return {Target::Staged};
    // The order matters: deleteOne takes its answer from the first target, and doStore moves a
    // large object to the last one.
    return {Target::Live, Target::Staged};
}

// Takes ownersLock_ itself, so callers must not hold that lock.
bool ZDRFileStore::inTransaction(const std::string& dir) {
    platform::MutexLock lock(ownersLock_);
    return transactions_.count(dir) > 0;
}

// Protects the commands that work on a whole directory (load all, all keys and delete all), which
// would otherwise answer or remove the objects of another resource as well. True means that the
// command is already acknowledged and the caller has only to return. Commands that name their keys
// do not ask here.
bool ZDRFileStore::refuseShared(ZDRStorageCommand& command) {
    // storeDirFor takes and releases ownersLock_ itself and may set the shared mark during this
    // very call, so it has to run before the lock is taken and the mark read.
    std::string dir = storeDirFor(command);
    platform::MutexLock lock(ownersLock_);
    if (!shared_[dir]) return false;
    command.ackNOK(storageFailure("Store shared by several resources: cannot tell their files apart"));
    return true;
}

void ZDRFileStore::doProcess(ZDRStorageCommand& command) {
    // Tested ahead of the switch because storeDirFor uses both the resource and its descriptor
    // without asking.
    if (!command.resource() || !command.resource()->storageDescriptor())
        return command.ackNOK(makeStorageError(kZDRStorageErrorNotFound, "Resource not configured."));
    // The type value alone justifies the static_casts in the cases below, so a command must carry
    // the type that belongs to its class.
    switch (command.type()) {
        case kZDRStorageCommandLoad: {
            auto& load = static_cast<ZDRStorageCommandLoad&>(command);
            ZDRData data;
            uint32_t mtime = 0;
            switch (doLoad(command, *load.key(), data, mtime, !encryptedLoad(command))) {
                case ZDRObjectFiles::Status::OK: load.ackOKWithData(std::move(data), mtime); break;
                case ZDRObjectFiles::Status::NotFound: load.ackNOK(notFound()); break;
                case ZDRObjectFiles::Status::Failed: load.ackNOK(storageFailure("Cannot read file.")); break;
            }
            break;
        }
        case kZDRStorageCommandLoadAll: loadAll(command); break;
        case kZDRStorageCommandLoadAllKeys: loadAllKeys(command); break;
        case kZDRStorageCommandLoadBulk: {
            auto& bulk = static_cast<ZDRStorageCommandLoadBulk&>(command);
            const bool verify = !encryptedLoad(command);
            // A missing or unreadable object becomes an error of its own key, and the command as a
            // whole is still acknowledged as OK. A receiver learns of such failures only from the
            // errors per key.
            for (const auto& key : bulk.keys()) {
                ZDRData data;
                uint32_t mtime = 0;
                switch (doLoad(command, *key, data, mtime, verify)) {
                    case ZDRObjectFiles::Status::OK: bulk.addData(std::move(data), key, mtime, clock_->secondsSince1970()); break;
                    case ZDRObjectFiles::Status::NotFound: bulk.addError(notFound(), key); break;
                    case ZDRObjectFiles::Status::Failed: bulk.addError(storageFailure("Cannot read file."), key); break;
                }
            }
            bulk.ackOK();
            break;
        }
        case kZDRStorageCommandStore: {
            auto& store = static_cast<ZDRStorageCommandStore&>(command);
            // Stays 0 when the failure has no system number, as with a broken large object
            // reference or staging that could not be started. The answer then says nothing of a
            // full disk.
            int error = 0;
            if (doStore(command, *store.key(), store.data(), store.deleteVariants(), &error)) store.ackOK();
            else store.ackNOK(fileWriteFailure("Cannot write file.", error));
            break;
        }
        case kZDRStorageCommandStoreBulk: storeBulk(command); break;
        case kZDRStorageCommandDelete: deleteOne(command); break;
        case kZDRStorageCommandDeleteAll: deleteAll(command); break;
        case kZDRStorageCommandDeleteBulk: {
            auto& bulk = static_cast<ZDRStorageCommandDeleteBulk&>(command);
            std::string dir = storeDirFor(command);
            // Staging has to be ready before the first removal, or a delete of the sync would hit
            // the live store and outlast a rollback.
            if (!stageForSync(command, dir)) {
                bulk.ackNOK(storageFailure("Cannot make the staging directory."));
                break;
            }
            // A key that is not there is gone already; a file that stays is a failed delete.
            size_t failures = 0;
            // Failures are counted per target as well as per key: one key that cannot be deleted
            // from the store nor from the staged content counts as 2, and the text says "files".
            for (auto target : writeTargets(command, dir))
                for (const auto& key : bulk.keys())
                    if (files_.remove(dir, storekeys::fileKey(*key), command.resource()->hasVariants(), target) ==
                        ZDRObjectFiles::Status::Failed)
                        ++failures;
            if (failures) bulk.ackNOK(storageFailure("Cannot delete file" + std::string(failures > 1 ? "s" : "") + "."));
            else bulk.ackOK();
            break;
        }
        case kZDRStorageCommandTransactionBegin:
        case kZDRStorageCommandTransactionCommit:
        case kZDRStorageCommandTransactionRollback: transaction(command); break;
        case kZDRStorageCommandLoadState: {
            auto& state = static_cast<ZDRStorageCommandLoadState&>(command);
            uint32_t mtime = 0;
            // Availability 0 comes with the file's time for an object that is there, and 1 stands
            // for one that is not, so a missing object is an answer and not an error. No record
            // check is made here, so a damaged file still counts as present.
            switch (files_.modificationTime(storeDirFor(command), storekeys::fileKey(*state.key()),
                                            command.resource()->hasVariants(), mtime)) {
                case ZDRObjectFiles::Status::OK: state.ackOKWithAvailability(0, mtime); break;
                case ZDRObjectFiles::Status::NotFound: state.ackOKWithAvailability(1); break;
                case ZDRObjectFiles::Status::Failed: state.ackNOK(storageFailure("Cannot stat file.")); break;
            }
            break;
        }
        default:
            SC_LOG_ERR("Invalid message received.");
            throw platform::Exception("Invalid switch argument",
                                      "ZDRFileStore: Unknown command: " + std::to_string(command.type()));
    }
}

// Plain objects are read and, if asked, checked, while a large object is answered by a reference
// to its path. Damage that is set aside comes back as NotFound, so callers need no case of their
// own for it.
ZDRObjectFiles::Status ZDRFileStore::doLoad(ZDRStorageCommand& command, const ZDRIdent& key, ZDRData& data,
                                            uint32_t& mtime, bool verify) {
    const auto& resource = *command.resource();
    std::string dir = storeDirFor(command);
    auto fileKey = storekeys::fileKey(key);
    if (!resource.hasLargeObjects()) {
        auto status = files_.load(dir, fileKey, resource.hasVariants(), data, mtime);
        std::optional<std::string> damage;
        // A bad record can be recognised only in bytes that were read. When the read failed, the
        // path itself is examined for a cause, and a missing object needs neither.
        if (status == ZDRObjectFiles::Status::OK && verify) damage = undecodable(resource, data);
        else if (status == ZDRObjectFiles::Status::Failed)
            damage = notAnObjectFileOfTheFileStore(ZDRObjectFiles::pathFor(dir, fileKey, resource.hasVariants()));
        // Asked only once damage is certain, because setAsideThisRun also records the path. When
        // it declines, the status stands as it was: bad bytes go out as OK, and a folder in the
        // object's place stays Failed.
        if (!damage || !setAsideThisRun(resource, ZDRObjectFiles::pathFor(dir, fileKey, resource.hasVariants())))
            return status;
        // As a damaged record: moved aside, and then missing, so that it is fetched again where the resource
        // has an address; otherwise the domain's next sync brings it back.
        files_.moveAside(dir, fileKey, resource.hasVariants(), "object " + key.identifier() + " cannot be read: " + *damage,
                         refetchText(resource));
        if (!resource.url() && !resource.bulkURL())
            ZDRDomainRepair::markForFullSync(*pathConfig_, command.domainId(), "a damaged object file in " + dir);
        // data may still hold the bytes just rejected, so it is emptied to keep NotFound from
        // coming with content.
        data = ZDRData();
        return ZDRObjectFiles::Status::NotFound;
    }
    // The lookup of the time doubles as the test for presence, and a reference is made only when
    // it succeeds.
    auto status = files_.modificationTime(dir, fileKey, resource.hasVariants(), mtime);
    if (status == ZDRObjectFiles::Status::OK)
        data = largeObjectRef(ZDRObjectFiles::pathFor(dir, fileKey, resource.hasVariants()));
    return status;
}

bool ZDRFileStore::setAsideThisRun(const ZDRResource& resource, const std::string& path) {
    // A resource without an address is not entered in refetched_. Its object comes back through a
    // sync and not through a fetch that could repeat, so there is nothing to limit.
    if (!resource.url() && !resource.bulkURL()) return true;
    platform::MutexLock lock(ownersLock_);
    // insert tells whether the path was new: the first damaged read gives true, the next one
    // false, until forgetSetAsideOnceCured takes the path out. Test and entry are one step under
    // the lock, so when both threads meet the same damaged file only one of them gets true.
    return refetched_.insert(path).second;
}

void ZDRFileStore::forgetSetAsideOnceCured(const ZDRResource& resource, const std::string& path, const ZDRData& data) {
    {
        platform::MutexLock lock(ownersLock_);
        // A quick way out for a path that was not set aside. The lock is dropped before the record
        // is examined, so that the other thread does not wait for that, and it is taken again for
        // the erase.
        if (!refetched_.count(path)) return;
    }
    // Good bytes fetched in place of a damaged file: should the file be damaged again, it is set aside again and
    // fetched anew, not answered as it is (which no reopening could cure until the next run). Bad bytes stay
    // remembered, so that a server that sends them is not asked again and again.
    if (undecodable(resource, data)) return;
    platform::MutexLock lock(ownersLock_);
    refetched_.erase(path);
}

bool ZDRFileStore::doStore(ZDRStorageCommand& command, const ZDRIdent& key, const ZDRData& data,
                           bool deleteVariants, int* error) {
    const auto& resource = *command.resource();
    std::string dir = storeDirFor(command);
    auto fileKey = storekeys::fileKey(key);
    bool variants = resource.hasVariants();
    // Has to come before writeTargets, which tests for the staging that this call may start. The
    // other way round, the first write of a diff sync would go to the live store.
    if (!stageForSync(command, dir)) return false;
    auto targets = writeTargets(command, dir);
    if (!resource.hasLargeObjects()) {
        bool ok = true;
        // A failure at one target does not keep the other from being written. The last known error
        // number is the one reported, and a failure without a number leaves an earlier one in
        // place.
        for (auto target : targets) {
            int failure = 0;
            if (files_.store(dir, fileKey, variants, deleteVariants && variants, data, target, &failure)) continue;
            ok = false;
            if (error && failure) *error = failure;
        }
        // The path must be built just as in doLoad, since refetched_ compares it as text. A write
        // that reached only some of its targets does not count as a cure.
        if (ok) forgetSetAsideOnceCured(resource, ZDRObjectFiles::pathFor(dir, fileKey, variants), data);
        return ok;
    }
    auto from = largeObjectPath(data);
    if (!from) {
        SC_LOG_ERR("Broken large object reference for " + key.identifier());
        return false;
    }
    // A large object is one file and is moved, so it goes one way only: to the staged content, if any.
    return files_.moveInto(dir, fileKey, variants, deleteVariants && variants, *from, targets.back(), error);
}

void ZDRFileStore::storeBulk(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandStoreBulk&>(base);
    // Every object is tried; the command fails when any could not be written, naming the first few.
    std::vector<std::string> failed;
    size_t failures = 0;
    int spaceError = 0;
    for (const auto& [key, data] : command.data()) {
        // Starts at 0 for each object, so that the number of one failure is not charged to the
        // next.
        int error = 0;
        if (doStore(command, *key, data, command.deleteVariants(), &error)) continue;
        // Want of space is kept over other errors: if one object fails with ENOSPC and a later one
        // with EACCES, the message still ends in "(disk full)".
        if (error == ENOSPC || error == EDQUOT) spaceError = error;
        if (failed.size() < kNamedFailures) failed.push_back(key->identifier());
        ++failures;
    }
    if (!failures) return command.ackOK();
    // With 7 failures among 20 objects the text reads "Cannot write files (7 of 20):", followed by
    // five identifiers and " ...".
    std::string message = "Cannot write file" + std::string(failures > 1 ? "s" : "") + " (" +
                          std::to_string(failures) + " of " + std::to_string(command.data().size()) + "):";
    for (auto& id : failed) message += " " + id;
    if (failures > failed.size()) message += " ...";
    command.ackNOK(fileWriteFailure(std::move(message), spaceError));
}

void ZDRFileStore::deleteOne(ZDRStorageCommand& base) {
    auto& command = static_cast<ZDRStorageCommandDelete&>(base);
    std::string dir = storeDirFor(command);
    if (!stageForSync(command, dir)) return command.ackNOK(storageFailure("Cannot make the staging directory."));
    auto targets = writeTargets(command, dir);
    // Only a start value: writeTargets gives at least one target, so the loop replaces it.
    auto status = ZDRObjectFiles::Status::NotFound;
    for (auto target : targets) {
        auto removed = files_.remove(dir, storekeys::fileKey(*command.key()), command.resource()->hasVariants(), target);
        // The live store decides the answer when it is among the targets, otherwise the staged
        // content does.
        if (target == targets.front()) status = removed;
    }
    switch (status) {
        case ZDRObjectFiles::Status::OK: command.ackOK(); break;
        // A single delete reports a missing key as an error, while a bulk delete passes over it.
        case ZDRObjectFiles::Status::NotFound: command.ackNOK(notFound()); break;
        case ZDRObjectFiles::Status::Failed: command.ackNOK(storageFailure("Cannot delete file.")); break;
    }
}

// The result says whether to go on, not whether there are keys. On false the command already
// carries its error, and the caller must not acknowledge it again.
bool ZDRFileStore::listKeys(ZDRStorageCommand& command, std::vector<ZDRIdentPtr>& keys) {
    const auto& resource = *command.resource();
    std::vector<ZDRObjectFiles::Listed> listed;
    switch (files_.list(storeDirFor(command), resource.hasVariants(), listed)) {
        case ZDRObjectFiles::Status::OK: break;
        case ZDRObjectFiles::Status::NotFound: return true;  // nothing stored yet
        case ZDRObjectFiles::Status::Failed: command.ackNOK(storageFailure("Cannot read files.")); return false;
    }
    for (auto& entry : listed) {
        // A file whose identifier makes no key of the resource's class is left out of the answer
        // but stays on disk.
        if (auto key = storekeys::keyFromIdentifier(resource.keyClazz(), entry.identifier)) keys.push_back(key);
        else SC_LOG_WNG("Skipping a file whose name is no key of the resource: " + entry.path);
    }
    return true;
}

void ZDRFileStore::loadAllKeys(ZDRStorageCommand& command) {
    if (refuseShared(command)) return;
    std::vector<ZDRIdentPtr> keys;
    if (listKeys(command, keys)) static_cast<ZDRStorageCommandLoadAllKeys&>(command).ackOKWithKeys(std::move(keys));
}

void ZDRFileStore::loadAll(ZDRStorageCommand& base) {
    if (refuseShared(base)) return;
    auto& command = static_cast<ZDRStorageCommandLoadAll&>(base);
    const auto& resource = *command.resource();
    std::string dir = storeDirFor(command);
    if (resource.hasLargeObjects()) {
        std::vector<ZDRObjectFiles::Listed> listed;
        files_.list(dir, resource.hasVariants(), listed);  // what could be listed is answered; no directory, none
        // Each reference takes the path that the listing found. No content is read or checked
        // here.
        for (auto& entry : listed)
            if (auto key = storekeys::keyFromIdentifier(resource.keyClazz(), entry.identifier))
                command.addData(largeObjectRef(entry.path), key);
        return command.ackOK();
    }
    std::vector<std::pair<ZDRObjectFiles::Listed, ZDRData>> loaded;
    // The files are read into memory before the first is checked or handed on, so the memory
    // needed grows with the size of the store.
    files_.loadAll(dir, resource.hasVariants(), loaded);  // no directory yet: nothing stored, an empty answer
    const bool verify = !encryptedLoad(command);
    for (auto& [entry, data] : loaded) {
        auto key = storekeys::keyFromIdentifier(resource.keyClazz(), entry.identifier);
        if (!key) {
            SC_LOG_WNG("Skipping a file whose name is no key of the resource: " + entry.path);
            continue;
        }
        auto damage = verify ? undecodable(resource, data) : std::nullopt;
        auto fileKey = storekeys::fileKey(*key);
        // The path is built from the key and not taken from the entry, so that it matches what
        // doLoad and doStore use in refetched_. A damaged object that is set aside is left out of
        // the answer, and one for which setAsideThisRun declines is added as it is.
        if (damage && setAsideThisRun(resource, ZDRObjectFiles::pathFor(dir, fileKey, resource.hasVariants()))) {
            files_.moveAside(dir, fileKey, resource.hasVariants(),
                             "object " + key->identifier() + " cannot be read: " + *damage, refetchText(resource));
            if (!resource.url() && !resource.bulkURL())
                ZDRDomainRepair::markForFullSync(*pathConfig_, command.domainId(), "a damaged object file in " + dir);
            continue;
        }
        command.addData(std::move(data), key);
    }
    command.ackOK();
}

void ZDRFileStore::deleteAll(ZDRStorageCommand& base) {
    if (refuseShared(base)) return;
    auto& command = static_cast<ZDRStorageCommandDeleteAll&>(base);
    std::vector<ZDRIdentPtr> keys;
    // The keys are listed before anything is removed, as there would be none to find afterwards. A
    // command that does not track changes is answered with an empty list, and a listing that fails
    // ends the command with nothing deleted.
    if (command.trackChanges() && !listKeys(command, keys)) return;
    std::string dir = storeDirFor(command);
    if (inTransaction(dir)) {
        // Inside a transaction the store is replaced when it commits: what follows is staged from empty.
        if (files_.beginStaging(dir)) command.ackOKWithKeys(std::move(keys));
        else command.ackNOK(storageFailure("Cannot make the staging directory."));
        return;
    }
    // Reached only outside a transaction, so the files are removed directly. A directory that is
    // not there is as good as emptied and counts as success.
    switch (files_.removeAll(dir)) {
        case ZDRObjectFiles::Status::OK:
        case ZDRObjectFiles::Status::NotFound: command.ackOKWithKeys(std::move(keys)); break;
        case ZDRObjectFiles::Status::Failed: command.ackNOK(storageFailure("Cannot delete dir.")); break;
    }
}

void ZDRFileStore::transaction(ZDRStorageCommand& command) {
    std::string dir = storeDirFor(command);
    {
        platform::MutexLock lock(ownersLock_);
        // A begin only notes the directory, and staging waits for the first write or delete of the
        // sync. Commit and rollback take the note away before they touch the staged content, so
        // that a later write does not start new staging for a transaction that is over.
        if (command.type() == kZDRStorageCommandTransactionBegin) transactions_.insert(dir);
        else transactions_.erase(dir);
    }
    switch (command.type()) {
        case kZDRStorageCommandTransactionCommit:
            // Any status other than Failed, NotFound included, counts as a commit that went
            // through.
            if (files_.commitStaging(dir) == ZDRObjectFiles::Status::Failed)
                return command.ackNOK(storageFailure("Cannot put the new files in place."));
            break;
        case kZDRStorageCommandTransactionRollback: files_.abortStaging(dir); break;
        default: break;
    }
    command.ackOK();
}
