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
//   StoreMainLoadAndAnchorsInTurn  the StoreMain load, that anchor and a second one taking turns round by round
//                        (each after its own pause), so that load drifting on the machine during the run moves
//                        them alike. The second anchor's woken thread reads the same record of the same size
//                        from a plain Tokyo Cabinet hash database tuned and opened as the store opens its own,
//                        decodes its object as the store does and wakes the caller ("x_idle_wake_read"): the
//                        cold read's cost under other programs' load then counts on both sides. Both ratios are
//                        the median of the rounds' ratios, with their quartiles and range and the ratio of the
//                        medians.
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
#include <functional>
#include <mutex>
#include <random>
#include <semaphore.h>
#include <string>
#include <sys/resource.h>
#include <tchdb.h>
#include <thread>
#include <vector>

#include "engine/core/ZDRCoreConfig.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "foundation/ZDRInMemoryBuffer.h"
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

// A thread parked on a semaphore: each round trip wakes it, it does its work (none for the plain anchor) and
// wakes the caller, who parks until then.
class ParkedEcho {
public:
    explicit ParkedEcho(std::function<void()> work = {}) : work_(std::move(work)) {
        sem_init(&ping_, 0, 0);
        sem_init(&pong_, 0, 0);
        thread_ = std::thread([this] { run(); });
    }
    ~ParkedEcho() {
        done_.store(true);
        sem_post(&ping_);
        thread_.join();
        sem_destroy(&ping_);
        sem_destroy(&pong_);
    }
    ParkedEcho(const ParkedEcho&) = delete;
    ParkedEcho& operator=(const ParkedEcho&) = delete;

    void roundTrip() {
        sem_post(&ping_);
        while (sem_wait(&pong_) != 0) {
        }
    }

private:
    void run() {
        while (true) {
            while (sem_wait(&ping_) != 0) {
            }
            if (done_.load()) return;
            if (work_) work_();
            sem_post(&pong_);
        }
    }
    std::function<void()> work_;
    sem_t ping_, pong_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

double microsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The value a `fraction` of the way up the sorted values (0.5: the median).
double quantile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    auto at = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

// The anchor: one round trip through two parked threads after the pause.
void IdleWakeRoundTrip(benchmark::State& state) {
    ParkedEcho echo;
    std::vector<double> micros;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const long faultsBefore = processFaults();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        echo.roundTrip();
        micros.push_back(microsSince(start));
        faults += processFaults() - faultsBefore;
    }
    idleWakeMedianUs = median(micros);
    state.counters["median_us"] = idleWakeMedianUs;
    reportFaults(state, faults, micros.size());
}
BENCHMARK(IdleWakeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

// One synchronous load of the object `id`, timed on its own; false when the load failed. The caller's identifier
// is made before the clock starts, as the read anchor's key is: making it (a small allocation, the first touch of
// the heap after the pause) took about 5 µs of the load's median beside other builds.
bool timedSyncLoadOf(Fixture& f, uint32_t resource, uint32_t id, std::vector<double>& micros) {
    const ZDRIdentPtr key = ZDRIdent32::make(id);
    auto start = std::chrono::steady_clock::now();
    auto object = f.storage->loadInstanceSynchronously(resource, kDomain, key);
    micros.push_back(microsSince(start));
    benchmark::DoNotOptimize(object);
    return object != nullptr;
}

// The same for a random key.
bool timedSyncLoad(Fixture& f, std::mt19937& random, std::vector<double>& micros, uint32_t resource = kResource) {
    const size_t records = resource == kResource ? f.records : kFetchedRecords;
    return timedSyncLoadOf(f, resource, uint32_t(random() % records), micros);
}

// The targets speak of the median: one slow call on a shared machine must not move it.
// `wakes`: the load wakes a thread and is woken back, as the anchor does, so it prints its ratio to it.
void reportMedian(benchmark::State& state, std::vector<double>& micros, bool wakes = false) {
    if (micros.empty()) return;
    const double us = median(micros);
    state.counters["median_us"] = us;
    if (wakes && idleWakeMedianUs > 0) state.counters["x_idle_wake"] = us / idleWakeMedianUs;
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

// The second anchor's database: the fetched resource's records (the same key and value bytes, the 4-byte write
// time first) in a plain Tokyo Cabinet hash database, tuned and opened as the store opens its own.
class PlainFetchedRecords {
public:
    explicit PlainFetchedRecords(const std::filesystem::path& path) {
        const auto tuning = ZDRHashDatabaseTuning::keyValueStore();
        std::filesystem::remove(path);
        hdb_ = tchdbnew();
        tchdbtune(hdb_, tuning.buckets, tuning.alignmentPower, tuning.freeBlockPoolPower, tuning.options);
        tchdbsetxmsiz(hdb_, tuning.extraMappedMemory);
        if (!tchdbopen(hdb_, path.c_str(), HDBOWRITER | HDBOCREAT | HDBONOLCK)) {
            std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), tchdberrmsg(tchdbecode(hdb_)));
            std::abort();
        }
        const ZDRData bytes = ZDRStorage::serialize(Blob(std::string(96, 'x')));
        std::string value(4, '\0');
        value.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (size_t i = 0; i < kFetchedRecords; ++i) {
            keys_.push_back(*storekeys::recordKey(ZDRIdent32::keyClass(), *ZDRIdent32::make(uint32_t(i))));
            tchdbput(hdb_, keys_.back().data(), int(keys_.back().size()), value.data(), int(value.size()));
        }
    }
    ~PlainFetchedRecords() {
        tchdbclose(hdb_);
        tchdbdel(hdb_);
    }
    PlainFetchedRecords(const PlainFetchedRecords&) = delete;
    PlainFetchedRecords& operator=(const PlainFetchedRecords&) = delete;

    // Reads record `id` and decodes its object, as the store's soundness check does; the record's buffer goes
    // with it, for the caller to free as a load's answer is freed.
    struct Read {
        void* record = nullptr;
        std::shared_ptr<Blob> object;
    };
    Read read(uint32_t id) {
        const std::string& key = keys_[id];
        int size = 0;
        void* record = tchdbget(hdb_, key.data(), int(key.size()), &size);
        if (!record || size < 4) return {record, nullptr};
        ZDRInMemoryBuffer reader(std::span<const uint8_t>(static_cast<const uint8_t*>(record) + 4, size_t(size) - 4));
        return {record, std::make_shared<Blob>(reader)};
    }

private:
    TCHDB* hdb_ = nullptr;
    std::vector<std::string> keys_;
};

