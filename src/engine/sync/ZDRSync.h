#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/sync/ZDRSyncDelegate.h"
#include "engine/sync/ZDRSyncSearch.h"
#include "engine/sync/ZDRSyncStorage.h"
#include "engine/sync/ZDRSyncedData.h"
#include "engine/sync/ZDRSynchronizer.h"
#include "platform/Date.h"
#include "platform/Mutex.h"

// The content of a domain's sync state file: the stamp of its last committed sync, the state and the
// protocol version of the client that committed.
struct ZDRSyncInfo {
    enum State : int32_t { kCommitting = 0, kReset = 1, kCommitted = 2 };
    uint64_t syncStamp = 0;
    int32_t state = kReset;
    uint32_t version = 0;
    bool operator==(const ZDRSyncInfo&) const = default;
};

struct ZDRSyncSettings {
    uint32_t maxObjectsPerCommand = 200;
    uint32_t maxBytesPerCommand = 0x80000;
    std::chrono::milliseconds forwardTimeout{30000};
    std::chrono::milliseconds domainEndTimeout{60000};
    double pruneDelaySeconds = 40.0;
    ZDRSyncLimits limits;
};

// The engine's sync coordinator. For each sync it makes one synchroniser, computes the stamps and the
// report from the domains' state files, gathers the local changes, and as the synchroniser's delegate
// stores what arrives through a forwarder, keeps the search indexes up to date and commits each domain on
// its own.
//
// Every domain, full sync or not, is written inside a storage transaction: a full sync empties the
// domain's resources inside that transaction and builds its indexes afresh in memory, so a sync that fails
// or is cut off leaves the previous objects, indexes and state file as they were. Only a committed domain
// replaces them. Objects kept in files take part the same way: the file store writes a sync's files into a
// staging directory (empty for a full sync or a clear, a copy of the store for a diff) that the commit puts in
// place whole, so a diff sync that fails leaves no file of it either. The state file moves 1 or 2 -> 0
// (indexes written, commit under way, old stamp) -> 2 (new stamp); it is written atomically, a damaged one
// reads as "no sync yet", and what stands where its folders or the indexes' belong is set aside.
class ZDRSync : public ZDRSynchronizerDelegate, public std::enable_shared_from_this<ZDRSync> {
public:
    static constexpr const char* kErrorDomain = "ZDRSync";

    ZDRSync(std::shared_ptr<ZDRCoreConfig> config, std::shared_ptr<ZDRSyncStorage> storage,
            std::shared_ptr<ZDRSyncSearch> search, ZDRSyncSettings settings = {});
    ~ZDRSync() override;

    // Starts one exchange for all the domains (registered ids); false when the list is empty, a domain is
    // unknown or already has an exchange running, or the request cannot be made (a resource of a domain is
    // not registered; reported as a failure after willSync).
    bool syncDomains(const std::vector<uint32_t>& domainIds);
    // The same exchange without waiting on the stores: the checks that read nothing stored (the domains and
    // their resources registered, no exchange running for them) answer on the caller's thread; opening the
    // domains' stores, reading their state files and local changes, willSync and the request follow on a
    // thread of their own ("sync_start"). True when the exchange is under way: from then on its end is
    // reported (a failure to make the request as for syncDomains), and cancelSync already reaches it.
    bool startSyncDomains(const std::vector<uint32_t>& domainIds);
    // Cancels the exchange running for the domain (code 2); false when none runs.
    bool cancelSync(uint32_t domainId);
    // Cancels every running exchange (shutting the engine down).
    void cancelAll();
    // Takes the domain away from syncs, for deleting its stores or indexes: cancels the exchange running
    // for it and waits until that exchange has ended; until endExclusive no sync of the domain starts.
    // False (and nothing held) when the exchange has not ended within the settings' domain-end time-out.
    bool beginExclusive(uint32_t domainId);
    void endExclusive(uint32_t domainId);

