// Loads through the storage facade from the key-value store (the road of an asynchronous load: facade,
// "StoreMain", "StoreKV", "StoreMain", delegate; each object decoded with its value class):
//   AsyncLoads           loads per second, sent in windows of FACADEBENCH_WINDOW (default 1000) and awaited
//                        by the delegate;
//   SyncLoadRoundTrip    one synchronous load (decoded on the caller's thread), back to back; with nothing
//                        queued before it, read on the caller's thread;
//   SyncLoadAfterIdlePause  the same after 30 ms without work (every store thread has gone idle);
//   SyncLoadOnStoreMainAfterIdlePause  the same for a resource with an address to fetch from (never asked:
//                        every load finds its object), which only "StoreMain" may answer: the caller wakes
//                        "StoreMain", which reads and wakes the caller (two wake-ups, the anchor's number).
//   IdleWakeRoundTrip    anchor of the pause: after the same 30 ms, a thread parked on a semaphore is woken and
//                        wakes the caller back (two wake-ups of parked threads, which is what the machine
//                        charges for going idle); measured first. Only the StoreMain load prints its ratio to
//                        it ("x_idle_wake"): it is the one with the anchor's two wake-ups. SyncLoadAfterIdlePause
//                        reads on the caller's thread, with no wake-up at all, so a ratio of it to two wake-ups
//                        would flatter it; it prints its median alone.
// Each timed pause case also prints the page faults of the whole process per round ("faults_per_load", read
// before and after each round, outside the timed part), the one cost of a cold start that this machine's
// virtual processors let a program count (their cache and TLB miss counters are not offered).
// FACADEBENCH_RECORDS objects of 100 bytes (default 10,000) are stored first, in a temporary data directory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <semaphore.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "engine/core/ZDRCoreConfig.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/Directories.h"

namespace {

size_t envSize(const char* name, size_t fallback) {
    const char* value = std::getenv(name);
    return value ? size_t(std::strtoull(value, nullptr, 10)) : fallback;
}

class Blob : public ZDRSerializable {
public:
    explicit Blob(std::string bytes) : bytes_(std::move(bytes)) {}
    explicit Blob(ZDRReader& reader) : bytes_(reader.copyString().value_or("")) {}
    void writeToWriter(ZDRWriter& writer) const override { writer.writeNSString(bytes_); }

private:
    std::string bytes_;
};

class CountingDelegate : public ZDRResourcesDelegate {
public:
    bool resourceLoaded(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRObjectPtr&, bool, const ZDRRecipient&) override {
        return arrived();
    }
    bool resourceLoadFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr&, const ZDRRecipient&) override {
        failures.fetch_add(1);
        return arrived();
    }
    void expect(size_t n) {
        std::lock_guard lock(mutex_);
        expected_ = n;
        count_ = 0;
    }
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return count_ >= expected_; });
    }
    std::atomic<size_t> failures{0};

private:
    bool arrived() {
        std::lock_guard lock(mutex_);
        if (++count_ >= expected_) cv_.notify_all();
        return true;
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    size_t expected_ = 0, count_ = 0;
};

constexpr uint32_t kResource = 1, kFetchedResource = 2, kDomain = 5;
constexpr size_t kFetchedRecords = 1000;

