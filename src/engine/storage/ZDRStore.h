#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/actors/ZDRActor.h"
#include "engine/actors/ZDRMasterCommand.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"

class ZDRFileStore;
class ZDRTCKVStore;
class ZDRMetaStore;
class ZDRHTTPFetchStore;
class ZDRStorageCommand;
class ZDRStorageCommandLoad;
class ZDRStorageCommandLoadBulk;

// A load answered from the stores alone: no fetch, no fallback, no refresh (the local HTTP server's load,
// whose keys come from outside the application).
class ZDRStorageCommandLoadStored : public ZDRStorageCommandLoad {
public:
    using ZDRStorageCommandLoad::ZDRStorageCommandLoad;
};

// The main store, the actor "StoreMain" between the storage facade and the four sub-stores (key-value, meta,
// file, HTTP fetch). Every command passes twice: as a request it is routed to a sub-store by its resource's
// storage descriptor; as a result it is post-processed (decryption, storing what was fetched, fetching what
// is missing or stale, fallbacks, answering every load that waits for one fetch, grouping a load with its
// follow-ups, the meta store's bookkeeping) and handed back along its delegate stack.
//
// Deleting stores is coordinated with the stores' work: requests for the key-value and file stores are held
// back while it runs, the key-value store is replaced only once it has answered everything sent to it, and
// the directories go only after the file stores have finished their commands. Whatever is held back is sent
// on, in order, when the deletion is done.
//
// Deleting the stores of a resource whose directory is not there counts as done (the store is gone, as asked);
// a directory that cannot be removed fails the command with 100100, and the others are still removed.
//
// A synchronous load of a key-value resource comes after everything sent before it, with as few thread
// wake-ups as that allows: when this store would only hand it back (no address, fallbacks or size limits)
// and has nothing queued or outstanding at the key-value store, the caller reads it on its own thread
// (loadOnCallingThread: no wake-up); otherwise a single load or state for a blocking sender is read on this
// thread when nothing sent to the key-value store is outstanding (two wake-ups, not four); otherwise it goes
// through "StoreKV" like any command.
//
// A synchronous requester (a blocking sender) gets exactly one answer, its own command: a fallback that runs
// beside a fetch, progress and cancel commands are not sent to it (when the fetch fails, its answer carries the
// fallback's object instead), and a bulk load answers it with the bulk command itself rather than partial
// answers.
//
// A load that misses while a fetched copy of the same object is on its way into the store reads again instead
// of fetching a second time.
//
// Made with ZDRActor::create<ZDRStore>(config); creating it starts every store thread. quit() quits this actor,
// then the file, key-value, HTTP fetch and meta stores; destruction waits until every sub-store is gone.
class ZDRStore : public ZDRMultiDelegateActor, public ZDRMasterCommandDelegate {
public:
    // clock: "now" of refresh ages, and the clock of every sub-store; none takes the default clock.
    explicit ZDRStore(std::shared_ptr<ZDRCoreConfig> config, std::shared_ptr<platform::Clock> clock = nullptr);
    ~ZDRStore() override;

    void quit() override;
    // A load that this store would only hand back, read and answered on the calling thread (a synchronous
    // caller then waits for no thread at all): a key-value resource without an address to fetch from, without
    // fallbacks and size limits, while every command queued here before has been processed and none sent to
    // the key-value store is outstanding, so that the read sees what was stored before it. The command is
    // acknowledged (OK with the decrypted bytes, or not OK) and true answered; false, the command untouched,
    // when it must go through this store.
    bool loadOnCallingThread(ZDRStorageCommandLoad& command);
    void masterCommand(ZDRMasterCommand& master, const std::shared_ptr<ZDRCommand>& commandAcked, bool isLast) override;

