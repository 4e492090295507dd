// Actor runtime figures: commands per second through one actor under load, and the round trip of one
// blocking send to an idle actor (its floor is set by the queue's staged waits: the waiting side sleeps 2 ms
// before anything else).
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include <vector>
#include "engine/actors/ZDRActor.h"
#include "engine/actors/ZDRBlockingSender.h"

namespace {

// Acknowledges every command and returns it to its sender.
class EchoActor : public ZDRMultiDelegateActor {
public:
    EchoActor() : ZDRMultiDelegateActor("BenchEcho", 1) {}

protected:
    void process(const std::shared_ptr<ZDRMessage>& message) override {
        auto command = std::static_pointer_cast<ZDRCommand>(message);
        command->ackOK();
        sendResult(command);
    }
};

// Counts what comes back.
class Counter : public platform::Object, public ZDRActorProtocol {
public:
    void send(std::shared_ptr<ZDRMessage>) override { returned.fetch_add(1, std::memory_order_release); }
    std::atomic<int64_t> returned{0};
};

void stopActor(std::shared_ptr<EchoActor>& actor) {
    auto signal = actor->destructionSignal();
    actor->quit();
    actor.reset();
    signal->wait();
}

// Producers keep the actor's queue full; a batch counts when every command has come back.
void BM_CommandsThroughOneActor(benchmark::State& state) {
    const int producers = int(state.range(0));
    constexpr int kPerProducer = 20000;
    auto actor = ZDRActor::create<EchoActor>();
    auto counter = std::make_shared<Counter>();
    int64_t total = 0;
    for (auto _ : state) {
        int64_t target = counter->returned.load() + int64_t(producers) * kPerProducer;
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i) actor->send(std::make_shared<ZDRCommand>(10000), counter);
            });
        for (auto& t : threads) t.join();
        while (counter->returned.load(std::memory_order_acquire) < target) std::this_thread::yield();
        total += int64_t(producers) * kPerProducer;
    }
    state.SetItemsProcessed(total);
    stopActor(actor);
}
BENCHMARK(BM_CommandsThroughOneActor)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// One synchronous call as the storage facade makes it: a new blocking sender, one command, wait.
void BM_BlockingSendRoundTripToIdleActor(benchmark::State& state) {
    auto actor = ZDRActor::create<EchoActor>();
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // let the actor go idle on its semaphore
        state.ResumeTiming();
        auto sender = ZDRActor::create<ZDRBlockingSender>(actor);
        auto command = std::make_shared<ZDRCommand>(10000);
        sender->send(command);
        benchmark::DoNotOptimize(command->isAckedOK());
    }
    stopActor(actor);
}
BENCHMARK(BM_BlockingSendRoundTripToIdleActor)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

// Back-to-back synchronous calls: the actor is still in its first short sleep when the next command comes.
void BM_BlockingSendBackToBack(benchmark::State& state) {
    auto actor = ZDRActor::create<EchoActor>();
    for (auto _ : state) {
        auto sender = ZDRActor::create<ZDRBlockingSender>(actor);
        auto command = std::make_shared<ZDRCommand>(10000);
        sender->send(command);
        benchmark::DoNotOptimize(command->isAckedOK());
    }
    stopActor(actor);
}
BENCHMARK(BM_BlockingSendBackToBack)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
