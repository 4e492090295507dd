#include "engine/storage/ZDRStore.h"
#include "engine/core/ZDRDomain.h"
#include "engine/actors/ZDRBlockingSender.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRFileStore.h"
#include "engine/storage/ZDRHTTPFetchStore.h"
#include "engine/storage/ZDRMetaStore.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRTCKVStore.h"
#include "foundation/ZDRFileUtil.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Mutex.h"
#include <sched.h>

namespace {


}  // namespace

ZDRStore::ZDRStore(std::shared_ptr<ZDRCoreConfig> config, std::shared_ptr<platform::Clock> clock)
    : ZDRMultiDelegateActor("StoreMain", 1),
      config_(std::move(config)),
      pathConfig_(config_->pathConfig()),
      clock_(clock ? std::move(clock) : platform::Clock::defaultClock()) {}

void ZDRStore::willStart() {
    // The sub-stores hold this store weakly (it owns them); each starts its thread(s) here.
    auto self = std::static_pointer_cast<ZDRStore>(shared_from_this());
    platform::MutexLock lock(subStoresMutex_);
    fileStore_ = ZDRActor::create<ZDRFileStore>(pathConfig_, clock_);
    kvStore_ = ZDRActor::create<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(self->asActor()), pathConfig_, clock_);
    httpStore_ = ZDRActor::create<ZDRHTTPFetchStore>(clock_);
    kvStoreHere_ = kvStore_.get();
    httpStoreHere_ = httpStore_.get();
    metaStore_ = ZDRActor::create<ZDRMetaStore>(std::weak_ptr<ZDRMultiDelegateActor>(self), pathConfig_,
                                                std::string(), clock_);
}

ZDRStore::~ZDRStore() {
    // Runs on a "bgrelease" thread: every sub-store must be gone before this store is.
    std::vector<std::shared_ptr<ZDRActor>> stores;
    {
        platform::MutexLock lock(subStoresMutex_);
        stores = {std::move(fileStore_), std::move(kvStore_), std::move(httpStore_), std::move(metaStore_)};
    }
    std::vector<std::shared_ptr<ZDRDestructionSignal>> signals;
    for (auto& store : stores) {
        if (!store) continue;
        store->quit();
        signals.push_back(store->destructionSignal());
        store.reset();  // the last release goes to a "bgrelease" thread (or happens here, on one)
    }
    for (auto& signal : signals) signal->wait();
}

void ZDRStore::quit() {
    ZDRMultiDelegateActor::quit();
    platform::MutexLock lock(subStoresMutex_);
    for (ZDRActor* store : std::initializer_list<ZDRActor*>{fileStore_.get(), kvStore_.get(), httpStore_.get(),
                                                            metaStore_.get()})
        if (store) store->quit();
}

std::shared_ptr<ZDRFileStore> ZDRStore::fileStore() const {
    platform::MutexLock lock(subStoresMutex_);
    return fileStore_;
}
std::shared_ptr<ZDRTCKVStore> ZDRStore::kvStore() const {
    platform::MutexLock lock(subStoresMutex_);
    return kvStore_;
}
std::shared_ptr<ZDRHTTPFetchStore> ZDRStore::httpStore() const {
    platform::MutexLock lock(subStoresMutex_);
    return httpStore_;
}
std::shared_ptr<ZDRMetaStore> ZDRStore::metaStore() const {
    platform::MutexLock lock(subStoresMutex_);
    return metaStore_;
}

void ZDRStore::listen() {
    ZDRMultiDelegateActor::listen();
    // Stopped: let go of every command kept here. They hold their requesters (the facade among them), which
    // could otherwise never be released.
    masterCommands_.clear();
    loadCommandsInFlight_.clear();
    heldBack_.clear();
    parallelFallbacks_.clear();
    bulkMastersBack_.clear();
    suppressedFallbacks_.clear();
    storingFetched_.clear();
    fetchedStores_.clear();
    deleting_.reset();
    atKV_.clear();
    atFile_.clear();
    noteKVBusy();
}

void ZDRStore::process(const std::shared_ptr<ZDRMessage>& message) {
    // Before the message counts as processed, also when its processing raised.
    struct AtTheEnd {
        ZDRStore& store;
        ~AtTheEnd() { store.noteKVBusy(); }
    } atTheEnd{*this};
    if (message->type() == kZDRStorageCommandLoadProcessed) return;  // the fetch store's echo
    auto* load = exactOrDynamicCast<ZDRStorageCommandLoad>(message.get());
    auto command = load ? std::shared_ptr<ZDRStorageCommand>(message, load)
                        : std::dynamic_pointer_cast<ZDRStorageCommand>(message);
    if (!command) {
        SC_LOG_ERR("Invalid message received.");
        throw platform::Exception("Invalid switch argument", "ZDRStore: Unknown command: " + std::to_string(message->type()));
    }
    if (command->isAcked()) {
        noteReturned(*command);
        processResult(command);
        if (deleting_ && !deletingAtMeta_) continueDeleteStores();
    } else {
        processRequest(command);
    }
}

