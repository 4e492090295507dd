// Run-loop hand-over costs: what a task posted to another thread, a waiting round trip and a notification
// cost. Engine actors and the main-thread hand-over sit on these.
#include <benchmark/benchmark.h>
#include <vector>
#include <atomic>
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"

using namespace platform;

// Only the hand-over is timed; the tasks run on the worker meanwhile. The closing postAndWait
// counts on the loop running tasks in posting order: once it returns, ran is complete and no task
// still holds a reference to it.
static void BM_PostToWorker(benchmark::State& state) {
    Thread worker("bench_post");
    worker.start();
    auto loop = worker.runLoop();
    std::atomic<int64_t> ran{0};
    for (auto _ : state) loop->post([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
    loop->postAndWait([] {});
    state.SetItemsProcessed(ran.load());
}
BENCHMARK(BM_PostToWorker);

static void BM_PostAndWaitRoundTrip(benchmark::State& state) {
    Thread worker("bench_wait");
    worker.start();
    auto loop = worker.runLoop();
    int64_t value = 0;
    // A plain integer is enough, because each call returns only after its task has run, so there
    // is never more than one increment under way.
    for (auto _ : state) loop->postAndWait([&value] { ++value; });
    benchmark::DoNotOptimize(value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndWaitRoundTrip);

static void BM_DelayedTaskScheduleAndCancel(benchmark::State& state) {
    Thread worker("bench_delay");
    worker.start();
    auto loop = worker.runLoop();
    for (auto _ : state) {
        // An hour keeps the task from coming due during the run, and cancelling it in the same
        // iteration keeps pending timers from piling up.
        auto id = loop->postDelayed([] {}, std::chrono::hours(1));
        benchmark::DoNotOptimize(loop->cancel(id));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelayedTaskScheduleAndCancel);

static void BM_NotificationPost(benchmark::State& state) {
    NotificationCenter center;
    int64_t calls = 0;
    std::vector<Subscription> observers;
    for (int i = 0; i < state.range(0); ++i)
        observers.push_back(center.addObserver("bench", nullptr, [&calls](const Notification&) { ++calls; }));
    // An observer of another name that the posts to "bench" are not meant for; with Arg(10) there
    // are eleven observers registered, ten of them under the posted name.
    observers.push_back(center.addObserver("other", nullptr, [&calls](const Notification&) { ++calls; }));
    for (auto _ : state) center.post("bench");
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotificationPost)->Arg(1)->Arg(10);

BENCHMARK_MAIN();
