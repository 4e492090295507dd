/*
 * Runs one sync of a single domain, blocks the calling thread until it ends, then lists what the
 * stores hold. runSyncDemo registers three key-value resources and the domain that groups them,
 * and only then starts the sync, which names the domain by id alone. DemoDelegate links the two
 * sides: its callbacks print progress and record the end, while runSyncDemo waits on it and reads
 * the recorded error to choose between exit code 1 and the listing.
 */
#include "ZDRSyncDemo.h"

#include <condition_variable>
#include <mutex>

#include "engine/ZDRResourceManager.h"

namespace {

constexpr uint32_t kCatalogueDomain = 1;

// One mutex guards the end state and the callbacks' printing, so callbacks may arrive on another
// thread than the waiting one. The stream is held by reference and must outlive the delegate.
class DemoDelegate : public ZDRSyncDelegate {
public:
    explicit DemoDelegate(std::ostream& out) : out_(out) {}
    void willSyncWithType(int type, const std::vector<uint32_t>&, int reason) override {
        std::lock_guard lock(mutex_);
        // Type 1 with reason 1 prints "full sync (an earlier commit was interrupted)"; any type
        // other than 1 prints as an update.
        out_ << (type == 1 ? "full sync" : "update") << (reason == 1 ? " (an earlier commit was interrupted)" : "")
             << "\n";
    }
    void doesSyncWithType(int, const std::vector<uint32_t>&, uint32_t changeCount) override {
        std::lock_guard lock(mutex_);
        out_ << "server sends " << changeCount << " changes\n";
    }
    void setSyncProgress(float, const std::vector<uint32_t>&) override {}
    void syncDataAvailable(const std::vector<uint32_t>&) override {}
    void syncFinished(const std::vector<uint32_t>&) override { end(nullptr); }
    void syncFailedWithError(const platform::ErrorPtr& error, const std::vector<uint32_t>&) override { end(error); }

    bool wait(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups and an end that came before the wait began; false
        // means the timeout passed first.
        return cv_.wait_for(lock, timeout, [&] { return ended_; });
    }
    platform::ErrorPtr error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void end(platform::ErrorPtr error) {
        std::lock_guard lock(mutex_);
        // Stored before the flag under the same lock, so a waiter that sees ended_ also sees the
        // error; null stands for success.
        error_ = std::move(error);
        ended_ = true;
        cv_.notify_all();
    }
    std::ostream& out_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
    platform::ErrorPtr error_;
};

std::shared_ptr<ZDRResource> demoResource(uint32_t id, const char* name) {
    // The id serves twice, as the resource's own and as the storage descriptor's.
    auto r = std::make_shared<ZDRResource>(
        id, name, ZDRIdent32::keyClass(),
        std::make_shared<ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, id), ZDRValueClass::data());
    r->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategyIncrDel::strategyWithMaxDeletes(5000));
    return r;
}

}  // namespace

int runSyncDemo(const std::string& syncURL, std::ostream& out) {
    auto delegate = std::make_shared<DemoDelegate>(out);
    ZDRResourceManager manager(0, 20, syncURL, delegate);
    const std::pair<uint32_t, const char*> resources[] = {{1, "article"}, {2, "price"}, {3, "department"}};
    std::vector<uint32_t> ids;
    for (auto& [id, name] : resources) {
        manager.registerResource(demoResource(id, name));
        ids.push_back(id);
    }
    manager.registerDomain(std::make_shared<ZDRDomain>(kCatalogueDomain, ids));

    out << "syncing the demo catalogue from " << syncURL << "\n";
    if (!manager.sync()->syncDomains({kCatalogueDomain})) {
        out << "sync could not start\n";
        return 1;
    }
    if (!delegate->wait(std::chrono::seconds(150))) {
        manager.sync()->cancelSync(kCatalogueDomain);
        delegate->wait(std::chrono::seconds(10));
    }
    if (auto error = delegate->error()) {
        out << "sync failed: " << error->description() << "\n";
        return 1;
    }
    auto info = manager.sync()->readSyncInfo(kCatalogueDomain);
    out << "sync finished: domain " << kCatalogueDomain << " at stamp " << info.syncStamp << "\n";
    for (auto& [id, name] : resources) {
        platform::ErrorPtr error;
        auto all = manager.storage()->loadAllDataSynchronously(id, kCatalogueDomain, &error);
        size_t count = all ? all->size() : 0;
        out << "  " << name << ": " << count << " stored\n";
        size_t shown = 0;
        if (all) {
            for (auto& [key, data] : *all) {
                // Prints at most three records: with five stored, the fourth pass finds shown at 3
                // and leaves the loop.
                if (shown++ == 3) break;
                out << "    " << key->identifier() << ": " << data.view() << "\n";
            }
        }
    }
    out << "stores under " << manager.config()->pathConfig()->baseForDomain(kCatalogueDomain) << "\n";
    return 0;
}