void ZDRStore::answerFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e) {
    try {
        processFailed(message, e);
    } catch (const std::exception& again) {
        SC_LOG_ERR(std::string("Cannot answer a failed command: ") + again.what());
    }
}

// Requests

// The engine's internal domain holds its own records only. Its number is also what "no domain" reads as where no shop
// is registered yet (a start that chose none): a shop's resource asked for there would read or write the internal
// domain's folder as if it were the shop's. Such a request fails, named, and nothing is read or stored.
bool ZDRStore::refusedInInternalDomain(ZDRStorageCommand& command) {
    const auto& resource = command.resource();
    if (command.domainId() != ZDRDomain::kInternalDomainId || !resource ||
        resource->id() == ZDRStorage::kInternalResourceId)
        return false;
    {
        platform::MutexLock lock(refusedLock_);
        if (refusedInInternal_.insert(resource->id()).second)
            SC_LOG_ERR("Refused: " + resource->name() +
                       " asked for in the engine's internal domain (no shop registered); not logged again this run");
    }
    command.ackNOK(makeStorageError(kZDRStorageErrorNotFound,
                                    "No shop is registered: " + resource->name() + " has no domain to be stored in"));
    return true;
}

void ZDRStore::processRequest(const std::shared_ptr<ZDRStorageCommand>& command) {
    if (refusedInInternalDomain(*command)) return sendResult(command);
    switch (command->type()) {
        case kZDRStorageCommandLoad:
        case kZDRStorageCommandLoadState:
            if (!readForBlockingRequester(command)) sendCommand(command);
            break;
        case kZDRStorageCommandLoadAll:
        case kZDRStorageCommandLoadAllKeys:
        case kZDRStorageCommandLoadBulk:
        case kZDRStorageCommandDelete:
        case kZDRStorageCommandDeleteAll:
        case kZDRStorageCommandDeleteBulk:
        case kZDRStorageCommandTransactionBegin:
        case kZDRStorageCommandTransactionCommit:
        case kZDRStorageCommandTransactionRollback: sendCommand(command); break;
        case kZDRStorageCommandLoadCancel:
            if (command->resource() && command->resource()->url()) {
                httpStore()->send(std::static_pointer_cast<ZDRCommand>(command), shared_from_this());
            } else {
                command->ackNOK(nullptr);
                sendResult(command);
            }
            break;
        case kZDRStorageCommandStore:
        case kZDRStorageCommandStoreBulk: {
            bool encrypted = command->type() == kZDRStorageCommandStore
                                 ? static_cast<ZDRStorageCommandStore&>(*command).encryptData()
                                 : static_cast<ZDRStorageCommandStoreBulk&>(*command).encryptData();
            if (!encrypted) {
                command->ackNOK(storageFailure("Encryption failed."));
                sendResult(command);
                break;
            }
            sendCommand(command);
            break;
        }
        case kZDRStorageCommandPrune:
        case kZDRStorageCommandLoadModified:
        case kZDRStorageCommandCommitModified: metaStore()->send(command); break;
        case kZDRStorageCommandDeleteStores:
            if (deleting_) heldBack_.emplace_back(command, true);
            else beginDeleteStores(command);
            break;
        default:
            SC_LOG_ERR("Invalid message received.");
            throw platform::Exception("Invalid switch argument",
                                      "ZDRStore: Unknown command: " + std::to_string(command->type()));
    }
}

bool ZDRStore::loadOnCallingThread(ZDRStorageCommandLoad& command) {
    if (refusedInInternalDomain(command)) return true;
    const auto& resource = command.resource();
    if (!resource || !command.key() || !resource->storageDescriptor() ||
        resource->storageDescriptor()->storageType() != ZDRStorageDescriptor::kStorageTypeKeyValue ||
        resource->storageDescriptor()->hasSizeLimits() || resource->url() || resource->hasResourceFallback() ||
        resource->hasVariantFallbackForKey(*command.key()))
        return false;
    // The order: everything queued before is processed, so any write it sent to the key-value store is
    // counted in kvBusy_ (set before the message counts as processed) until it has come back.
    if (!hasProcessedAllInput() || kvBusy_.load()) return false;
    auto kv = kvStore();
    if (!kv || !kv->readHere(command)) return false;
    // What processResult and processAckedLoadCommand do with such a load on "StoreMain": decrypt, hand back.
    if (command.isAckedOK() && !command.decryptData())
        command.ackNOK(makeStorageError(kZDRStorageErrorDecryptionFailed, "Decryption failed."));
    return true;
}

