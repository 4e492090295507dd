// Key-value store throughput: puts and random gets of 16-byte keys with 100-byte values, at three depths:
//   Record*  the store's record code alone (ZDRKVDatabase on Tokyo Cabinet, tuned as the store tunes it);
//            *TchtestShape: the same with tchtest's records (8-byte keys, the key as value);
//   Store*   the store's command handling (ZDRTCKVStore::doProcess with store and load commands), no actor hop;
//   Actor*   commands sent through the "StoreKV" actor's queue and answered to a delegate (one hop each way).
// Anchors, measured first: a plain Tokyo Cabinet loop of the same tuning (tchdbput / tchdbget on a database
// tuned and opened as the store opens its own, closed at the end), with our records (the same key bytes and a
// value of 104 bytes: 100 and the store's 4-byte write time) and with tchtest's. The Record* rows print their
// ratio to the loop of their shape ("x_tc"). `tchtest write` is no fair anchor: it calls sched_yield about once
// per put (1,137,835 calls for 1,000,000 puts), which our code never does, so with the same library and
// tuning we took 0.30 of its time. bench/kvstore_vs_tchtest.sh still runs tchtest beside this, for reference.
//
// KVBENCH_RECORDS sets the number of records (default 1,000,000); KVBENCH_DIR the directory of the databases.
#include <benchmark/benchmark.h>
#include <tchdb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/core/ZDRCorePathConfig.h"
#include "engine/storage/ZDRKVDatabase.h"
#include "engine/storage/ZDRRecordKeyCodec.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "engine/storage/ZDRTCKVStore.h"

namespace {
size_t recordCount() {
    const char* env = std::getenv("KVBENCH_RECORDS");
    return env ? size_t(std::strtoull(env, nullptr, 10)) : 1000000;
}

std::filesystem::path benchDir() {
    const char* env = std::getenv("KVBENCH_DIR");
    std::filesystem::path dir = env ? env : std::filesystem::temp_directory_path() / "engine_kvstore_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// 16-byte identifiers: "k" and 15 digits.
std::string identifierFor(size_t i) {
    char key[24];
    std::snprintf(key, sizeof key, "k%015zu", i);
    return key;
}

std::vector<size_t> randomOrder(size_t n) {
    std::vector<size_t> order(n);
    std::mt19937_64 random(42);
    for (auto& i : order) i = random() % n;
    return order;
}

// Record level.

std::unique_ptr<ZDRKVDatabase> openRecords(const std::string& path) {
    std::unique_ptr<ZDRHashDatabase> db;
    std::string error;
    if (ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), db, &error) !=
        ZDRHashDatabase::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), error.c_str());
        std::abort();
    }
    return std::make_unique<ZDRKVDatabase>(std::move(db));
}

// The plain loops' times, by shape ("ours", "tchtest"), per put and per get.
std::map<std::string, double> tcMillis;

void reportTc(benchmark::State& state, const std::string& anchor, std::chrono::steady_clock::time_point start) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                double(std::max<int64_t>(1, state.iterations()));
    if (auto it = tcMillis.find(anchor); it != tcMillis.end() && it->second > 0) state.counters["x_tc"] = ms / it->second;
}

TCHDB* openPlain(const std::string& path, bool writer) {
    const auto tuning = ZDRHashDatabaseTuning::keyValueStore();
    TCHDB* hdb = tchdbnew();
    tchdbtune(hdb, tuning.buckets, tuning.alignmentPower, tuning.freeBlockPoolPower, tuning.options);
    tchdbsetxmsiz(hdb, tuning.extraMappedMemory);
    int mode = writer ? (HDBOWRITER | HDBOCREAT | HDBOTRUNC | HDBONOLCK) : (HDBOREADER | HDBONOLCK);
    if (!tchdbopen(hdb, path.c_str(), mode)) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), tchdberrmsg(tchdbecode(hdb)));
        std::abort();
    }
    return hdb;
}

// Keys of a shape: ours ("ours") or tchtest's 8-byte "%08d" keys ("tchtest"), in put order.
std::vector<std::string> plainKeys(const std::string& shape) {
    std::vector<std::string> keys;
    char key[24];
    for (size_t i = 0; i < recordCount(); ++i) {
        if (shape == "ours") keys.push_back(engine::recordkey::forIdentifier(identifierFor(i)));
        else keys.emplace_back(key, size_t(std::snprintf(key, sizeof key, "%08zu", i + 1)));
    }
    return keys;
}

