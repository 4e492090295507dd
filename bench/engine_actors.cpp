// Actor runtime figures:
//   BM_QueueThroughput/N                 messages per second through one queue, N producers, one consumer
//   BM_SmallQueueThroughput/N            the same through a queue of 32 slots, which the producers keep full
//   BM_CommandsThroughOneActor/N         commands per second through one actor and back, N producers
//   BM_ActorRoundTrip                    one command from an actor to another and back, one at a time
//   BM_BlockingSendRoundTripToIdleActor  one blocking send to an actor that has gone idle (parked)
//   BM_BlockingSendBackToBack            blocking sends one after another
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include <vector>
#include "engine/actors/ZDRActor.h"
#include "engine/actors/ZDRBlockingSender.h"
#include "engine/actors/ZDRMessageQueue.h"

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

// The queue alone: producers put prepared messages, one consumer takes them (as an actor thread does).
void queueThroughput(benchmark::State& state, uint8_t sizeBits) {
    const int producers = int(state.range(0));
    constexpr int kPerProducer = 50000;
    ZDRMessageQueue queue(sizeBits);
    int64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::vector<std::shared_ptr<ZDRMessage>>> prepared(producers);
        for (auto& messages : prepared)
            for (int i = 0; i < kPerProducer; ++i) messages.push_back(std::make_shared<ZDRMessage>(1, i));
        state.ResumeTiming();
        std::thread consumer([&] {
            for (int n = producers * kPerProducer; n > 0;)
                if (queue.receive()) --n;
        });
        std::vector<std::thread> threads;
        for (auto& messages : prepared)
            threads.emplace_back([&queue, &messages] {
                for (auto& m : messages) queue.send(std::move(m));
            });
        for (auto& t : threads) t.join();
        consumer.join();
        total += int64_t(producers) * kPerProducer;
    }
    state.SetItemsProcessed(total);
}
void BM_QueueThroughput(benchmark::State& state) { queueThroughput(state, ZDRMessageQueue::kDefaultSizeBits); }
BENCHMARK(BM_QueueThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writers of a full queue park until the consumer makes room.
void BM_SmallQueueThroughput(benchmark::State& state) { queueThroughput(state, 4); }
BENCHMARK(BM_SmallQueueThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// Sends one command at a time to the echo actor and waits in its own result queue: both sides are actors.
class PingActor : public ZDRMultiDelegateActor {
public:
    explicit PingActor(std::shared_ptr<EchoActor> echo) : ZDRMultiDelegateActor("BenchPing", 1), echo_(std::move(echo)) {}
    // Starts `rounds` round trips, one after another; `done` is set after the last.
    void run(int rounds) {
        remaining_.store(rounds);
        done.store(false);
        echo_->send(std::make_shared<ZDRCommand>(10000), shared_from_this());
    }
    std::atomic<bool> done{false};

protected:
    void process(const std::shared_ptr<ZDRMessage>&) override {
        if (remaining_.fetch_sub(1) > 1)
            echo_->send(std::make_shared<ZDRCommand>(10000), shared_from_this());
        else
            done.store(true, std::memory_order_release);
    }

private:
    std::shared_ptr<EchoActor> echo_;
    std::atomic<int> remaining_{0};
};

void BM_ActorRoundTrip(benchmark::State& state) {
    constexpr int kRounds = 1000;
    auto echo = ZDRActor::create<EchoActor>();
    auto ping = ZDRActor::create<PingActor>(echo);
    int64_t total = 0;
    for (auto _ : state) {
        ping->run(kRounds);
        while (!ping->done.load(std::memory_order_acquire)) std::this_thread::yield();
        total += kRounds;
    }
    state.SetItemsProcessed(total);
    state.counters["us/round trip"] =
        benchmark::Counter(double(total) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    auto pingGone = ping->destructionSignal();
    ping->quit();
    ping.reset();
    pingGone->wait();
    stopActor(echo);
}
BENCHMARK(BM_ActorRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// Back-to-back synchronous calls: the actor is usually still spinning when the next command comes.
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