struct Fixture {
    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("engine_facade_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        platform::Directories::setDataDirectory(dir.string());
        auto config = std::make_shared<ZDRCoreConfig>(0, 1, "", nullptr,
                                                      std::make_shared<ZDRCorePathConfig>((dir / "caches").string()));
        config->registerResource(std::make_shared<ZDRResource>(
            kResource, "BENCH", ZDRIdent32::keyClass(),
            std::make_shared<const ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, kResource),
            ZDRValueClass::of<Blob>("Blob")));
        auto fetched = std::make_shared<ZDRResource>(
            kFetchedResource, "FETCHED", ZDRIdent32::keyClass(),
            std::make_shared<const ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, kFetchedResource),
            ZDRValueClass::of<Blob>("Blob"));
        fetched->setURL("http://127.0.0.1:9/res/%@/%u/%u/%@");  // the discard port: nothing is fetched
        config->registerResource(fetched);
        storage = ZDRStorage::make(config);
        records = envSize("FACADEBENCH_RECORDS", 10000);
        ZDRObjectsByKey objects;
        for (size_t i = 0; i < records; ++i) {
            objects.set(ZDRIdent32::make(uint32_t(i)), std::make_shared<Blob>(std::string(96, char('a' + i % 26))));
            if (objects.size() == 1000 || i + 1 == records) {
                storage->storeBulkInstancesSynchronously(kResource, kDomain, objects);
                objects = ZDRObjectsByKey();
            }
        }
        for (size_t i = 0; i < kFetchedRecords; ++i)
            objects.set(ZDRIdent32::make(uint32_t(i)), std::make_shared<Blob>(std::string(96, 'x')));
        storage->storeBulkInstancesSynchronously(kFetchedResource, kDomain, objects);
    }
    ~Fixture() {
        auto gone = storage->destructionSignal();
        storage.reset();
        gone->wait();
        platform::Directories::setDataDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
    std::shared_ptr<ZDRStorage> storage;
    size_t records = 0;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void AsyncLoads(benchmark::State& state) {
    auto& f = fixture();
    auto delegate = std::make_shared<CountingDelegate>();
    const size_t window = envSize("FACADEBENCH_WINDOW", 1000);
    std::mt19937 random(7);
    size_t loads = 0;
    for (auto _ : state) {
        delegate->expect(window);
        for (size_t i = 0; i < window; ++i)
            f.storage->loadInstance(kResource, kDomain, ZDRIdent32::make(uint32_t(random() % f.records)), delegate, nullptr);
        delegate->wait();
        loads += window;
    }
    state.counters["loads/s"] = benchmark::Counter(double(loads), benchmark::Counter::kIsRate);
    if (delegate->failures.load()) state.SkipWithError("loads failed");
}
BENCHMARK(AsyncLoads)->Unit(benchmark::kMillisecond)->UseRealTime();

double idleWakeMedianUs = 0;

// Minor and major page faults of the whole process so far (every thread's).
long processFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void reportFaults(benchmark::State& state, long faults, size_t rounds) {
    if (rounds) state.counters["faults_per_load"] = double(faults) / double(rounds);
}

// The anchor: one round trip through two parked threads after the pause.
void IdleWakeRoundTrip(benchmark::State& state) {
    sem_t ping, pong;
    sem_init(&ping, 0, 0);
    sem_init(&pong, 0, 0);
    std::atomic<bool> done{false};
    std::thread echo([&] {
        while (true) {
            while (sem_wait(&ping) != 0) {
            }
            if (done.load()) return;
            sem_post(&pong);
        }
    });
    std::vector<double> micros;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const long faultsBefore = processFaults();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        sem_post(&ping);
        while (sem_wait(&pong) != 0) {
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        faults += processFaults() - faultsBefore;
    }
    done.store(true);
    sem_post(&ping);
    echo.join();
    sem_destroy(&ping);
    sem_destroy(&pong);
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    idleWakeMedianUs = micros.empty() ? 0 : micros[micros.size() / 2];
    state.counters["median_us"] = idleWakeMedianUs;
    reportFaults(state, faults, micros.size());
}
BENCHMARK(IdleWakeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

// One synchronous load of a random key, timed on its own; false when the load failed.
bool timedSyncLoad(Fixture& f, std::mt19937& random, std::vector<double>& micros, uint32_t resource = kResource) {
    const size_t records = resource == kResource ? f.records : kFetchedRecords;
    auto start = std::chrono::steady_clock::now();
    auto object = f.storage->loadInstanceSynchronously(resource, kDomain, ZDRIdent32::make(uint32_t(random() % records)));
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(object);
    return object != nullptr;
}

// The targets speak of the median: one slow call on a shared machine must not move it.
// `wakes`: the load wakes a thread and is woken back, as the anchor does, so it prints its ratio to it.
void reportMedian(benchmark::State& state, std::vector<double>& micros, bool wakes = false) {
    if (micros.empty()) return;
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    if (wakes && idleWakeMedianUs > 0) state.counters["x_idle_wake"] = micros[micros.size() / 2] / idleWakeMedianUs;
}

void SyncLoadRoundTrip(benchmark::State& state) {
    auto& f = fixture();
    std::mt19937 random(11);
    std::vector<double> micros;
    for (auto _ : state) {
        if (!timedSyncLoad(f, random, micros)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    reportMedian(state, micros);
}
BENCHMARK(SyncLoadRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void syncLoadsAfterIdlePauses(benchmark::State& state, uint32_t resource) {
    auto& f = fixture();
    std::mt19937 random(13);
    std::vector<double> micros;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const long faultsBefore = processFaults();
        state.ResumeTiming();
        const bool loaded = timedSyncLoad(f, random, micros, resource);
        faults += processFaults() - faultsBefore;
        if (!loaded) {
            state.SkipWithError("load failed");
            break;
        }
    }
    reportMedian(state, micros, resource == kFetchedResource);
    reportFaults(state, faults, micros.size());
}

void SyncLoadAfterIdlePause(benchmark::State& state) { syncLoadsAfterIdlePauses(state, kResource); }
BENCHMARK(SyncLoadAfterIdlePause)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

void SyncLoadOnStoreMainAfterIdlePause(benchmark::State& state) { syncLoadsAfterIdlePauses(state, kFetchedResource); }
BENCHMARK(SyncLoadOnStoreMainAfterIdlePause)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
