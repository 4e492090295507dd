/*
 * Shared helpers for the sync tests: factories for resources and their map, a storage that
 * forwards its calls, and delegates that turn callbacks into state a test can wait for and read.
 * Both delegates store the outcome under a mutex before they raise a flag and wake the waiter, so
 * a test waits first and reads the error afterwards. SyncEndDelegate lowers its flag after each
 * wait and so serves several syncs in a row, while RecordingDelegate keeps it raised and serves
 * one exchange.
 */
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoServer.h"
#include "engine/core/ZDRCoreConfig.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "engine/sync/ZDRSyncDelegate.h"
#include "engine/sync/ZDRSyncStorage.h"
#include "engine/sync/ZDRSynchronizer.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "platform/Directories.h"
#include "support/DataText.h"
#include "support/TempDir.h"

namespace synctest {

using namespace std::chrono_literals;

// A fresh temporary data directory for the platform while it lives.
using TempHome = testsupport::TempDataDirectory;

// With the defaults, makeResource(1, "article") gives 32-bit integer keys, a key-value store with
// id 1 and plain data values. largeObjects switches the storage type and the value class together,
// as the two have to match.
inline std::shared_ptr<ZDRResource> makeResource(uint32_t id, const std::string& name,
                                                 const ZDRIdentClass& keyClass = ZDRIdent32::keyClass(),
                                                 bool largeObjects = false, uint32_t storeId = 0) {
    // A storeId of 0 means the resource's own id; pass another one to let several resources name
    // the same store.
    auto descriptor = std::make_shared<ZDRStorageDescriptor>(largeObjects ? ZDRStorageDescriptor::kStorageTypeFile
                                                                          : ZDRStorageDescriptor::kStorageTypeKeyValue,
                                                             storeId ? storeId : id);
    auto r = std::make_shared<ZDRResource>(id, name, keyClass, descriptor,
                                           largeObjects ? ZDRRLargeObjectRef::valueClass() : ZDRValueClass::data());
    r->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::diff());
    return r;
}

// A later resource with the same id replaces the earlier one. No entry may be null, since each id
// is read from its resource.
inline std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourceMap(std::vector<std::shared_ptr<ZDRResource>> rs) {
    auto map = std::make_shared<ZDRCoreConfig::ResourceMap>();
    for (auto& r : rs) (*map)[r->id()] = r;
    return map;
}

using testsupport::text;

// A sync delegate that notes how each sync of the coordinator ended and lets a test wait for the end.
class SyncEndDelegate : public ZDRSyncDelegate {
public:
    void willSyncWithType(int, const std::vector<uint32_t>&, int) override {}
    void doesSyncWithType(int, const std::vector<uint32_t>&, uint32_t) override {}
    void setSyncProgress(float, const std::vector<uint32_t>&) override {}
    void syncDataAvailable(const std::vector<uint32_t>&) override {}
    // The null error also clears the one left by an earlier failed sync.
    void syncFinished(const std::vector<uint32_t>& ids) override { end(ids, nullptr); }
    void syncFailedWithError(const platform::ErrorPtr& e, const std::vector<uint32_t>& ids) override { end(ids, e); }

    // Waits (bounded) for the next end; false when none came.
    bool wait() {
        std::unique_lock lock(endMutex_);
        // The flag is tested before sleeping, so an end that came before this call is not missed.
        bool ok = endCv_.wait_for(lock, 20s, [&] { return ended_; });
        // Lowered under the lock, so each end is used up by one wait. Two ends before a wait count
        // as one, and the fields then hold the later.
        ended_ = false;
        return ok;
    }
    // How the last sync ended: its domains, and its error (none when it finished).
    std::vector<uint32_t> endedIds;
    // Written under the mutex but read without it: read it after wait() has returned true and
    // before the next sync starts. After a timeout it still holds the earlier outcome.
    platform::ErrorPtr error;

private:
    void end(const std::vector<uint32_t>& ids, platform::ErrorPtr e) {
        std::lock_guard lock(endMutex_);
        endedIds = ids;
        error = std::move(e);
        ended_ = true;
        endCv_.notify_all();
    }
    std::mutex endMutex_;
    std::condition_variable endCv_;
    bool ended_ = false;
};

// Passes every call on to another storage; tests override what they watch or change.
class ForwardingStorage : public ZDRSyncStorage {
public:
    // Shares ownership of the inner storage, which must not be null because the calls go straight
    // to it. An override can still reach it by calling the method of this class.
    explicit ForwardingStorage(std::shared_ptr<ZDRSyncStorage> inner) : inner_(std::move(inner)) {}
    void asynchronousSend(std::shared_ptr<ZDRCommand> c, std::shared_ptr<platform::Object> s) override {
        inner_->asynchronousSend(std::move(c), std::move(s));
    }
    void synchronousSend(const std::shared_ptr<ZDRCommand>& c) override { inner_->synchronousSend(c); }
    void transactionBeginSynchronously(const ResourceIds& r, uint32_t d) override { inner_->transactionBeginSynchronously(r, d); }
    // The result and the error pointer pass through untouched, so the caller sees a failure just
    // as the inner storage reported it.
    bool transactionCommitSynchronously(const ResourceIds& r, uint32_t d, platform::ErrorPtr* e) override {
        return inner_->transactionCommitSynchronously(r, d, e);
    }
    void transactionRollbackSynchronously(const ResourceIds& r, uint32_t d) override {
        inner_->transactionRollbackSynchronously(r, d);
    }
    bool deleteResourcesSynchronously(const ResourceIds& r, uint32_t d, platform::ErrorPtr* e) override {
        return inner_->deleteResourcesSynchronously(r, d, e);
    }
    std::shared_ptr<ZDRStorageCommandLoadModified> loadModifiedSynchronously(uint32_t d) override {
        return inner_->loadModifiedSynchronously(d);
    }
    bool commitModifiedSynchronously(uint32_t d, platform::ErrorPtr* e) override { return inner_->commitModifiedSynchronously(d, e); }
    std::optional<ZDRData> loadDataSynchronously(uint32_t r, uint32_t d, const ZDRIdentPtr& k, platform::ErrorPtr* e) override {
        return inner_->loadDataSynchronously(r, d, k, e);
    }
    std::optional<ZDRDataByKey> loadAllDataSynchronously(uint32_t r, uint32_t d, platform::ErrorPtr* e) override {
        return inner_->loadAllDataSynchronously(r, d, e);
    }
    void pruneDomain(uint32_t d) override { inner_->pruneDomain(d); }

private:
    std::shared_ptr<ZDRSyncStorage> inner_;
};

