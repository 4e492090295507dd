#include "engine/sync/ZDRSync.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include "platform/Mutex.h"

#include "engine/storage/ZDRAtomicFile.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/core/ZDRResource.h"
#include "engine/core/ZDRStorageDescriptor.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/sync/ZDRStorageForwarder.h"
#include "foundation/ZDRErrorAdditions.h"
#include "foundation/ZDRFileUtil.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRThread.h"
#include "platform/Log.h"
#include "platform/SetAside.h"
#include "platform/ThreadChecker.h"

using platform::ErrorPtr;

// What one exchange keeps: its forwarder, the resources cleared at the commit of the domain under way, the
// domains it committed. Held in the synchroniser's context, so exchanges for disjoint domains share nothing.
struct ZDRSync::Exchange {
    std::shared_ptr<ZDRStorageForwarder> forwarder;
    std::vector<uint32_t> resourceIdsToDelete;
    std::vector<uint32_t> committedDomainIds;
    // The full-sync marks of the domains when the exchange started (ZDRDomainRepair.h), removed when a
    // domain commits.
    std::map<uint32_t, std::string> fullSyncMarks;
    // Each domain's resources as registered when the exchange was reserved. The domain's transaction is begun,
    // committed and rolled back over these: a domain forgotten or registered anew meanwhile (another shop chosen)
    // would otherwise have its stores' transaction left open under a state saying "committed".
    std::map<uint32_t, std::vector<uint32_t>> resourceIdsByDomain;
    std::vector<uint32_t> resourceIdsOf(uint32_t domainId) const {
        auto it = resourceIdsByDomain.find(domainId);
        return it == resourceIdsByDomain.end() ? std::vector<uint32_t>{} : it->second;
    }
};

namespace {
constexpr size_t kStateFileSize = 16;

// Sets aside what stands where the commit writes: anything but a folder in the place of the two folders a file
// goes in (the state's "sync/<domain>", an index's "idx/<domain>"), and anything but a file in the file's own
// place. Left by a cleaning tool or a person at the shell, it would fail every later sync of the domain, a
// restart's too (the user asked to restart, in vain): it is moved aside and named, and the way is clear again.
// A link to a folder is a folder here (the commit writes through it); only a link to nothing or to a file is in
// the way. Taken for "not a folder", a linked folder would be moved aside at every sync, and with it the indexes
// of every other domain in it.
void clearWayFor(const std::string& path, const std::string& what) {
    namespace fs = std::filesystem;
    const fs::path parent = fs::path(path).parent_path();
    for (const fs::path& folder : {parent.parent_path(), parent})
        platform::setaside::clearWayForFolder(folder.string(), "a folder of " + what, "no catalogue update can commit");
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() == fs::file_type::directory)
        platform::setaside::clearWay(path, "a file of " + what, "no catalogue update can commit");
}

// The folders the state file goes in, made; what stands in their way is set aside (clearWayFor).
bool makeStateFolders(const std::string& path, int32_t* code) {
    if (ZDRFileUtil::createDirectoriesToPath(path, code)) return true;
    clearWayFor(path, "the sync states");
    return ZDRFileUtil::createDirectoriesToPath(path, code);
}

// False (and one line logged) when the state could not be written; `failure` then holds the system's error
// (0 when unknown).
bool writeSyncStateFile(const ZDRCorePathConfig& paths, const ZDRSyncInfo& info, uint32_t domainId,
                        int* failure = nullptr) {
    std::string path = paths.syncStatePathForDomain(domainId);
    int32_t code = 0;
    if (!makeStateFolders(path, &code)) {
        SC_LOG_ERR("Cannot create the directories for the sync state of domain " + std::to_string(domainId) +
                   ", error " + std::to_string(code));
        if (failure) *failure = code;
        return false;
    }
    uint8_t bytes[kStateFileSize];
    std::memcpy(bytes, &info.syncStamp, 8);
    std::memcpy(bytes + 8, &info.state, 4);
    std::memcpy(bytes + 12, &info.version, 4);
    int error = 0;
    if (ZDRAtomicFile::writeFile(path, bytes, sizeof bytes, ZDRAtomicFile::Durability::Synced, &error)) return true;
    SC_LOG_ERR("Cannot write the sync state of domain " + std::to_string(domainId) + ": " + std::strerror(error));
    if (failure) *failure = error;
    return false;
}