void BM_TokyoCabinetPut(benchmark::State& state, const std::string& shape) {
    const std::string path = (benchDir() / ("plain-" + shape + ".tch")).string();
    const auto keys = plainKeys(shape);
    std::string value(104, 'z');
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TCHDB* hdb = openPlain(path, true);
        for (const auto& key : keys) {
            const std::string& v = shape == "ours" ? value : key;
            if (!tchdbput(hdb, key.data(), int(key.size()), v.data(), int(v.size()))) state.SkipWithError("put");
        }
        tchdbclose(hdb);  // closing flushes: part of the cost
        tchdbdel(hdb);
    }
    tcMillis["put " + shape] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                               double(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations() * keys.size()));
}

void BM_TokyoCabinetRandomGet(benchmark::State& state, const std::string& shape) {
    const std::string path = (benchDir() / ("plain-" + shape + ".tch")).string();
    const auto all = plainKeys(shape);
    std::vector<std::string> keys;
    for (size_t i : randomOrder(all.size())) keys.push_back(all[i]);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TCHDB* hdb = openPlain(path, false);
        size_t bytes = 0;
        for (const auto& key : keys) {
            int size = 0;
            void* found = tchdbget(hdb, key.data(), int(key.size()), &size);
            if (!found) state.SkipWithError("get");
            bytes += size_t(size);
            std::free(found);
        }
        benchmark::DoNotOptimize(bytes);
        tchdbclose(hdb);
        tchdbdel(hdb);
    }
    tcMillis["get " + shape] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                               double(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations() * keys.size()));
}

void BM_RecordPut(benchmark::State& state) {
    const size_t n = recordCount();
    const std::string path = (benchDir() / "records.dat").string();
    std::vector<uint8_t> value(100, 0x5a);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        auto db = openRecords(path);
        state.ResumeTiming();
        for (size_t i = 0; i < n; ++i) {
            ZDRKVKeyForms key{engine::recordkey::forIdentifier(identifierFor(i)), std::nullopt, true};
            if (!db->store(key, uint32_t(i), value.data(), value.size(), false, false)) state.SkipWithError("put");
        }
        db.reset();  // closing flushes: part of the cost, as in tchtest
    }
    reportTc(state, "put ours", start);
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void BM_RecordRandomGet(benchmark::State& state) {
    const size_t n = recordCount();
    const std::string path = (benchDir() / "records.dat").string();
    std::vector<std::string> keys;
    for (size_t i : randomOrder(n)) keys.push_back(engine::recordkey::forIdentifier(identifierFor(i)));
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto db = openRecords(path);
        size_t bytes = 0;
        ZDRKVDatabase::Loaded loaded;
        for (auto& key : keys) {
            if (db->load(key, loaded) != ZDRKVDatabase::LoadResult::Found) state.SkipWithError("get");
            bytes += loaded.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    reportTc(state, "get ours", start);
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// Record level with tchtest's own record shape: 8-byte keys "%08d" with the key as value.

void BM_RecordPutTchtestShape(benchmark::State& state) {
    const size_t n = recordCount();
    const std::string path = (benchDir() / "records8.dat").string();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        auto db = openRecords(path);
        state.ResumeTiming();
        char key[24];
        for (size_t i = 1; i <= n; ++i) {
            int len = std::snprintf(key, sizeof key, "%08zu", i);
            ZDRKVKeyForms forms{std::string(key, size_t(len)), std::nullopt, true};
            if (!db->store(forms, 0, reinterpret_cast<const uint8_t*>(key), size_t(len), false, false))
                state.SkipWithError("put");
        }
        db.reset();
    }
    reportTc(state, "put tchtest", start);
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void BM_RecordRandomGetTchtestShape(benchmark::State& state) {
    const size_t n = recordCount();
    const std::string path = (benchDir() / "records8.dat").string();
    std::vector<std::string> keys;
    char key[24];
    for (size_t i : randomOrder(n)) keys.emplace_back(key, size_t(std::snprintf(key, sizeof key, "%08zu", i + 1)));
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto db = openRecords(path);
        ZDRKVDatabase::Loaded loaded;
        for (auto& k : keys)
            if (db->load(k, loaded) != ZDRKVDatabase::LoadResult::Found) state.SkipWithError("get");
    }
    reportTc(state, "get tchtest", start);
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// Command level, with and without the actor hop.

class CountingDelegate : public platform::Object, public ZDRActorProtocol {
public:
    void send(std::shared_ptr<ZDRMessage> message) override {
        auto* command = dynamic_cast<ZDRCommand*>(message.get());
        if (!command || !command->isAckedOK()) failed_.store(true);
        if (done_.fetch_add(1) + 1 == target_) {
            std::lock_guard<std::mutex> lock(mutex_);
            cv_.notify_all();
        }
    }
    void expect(size_t n) {
        done_ = 0;
        target_ = n;
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return done_.load() >= target_; });
        return !failed_.load();
    }

private:
    std::atomic<size_t> done_{0};
    size_t target_ = 0;
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
};