bool ZDRStore::readForBlockingRequester(const std::shared_ptr<ZDRStorageCommand>& command) {
    // A caller parked on a blocking sender waits for every hop: through "StoreKV" and back, its load wakes
    // two threads more than it needs to. Read here instead when that keeps the order of the commands: none
    // sent to the key-value store is outstanding (so it has done everything sent before, and the read sees
    // it), and no deletion holds requests back.
    if (deleting_ || !atKV_.empty() || !isBlocking(*command)) return false;
    const auto& resource = command->resource();
    if (!resource || !resource->storageDescriptor() ||
        resource->storageDescriptor()->storageType() != ZDRStorageDescriptor::kStorageTypeKeyValue)
        return false;
    // The read's look at its file for a deletion or a cut by another program, when due, waits until the caller
    // has its answer: after an idle pause it is due nearly always, and its system call on cold caches (12 to 14 µs)
    // took half as long as the rest of the read. A caller woken onto a processor of its own runs meanwhile; one
    // that must wait for this thread's processor still waits for the look. It is made before this thread takes
    // its next message, and the store's other threads look for themselves, so no later command meets the file
    // unlooked-at. The answer's wake-up most often puts the caller on this thread's processor (it parked there
    // while this thread was woken): this thread steps aside first, so such a caller runs before the look rather
    // than after it; alone on its processor the step costs a system call and nothing else.
    // A caller that must know of a damage before it goes on has the look before its answer.
    ZDRTCKVStore* kv = kvStoreHere_;
    const auto state = std::dynamic_pointer_cast<ZDRStorageCommandLoadState>(command);
    const auto look = state && state->lookAtFileFirst() ? ZDRTCKVStore::FileLook::BeforeRead
                                                        : ZDRTCKVStore::FileLook::AfterAnswer;
    if (!kv || !kv->readHere(*command, look)) return false;
    processResult(command);
    if (look == ZDRTCKVStore::FileLook::BeforeRead) return true;
    ::sched_yield();
    kv->lookAtFileAfterRead(*command);
    return true;
}

void ZDRStore::sendCommand(const std::shared_ptr<ZDRStorageCommand>& command) {
    const auto& resource = command->resource();
    if (resource && resource->storageDescriptor()) {
        if (deleting_) {  // the stores' directories are going: sent on when they are gone
            heldBack_.emplace_back(command, false);
            return;
        }
        switch (resource->storageDescriptor()->storageType()) {
            case ZDRStorageDescriptor::kStorageTypeKeyValue:
                atKV_.insert(command.get());
                kvStoreHere_->send(command);
                return;
            case ZDRStorageDescriptor::kStorageTypeFile:
                atFile_.insert(command.get());
                fileStore()->send(std::static_pointer_cast<ZDRCommand>(command), shared_from_this());
                return;
            default:
                SC_LOG_ERR("Invalid message received.");
                throw platform::Exception("Invalid switch argument",
                                          "ZDRStore: Unknown store: " +
                                              std::to_string(resource->storageDescriptor()->storageType()));
        }
    }
    if (resource && command->type() == kZDRStorageCommandLoadState && (resource->url() || resource->bulkURL())) {
        // Nothing of a resource without storage is ever stored; a fetch may be under way.
        static_cast<ZDRStorageCommandLoadState&>(*command).ackOKWithAvailability(1);
        return processLoadState(command);
    }
    if (resource && (resource->url() || resource->bulkURL()) && !dynamic_cast<ZDRStorageCommandLoadStored*>(command.get()))
        return loadFromHTTP(command);
    command->ackNOK(makeStorageError(kZDRStorageErrorNotFound, resource ? "No storage descriptor or URL configured."
                                                                        : "Resource not configured."));
    sendResult(command);
}

void ZDRStore::loadFromHTTP(const std::shared_ptr<ZDRStorageCommand>& command) {
    auto http = httpStore();
    switch (command->type()) {
        case kZDRStorageCommandLoadBulk:
            static_cast<ZDRStorageCommandLoadBulk&>(*command).setStore(http.get());
            break;
        case kZDRStorageCommandLoad: {
            auto load = std::static_pointer_cast<ZDRStorageCommandLoad>(command);
            load->reset();
            load->setStore(http.get());
            const bool fetching = loadCommandsInFlight_.count(load->combinedKey()) != 0;
            keepCommand(load);
            if (fetching) {
                load->pushDelegate(shared_from_this());  // as if forwarded: every kept load has this store on top
                // Answered from the fetch under way. The fetch store only hears of the request again (so a queued
                // key moves up), through a copy: this command is written here when the fetch comes back, and must
                // not be in the fetch store's hands then.
                http->send(std::static_pointer_cast<ZDRCommand>(ZDRStorageCommandLoad::makeFromCommand(*load)),
                           shared_from_this());
                return;
            }
            break;
        }
        default:
            SC_LOG_ERR("Invalid HTTP command received.");
            throw platform::Exception("Invalid HTTP load switch argument",
                                      "ZDRStore: Unknown HTTP command: " + std::to_string(command->type()));
    }
    http->send(std::static_pointer_cast<ZDRCommand>(command), shared_from_this());
}