// A sync's failure from a write that failed with the system's error `failure` (0 when unknown). With no room on
// the device that is named as the cause, so the user reads "storage full" (which they can act on) instead of a
// failure that only a restart would seem to cure.
ErrorPtr writeFailed(const std::string& message, int failure) {
    if (failure != ENOSPC && failure != EDQUOT) return ZDRAdditions::errorWithDomain(ZDRSync::kErrorDomain, 1, message);
    return ZDRAdditions::errorWithDomain(ZDRSync::kErrorDomain, 1, message, diskFullCause(message));
}
}  // namespace

ZDRSync::ZDRSync(std::shared_ptr<ZDRCoreConfig> config, std::shared_ptr<ZDRSyncStorage> storage,
                 std::shared_ptr<ZDRSyncSearch> search, ZDRSyncSettings settings)
    : config_(std::move(config)),
      storage_(std::move(storage)),
      search_(search ? std::move(search) : std::make_shared<ZDRSyncSearch>()),
      settings_(settings) {}

ZDRSync::~ZDRSync() = default;

ZDRSync::Exchange& ZDRSync::exchangeOf(ZDRSynchronizer& synchronizer) {
    return *static_cast<Exchange*>(synchronizer.context().get());
}

std::shared_ptr<ZDRSynchronizer> ZDRSync::synchronizerForDomain(uint32_t domainId) const {
    platform::MutexLock lock(registryLock_);
    auto it = syncersByDomainId_.find(domainId);
    return it == syncersByDomainId_.end() ? nullptr : it->second;
}

bool ZDRSync::syncDomains(const std::vector<uint32_t>& domainIds) {
    std::vector<ZDRDomainPtr> domains;
    auto synchronizer = reserveExchange(domainIds, domains);
    return synchronizer && prepareAndStart(synchronizer, domains, domainIds);
}

bool ZDRSync::startSyncDomains(const std::vector<uint32_t>& domainIds) {
    // A domain naming an unregistered resource is refused here, before anything is posted, rather than failing
    // on the start thread once willSync has gone out.
    for (uint32_t id : domainIds) {
        auto domain = config_->domainForId(id);
        for (uint32_t resourceId : domain ? domain->resourceIds() : std::vector<uint32_t>{}) {
            if (!config_->resourceForId(resourceId)) {
                SC_LOG_ERR("Cannot sync domain " + std::to_string(id) + ": resource " + std::to_string(resourceId) +
                           " is not registered");
                return false;
            }
        }
    }
    std::vector<ZDRDomainPtr> domains;
    auto synchronizer = reserveExchange(domainIds, domains);
    if (!synchronizer) return false;
    auto self = shared_from_this();
    bool posted = ZDRThread::threadWithName("sync_start")->performOnTarget([self, synchronizer, domains, domainIds] {
        self->prepareAndStart(synchronizer, domains, domainIds);
    });
    if (!posted) {
        unregister(*synchronizer);
        return false;
    }
    return true;
}

std::shared_ptr<ZDRSynchronizer> ZDRSync::reserveExchange(const std::vector<uint32_t>& domainIds,
                                                          std::vector<ZDRDomainPtr>& domains) {
    if (domainIds.empty()) return nullptr;
    for (uint32_t id : domainIds) {
        auto domain = config_->domainForId(id);
        if (!domain) {
            SC_LOG_ERR("Cannot sync an unregistered domain: " + std::to_string(id));
            return nullptr;
        }
        domains.push_back(std::move(domain));
    }
    auto synchronizer = std::make_shared<ZDRSynchronizer>(config_->pathConfig(), config_->tenantId(), config_->version(),
                                                          config_->syncURL(), config_->resourcesById(),
                                                          settings_.limits);
    auto exchange = std::make_shared<Exchange>();
    for (const auto& domain : domains) exchange->resourceIdsByDomain[domain->id()] = domain->resourceIds();
    exchange->forwarder = std::make_shared<ZDRStorageForwarder>(storage_, settings_.maxObjectsPerCommand,
                                                                settings_.maxBytesPerCommand, settings_.forwardTimeout);
    synchronizer->setContext(exchange);
    // A cancel (the user's, a shut-down, a domain taken away) may come while the request is prepared.
    synchronizer->holdCancelUntilStart();
    {
        platform::MutexLock lock(registryLock_);
        for (uint32_t id : domainIds)
            if (syncersByDomainId_.count(id) || exclusiveDomainIds_.count(id)) return nullptr;
        for (uint32_t id : domainIds) syncersByDomainId_[id] = synchronizer;
    }
    return synchronizer;
}