    // The sub-stores (tests and diagnostics).
    std::shared_ptr<ZDRFileStore> fileStore() const;
    std::shared_ptr<ZDRTCKVStore> kvStore() const;
    std::shared_ptr<ZDRHTTPFetchStore> httpStore() const;
    std::shared_ptr<ZDRMetaStore> metaStore() const;

protected:
    void willStart() override;
    void listen() override;
    void process(const std::shared_ptr<ZDRMessage>& message) override;

private:
    void processRequest(const std::shared_ptr<ZDRStorageCommand>& command);
    // Answers a request for a resource other than the engine's own in the engine's internal domain: failed.
    bool refusedInInternalDomain(ZDRStorageCommand& command);
    void processResult(const std::shared_ptr<ZDRStorageCommand>& command);
    void sendCommand(const std::shared_ptr<ZDRStorageCommand>& command);
    // A load or state for a blocking sender, read and answered here without the hop to the key-value store when
    // that keeps the commands' order; false when it must go there.
    bool readForBlockingRequester(const std::shared_ptr<ZDRStorageCommand>& command);
    void loadFromHTTP(const std::shared_ptr<ZDRStorageCommand>& command);
    void keepCommand(const std::shared_ptr<ZDRStorageCommandLoad>& command);
    std::vector<std::shared_ptr<ZDRStorageCommandLoad>> takeKeptCommands(const std::string& combinedKey);
    void sendLoadProcessed(const std::string& combinedKey);
    void processFetchedLoad(const std::shared_ptr<ZDRStorageCommandLoad>& command);
    void processAckedLoadCommand(const std::shared_ptr<ZDRStorageCommandLoad>& command);
    void processAckedBulkLoadCommand(const std::shared_ptr<ZDRStorageCommandLoadBulk>& command);
    void processCancelResult(const std::shared_ptr<ZDRStorageCommand>& command);
    void processProgress(const std::shared_ptr<ZDRStorageCommand>& command);
    void processLoadState(const std::shared_ptr<ZDRStorageCommand>& command);
    void bookkeep(const std::shared_ptr<ZDRStorageCommand>& command);
    // Hands a result back unless the next receiver is a blocking sender that must only get the final answer.
    void sendIntermediateResult(const std::shared_ptr<ZDRCommand>& command);
    // Whether the command's next receiver is a synchronous requester.
    static bool isBlocking(const ZDRCommand& command);
    bool isStale(uint32_t modificationTime, uint32_t refreshAge) const;
    std::shared_ptr<ZDRMasterCommand> newGroup(const std::shared_ptr<ZDRCommand>& master);

    void beginDeleteStores(const std::shared_ptr<ZDRStorageCommand>& command);
    void continueDeleteStores();
    void finishDeleteStores(const std::shared_ptr<ZDRStorageCommand>& command);
    void replaceKVStore();
    void noteReturned(const ZDRStorageCommand& command);
    // kvBusy_ from the state below, at the end of each message.
    void noteKVBusy() { kvBusy_.store(!atKV_.empty() || deleting_ != nullptr); }
    void answerFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e);

    std::shared_ptr<ZDRCoreConfig> config_;
    std::shared_ptr<ZDRCorePathConfig> pathConfig_;
    const std::shared_ptr<platform::Clock> clock_;

    // Sub-stores: replaced (the key-value store) on "StoreMain", read by quit() from other threads.
    // The resources refused in the internal domain so far: each is named in the log once a run.
    platform::Mutex refusedLock_;
    std::set<uint32_t> refusedInInternal_ SC_GUARDED_BY(refusedLock_);
    mutable platform::Mutex subStoresMutex_;
    std::shared_ptr<ZDRHTTPFetchStore> httpStore_ SC_GUARDED_BY(subStoresMutex_);
    std::shared_ptr<ZDRMetaStore> metaStore_ SC_GUARDED_BY(subStoresMutex_);
    std::shared_ptr<ZDRFileStore> fileStore_ SC_GUARDED_BY(subStoresMutex_);
    std::shared_ptr<ZDRTCKVStore> kvStore_ SC_GUARDED_BY(subStoresMutex_);
    // The key-value and fetch stores as "StoreMain" itself reads them on the way of every load: set before its
    // thread starts and replaced only on it, so read there without the lock, and without taking a reference
    // (a lock and a shared count on lines other threads write are misses a load after an idle pause pays).
    ZDRTCKVStore* kvStoreHere_ = nullptr;
    const ZDRActor* httpStoreHere_ = nullptr;

    // "StoreMain" only.
    std::unordered_map<int32_t, std::shared_ptr<ZDRMasterCommand>> masterCommands_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<ZDRStorageCommandLoad>>> loadCommandsInFlight_;
    // Fallback loads made to run beside a fetch of the same load (by message id).
    std::unordered_set<int32_t> parallelFallbacks_;
    // Fallback answers held back from a synchronous requester, by group.
    std::unordered_map<int32_t, std::shared_ptr<ZDRStorageCommandLoad>> suppressedFallbacks_;
    // Bulk groups whose master has come back.
    std::unordered_set<int32_t> bulkMastersBack_;
    // Fetched objects on their way into a store, by combined key, and those store commands.
    std::unordered_map<std::string, int32_t> storingFetched_;
    std::unordered_set<const ZDRCommand*> fetchedStores_;
    // Commands at the key-value and file stores that have not come back yet.
    std::unordered_set<const ZDRCommand*> atKV_, atFile_;
    // A delete-stores command under way, and what waits for it: (command, whether it re-enters as a request).
    std::shared_ptr<ZDRStorageCommand> deleting_;
    bool deletingAtMeta_ = false;
    std::deque<std::pair<std::shared_ptr<ZDRStorageCommand>, bool>> heldBack_;
    // Written on "StoreMain" at the end of each message, read by loadOnCallingThread: a command sent to the
    // key-value store has not come back, or stores are being deleted (requests held back).
    std::atomic<bool> kvBusy_{false};
};
