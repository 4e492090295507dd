// Syncs on a loaded machine: the process is pinned to two CPUs (the first two it may use) and the same
// syncs run alone and then with two busy loops pinned to those CPUs, each beside its anchor from the same run
// ("x_<anchor>" is the ratio). What it shows is how waiting threads behave when they share their CPUs: a
// thread that yields instead of parking gives its turn to the busy loops at every hand-over.
//
//   BM_CatalogueSyncAlone            anchor: a first sync of 100,000 articles with a detail file each, through
//                                    the storage facade, on the two CPUs
//   BM_CatalogueSyncWithBusyLoops    the same with two busy loops on them
//   BM_BulkPutWithBusyLoops          anchor: the 100,000 articles put straight into the key-value store, with
//                                    the busy loops
//   BM_ArticleSyncWithBusyLoops      the sync of those articles through the facade, with the busy loops
//
// The process alone uses more than one CPU (about 1.3: the demo server, the parser, the stores), and two busy
// loops leave it one CPU's worth of the two, so fair sharing alone stretches the loaded sync by its CPU time
// over its wall time: "x_alone" counts that too. "x_fair" divides the loaded sync's time by what fair sharing
// leaves it, the alone sync's CPU seconds (at least its wall time), which is what the benchmark is for:
// threads that yield or spin instead of parking show there; "cpu_s" is each sync's process CPU time.
//
// The syncs also print how long the answer's head took to arrive ("answer_head_s": the demo server answers
// chunked, writing the answer while it sends it) and the rest ("client_s", "client_x_<anchor>").
// Each sync is bounded (SYNCBENCH_TIMEOUT seconds, default 300): one that does not end is cancelled and the
// benchmark ends with that error.
#include "SyncBenchSupport.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

using namespace syncbench;

namespace {

// The first two CPUs the process may use.
std::vector<int> twoCpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    return cpus;
}

bool pinThisThread(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// Pins the benchmark's thread, and with it every thread it starts from now on (the demo server's and the
// engine's inherit it), once.
bool pinProcess() {
    static const bool pinned = [] {
        auto cpus = twoCpus();
        return cpus.size() == 2 && pinThisThread(cpus);
    }();
    return pinned;
}

// One busy loop on each of the two CPUs while it lives.
class BusyLoops {
public:
    BusyLoops() {
        for (int cpu : twoCpus())
            threads_.emplace_back([this, cpu] {
                pinThisThread({cpu});
                uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) ++spins;
                sink_.fetch_add(spins, std::memory_order_relaxed);
            });
    }
    ~BusyLoops() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

// The process's CPU time so far (every thread, user and system).
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What fair sharing leaves the catalogue sync beside the busy loops: its alone CPU seconds, at least its alone
// wall time (set by the alone run).
double aloneFairSeconds = 0;

// A facade sync of the domain on the two CPUs, with the busy loops when `loaded`.
void pinnedSync(benchmark::State& state, uint32_t domainId, bool loaded, const char* name, const char* anchor) {
    platform::log::setMinimumLevel(platform::LogLevel::Error);
    if (!pinProcess()) return state.SkipWithError("cannot pin the process to two CPUs");
    server();
    std::vector<uint32_t> resources{kArticle};
    if (domainId == kCatalogueDomain) resources.push_back(kDetail);
    std::vector<double> cpu, fair;
    runIterations(state, name, anchor, [&](std::string& failure) {
        FacadeSync run(domainId);
        std::optional<BusyLoops> busy;
        if (loaded) busy.emplace();
        double before = processCpuSeconds();
        Timed t = run.timed(failure, resources, kRecords);
        cpu.push_back(processCpuSeconds() - before);
        if (loaded && domainId == kCatalogueDomain && aloneFairSeconds > 0) fair.push_back(t.seconds / aloneFairSeconds);
        return t;
    });
    if (cpu.empty()) return;
    state.counters["cpu_s"] = median(cpu);
    if (!loaded && domainId == kCatalogueDomain)
        aloneFairSeconds = std::max(median(cpu), medians()["alone"]);
    if (!fair.empty()) state.counters["x_fair"] = median(fair);
}

void BM_CatalogueSyncAlone(benchmark::State& state) { pinnedSync(state, kCatalogueDomain, false, "alone", ""); }
BENCHMARK(BM_CatalogueSyncAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CatalogueSyncWithBusyLoops(benchmark::State& state) {
    pinnedSync(state, kCatalogueDomain, true, "loaded", "alone");
}
BENCHMARK(BM_CatalogueSyncWithBusyLoops)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_BulkPutWithBusyLoops(benchmark::State& state) {
    if (!pinProcess()) return state.SkipWithError("cannot pin the process to two CPUs");
    const ZDRDataByKey data = articleRecords();
    runIterations(state, "bulk_loaded", "", [&](std::string& failure) {
        BusyLoops busy;
        return Timed{bulkPut(data, {}, failure)};
    });
}
BENCHMARK(BM_BulkPutWithBusyLoops)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ArticleSyncWithBusyLoops(benchmark::State& state) {
    pinnedSync(state, kArticlesDomain, true, "facade_sync_loaded", "bulk_loaded");
}
BENCHMARK(BM_ArticleSyncWithBusyLoops)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