bool ZDRSync::prepareAndStart(const std::shared_ptr<ZDRSynchronizer>& synchronizer,
                              const std::vector<ZDRDomainPtr>& domains, const std::vector<uint32_t>& domainIds) {
    Exchange& exchange = exchangeOf(*synchronizer);
    std::vector<uint64_t> stamps;
    std::vector<std::shared_ptr<const ZDRSyncedData>> synced;
    bool interrupted = false, reset = false;
    ErrorPtr unreadable;
    for (uint32_t id : domainIds) {
        openStoresOfDomain(id);
        search_->lookForMissingIndexFiles(id);
        // Loaded before the marks are read, as the stores are opened: a changes file found damaged here (set
        // aside, what it recorded lost) marks the domain, and this sync is the full one that uploads everything the
        // device holds both ways.
        std::shared_ptr<ZDRStorageCommandLoadModified> modified;
        if (!loadChangesOfDomain(id, modified, &unreadable)) break;
        ZDRSyncInfo info = readSyncInfo(id);
        auto mark = ZDRDomainRepair::fullSyncMark(*config_->pathConfig(), id);
        if (mark) exchange.fullSyncMarks[id] = *mark;
        const uint64_t stamp = info.state >= ZDRSyncInfo::kCommitted && !mark ? info.syncStamp : 0;
        stamps.push_back(stamp);
        interrupted = interrupted || info.state == ZDRSyncInfo::kCommitting;
        reset = reset || info.state == ZDRSyncInfo::kReset || mark;
        // Only where the record of the changes was lost: a full sync for any other cause sends the changes alone,
        // since the device's older copies of objects would overwrite what others changed at the server since.
        synced.push_back(bidiSyncedDataForDomain(id, modified.get(), mark && ZDRDomainRepair::marksLostChanges(*mark)));
    }
    int type = interrupted || reset ? 1 : 0;
    int reason = interrupted ? 1 : reset ? 2 : 0;
    if (auto d = delegate()) d->willSyncWithType(type, domainIds, reason);
    if (unreadable) {
        // Without its upload the sync would still go ahead, and a full one (or one the server makes full) empties
        // the two-way resources: the changes never sent would be gone. It fails instead, and keeps them.
        unregister(*synchronizer);
        if (auto d = delegate()) d->syncFailedWithError(unreadable, domainIds);
        return false;
    }

    if (!synchronizer->syncDomains(domains, stamps, synced, shared_from_this())) {
        // willSync has gone out: the application hears of the end as well.
        unregister(*synchronizer);
        if (auto d = delegate())
            d->syncFailedWithError(ZDRAdditions::errorWithDomain(kErrorDomain, 1, "Unable to start the sync."), domainIds);
        return false;
    }
    return true;
}

// A store is checked when it is first opened, and a damaged one marks its domain then. Opened here, before the
// marks are read, a store damaged since the last run makes this sync the full one that fills it again, rather
// than an update that leaves it empty until the next. That holds for a key-value store of records fetched from an
// address too (the stock, which a full sync fills): found at its first load instead, after the request had gone,
// its damage left a mark that made the next start's sync the full one, while this one sent nothing to refill it.
void ZDRSync::openStoresOfDomain(uint32_t domainId) {
    auto domain = config_->domainForId(domainId);
    for (uint32_t id : domain ? domain->resourceIds() : std::vector<uint32_t>{}) {
        auto resource = config_->resourceForId(id);
        if (!resource || !resource->storageDescriptor()) continue;
        if ((resource->url() || resource->bulkURL()) &&
            resource->storageDescriptor()->storageType() != ZDRStorageDescriptor::kStorageTypeKeyValue)
            continue;
        // Any key does: the store is opened before the key is looked at. One opened earlier in the run (the shop
        // chosen again) has its file looked at before the answer, or a cut or deletion found just after it would
        // mark the domain too late for this sync, which then updates a store left empty.
        auto command = std::make_shared<ZDRStorageCommandLoadState>(ZDRIdent32::make(0), domainId, resource);
        command->setLookAtFileFirst(true);
        storage_->synchronousSend(command);
    }
}

bool ZDRSync::cancelSync(uint32_t domainId) {
    auto synchronizer = synchronizerForDomain(domainId);
    return synchronizer && synchronizer->cancelSyncWithError(nullptr);
}