void ZDRStore::keepCommand(const std::shared_ptr<ZDRStorageCommandLoad>& command) {
    loadCommandsInFlight_[command->combinedKey()].push_back(command);
}

std::vector<std::shared_ptr<ZDRStorageCommandLoad>> ZDRStore::takeKeptCommands(const std::string& combinedKey) {
    std::vector<std::shared_ptr<ZDRStorageCommandLoad>> kept;
    if (auto it = loadCommandsInFlight_.find(combinedKey); it != loadCommandsInFlight_.end()) {
        kept = std::move(it->second);
        loadCommandsInFlight_.erase(it);
    }
    return kept;
}

void ZDRStore::sendLoadProcessed(const std::string& combinedKey) {
    httpStore()->send(std::make_shared<ZDRStorageCommandLoadProcessed>(combinedKey), shared_from_this());
}

// Results

void ZDRStore::noteReturned(const ZDRStorageCommand& command) {
    if (!atKV_.empty()) atKV_.erase(&command);
    if (!atFile_.empty()) atFile_.erase(&command);
}

void ZDRStore::processResult(const std::shared_ptr<ZDRStorageCommand>& command) {
    const auto& resource = command->resource();
    switch (command->type()) {
        case kZDRStorageCommandLoad: {
            auto load = std::static_pointer_cast<ZDRStorageCommandLoad>(command);
            if (load->store() == httpStoreHere_) return processFetchedLoad(load);
            if (load->isAckedOK() && !load->decryptData())
                load->ackNOK(makeStorageError(kZDRStorageErrorDecryptionFailed, "Decryption failed."));
            return processAckedLoadCommand(load);
        }
        case kZDRStorageCommandLoadCancel: return processCancelResult(command);
        case kZDRStorageCommandLoadAll: {
            auto& all = static_cast<ZDRStorageCommandLoadAll&>(*command);
            if (!all.isAckedOK()) return sendResult(command);
            if (!all.isSorted()) {  // first arrival, from the store that loaded it: decrypt once
                if (!all.decryptData()) {
                    all.ackNOK(makeStorageError(kZDRStorageErrorDecryptionFailed, "Decryption failed."));
                    return sendResult(command);
                }
                if (resource && resource->maintainInsertionOrder()) return metaStore()->send(command);
            }
            sendResult(command);
            if (resource && resource->storageDescriptor() && resource->storageDescriptor()->hasSizeLimits())
                metaStore()->send(command);
            return;
        }
        case kZDRStorageCommandLoadAllKeys: {
            auto& keys = static_cast<ZDRStorageCommandLoadAllKeys&>(*command);
            if (keys.isAckedOK() && resource && resource->maintainInsertionOrder() && !keys.isSorted())
                return metaStore()->send(command);
            return sendResult(command);
        }
        case kZDRStorageCommandLoadBulk: {
            auto bulk = std::static_pointer_cast<ZDRStorageCommandLoadBulk>(command);
            if (bulk->store() == httpStoreHere_) {
                if (bulk->isAckedOK() && resource && resource->storageDescriptor() && !bulk->data().empty()) {
                    auto store = std::make_shared<ZDRStorageCommandStoreBulk>(bulk->data(), bulk->domainId(), resource);
                    store->setCryptKey(bulk->cryptKey());
                    store->setAutocommit(true);
                    store->pushDelegate(shared_from_this());
                    processRequest(store);
                }
            } else if (bulk->isAckedOK() && !bulk->decryptData()) {
                bulk->ackNOK(makeStorageError(kZDRStorageErrorDecryptionFailed, "Decryption failed."));
            }
            return processAckedBulkLoadCommand(bulk);
        }
        case kZDRStorageCommandStore:
            if (fetchedStores_.erase(command.get())) {
                const auto& key = static_cast<ZDRStorageCommandStore&>(*command).combinedKey();
                if (auto it = storingFetched_.find(key); it != storingFetched_.end() && --it->second <= 0)
                    storingFetched_.erase(it);
            }
            [[fallthrough]];
        case kZDRStorageCommandStoreBulk:
        case kZDRStorageCommandDelete:
        case kZDRStorageCommandDeleteAll:
        case kZDRStorageCommandDeleteBulk:
            sendResult(command);
            if (command->isAckedOK()) bookkeep(command);
            return;
        case kZDRStorageCommandTransactionBegin:
        case kZDRStorageCommandTransactionCommit:
        case kZDRStorageCommandTransactionRollback:
        case kZDRStorageCommandLoadModified:
        case kZDRStorageCommandCommitModified: return sendResult(command);
        case kZDRStorageCommandDeleteStores: return finishDeleteStores(command);
        case kZDRStorageCommandLoadProgress: return processProgress(command);
        case kZDRStorageCommandLoadState: return processLoadState(command);
        default:
            SC_LOG_ERR("Invalid message received.");
            throw platform::Exception("Invalid switch argument",
                                      "ZDRStore: Unknown command: " + std::to_string(command->type()));
    }
}

