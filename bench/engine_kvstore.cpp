// Key-value store throughput: puts and random gets of 16-byte keys with 100-byte values through the store's
// own record code (ZDRKVDatabase on Tokyo Cabinet, tuned as the store tunes it). bench/kvstore_vs_tchtest.sh
// runs this beside Tokyo Cabinet's own tchtest and prints the ratio.
//
// KVBENCH_RECORDS sets the number of records (default 1,000,000); KVBENCH_DIR the directory of the database.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/ZDRKVDatabase.h"
#include "engine/storage/ZDRRecordKeyCodec.h"

using namespace engine;

namespace {
size_t recordCount() {
    const char* env = std::getenv("KVBENCH_RECORDS");
    return env ? size_t(std::strtoull(env, nullptr, 10)) : 1000000;
}

std::string databasePath() {
    const char* env = std::getenv("KVBENCH_DIR");
    std::filesystem::path dir = env ? env : std::filesystem::temp_directory_path() / "engine_kvstore_bench";
    std::filesystem::create_directories(dir);
    return (dir / "1.dat").string();
}

// 16-byte keys: "k" and 15 digits.
std::string keyFor(size_t i) {
    char key[24];
    std::snprintf(key, sizeof key, "k%015zu", i);
    return recordkey::forIdentifier(std::string_view(key, 16));
}

std::unique_ptr<ZDRKVDatabase> openStore(const std::string& path) {
    std::unique_ptr<ZDRHashDatabase> db;
    std::string error;
    if (ZDRHashDatabase::open(path, ZDRHashDatabaseTuning::keyValueStore(), db, &error) !=
        ZDRHashDatabase::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), error.c_str());
        std::abort();
    }
    return std::make_unique<ZDRKVDatabase>(std::move(db));
}

void BM_Put(benchmark::State& state) {
    const size_t n = recordCount();
    const std::string path = databasePath();
    std::vector<uint8_t> value(100, 0x5a);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        auto store = openStore(path);
        state.ResumeTiming();
        for (size_t i = 0; i < n; ++i) {
            ZDRKVKeyForms key{keyFor(i), std::nullopt, true};
            if (!store->store(key, uint32_t(i), value.data(), value.size(), false, false)) state.SkipWithError("put");
        }
        store.reset();  // closing flushes: part of the cost, as in tchtest
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_RandomGet(benchmark::State& state) {
    const size_t n = recordCount();
    const std::string path = databasePath();
    {
        // The file of BM_Put; written here when it is missing or from another count.
        auto store = openStore(path);
        ZDRKVDatabase::Loaded probe;
        if (store->load(keyFor(n - 1), probe) != ZDRKVDatabase::LoadResult::Found) {
            std::vector<uint8_t> value(100, 0x5a);
            for (size_t i = 0; i < n; ++i)
                store->store({keyFor(i), std::nullopt, true}, 0, value.data(), value.size(), false, false);
        }
    }
    std::vector<size_t> order(n);
    std::mt19937_64 random(42);
    for (auto& i : order) i = random() % n;
    std::vector<std::string> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = keyFor(order[i]);
    for (auto _ : state) {
        auto store = openStore(path);
        size_t bytes = 0;
        ZDRKVDatabase::Loaded loaded;
        for (auto& key : keys) {
            if (store->load(key, loaded) != ZDRKVDatabase::LoadResult::Found) state.SkipWithError("get");
            bytes += loaded.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
}  // namespace

BENCHMARK(BM_Put)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RandomGet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