void ZDRSync::cancelAll() {
    std::vector<std::shared_ptr<ZDRSynchronizer>> running;
    {
        platform::MutexLock lock(registryLock_);
        for (auto& [_, s] : syncersByDomainId_) running.push_back(s);
    }
    for (auto& s : running) s->cancelSyncWithError(nullptr);
}

bool ZDRSync::beginExclusive(uint32_t domainId) {
    platform::MutexLock lock(registryLock_);
    exclusiveDomainIds_.insert(domainId);  // no new exchange starts for the domain from here on
    auto running = syncersByDomainId_.find(domainId);
    if (running != syncersByDomainId_.end()) {
        auto synchronizer = running->second;
        lock.unlock();
        synchronizer->cancelSyncWithError(nullptr);
        synchronizer.reset();
        lock.lock();
    }
    if (syncersByDomainId_.count(domainId)) SC_ASSERT_MAY_WAIT();  // held until the domain's sync has ended
    bool ended = registryChanged_.wait_for(lock, settings_.domainEndTimeout,
                                           [&]() SC_REQUIRES(registryLock_) { return !syncersByDomainId_.count(domainId); });
    if (!ended) {
        exclusiveDomainIds_.erase(exclusiveDomainIds_.find(domainId));
        SC_LOG_ERR("The sync of domain " + std::to_string(int32_t(domainId)) + " did not end in time");
    }
    return ended;
}

void ZDRSync::endExclusive(uint32_t domainId) {
    platform::MutexLock lock(registryLock_);
    if (auto it = exclusiveDomainIds_.find(domainId); it != exclusiveDomainIds_.end()) exclusiveDomainIds_.erase(it);
}

void ZDRSync::unregister(ZDRSynchronizer& synchronizer) {
    std::vector<std::shared_ptr<ZDRSynchronizer>> released;  // dropped outside the lock
    {
        platform::MutexLock lock(registryLock_);
        for (auto it = syncersByDomainId_.begin(); it != syncersByDomainId_.end();) {
            if (it->second.get() == &synchronizer) {
                released.push_back(std::move(it->second));
                it = syncersByDomainId_.erase(it);
            } else {
                ++it;
            }
        }
    }
    registryChanged_.notify_all();
}

// ---- state files

// A state that cannot be read (cut, garbled, a folder in its place) is set aside, once and in one line, and
// counts as no sync yet, so that the next sync is a full one; left in place, it would be read (and its
// writing fail) again and again.
ZDRSyncInfo ZDRSync::readSyncInfo(uint32_t domainId) const {
    static platform::Mutex checking;
    platform::MutexLock lock(checking);
    ZDRSyncInfo info;
    std::string path = config_->pathConfig()->syncStatePathForDomain(domainId);
    std::error_code ec;
    auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return info;
    auto bytes = status.type() == std::filesystem::file_type::regular ? ZDRFileUtil::readFileAtPath(path) : std::nullopt;
    std::string damage;
    ZDRSyncInfo read;
    if (!bytes) {
        damage = status.type() == std::filesystem::file_type::regular ? "cannot be read" : "not a file";
    } else if (bytes->size() != kStateFileSize) {
        damage = std::to_string(bytes->size()) + " bytes instead of " + std::to_string(kStateFileSize);
    } else {
        std::memcpy(&read.syncStamp, bytes->data(), 8);
        std::memcpy(&read.state, bytes->data() + 8, 4);
        std::memcpy(&read.version, bytes->data() + 12, 4);
        // Larger states count as committed (written by later versions); a negative one by none.
        if (read.state < ZDRSyncInfo::kCommitting) damage = "no known state (" + std::to_string(read.state) + ")";
        // Every sync writes its protocol's version (never 0); only a reset state has none.
        else if (read.version == 0 && read.state != ZDRSyncInfo::kReset) damage = "no protocol version (zeroed?)";
    }
    if (damage.empty()) return read;
    ZDRDomainRepair::moveAside(path, "damaged sync state: " + damage,
                               "the sync state of domain " + std::to_string(int32_t(domainId)) +
                                   "; its next sync is a full one");
    return info;
}

void ZDRSync::clearIndexWays(uint32_t domainId) const {
    auto domain = config_->domainForId(domainId);
    for (uint32_t id : domain ? domain->resourceIds() : std::vector<uint32_t>{}) {
        auto resource = config_->resourceForId(id);
        if (!resource || !resource->searchIndexerClazz()) continue;
        const auto& paths = *config_->pathConfig();
        clearWayFor(paths.indexPathForDomain(domainId, id), "the search indexes");
        clearWayFor(paths.tempIndexPathForDomain(domainId, id), "the search indexes");
    }
}

