// Sync ingest: a full sync of 100,000 records of about 200 bytes from the demo sync server on loopback into
// the key-value store (request, answer parsed while it arrives, bulk commands, transaction, state file),
// against storing the same records straight into the key-value store in one transaction.
//
//   BM_FullSyncFromDemoServer/0   the whole sync road into the key-value store, fresh stores each iteration
//   BM_FullSyncFromDemoServer/1   the same through the storage facade and its main store
//   BM_StoreDirectlyInOneTransaction   the key-value store alone: begin, one bulk store, commit
//
// Both report records/s; their ratio is the cost of the protocol, the threads and the batching.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "DemoServer.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/storage/ZDRTCKVStore.h"
#include "engine/sync/ZDRFacadeSyncStorage.h"
#include "engine/sync/ZDRKVSyncStorage.h"
#include "engine/sync/ZDRSync.h"
#include "platform/Log.h"

namespace {

constexpr uint32_t kRecords = 100000;
constexpr size_t kRecordSize = 200;

std::string recordBytes(uint32_t i) {
    std::string s = "article " + std::to_string(i) + "|";
    while (s.size() < kRecordSize) s += char('a' + (s.size() + i) % 26);
    return s;
}

std::string freshDirectory() {
    std::string templ = (std::filesystem::temp_directory_path() / "bench-sync-XXXXXX").string();
    return mkdtemp(templ.data());
}

std::shared_ptr<ZDRResource> articleResource() {
    auto r = std::make_shared<ZDRResource>(
        1, "article", ZDRIdent32::keyClass(),
        std::make_shared<ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, 1), ZDRValueClass::data());
    r->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::diff());
    return r;
}

demo::DemoServer& server() {
    static demo::DemoServer* s = [] {
        demo::DemoCatalogue c;
        c.addResource(1, "article", demo::KeyKind::Ident32);
        for (uint32_t i = 1; i <= kRecords; ++i) c.putRecord(1, "article", ZDRIdent32::make(i), {{"", recordBytes(i)}}, 5);
        auto* server = new demo::DemoServer(std::move(c));
        server->start(0);
        return server;
    }();
    return *s;
}

class Waiter : public ZDRSyncDelegate {
public:
    void willSyncWithType(int, const std::vector<uint32_t>&, int) override {}
    void doesSyncWithType(int, const std::vector<uint32_t>&, uint32_t) override {}
    void setSyncProgress(float, const std::vector<uint32_t>&) override {}
    void syncDataAvailable(const std::vector<uint32_t>&) override {}
    void syncFinished(const std::vector<uint32_t>&) override { end(true); }
    void syncFailedWithError(const platform::ErrorPtr&, const std::vector<uint32_t>&) override { end(false); }
    bool wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return ended_; });
        return ok_;
    }

private:
    void end(bool ok) {
        std::lock_guard lock(mutex_);
        ok_ = ok;
        ended_ = true;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false, ok_ = false;
};

void BM_FullSyncFromDemoServer(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    std::string url = server().syncURL();
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = freshDirectory();
        auto delegate = std::make_shared<Waiter>();
        auto config = std::make_shared<ZDRCoreConfig>(0, 20, url, delegate, std::make_shared<ZDRCorePathConfig>(dir));
        config->registerResource(articleResource());
        config->registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1}));
        std::shared_ptr<ZDRSyncStorage> storage;
        std::shared_ptr<ZDRDestructionSignal> gone;
        if (state.range(0)) {
            auto facade = ZDRStorage::make(config);
            gone = facade->destructionSignal();
            storage = std::make_shared<ZDRFacadeSyncStorage>(facade);
        } else {
            storage = std::make_shared<ZDRKVSyncStorage>(config);
        }
        ZDRSyncSettings settings;
        settings.pruneDelaySeconds = 0;
        auto sync = std::make_shared<ZDRSync>(config, storage, nullptr, settings);
        state.ResumeTiming();

        if (!sync->syncDomains({1}) || !delegate->wait()) state.SkipWithError("sync failed");

        state.PauseTiming();
        if (storage->loadAllDataSynchronously(1, 1)->size() != kRecords) state.SkipWithError("records missing");
        sync.reset();
        storage.reset();
        if (gone) gone->wait();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullSyncFromDemoServer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StoreDirectlyInOneTransaction(benchmark::State& state) {
    auto resource = articleResource();
    ZDRDataByKey data;
    for (uint32_t i = 1; i <= kRecords; ++i) data.set(ZDRIdent32::make(i), ZDRData::copyOf(std::string_view(recordBytes(i))));
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = freshDirectory();
        auto paths = std::make_shared<ZDRCorePathConfig>(dir);
        auto store = std::make_unique<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(), paths);
        auto bulk = std::make_shared<ZDRStorageCommandStoreBulk>(data, 1, resource);
        bulk->setTrackChanges(false);
        state.ResumeTiming();

        ZDRStorageCommand begin(kZDRStorageCommandTransactionBegin, 1, resource);
        store->doProcess(begin);
        store->doProcess(*bulk);
        ZDRStorageCommand commit(kZDRStorageCommandTransactionCommit, 1, resource);
        store->doProcess(commit);
        if (!bulk->isAckedOK() || !commit.isAckedOK()) state.SkipWithError("store failed");

        state.PauseTiming();
        store.reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StoreDirectlyInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
