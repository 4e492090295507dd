/*
 * Answers the sync's storage calls from a key-value store that is worked on one thread.
 * Asynchronous and synchronous commands both go through process() on that thread, which either
 * hands them to the store or refuses them. The transaction, delete and load calls build commands,
 * send them synchronously and read the answer off the command itself. Since everything queues on
 * the same thread, a synchronous call also comes after the asynchronous commands sent before it.
 */
#include "engine/sync/ZDRKVSyncStorage.h"

#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRTCKVStore.h"
#include "foundation/ZDRThread.h"

// The parameter has been moved from by the time the store is made, so the paths are read from the
// member config_, which is declared, and therefore set, before store_.
ZDRKVSyncStorage::ZDRKVSyncStorage(std::shared_ptr<ZDRCoreConfig> config)
    : config_(std::move(config)),
      // The store runs no thread of its own here: its commands are worked off on ours.
      store_(new ZDRTCKVStore(std::weak_ptr<ZDRActorProtocol>(), config_->pathConfig())),
      thread_(ZDRThread::threadWithName("sync_store")) {}

// Ownership is taken out of store_ first, so that exactly one place deletes the store: the task on
// the thread or, when the thread takes no more tasks, this destructor.
ZDRKVSyncStorage::~ZDRKVSyncStorage() {
    // Whatever is queued still runs; then the databases close on their thread.
    auto* store = store_.release();
    if (!thread_->performOnTarget([store] { delete store; }, 0, true)) delete store;
    thread_->quit();
}

// Every command that cannot be served here is answered "not found" instead of being dropped, so a
// waiting caller gets a result. The test for a missing resource matters: the load methods pass on
// whatever resourceForId() gives, which is null for an unknown id.
void ZDRKVSyncStorage::process(ZDRCommand& command) {
    auto* storage = dynamic_cast<ZDRStorageCommand*>(&command);
    if (!storage || !storage->resource() || !storage->resource()->storageDescriptor() ||
        storage->resource()->storageDescriptor()->storageType() != ZDRStorageDescriptor::kStorageTypeKeyValue) {
        command.ackNOK(makeStorageError(kZDRStorageErrorNotFound, "Resource not configured."));
        return;
    }
    // An exception must not leave the thread's task; it becomes the command's failure, with its
    // text as the message.
    try {
        store_->doProcess(*storage);
    } catch (const std::exception& e) {
        command.ackNOK(makeStorageError(kZDRStorageErrorFailure, e.what()));
    }
}

void ZDRKVSyncStorage::asynchronousSend(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender) {
    // The task holds its own references to command and sender, since the caller may have let go of
    // both before it runs.
    thread_->performOnTarget([this, command, sender] {
        process(*command);
        // The answer goes out on the store's thread. A sender that is null or no actor gets none.
        if (auto actor = std::dynamic_pointer_cast<ZDRActorProtocol>(sender)) actor->send(command);
    });
}

void ZDRKVSyncStorage::synchronousSend(const std::shared_ptr<ZDRCommand>& command) {
    // A stopped thread runs nothing, so the command is refused here; the isAcked() test keeps it
    // from being answered twice.
    if (!thread_->performOnTarget([this, command] { process(*command); }, 0, true) && !command->isAcked())
        command->ackNOK(makeStorageError(kZDRStorageErrorFailure, "Storage stopped"));
}

// No list at all means every resource of the domain, while an empty list means none. Ids without a
// registered resource are skipped: of 3, 7 and 9 with 7 unknown, 3 and 9 remain.
std::vector<std::shared_ptr<ZDRResource>> ZDRKVSyncStorage::resourcesOf(const ResourceIds& ids, uint32_t domainId) const {
    std::vector<uint32_t> list;
    if (ids) {
        list = *ids;
    } else if (auto domain = config_->domainForId(domainId)) {
        list = domain->resourceIds();
    }
    std::vector<std::shared_ptr<ZDRResource>> out;
    for (uint32_t id : list)
        if (auto r = config_->resourceForId(id)) out.push_back(r);
    return out;
}

// Sends one command per resource and stops at the first real failure, so resources earlier in the
// list have been worked off by then and later ones have not.
bool ZDRKVSyncStorage::sendEach(uint32_t type, const ResourceIds& ids, uint32_t domainId, platform::ErrorPtr* error) {
    for (auto& resource : resourcesOf(ids, domainId)) {
        auto command = std::make_shared<ZDRStorageCommand>(type, domainId, resource);
        synchronousSend(command);
        // "Not found" is no failure here: a domain may also have file-stored resources, which
        // process() refuses, and the loop must go on past them.
        if (!command->isAckedOK() && command->error() && command->error()->code() != kZDRStorageErrorNotFound) {
            if (error) *error = command->error();
            return false;
        }
    }
    return true;
}

void ZDRKVSyncStorage::transactionBeginSynchronously(const ResourceIds& ids, uint32_t domainId) {
    sendEach(kZDRStorageCommandTransactionBegin, ids, domainId, nullptr);
}

bool ZDRKVSyncStorage::transactionCommitSynchronously(const ResourceIds& ids, uint32_t domainId, platform::ErrorPtr* error) {
    return sendEach(kZDRStorageCommandTransactionCommit, ids, domainId, error);
}

void ZDRKVSyncStorage::transactionRollbackSynchronously(const ResourceIds& ids, uint32_t domainId) {
    sendEach(kZDRStorageCommandTransactionRollback, ids, domainId, nullptr);
}

// Works outside a transaction: autocommit makes each resource's deletion final by itself, so a
// failure at the third resource leaves the first two emptied.
bool ZDRKVSyncStorage::deleteResourcesSynchronously(const ResourceIds& ids, uint32_t domainId, platform::ErrorPtr* error) {
    for (auto& resource : resourcesOf(ids, domainId)) {
        auto command = std::make_shared<ZDRStorageCommandDeleteAll>(domainId, resource);
        command->setTrackChanges(false);
        command->setAutocommit(true);
        synchronousSend(command);
        if (!command->isAckedOK() && command->error() && command->error()->code() != kZDRStorageErrorNotFound) {
            if (error) *error = command->error();
            return false;
        }
    }
    return true;
}

std::shared_ptr<ZDRStorageCommandLoadModified> ZDRKVSyncStorage::loadModifiedSynchronously(uint32_t domainId) {
    auto command = std::make_shared<ZDRStorageCommandLoadModified>(config_->resourcesById(), domainId);
    // Acknowledged as an empty success without asking the store. Left unacknowledged, it would
    // count as unreadable changes, and ZDRSync would refuse to sync a domain with two-way
    // resources.
    command->ackOKWithUpdatedKeys({}, {});
    return command;
}

bool ZDRKVSyncStorage::commitModifiedSynchronously(uint32_t, platform::ErrorPtr*) { return true; }

// An empty result comes with the command's error when the caller asked for it; an unknown resource
// id ends as "not found".
std::optional<ZDRData> ZDRKVSyncStorage::loadDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                               const ZDRIdentPtr& key, platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandLoad>(key, domainId, config_->resourceForId(resourceId));
    synchronousSend(command);
    if (!command->isAckedOK()) {
        if (error) *error = command->error();
        return std::nullopt;
    }
    // The command ends with this call, so its data can be moved out instead of copied.
    return std::move(command->data());
}

std::optional<ZDRDataByKey> ZDRKVSyncStorage::loadAllDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                       platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandLoadAll>(domainId, config_->resourceForId(resourceId));
    synchronousSend(command);
    if (!command->isAckedOK()) {
        if (error) *error = command->error();
        return std::nullopt;
    }
    return command->data();
}