void ZDRSync::writeSyncInfo(const ZDRSyncInfo& info, uint32_t domainId) const {
    (void)writeSyncStateFile(*config_->pathConfig(), info, domainId);
}

bool ZDRSync::isDomainComplete(uint32_t domainId) const {
    return readSyncInfo(domainId).state == ZDRSyncInfo::kCommitted &&
           !ZDRDomainRepair::fullSyncMark(*config_->pathConfig(), domainId);
}

bool ZDRSync::repairInterruptedCommit(uint32_t domainId) {
    if (readSyncInfo(domainId).state != ZDRSyncInfo::kCommitting || synchronizerForDomain(domainId)) return false;
    auto domain = config_->domainForId(domainId);
    std::vector<uint32_t> serverOwned;
    for (uint32_t id : domain ? domain->resourceIds() : std::vector<uint32_t>{}) {
        auto resource = config_->resourceForId(id);
        if (resource && resource->storageDescriptor() && resource->bidiSyncMode() == 0) serverOwned.push_back(id);
    }
    SC_LOG_ERR("The last commit of domain " + std::to_string(int32_t(domainId)) +
               " was cut off: its catalogue is emptied until the next (full) sync, which the start makes at once");
    // The mark makes the start sync (whatever the catalogue's expiry says), and that sync a full one.
    ZDRDomainRepair::markForFullSync(*config_->pathConfig(), domainId, "the last commit was cut off");
    ErrorPtr error;
    if (!serverOwned.empty() && !storage_->deleteResourcesSynchronously(serverOwned, domainId, &error))
        SC_LOG_ERR("Cannot empty domain " + std::to_string(int32_t(domainId)) + ": " +
                   (error ? error->description() : std::string("no error given")));
    search_->deleteResourceIndexes(serverOwned, domainId);
    writeSyncInfo(ZDRSyncInfo{}, domainId);
    return true;
}

void ZDRSync::resetSyncInfoForDomain(uint32_t domainId) {
    ZDRSyncInfo info = readSyncInfo(domainId);
    writeSyncInfo(info.state == ZDRSyncInfo::kReset ? info : ZDRSyncInfo{}, domainId);
}

platform::Date ZDRSync::lastSuccessfulSyncTime(uint32_t domainId) const {
    return platform::Date(double(readSyncInfo(domainId).syncStamp / 1000));
}

// ---- local changes

// A list of changes that cannot be read leaves a domain without two-way resources an empty upload, as it has
// nothing to send; any other domain gets none (and the error), since its sync must not go ahead without it.
bool ZDRSync::loadChangesOfDomain(uint32_t domainId, std::shared_ptr<ZDRStorageCommandLoadModified>& modified,
                                  ErrorPtr* error) {
    modified = storage_->loadModifiedSynchronously(domainId);
    if (modified && modified->isAckedOK()) return true;
    ErrorPtr cause = modified ? modified->error() : nullptr;
    modified.reset();
    SC_LOG_ERR("Could not load modified resources, error: " + (cause ? cause->description() : std::string("none")));
    if (!hasTwoWayResources(domainId)) return true;
    if (error) {
        std::string message = "Cannot read the local changes of domain " + std::to_string(int32_t(domainId)) +
                              ": nothing was synced and they are kept.";
        *error = ZDRAdditions::errorWithDomain(kErrorDomain, 1, message, isDiskFull(cause) ? diskFullCause(message) : cause);
    }
    return false;
}

void ZDRSync::addAllStoredObjects(uint32_t resourceId, uint32_t domainId, ZDRSyncedData& synced) {
    ErrorPtr error;
    auto all = storage_->loadAllDataSynchronously(resourceId, domainId, &error);
    if (error) {
        SC_LOG_ERR("error while loading all data for resourceId: " + std::to_string(resourceId) +
                   ", error: " + error->description());
    } else if (!all) {
        SC_LOG_ERR("alwaysUploaded is nil for resourceId: " + std::to_string(resourceId));
    } else {
        for (auto& [key, data] : *all) synced.addUpdatedData(data, key, resourceId);
    }
}