// Records what a synchroniser reports, as lines, and signals the end of the exchange.
class RecordingDelegate : public ZDRSynchronizerDelegate {
public:
    void doesSyncWithType(int type, uint32_t changes, ZDRSynchronizer&) override {
        add("does type=" + std::to_string(type) + " changes=" + std::to_string(changes));
    }
    void doesSyncDomain(uint32_t domain, int type, ZDRSynchronizer&) override {
        add("domain " + std::to_string(domain) + " type=" + std::to_string(type));
    }
    // A line reads like "update article 1 first red hammer". For large objects the value is the
    // word "file", and the path goes to largeFiles instead.
    void objectUpdated(const ZDRIdentPtr& key, ZDRData data, bool first, const ZDRResourcePtr& resource, uint32_t,
                       ZDRSynchronizer&) override {
        std::string value = resource->hasLargeObjects() ? "file" : text(data);
        if (resource->hasLargeObjects()) {
            ZDRInMemoryBuffer reader(data);
            // The data holds a serialised reference, not the file's content, so the path is read
            // out of it. It is stored before the line is added, so onLine already finds it there.
            largeFiles.push_back(ZDRRLargeObjectRef(reader).filePath());
        }
        add("update " + resource->name() + " " + key->identifier() + (first ? " first " : " next ") + value);
    }
    void objectDeleted(const ZDRIdentPtr& key, const ZDRResourcePtr& resource, uint32_t, ZDRSynchronizer&) override {
        add("delete " + resource->name() + " " + key->identifier());
    }
    void resourceDeleted(const ZDRResourcePtr& resource, uint32_t, bool now, ZDRSynchronizer&) override {
        add("clear " + resource->name() + (now ? " now" : " at commit"));
    }
    // Kept apart from the lines, so a comparison of lines does not depend on how often progress is
    // reported.
    void setSyncProgress(float p, ZDRSynchronizer&) override {
        std::lock_guard lock(mutex_);
        progress.push_back(p);
    }
    void syncFinishedDomain(uint32_t domain, bool last, int type, uint64_t stamp, ZDRSynchronizer&) override {
        add("finished domain " + std::to_string(domain) + (last ? " last" : "") + " type=" + std::to_string(type) +
            " stamp=" + std::to_string(stamp));
    }
    // Adds a line but does not end the wait: the exchange goes on until syncFinished or
    // syncFailedWithError. The error must not be null, as its code is read.
    void syncFailedDomain(uint32_t domain, const platform::ErrorPtr& e, ZDRSynchronizer&) override {
        add("failed domain " + std::to_string(domain) + " code=" + std::to_string(e->code()));
    }
    void syncFinished(ZDRSynchronizer&) override { end("finished", nullptr); }
    void syncFailedWithError(const platform::ErrorPtr& e, ZDRSynchronizer&) override { end("failed", e); }

    // Waits (bounded) for the end of the exchange.
    bool wait(std::chrono::milliseconds timeout = 20s) {
        std::unique_lock lock(mutex_);
        // The flag is never lowered, so a second wait returns true at once; use a new delegate for
        // each exchange.
        return cv_.wait_for(lock, timeout, [&] { return ended_; });
    }
    std::vector<std::string> lines() {
        // Returns a copy taken under the lock, so a test can also look at the lines while the
        // exchange is running.
        std::lock_guard lock(mutex_);
        return lines_;
    }
    platform::ErrorPtr error;
    std::vector<float> progress;
    std::vector<std::string> largeFiles;
    // Called on the reporting thread after each line is stored, which lets a test step in at a
    // chosen point. Set it before the exchange starts, since it is read without the lock.
    std::function<void(const std::string&)> onLine;

private:
    void add(const std::string& line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        }
        // Called after the lock is released: the mutex is not recursive, so a hook that calls
        // lines() would otherwise deadlock.
        if (onLine) onLine(line);
    }
    void end(const std::string& line, platform::ErrorPtr e) {
        // The closing line is added before the flag is raised, so a woken test finds it in
        // lines(). The hook for this line therefore runs before the end is signalled, and waiting
        // for the end inside it would only time out.
        add(line);
        std::lock_guard lock(mutex_);
        error = std::move(e);
        ended_ = true;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
    std::vector<std::string> lines_;
};

// Waits (bounded) until the exchange's threads have ended.
inline bool threadsEnded(const ZDRSynchronizer& s, std::chrono::milliseconds timeout = 10s) {
    // The timeout applies to each event in turn, so three events at 10 seconds can take up to 30.
    // The first one that does not come ends the check with false; with no events the answer is
    // true.
    for (auto& e : s.threadEndedEvents())
        if (!e->awaitEvent(timeout)) return false;
    return true;
}

}  // namespace synctest
