// Round trips and throughput of ZDRThread task posting, the path every engine actor message and connection
// callback takes.
#include <benchmark/benchmark.h>
#include <atomic>
#include "foundation/ZDRListeners.h"
#include "foundation/ZDRThread.h"

static void BM_PostAndWaitRoundTrip(benchmark::State& state) {
    auto thread = ZDRThread::threadWithName("bench_rt");
    // A plain int is enough here: the last argument makes each post wait for its task, so
    // increments never overlap and the captured reference stays valid.
    int counter = 0;
    for (auto _ : state) thread->performOnTarget([&] { ++counter; }, 0, true);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_PostAndWaitRoundTrip);

static void BM_PostThroughput(benchmark::State& state) {
    auto thread = ZDRThread::threadWithName("bench_tp");
    std::atomic<int64_t> done{0};
    const int64_t batch = state.range(0);
    for (auto _ : state) {
        // These posts don't wait, so tasks may still be queued when the loop ends; they hold
        // `done` by reference and need it alive until they have run.
        for (int64_t i = 0; i < batch; ++i) thread->performOnTarget([&] { done.fetch_add(1, std::memory_order_relaxed); });
        thread->performOnTarget([] {}, 0, true);  // drain
    }
    // The draining task is timed but not counted: with a batch of 1000, each iteration posts 1001
    // tasks and reports 1000.
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostThroughput)->Arg(1000);

namespace {
struct Listener {
    int calls = 0;
    void changed() { ++calls; }
};
}  // namespace

static void BM_NotifyListeners(benchmark::State& state) {
    ZDRListeners<Listener> list;
    std::vector<std::shared_ptr<Listener>> held;
    std::vector<platform::Subscription> listening;
    for (int64_t i = 0; i < state.range(0); ++i) {
        held.push_back(std::make_shared<Listener>());
        listening.push_back(list.addListener(held.back()));
    }
    for (auto _ : state) list.notifyListeners([](Listener& l) { l.changed(); });
    // Counts listener calls, not notifications: one pass over 16 listeners adds 16 items, so both
    // sizes compare per call.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NotifyListeners)->Arg(1)->Arg(16);

BENCHMARK_MAIN();