void ZDRStore::bookkeep(const std::shared_ptr<ZDRStorageCommand>& command) {
    const auto& resource = command->resource();
    if (!resource) return;
    bool limited = resource->storageDescriptor() && resource->storageDescriptor()->hasSizeLimits();
    if (limited || resource->bidiSyncMode() == 1 || resource->maintainInsertionOrder()) metaStore()->send(command);
}

bool ZDRStore::isStale(uint32_t modificationTime, uint32_t refreshAge) const {
    if (refreshAge == 0) return false;
    uint32_t now = clock_->secondsSince1970();
    return modificationTime < now && now - modificationTime > refreshAge;
}

std::shared_ptr<ZDRMasterCommand> ZDRStore::newGroup(const std::shared_ptr<ZDRCommand>& master) {
    auto group = std::make_shared<ZDRMasterCommand>(
        0, master, std::weak_ptr<ZDRMasterCommandDelegate>(std::static_pointer_cast<ZDRStore>(shared_from_this())));
    masterCommands_[master->id()] = group;
    master->setMasterCommandId(master->id());
    return group;
}

void ZDRStore::processFetchedLoad(const std::shared_ptr<ZDRStorageCommandLoad>& command) {
    const auto& resource = command->resource();
    if (command->isAckedOK() && resource->storageDescriptor()) {
        auto store = std::make_shared<ZDRStorageCommandStore>(command->key(), command->data(), command->domainId(), resource);
        store->setCryptKey(command->cryptKey());
        store->setAutocommit(true);
        store->pushDelegate(shared_from_this());
        ++storingFetched_[store->combinedKey()];
        fetchedStores_.insert(store.get());
        processRequest(store);
    }
    auto kept = takeKeptCommands(command->combinedKey());
    sendLoadProcessed(command->combinedKey());
    if (kept.empty()) {
        SC_LOG_ERR("Unknown URL load command received: " + command->combinedKey());
    } else {
        for (const auto& waiting : kept) {
            if (waiting == command) continue;
            if (command->isAckedOK()) waiting->ackOKWithData(command->data(), command->modificationTime());
            else waiting->ackNOK(command->error());
            waiting->popDelegate();  // this store, pushed when it was forwarded
            processAckedLoadCommand(waiting);
        }
    }
    processAckedLoadCommand(command);
}

void ZDRStore::processAckedLoadCommand(const std::shared_ptr<ZDRStorageCommandLoad>& c) {
    const auto& resource = c->resource();
    // Nearly always none: looking at the count first spares every load the lookup's cold bucket.
    const bool parallelFallback = !parallelFallbacks_.empty() && parallelFallbacks_.erase(c->id()) > 0;
    std::shared_ptr<ZDRMasterCommand> group;
    if (c->masterCommandId() >= 1) {
        auto it = masterCommands_.find(c->masterCommandId());
        if (it == masterCommands_.end()) return;  // its group has completed: dropped
        group = it->second;
    }
    const ZDRActor* http = httpStoreHere_;
    if (!c->isAckedOK() && c->store() != http && storingFetched_.count(c->combinedKey())) {
        // Missed while a fetched copy is on its way into the store: read again (the store queue keeps the
        // order) rather than fetching the same object twice.
        c->reset();
        sendCommand(c);
        return;
    }
    const ZDRStorageCommandLoad* load = c.get();
    if (&typeid(*load) != &typeid(ZDRStorageCommandLoad) &&
        dynamic_cast<ZDRStorageCommandLoadStored*>(c.get())) {  // what the stores hold, nothing more
        if (group) group->commandAcked(c);
        else sendResult(c);
        return;
    }
    if (!c->isAckedOK()) {
        bool fetchPossible = c->store() != http && resource && resource->url();
        bool fallbackPossible = resource &&
                                (resource->hasVariantFallbackForKey(*c->key()) || resource->hasResourceFallback()) &&
                                (c->store() != http || !resource->storageDescriptor());
        if (fetchPossible && fallbackPossible) {
            c->reset();
            auto f = ZDRStorageCommandLoad::makeFromCommand(*c);
            f->switchToFallback();
            f->setStore(nullptr);
            parallelFallbacks_.insert(f->id());
            if (!group) {
                group = newGroup(c);
                group->addCommand(f);
                f->setMasterCommandId(c->id());
            } else {
                group->addCommand(f);
                f->setMasterCommandId(group->id());
            }
            sendCommand(f);
            loadFromHTTP(c);
        } else if (fetchPossible) {
            loadFromHTTP(c);
        } else if (fallbackPossible) {
            c->switchToFallback();
            c->reset();
            c->setStore(nullptr);
            sendCommand(c);
        } else if (group) {
            group->commandAcked(c);
        } else {
            sendResult(c);
        }
        return;
    }
    if (resource->url() && isStale(c->modificationTime(), resource->refreshAge())) {
        auto n = ZDRStorageCommandLoad::makeFromCommand(*c);
        if (!group) {
            group = newGroup(n);
            group->addCommand(c);
            c->setMasterCommandId(n->id());
        } else {
            group->addCommand(n);
            n->setMasterCommandId(group->id());
        }
        loadFromHTTP(n);
    }
    if (!group) {
        sendResult(c);
    } else {
        if (group->master() != c) {
            c->setHasFollowUp(true);
            // A synchronous requester waits for its own command (the master, being fetched), never for a copy;
            // the fallback's object is kept in case the fetch fails.
            if (parallelFallback && isBlocking(*c)) suppressedFallbacks_[group->id()] = c;
            else sendResult(c);
        }
        group->commandAcked(c);
    }
    if (resource->storageDescriptor() && resource->storageDescriptor()->hasSizeLimits()) metaStore()->send(c);
}