    ZDRSyncInfo lastSuccessfulSyncInfo(uint32_t domainId) const { return readSyncInfo(domainId); }
    // Whether the domain holds a whole committed sync: committed state, and no mark for a full sync (a damaged
    // store or index, ZDRDomainRepair.h). Readers of an incomplete domain may find objects missing.
    bool isDomainComplete(uint32_t domainId) const;
    // At start, before anything reads the domain: a commit that was cut off (state "committing") may have
    // left some stores at the new sync and others at the old one. The stores and indexes of the domain's
    // server-owned resources (no two-way sync: nothing of the user's is lost) are emptied and the state goes
    // back to "no sync yet", so readers see no mixed catalogue and the next sync is a full one; the domain is
    // marked for a full sync (ZDRDomainRepair.h), which makes the start sync at once. True when the domain was
    // repaired so.
    bool repairInterruptedCommit(uint32_t domainId);
    // The stored stamp as a date, whatever the state.
    platform::Date lastSuccessfulSyncTime(uint32_t domainId) const;
    void resetSyncInfoForDomain(uint32_t domainId);
    ZDRSyncInfo readSyncInfo(uint32_t domainId) const;
    void writeSyncInfo(const ZDRSyncInfo& info, uint32_t domainId) const;
    // Loads the domain's local changes for its upload into `modified`: false (with `error` set) when they cannot
    // be read and the domain syncs both ways; true with none when they cannot be read and it has nothing to send.
    bool loadChangesOfDomain(uint32_t domainId, std::shared_ptr<ZDRStorageCommandLoadModified>& modified,
                             platform::ErrorPtr* error);
    // What the domain's sync uploads: its changes (`modified`, none for nothing), and with `sendAll` (a full sync
    // of a domain whose record of changes was lost) every stored object of its two-way resources too.
    std::shared_ptr<ZDRSyncedData> bidiSyncedDataForDomain(uint32_t domainId, const ZDRStorageCommandLoadModified* modified,
                                                           bool sendAll);
    void addAllStoredObjects(uint32_t resourceId, uint32_t domainId, ZDRSyncedData& synced);
    bool hasTwoWayResources(uint32_t domainId) const;
    // Opens every store of the domain, so that damage found on opening marks it before its marks are read.
    void openStoresOfDomain(uint32_t domainId);
    void pruneDomain(uint32_t domainId);

    // ZDRSynchronizerDelegate ("sync_read").
    void doesSyncWithType(int syncType, uint32_t changeCount, ZDRSynchronizer& synchronizer) override;
    void doesSyncDomain(uint32_t domainId, int syncType, ZDRSynchronizer& synchronizer) override;
    void objectUpdated(const ZDRIdentPtr& key, ZDRData data, bool isFirstVariant, const ZDRResourcePtr& resource,
                       uint32_t domainId, ZDRSynchronizer& synchronizer) override;
    void objectDeleted(const ZDRIdentPtr& key, const ZDRResourcePtr& resource, uint32_t domainId,
                       ZDRSynchronizer& synchronizer) override;
    void resourceDeleted(const ZDRResourcePtr& resource, uint32_t domainId, bool deleteImmediately,
                         ZDRSynchronizer& synchronizer) override;
    void setSyncProgress(float progress, ZDRSynchronizer& synchronizer) override;
    void syncFinishedDomain(uint32_t domainId, bool isLastDomain, int syncType, uint64_t syncStamp,
                            ZDRSynchronizer& synchronizer) override;
    void syncFailedDomain(uint32_t domainId, const platform::ErrorPtr& error, ZDRSynchronizer& synchronizer) override;
    void syncFinished(ZDRSynchronizer& synchronizer) override;
    void syncFailedWithError(const platform::ErrorPtr& error, ZDRSynchronizer& synchronizer) override;

    // The synchroniser running for a domain, if any (tests).
    std::shared_ptr<ZDRSynchronizer> synchronizerForDomain(uint32_t domainId) const;

private:
    struct Exchange;
    static Exchange& exchangeOf(ZDRSynchronizer& synchronizer);
    // Registers a new synchronizer for the domains (filled in); none when a domain is unknown, busy or taken.
    std::shared_ptr<ZDRSynchronizer> reserveExchange(const std::vector<uint32_t>& domainIds,
                                                     std::vector<ZDRDomainPtr>& domains);
    // Reads what the request needs, announces the sync and starts the reserved exchange.
    bool prepareAndStart(const std::shared_ptr<ZDRSynchronizer>& synchronizer, const std::vector<ZDRDomainPtr>& domains,
                         const std::vector<uint32_t>& domainIds);
    void unregister(ZDRSynchronizer& synchronizer);
    // Before a domain of the exchange rolls back: waits for the storage to give back the exchange's commands.
    void abandonCommandsOfDomain(Exchange& exchange, uint32_t domainId);
    // Before the domain's indexes are written: what stands where they go is set aside (a file where their folders
    // belong, a folder where an index file belongs), so that it does not fail this and every later sync.
    void clearIndexWays(uint32_t domainId) const;
    // Empties every resource of the list inside the domain's transaction; the first real failure or none.
    platform::ErrorPtr deleteAllInTransaction(const std::vector<uint32_t>& resourceIds, uint32_t domainId);
    std::shared_ptr<ZDRSyncDelegate> delegate() const { return config_->syncDelegate(); }

    const std::shared_ptr<ZDRCoreConfig> config_;
    const std::shared_ptr<ZDRSyncStorage> storage_;
    const std::shared_ptr<ZDRSyncSearch> search_;
    const ZDRSyncSettings settings_;

    mutable platform::Mutex registryLock_;
    std::condition_variable_any registryChanged_;
    std::map<uint32_t, std::shared_ptr<ZDRSynchronizer>> syncersByDomainId_ SC_GUARDED_BY(registryLock_);
    std::multiset<uint32_t> exclusiveDomainIds_ SC_GUARDED_BY(registryLock_);
    platform::Mutex pruneLock_;
    std::set<uint32_t> prunedDomainIds_ SC_GUARDED_BY(pruneLock_);
};