struct StoreSetup {
    std::shared_ptr<ZDRCorePathConfig> paths;
    ZDRResourcePtr resource;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<ZDRTCKVStore> store;
    std::vector<ZDRIdentPtr> keys;

    explicit StoreSetup(const std::string& name) {
        std::filesystem::path base = benchDir() / name;
        paths = std::make_shared<ZDRCorePathConfig>(base.string());
        auto descriptor = std::make_shared<const ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeKeyValue, 1);
        resource = std::make_shared<ZDRResource>(1, "bench", ZDRIdent::keyClass(), descriptor, ZDRValueClass::data());
        for (size_t i = 0; i < recordCount(); ++i) keys.push_back(ZDRIdent::make(identifierFor(i)));
    }
    void open() { store = ZDRActor::create<ZDRTCKVStore>(std::weak_ptr<ZDRActorProtocol>(delegate), paths); }
    void close() {
        auto gone = store->destructionSignal();
        store->quit();
        store.reset();
        gone->wait();
    }
    void wipe() { std::filesystem::remove_all(paths->resourcesDirPathForDomain(0)); }
};

void BM_StorePut(benchmark::State& state) {
    StoreSetup s("store");
    ZDRData value = ZDRData::copyOf(std::string(100, 'z'));
    for (auto _ : state) {
        state.PauseTiming();
        s.wipe();
        s.open();
        state.ResumeTiming();
        for (auto& key : s.keys) {
            ZDRStorageCommandStore command(key, ZDRData::borrow(value.data(), value.size()), 0, s.resource);
            s.store->doProcess(command);
            if (!command.isAckedOK()) state.SkipWithError("put");
        }
        s.close();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.keys.size()));
}

void BM_StoreRandomGet(benchmark::State& state) {
    StoreSetup s("store");
    auto order = randomOrder(s.keys.size());
    for (auto _ : state) {
        s.open();
        size_t bytes = 0;
        for (size_t i : order) {
            ZDRStorageCommandLoad command(s.keys[i], 0, s.resource);
            s.store->doProcess(command);
            if (!command.isAckedOK()) state.SkipWithError("get");
            bytes += command.data().size();
        }
        benchmark::DoNotOptimize(bytes);
        s.close();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.keys.size()));
}

void BM_ActorPut(benchmark::State& state) {
    StoreSetup s("actor");
    ZDRData value = ZDRData::copyOf(std::string(100, 'z'));
    for (auto _ : state) {
        state.PauseTiming();
        s.wipe();
        s.open();
        s.delegate->expect(s.keys.size());
        state.ResumeTiming();
        for (auto& key : s.keys)
            s.store->send(std::make_shared<ZDRStorageCommandStore>(key, ZDRData::borrow(value.data(), value.size()), 0,
                                                                   s.resource));
        if (!s.delegate->wait()) state.SkipWithError("put");
        s.close();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.keys.size()));
}

void BM_ActorRandomGet(benchmark::State& state) {
    StoreSetup s("actor");
    auto order = randomOrder(s.keys.size());
    for (auto _ : state) {
        s.open();
        s.delegate->expect(order.size());
        for (size_t i : order) s.store->send(std::make_shared<ZDRStorageCommandLoad>(s.keys[i], 0, s.resource));
        if (!s.delegate->wait()) state.SkipWithError("get");
        s.close();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.keys.size()));
}
}  // namespace

// Gets read the file of the puts before them; run the whole program (or keep the pairs together).
BENCHMARK_CAPTURE(BM_TokyoCabinetPut, ours, std::string("ours"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TokyoCabinetRandomGet, ours, std::string("ours"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TokyoCabinetPut, tchtest, std::string("tchtest"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TokyoCabinetRandomGet, tchtest, std::string("tchtest"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordPut)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordRandomGet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordPutTchtestShape)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordRandomGetTchtestShape)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StorePut)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreRandomGet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ActorPut)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ActorRandomGet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