// A full sync empties the two-way resources and stores what the server answers: an object of the user's that the
// upload left out would be gone from the device without ever reaching the server. Where the record of the changes
// was lost (a changes file damaged and set aside, or deleted; `sendAll`), the changes name only part of them; so
// that full sync sends every object the device holds of those resources (first, in their stored order; a changed
// one keeps its place), and its changes after them. An object the server holds is sent again under its own key
// and stays one.
std::shared_ptr<ZDRSyncedData> ZDRSync::bidiSyncedDataForDomain(uint32_t domainId,
                                                              const ZDRStorageCommandLoadModified* modified, bool sendAll) {
    auto synced = std::make_shared<ZDRSyncedData>();
    auto domain = config_->domainForId(domainId);
    const auto resourceIds = domain ? domain->resourceIds() : std::vector<uint32_t>{};
    if (sendAll) {
        for (uint32_t resourceId : resourceIds) {
            auto resource = config_->resourceForId(resourceId);
            if (resource && resource->storageDescriptor() && resource->bidiSyncMode() == 1)
                addAllStoredObjects(resourceId, domainId, *synced);
        }
    }
    if (modified) {
        for (auto& [resourceId, keys] : modified->updates()) {
            for (auto& key : keys) {
                ErrorPtr error;
                auto data = storage_->loadDataSynchronously(resourceId, domainId, key, &error);
                if (error) {
                    SC_LOG_ERR("error while loading data for key: " + key->identifier() + ", error: " + error->description());
                } else if (!data) {
                    SC_LOG_ERR("Data is nil for key: " + key->identifier());
                } else {
                    synced->addUpdatedData(std::move(*data), key, resourceId);
                }
            }
        }
        for (auto& [resourceId, keys] : modified->deletes())
            for (auto& key : keys) synced->addDeletedKey(key, resourceId);
    }
    for (uint32_t resourceId : resourceIds) {
        auto resource = config_->resourceForId(resourceId);
        if (resource && resource->bidiSyncMode() == 2) addAllStoredObjects(resourceId, domainId, *synced);
    }
    return synced;
}

bool ZDRSync::hasTwoWayResources(uint32_t domainId) const {
    auto domain = config_->domainForId(domainId);
    for (uint32_t id : domain ? domain->resourceIds() : std::vector<uint32_t>{}) {
        auto resource = config_->resourceForId(id);
        if (resource && resource->storageDescriptor() && resource->bidiSyncMode() != 0) return true;
    }
    return false;
}

void ZDRSync::pruneDomain(uint32_t domainId) { storage_->pruneDomain(domainId); }

// ---- synchroniser delegate ("sync_read")

void ZDRSync::doesSyncWithType(int syncType, uint32_t changeCount, ZDRSynchronizer& synchronizer) {
    if (auto d = delegate()) d->doesSyncWithType(syncType, synchronizer.domainIds(), changeCount);
}

ErrorPtr ZDRSync::deleteAllInTransaction(const std::vector<uint32_t>& resourceIds, uint32_t domainId) {
    for (uint32_t id : resourceIds) {
        auto command = std::make_shared<ZDRStorageCommandDeleteAll>(domainId, config_->resourceForId(id));
        command->setTrackChanges(false);
        storage_->synchronousSend(command);
        if (!command->isAckedOK() && command->error() && command->error()->code() != kZDRStorageErrorNotFound)
            return command->error();
    }
    return nullptr;
}

void ZDRSync::doesSyncDomain(uint32_t domainId, int syncType, ZDRSynchronizer& synchronizer) {
    auto& exchange = exchangeOf(synchronizer);
    const std::vector<uint32_t> resourceIds = exchange.resourceIdsOf(domainId);
    // A full sync replaces the domain's objects, but only when it commits: it empties them inside the
    // domain's transaction (the file store stages the new files beside the old ones), and its indexes start
    // empty in memory without touching the files.
    const bool full = syncType == 1;
    storage_->transactionBeginSynchronously(resourceIds, domainId);
    exchange.resourceIdsToDelete.clear();
    search_->beginDomainSync(domainId, resourceIds, full);
    if (full) {
        std::vector<uint32_t> stored;
        for (uint32_t id : resourceIds) {
            auto resource = config_->resourceForId(id);
            if (resource && resource->storageDescriptor()) stored.push_back(id);
        }
        if (auto error = deleteAllInTransaction(stored, domainId)) synchronizer.cancelSyncWithError(error);
    }
}