void ZDRStore::processAckedBulkLoadCommand(const std::shared_ptr<ZDRStorageCommandLoadBulk>& b) {
    const auto& resource = b->resource();
    std::shared_ptr<ZDRMasterCommand> group;
    const bool isNew = b->masterCommandId() < 1;
    if (!isNew) {
        auto it = masterCommands_.find(b->masterCommandId());
        if (it == masterCommands_.end()) {
            SC_LOG_ERR("This should not be possible!");
            return;
        }
        group = it->second;
    }
    const ZDRActor* http = httpStoreHere_;

    if ((!b->outdatedData().empty() || !b->keyErrors().empty()) && b->store() != http && resource && resource->bulkURL()) {
        std::vector<ZDRIdentPtr> keys = b->outdatedData().keys();
        for (const auto& [key, error] : b->keyErrors()) keys.push_back(key);
        auto h = ZDRStorageCommandLoadBulk::makeFromCommand(*b, std::move(keys));
        if (isNew) {
            group = newGroup(h);
            group->addCommand(b);
            b->setMasterCommandId(h->id());
        } else {
            group->addCommand(h);
            h->setMasterCommandId(group->id());
        }
        loadFromHTTP(h);
    }

    // The master counts as answered once it has come back here (its flag is written on another thread).
    if (group && group->master() == b) bulkMastersBack_.insert(group->id());
    const ZDRErrorByKey* masterErrors = nullptr;
    if (group && bulkMastersBack_.count(group->id()))
        masterErrors = &static_cast<const ZDRStorageCommandLoadBulk&>(*group->master()).keyErrors();
    auto amongMasterErrors = [&](const ZDRIdentPtr& key) { return masterErrors->contains(key->originalIdent()); };

    std::vector<ZDRIdentPtr> variantKeys, resourceKeys;
    ZDRErrorByKey finalErrors;
    for (const auto& [key, error] : b->keyErrors()) {
        if (masterErrors && !amongMasterErrors(key)) continue;
        ZDRIdentPtr fallbackKey;
        if (b->store() == http && resource && resource->storageDescriptor()) {
            finalErrors.set(key, error);
        } else if (resource && resource->hasVariantFallbackForKey(*key) && (fallbackKey = resource->variantFallbackForKey(*key))) {
            variantKeys.push_back(fallbackKey);
        } else if (resource && resource->hasResourceFallback() && (fallbackKey = resource->resourceFallbackKeyForKey(key))) {
            resourceKeys.push_back(fallbackKey);
        } else {
            finalErrors.set(key, error);
        }
    }
    auto sendFallback = [&](std::shared_ptr<ZDRStorageCommandLoadBulk> fallback) {
        if (group) {
            group->addCommand(fallback);
            fallback->setMasterCommandId(group->id());
        }
        sendCommand(fallback);
    };
    if (!variantKeys.empty()) sendFallback(ZDRStorageCommandLoadBulk::makeFromCommand(*b, std::move(variantKeys)));
    if (!resourceKeys.empty())
        sendFallback(ZDRStorageCommandLoadBulk::makeFromCommand(*b, std::move(resourceKeys), resource->fallbackResource()));

    auto partial = ZDRStorageCommandLoadBulkPartialResults::makeFromCommand(*b);
    const bool isMaster = group && group->master() == b;
    if (group && !isMaster && masterErrors) {
        ZDRDataByKey data, outdated;
        for (const auto& [key, value] : b->data())
            if (amongMasterErrors(key)) data.set(key, value);
        for (const auto& [key, value] : b->outdatedData())
            if (amongMasterErrors(key)) outdated.set(key, value);
        partial->addData(data, !isNew && !isMaster);
        partial->addData(outdated, true);
    } else {
        partial->addData(b->data(), !isNew && !isMaster);
        partial->addData(b->outdatedData(), group != nullptr);
    }
    if (!group) partial->addKeyErrors(finalErrors);
    if (isBlocking(*b)) {
        // A synchronous requester waits for its own command, which holds the objects it gets; the partial
        // answers of the fetch and fallbacks only serve to store what they bring.
        if (isNew) sendResult(b);
    } else if (partial->hasResults()) {
        partial->ackOK();
        sendResult(partial);
    }
    if (group) group->commandAcked(b);
    if (resource && resource->storageDescriptor() && resource->storageDescriptor()->hasSizeLimits()) metaStore()->send(b);
}