// Median, quartiles, range and ratio of the medians of one case against an anchor, over rounds taken in turn:
// a single round that waited for a core sets the range, not the quartiles.
void reportRounds(benchmark::State& state, const std::string& ratio, const std::vector<double>& us,
                  const std::vector<double>& anchorUs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < us.size() && i < anchorUs.size(); ++i)
        if (anchorUs[i] > 0) ratios.push_back(us[i] / anchorUs[i]);
    if (ratios.empty()) return;
    state.counters[ratio] = median(ratios);
    state.counters[ratio + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[ratio + "_q1"] = quantile(ratios, 0.25);
    state.counters[ratio + "_q3"] = quantile(ratios, 0.75);
    state.counters[ratio + "_max"] = *std::max_element(ratios.begin(), ratios.end());
    if (const double anchor = median(anchorUs); anchor > 0) state.counters[ratio + "_of_medians"] = median(us) / anchor;
}

// The StoreMain load and its two anchors taking turns, round by round (FACADEBENCH_ROUNDS, default 50), each
// after its own 30 ms pause, so that a machine whose load drifts during the run moves all three alike. The
// order within a round rotates. Anchors: the plain round trip of two parked threads ("x_idle_wake"), and the
// same round trip in which the woken thread reads the same record from a plain database and decodes it
// ("x_idle_wake_read"): what the load must do besides waking, without the store around it. Each ratio is the
// median of the rounds' ratios, with their quartiles (_q1, _q3), range (_min, _max) and the ratio of the
// medians (_of_medians).
void StoreMainLoadAndAnchorsInTurn(benchmark::State& state) {
    auto& f = fixture();
    PlainFetchedRecords plain(f.dir / "plain-fetched.tch");
    PlainFetchedRecords::Read answer;
    uint32_t id = 0;
    ParkedEcho wake;
    ParkedEcho reader([&] { answer = plain.read(id); });
    const size_t rounds = std::max<size_t>(1, envSize("FACADEBENCH_ROUNDS", 50));
    std::mt19937 random(17);
    std::vector<double> wakeUs, readUs, loadUs;
    bool failed = false;
    for (auto _ : state) {
        for (size_t round = 0; round < rounds && !failed; ++round) {
            id = uint32_t(random() % kFetchedRecords);
            for (size_t step = 0; step < 3; ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                switch ((round + step) % 3) {
                    case 0: {
                        auto start = std::chrono::steady_clock::now();
                        wake.roundTrip();
                        wakeUs.push_back(microsSince(start));
                        break;
                    }
                    case 1: {
                        auto start = std::chrono::steady_clock::now();
                        reader.roundTrip();
                        std::free(answer.record);
                        readUs.push_back(microsSince(start));
                        failed |= !answer.object;
                        answer = {};
                        break;
                    }
                    case 2: failed |= !timedSyncLoadOf(f, kFetchedResource, id, loadUs); break;
                }
            }
        }
        state.SetIterationTime(median(loadUs) / 1e6);
    }
    if (failed) state.SkipWithError("a load or read failed");
    state.counters["anchor_us"] = median(wakeUs);
    state.counters["anchor_read_us"] = median(readUs);
    state.counters["median_us"] = median(loadUs);
    reportRounds(state, "x_idle_wake", loadUs, wakeUs);
    reportRounds(state, "x_idle_wake_read", loadUs, readUs);
}
BENCHMARK(StoreMainLoadAndAnchorsInTurn)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