void ZDRSync::objectUpdated(const ZDRIdentPtr& key, ZDRData data, bool isFirstVariant, const ZDRResourcePtr& resource,
                            uint32_t domainId, ZDRSynchronizer& synchronizer) {
    auto& forwarder = *exchangeOf(synchronizer).forwarder;
    const auto& indexer = resource->searchIndexerClazz();
    std::optional<ZDRData> indexed;
    if (indexer) indexed = data;
    if (!forwarder.forwardUpdate(key, std::move(data), resource, domainId, resource->hasVariants() && isFirstVariant))
        synchronizer.cancelSyncWithError(forwarder.error());
    if (indexer)
        if (auto error = search_->searchableUpdated(key, *indexed, *indexer, *resource, domainId))
            synchronizer.cancelSyncWithError(error);
}

void ZDRSync::objectDeleted(const ZDRIdentPtr& key, const ZDRResourcePtr& resource, uint32_t domainId,
                            ZDRSynchronizer& synchronizer) {
    auto& forwarder = *exchangeOf(synchronizer).forwarder;
    if (!forwarder.forwardDelete(key, resource, domainId)) synchronizer.cancelSyncWithError(forwarder.error());
    if (resource->searchIndexerClazz())
        if (auto error = search_->searchableDeleted(key, *resource, domainId)) synchronizer.cancelSyncWithError(error);
}

void ZDRSync::resourceDeleted(const ZDRResourcePtr& resource, uint32_t domainId, bool deleteImmediately,
                              ZDRSynchronizer& synchronizer) {
    auto& exchange = exchangeOf(synchronizer);
    if (!deleteImmediately) {
        exchange.resourceIdsToDelete.push_back(resource->id());
        return;
    }
    // Objects forwarded before the clear must be stored before it, or they would outlive it.
    if (!exchange.forwarder->awaitCommandsDone(settings_.domainEndTimeout)) {
        synchronizer.cancelSyncWithError(exchange.forwarder->error());
        return;
    }
    if (auto error = deleteAllInTransaction({resource->id()}, domainId)) synchronizer.cancelSyncWithError(error);
    if (resource->searchIndexerClazz()) search_->clearResourceIndexes({resource->id()}, domainId);
}

void ZDRSync::setSyncProgress(float progress, ZDRSynchronizer& synchronizer) {
    if (auto d = delegate()) d->setSyncProgress(progress, synchronizer.domainIds());
}

void ZDRSync::syncFinishedDomain(uint32_t domainId, bool isLastDomain, int syncType, uint64_t syncStamp,
                                 ZDRSynchronizer& synchronizer) {
    auto& exchange = exchangeOf(synchronizer);
    {
        platform::MutexLock lock(pruneLock_);
        if (prunedDomainIds_.insert(domainId).second) {
            ZDRThread::performOnWeakTarget<ZDRSync>(shared_from_this(), "pruneDomain",
                                                    [domainId](ZDRSync& sync) { sync.pruneDomain(domainId); },
                                                    settings_.pruneDelaySeconds);
        }
    }

    ErrorPtr error;
    if (!exchange.forwarder->awaitCommandsDone(settings_.domainEndTimeout)) error = exchange.forwarder->error();
    if (!error && !exchange.resourceIdsToDelete.empty()) {
        error = deleteAllInTransaction(exchange.resourceIdsToDelete, domainId);
        if (!error) search_->clearResourceIndexes(exchange.resourceIdsToDelete, domainId);
    }
    if (!error) {
        search_->compactDomainIndexes(domainId);
        if (isLastDomain)
            if (auto d = delegate()) d->syncDataAvailable(synchronizer.domainIds());
        clearIndexWays(domainId);
        if (int indexFailure = 0; !search_->writeTempDomainIndexes(domainId, &indexFailure))
            error = writeFailed("Unable to create index.", indexFailure);
    }
    const ZDRSyncInfo old = readSyncInfo(domainId);
    // Without "committing" on disk, a commit cut off part of the way would leave a mixed catalogue under the
    // old state, which no start repairs and the next (difference) sync does not replace: no commit then.
    int stateFailure = 0;
    if (!error && !writeSyncStateFile(*config_->pathConfig(), {old.syncStamp, ZDRSyncInfo::kCommitting, old.version},
                                      domainId, &stateFailure))
        error = writeFailed("Cannot write the sync state: nothing was committed.", stateFailure);
    if (!error) {
        if (int moveFailure = 0; !search_->moveTempDomainIndexes(domainId, &moveFailure))
            error = writeFailed("Error while moving index file.", moveFailure);
    }
    search_->endDomainSync(domainId);
    const std::vector<uint32_t> resourceIds = exchange.resourceIdsOf(domainId);
    // Whether the commit was begun: from then on the new indexes are in place and some stores may hold the new
    // sync, whichever store failed.
    const bool commitBegun = !error;
    if (!error && storage_->transactionCommitSynchronously(resourceIds, domainId, &error)) {
        ErrorPtr modifiedError;
        if (!storage_->commitModifiedSynchronously(domainId, &modifiedError))
            SC_LOG_WNG("Unable to commit local modifications, ignored: " +
                       (modifiedError ? modifiedError->description() : std::string("unknown")));
        int committedFailure = 0;
        if (!writeSyncStateFile(*config_->pathConfig(), {syncStamp, ZDRSyncInfo::kCommitted, synchronizer.version()},
                                domainId, &committedFailure)) {
            // Not counted as committed: the domain is reported as failed, and its full-sync mark stays.
            // Reported as finished, the user would read "up to date" and find the catalogue emptied at the next
            // start, which a state still saying "committing" makes.
            synchronizer.cancelSyncWithError(writeFailed(
                "Cannot write the sync state after the commit: the next sync is a full one.", committedFailure));
            return;
        }
        // Only a full sync replaces everything a damaged store or index lost; a mark made while this one ran
        // has another token and stays.
        if (auto mark = exchange.fullSyncMarks.find(domainId); mark != exchange.fullSyncMarks.end() && syncType == 1)
            ZDRDomainRepair::clearFullSyncMark(*config_->pathConfig(), domainId, mark->second);
        exchange.committedDomainIds.push_back(domainId);
        return;
    }
    if (!error) error = makeStorageError(kZDRStorageErrorFailure, "Transaction commit failed");
    // A wait that timed out left commands of this domain in the storage: they must not run after the
    // rollback unnoticed.
    abandonCommandsOfDomain(exchange, domainId);
    storage_->transactionRollbackSynchronously(resourceIds, domainId);
    // A commit that failed part of the way may have committed some stores: the state stays "committing",
    // which the next start repairs and the next sync replaces, instead of claiming the old sync.
    if (!commitBegun) writeSyncInfo(old, domainId);
    synchronizer.cancelSyncWithError(error);
}