void ZDRStore::masterCommand(ZDRMasterCommand& master, const std::shared_ptr<ZDRCommand>& commandAcked, bool isLast) {
    auto keepAlive = masterCommands_.count(master.id()) ? masterCommands_[master.id()] : nullptr;
    if (commandAcked->type() == kZDRStorageCommandLoadBulk) {
        if (!isLast) return;
        auto bulk = std::static_pointer_cast<ZDRStorageCommandLoadBulk>(master.master());
        bulkMastersBack_.erase(master.id());
        masterCommands_.erase(master.id());
        if (!bulk->keyErrors().empty() && !isBlocking(*bulk)) {
            auto partial = ZDRStorageCommandLoadBulkPartialResults::makeFromCommand(*bulk);
            partial->addKeyErrors(bulk->keyErrors());
            partial->ackOK();
            sendResult(partial);
        }
        return;
    }
    if (isLast || (commandAcked == master.master() && commandAcked->isAckedOK())) {
        auto result = master.master();
        if (auto it = suppressedFallbacks_.find(master.id()); it != suppressedFallbacks_.end()) {
            auto fallback = std::move(it->second);
            suppressedFallbacks_.erase(it);
            // Back here, so no other thread writes it: the failed fetch gives way to the fallback's object.
            if (!result->isAckedOK() && fallback->isAckedOK() && result->type() == kZDRStorageCommandLoad)
                static_cast<ZDRStorageCommandLoad&>(*result).ackOKWithData(fallback->data(), fallback->modificationTime());
        }
        masterCommands_.erase(master.id());
        sendResult(result);
    }
}

bool ZDRStore::isBlocking(const ZDRCommand& command) {
    return exactOrDynamicCast<ZDRBlockingSender>(command.peekDelegate().get()) != nullptr;
}

void ZDRStore::sendIntermediateResult(const std::shared_ptr<ZDRCommand>& command) {
    if (auto top = command->peekDelegate(); top.get() == static_cast<platform::Object*>(this)) command->popDelegate();
    // A blocking sender waits for one answer: the final one.
    if (isBlocking(*command)) return;
    sendResult(command);
}

void ZDRStore::processCancelResult(const std::shared_ptr<ZDRStorageCommand>& command) {
    if (!command->isAckedOK()) return sendResult(command);
    auto& cancel = static_cast<ZDRStorageCommandLoadCancel&>(*command);
    sendLoadProcessed(cancel.combinedKey());
    auto kept = takeKeptCommands(cancel.combinedKey());
    if (kept.empty()) return sendResult(command);
    for (const auto& waiting : kept) {
        // A group that waited for this load is over.
        if (auto it = masterCommands_.find(waiting->masterCommandId());
            it != masterCommands_.end() && it->second->master() == waiting)
            masterCommands_.erase(it);
        auto answer = ZDRStorageCommandLoadCancel::makeFromCommand(*waiting);
        if (answer->peekDelegate().get() == static_cast<platform::Object*>(this)) answer->popDelegate();
        // A synchronous load waits for its own command, not a cancel: letting go of it ends its wait with an
        // error (the command itself may still be written by the stopped connection, so it is not touched).
        if (isBlocking(*answer)) continue;
        answer->ackOK();
        sendResult(answer);
    }
}

void ZDRStore::processProgress(const std::shared_ptr<ZDRStorageCommand>& command) {
    auto& progress = static_cast<ZDRStorageCommandLoadProgress&>(*command);
    auto it = loadCommandsInFlight_.find(progress.combinedKey());
    if (it == loadCommandsInFlight_.end()) return sendIntermediateResult(command);
    for (const auto& waiting : it->second) {
        auto answer = ZDRStorageCommandLoadProgress::makeFromCommand(*waiting);
        answer->ackOKWithProgress(progress.progress(), progress.loadedBytes(), progress.totalBytes());
        sendIntermediateResult(answer);
    }
}

