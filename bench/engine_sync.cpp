// Sync ingest: full syncs of 100,000 records from the demo sync server on loopback (request, answer parsed
// while it arrives, bulk commands, transaction, state file), each against the same records put straight into
// the stores, measured before it in the same run. Each sync prints its median and its ratio to its anchor
// ("x_<anchor>").
//
//   BM_StoreDirectlyInOneTransaction   anchor: 100,000 articles into the key-value store (begin, one bulk
//                                      store, commit)
//   BM_FullSyncFromDemoServer/0        the whole sync road of those articles into the key-value store
//   BM_FullSyncFromDemoServer/1        the same through the storage facade and its main store
//   BM_BulkPutArticlesAndDetails       anchor: the articles as above and an article detail each as one plain
//                                      file in the file store's layout
//   BM_FullSyncArticlesAndDetails      the sync of both through the facade (a first sync of the catalogue)
//
// The facade syncs also print how long the demo server took to make its answer ("answer_head_s": it makes
// the whole answer before sending its first byte) and the client's part after that ("client_s",
// "client_x_<anchor>"). SYNCBENCH_TIMEOUT (seconds, default 300) bounds each sync; one that fails or does not end ends the
// benchmark with its error.
#include "SyncBenchSupport.h"

#include "engine/sync/ZDRKVSyncStorage.h"

using namespace syncbench;

namespace {

void BM_StoreDirectlyInOneTransaction(benchmark::State& state) {
    const ZDRDataByKey data = articleRecords();
    std::vector<double> seconds;
    for (auto _ : state) {
        std::string failure;
        double s = bulkPut(data, {}, failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    report(state, "bulk", seconds);
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StoreDirectlyInOneTransaction)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The key-value road (/0) keeps no facade: the sync's own storage of the key-value store.
struct KVSync {
    KVSync() {
        dir = freshDirectory();
        delegate = std::make_shared<Waiter>();
        config = std::make_shared<ZDRCoreConfig>(0, 20, server().syncURL(), delegate,
                                                 std::make_shared<ZDRCorePathConfig>(dir));
        config->registerResource(articleResource());
        config->registerDomain(std::make_shared<ZDRDomain>(kArticlesDomain, std::vector<uint32_t>{kArticle}));
        storage = std::make_shared<ZDRKVSyncStorage>(config);
        ZDRSyncSettings settings;
        settings.pruneDelaySeconds = 0;
        sync = std::make_shared<ZDRSync>(config, storage, nullptr, settings);
    }
    ~KVSync() {
        sync.reset();
        storage.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
    std::shared_ptr<Waiter> delegate;
    std::shared_ptr<ZDRCoreConfig> config;
    std::shared_ptr<ZDRSyncStorage> storage;
    std::shared_ptr<ZDRSync> sync;
};

void BM_FullSyncFromDemoServer(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    server();
    std::vector<double> seconds, answers;
    for (auto _ : state) {
        std::string failure;
        double s = 0, firstAnswer = 0;
        size_t stored = 0;
        if (state.range(0)) {
            FacadeSync run(kArticlesDomain);
            auto start = std::chrono::steady_clock::now();
            bool ok = run.run(failure, &firstAnswer);
            s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (ok) stored = run.stored(kArticle);
        } else {
            KVSync run;
            auto start = std::chrono::steady_clock::now();
            bool started = run.sync->syncDomains({kArticlesDomain});
            auto outcome = started ? run.delegate->wait(syncTimeout()) : Waiter::Outcome::Failed;
            s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (outcome == Waiter::Outcome::TimedOut) {
                run.sync->cancelAll();
                run.delegate->waitForEnd();
            }
            if (outcome != Waiter::Outcome::Finished) failure = "the sync failed or did not end in time";
            else if (auto all = run.storage->loadAllDataSynchronously(kArticle, kArticlesDomain)) stored = all->size();
        }
        if (failure.empty() && stored != kRecords) failure = "records missing";
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
        if (firstAnswer > 0) answers.push_back(firstAnswer);
    }
    report(state, state.range(0) ? "facade_sync" : "kv_sync", seconds, "bulk", answers);
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullSyncFromDemoServer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_BulkPutArticlesAndDetails(benchmark::State& state) {
    const ZDRDataByKey articles = articleRecords();
    const auto details = detailRecords();
    std::vector<double> seconds;
    for (auto _ : state) {
        std::string failure;
        double s = bulkPut(articles, details, failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    report(state, "bulk_with_files", seconds);
}
BENCHMARK(BM_BulkPutArticlesAndDetails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_FullSyncArticlesAndDetails(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    server();
    std::vector<double> seconds, answers;
    for (auto _ : state) {
        std::string failure;
        FacadeSync run(kCatalogueDomain);
        auto start = std::chrono::steady_clock::now();
        double firstAnswer = 0;
        bool ok = run.run(failure, &firstAnswer);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ok && (run.stored(kArticle) != kRecords || run.stored(kDetail) != kRecords)) failure = "records missing";
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
        answers.push_back(firstAnswer);
    }
    report(state, "sync_with_files", seconds, "bulk_with_files", answers);
}
BENCHMARK(BM_FullSyncArticlesAndDetails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