// Commands of a failed exchange still in the storage must not outlive its rollback: the file store runs two
// threads, and one taken after the rollback would write records of a sync that did not commit into the store
// (or into the next exchange's transaction). What is being filled is dropped, not handed over. When the
// storage has not given every command back within the domain-end time-out, records of the failed sync may
// still be written after the rollback, under the old stamp: the domain is marked for a full sync, so that it
// no longer counts as complete and its next sync replaces whatever those commands wrote.
void ZDRSync::abandonCommandsOfDomain(Exchange& exchange, uint32_t domainId) {
    if (exchange.forwarder->abandon(settings_.domainEndTimeout)) return;
    SC_LOG_ERR("Storage commands of the failed sync of domain " + std::to_string(int32_t(domainId)) +
               " are still running at its rollback; its next sync is a full one");
    ZDRDomainRepair::markForFullSync(*config_->pathConfig(), domainId,
                                     "storage commands of a failed sync outlived its rollback");
}

void ZDRSync::syncFailedDomain(uint32_t domainId, const ErrorPtr&, ZDRSynchronizer& synchronizer) {
    abandonCommandsOfDomain(exchangeOf(synchronizer), domainId);
    search_->endDomainSync(domainId);
    storage_->transactionRollbackSynchronously(exchangeOf(synchronizer).resourceIdsOf(domainId), domainId);
}

// The domains are free again before the application hears of the end, so that it may sync them again
// from its handler.
void ZDRSync::syncFinished(ZDRSynchronizer& synchronizer) {
    unregister(synchronizer);
    if (auto d = delegate()) d->syncFinished(synchronizer.domainIds());
}

void ZDRSync::syncFailedWithError(const ErrorPtr& error, ZDRSynchronizer& synchronizer) {
    auto ids = synchronizer.domainIds();
    search_->resetIndexes(ids);
    auto& committed = exchangeOf(synchronizer).committedDomainIds;
    std::vector<uint32_t> failed;
    for (uint32_t id : ids)
        if (std::find(committed.begin(), committed.end(), id) == committed.end()) failed.push_back(id);
    unregister(synchronizer);
    auto d = delegate();
    if (!d) return;
    // A cancel or a connection's failure that comes once every domain has committed changes nothing stored: the
    // sync has finished, and a failure naming no domain would reach none of those waiting for their shop's end.
    if (failed.empty() && !ids.empty())
        d->syncFinished(ids);
    else
        d->syncFailedWithError(error, failed);
}