void ZDRStore::processLoadState(const std::shared_ptr<ZDRStorageCommand>& command) {
    auto& state = static_cast<ZDRStorageCommandLoadState&>(*command);
    if (state.isAckedOK()) {
        const auto& resource = state.resource();
        if (state.availability() == 0 && resource && isStale(state.modificationTime(), resource->refreshAge()))
            state.setAvailability(2);
        else if (state.availability() == 1 && loadCommandsInFlight_.count(state.combinedKey()))
            state.setAvailability(3);
    }
    sendResult(command);
}

// Deleting stores

void ZDRStore::beginDeleteStores(const std::shared_ptr<ZDRStorageCommand>& command) {
    deleting_ = command;
    deletingAtMeta_ = false;
    continueDeleteStores();
}

void ZDRStore::continueDeleteStores() {
    // Everything sent to the key-value and file stores is answered before their files go.
    if (!atKV_.empty() || !atFile_.empty()) return;
    deletingAtMeta_ = true;
    replaceKVStore();
    metaStore()->send(deleting_);
}

void ZDRStore::replaceKVStore() {
    // The old store has nothing left to do; quitting it closes its database files (on its destruction).
    std::shared_ptr<ZDRTCKVStore> old;
    {
        platform::MutexLock lock(subStoresMutex_);
        old = std::move(kvStore_);
    }
    kvStoreHere_ = nullptr;
    auto gone = old->destructionSignal();
    old->closeWithoutWriteBack();  // its files are deleted next, even if it closes late
    old->quit();
    old.reset();
    // It is idle, so it goes at once unless someone outside the engine still holds it; never wait for ever.
    if (!gone->waitFor(std::chrono::seconds(30)))
        SC_LOG_ERR("The replaced key-value store is still held; its database files may still be open.");
    auto fresh = ZDRActor::create<ZDRTCKVStore>(
        std::weak_ptr<ZDRActorProtocol>(std::static_pointer_cast<ZDRStore>(shared_from_this())->asActor()), pathConfig_);
    kvStoreHere_ = fresh.get();
    platform::MutexLock lock(subStoresMutex_);
    kvStore_ = std::move(fresh);
}

void ZDRStore::finishDeleteStores(const std::shared_ptr<ZDRStorageCommand>& command) {
    auto& deleteStores = static_cast<ZDRStorageCommandDeleteStores&>(*command);
    const uint32_t domainId = deleteStores.domainId();
    // A directory that is not there is deleted already; a failure does not keep the other stores.
    auto remove = [](const std::string& path) {
        if (!ZDRFileUtil::fileExistsAtPath(path)) return true;
        int32_t error = 0;
        return ZDRFileUtil::deleteFileAtPath(path, &error);
    };
    if (command->isAckedOK()) {
        bool ok = true;
        if (const auto& resources = deleteStores.resources()) {
            for (const auto& resource : *resources) {
                if (!resource) continue;
                uint32_t storeId = resource->storageDescriptor() ? resource->storageDescriptor()->storeId() : resource->id();
                const std::string dir = pathConfig_->storeDirPathForDomain(domainId, storeId);
                // Also what an interrupted sync left beside it: a staged copy, or the old content of a swap by two
                // renames, which the store's next first use would otherwise put back in place of the deleted store.
                for (const auto& path : {dir, ZDRObjectFiles::stagingPathFor(dir), ZDRObjectFiles::oldPathFor(dir)})
                    ok = remove(path) && ok;
            }
            if (!ok) command->ackNOK(storageFailure("Cannot delete store"));
        } else if (!remove(pathConfig_->resourcesDirPathForDomain(domainId))) {
            command->ackNOK(storageFailure("Cannot delete store (all stores)"));
        } else {
            // Deleted on purpose: the list of its stores kept beside it would tell them lost at their next opening.
            const std::string folder = pathConfig_->resourcesDirPathForDomain(domainId);
            remove(ZDRDomainRepair::madeStoresBesidePath(folder));
            if (const std::string outside = ZDRDomainRepair::madeStoresOutsidePath(folder); !outside.empty())
                remove(outside);
        }
    }
    sendResult(command);
    deleting_.reset();
    deletingAtMeta_ = false;

    // What waited goes on in order (until another deletion starts, which holds back the rest again).
    auto waiting = std::move(heldBack_);
    heldBack_.clear();
    while (!waiting.empty()) {
        auto [next, asRequest] = std::move(waiting.front());
        waiting.pop_front();
        if (deleting_) {
            heldBack_.emplace_back(std::move(next), asRequest);
            continue;
        }
        try {
            if (asRequest) processRequest(next);
            else sendCommand(next);
        } catch (const std::exception& e) {
            answerFailed(next, e);
        }
    }
}
