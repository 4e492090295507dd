// Sync ingest: full syncs of 100,000 records from the demo sync server on loopback (request, answer parsed
// while it arrives, bulk commands, transaction, state file), each against the same records put straight into
// the stores, measured before it in the same run. Each sync prints its median and its ratio to its anchor
// ("x_<anchor>"); the article syncs also run the anchor right before each iteration and print the median of
// those pairs' ratios ("x_bulk_paired"), which a drifting machine load does not skew.
//
//   BM_StoreDirectlyInOneTransaction   anchor: 100,000 articles into the key-value store (begin, one bulk
//                                      store, commit)
//   BM_FullSyncFromDemoServer/0        the whole sync road of those articles into the key-value store
//   BM_FullSyncFromDemoServer/1        the same through the storage facade and its main store
//   BM_BulkPutArticlesAndDetails       anchor: the articles as above and an article detail each as one plain
//                                      file in the file store's layout, written by two threads (as many as
//                                      the file store has) beside the articles' put
//   BM_FullSyncArticlesAndDetails      the sync of both through the facade (a first sync of the catalogue)
//
// The facade syncs also print how long the answer's head took to arrive ("answer_head_s": the demo server
// answers chunked, writing the answer while it sends it) and the rest ("client_s",
// "client_x_<anchor>"). SYNCBENCH_TIMEOUT (seconds, default 300) bounds each sync; one that fails or does
// not end ends the benchmark with its error.
#include "SyncBenchSupport.h"

#include "engine/sync/ZDRKVSyncStorage.h"

using namespace syncbench;

namespace {

void BM_StoreDirectlyInOneTransaction(benchmark::State& state) {
    const ZDRDataByKey data = articleRecords();
    runIterations(state, "bulk", "", [&](std::string& failure) { return Timed{bulkPut(data, {}, failure)}; });
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StoreDirectlyInOneTransaction)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The key-value road (/0): the sync's own storage of the key-value store, no facade.
Timed kvSync(std::string& failure) {
    std::string dir = freshDirectory();
    auto delegate = std::make_shared<Waiter>();
    auto config = std::make_shared<ZDRCoreConfig>(0, 20, server().syncURL(), delegate,
                                                  std::make_shared<ZDRCorePathConfig>(dir));
    config->registerResource(articleResource());
    config->registerDomain(std::make_shared<ZDRDomain>(kArticlesDomain, std::vector<uint32_t>{kArticle}));
    auto storage = std::make_shared<ZDRKVSyncStorage>(config);
    ZDRSyncSettings settings;
    settings.pruneDelaySeconds = 0;
    auto sync = std::make_shared<ZDRSync>(config, storage, nullptr, settings);

    auto start = std::chrono::steady_clock::now();
    bool started = sync->syncDomains({kArticlesDomain});
    auto outcome = started ? delegate->wait(syncTimeout()) : Waiter::Outcome::Failed;
    Timed t{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    if (outcome == Waiter::Outcome::TimedOut) {
        sync->cancelAll();
        delegate->waitForEnd();
    }
    if (outcome != Waiter::Outcome::Finished) failure = "the sync failed or did not end in time";
    else if (auto all = storage->loadAllDataSynchronously(kArticle, kArticlesDomain); !all || all->size() != kRecords)
        failure = "records missing";
    sync.reset();
    storage.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return t;
}

void BM_FullSyncFromDemoServer(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    server();
    const bool facade = state.range(0);
    const ZDRDataByKey data = articleRecords();
    runPairedIterations(
        state, facade ? "facade_sync" : "kv_sync", "bulk",
        [&](std::string& failure) {
            if (!facade) return kvSync(failure);
            FacadeSync run(kArticlesDomain);
            return run.timed(failure, {kArticle}, kRecords);
        },
        [&](std::string& failure) { return bulkPut(data, {}, failure); });
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullSyncFromDemoServer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_BulkPutArticlesAndDetails(benchmark::State& state) {
    const ZDRDataByKey articles = articleRecords();
    const auto details = detailRecords();
    runIterations(state, "bulk_with_files", "",
                  [&](std::string& failure) { return Timed{bulkPut(articles, details, failure)}; });
}
BENCHMARK(BM_BulkPutArticlesAndDetails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_FullSyncArticlesAndDetails(benchmark::State& state) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    server();
    runIterations(state, "sync_with_files", "bulk_with_files", [&](std::string& failure) {
        FacadeSync run(kCatalogueDomain);
        return run.timed(failure, {kArticle, kDetail}, kRecords);
    });
}
BENCHMARK(BM_FullSyncArticlesAndDetails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
