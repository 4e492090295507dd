// Indexing synthetic article records as the sync does: the search text of each stored record, straight from
// its bytes. The anchor is a plain copy of the same bytes, so the ratio shows the cost of walking and
// folding the fields. Reported as records per second (items_per_second).
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/RArticle.h"
#include "../tests/support/VectorWriter.h"

namespace {

constexpr int kRecords = 100000;

const std::vector<ZDRData>& records() {
    static std::vector<ZDRData> all = [] {
        std::vector<ZDRData> out;
        out.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            RArticle::Fields f;
            f.name = "Cordless Drill Ärger " + std::to_string(i);
            f.number = std::to_string(4000000 + i);
            f.description = "18 V with two batteries, brushless motor and LED light";
            f.supplier = "Ferrum Tools " + std::to_string(i % 50);
            f.unit = "piece";
            if (i % 2) f.gtin = "4006381" + std::to_string(100000 + i);
            if (i % 3) f.supplierArticleNumber = "FT-" + std::to_string(i);
            testsupport::VectorWriter w;
            RArticle(std::move(f)).writeToWriter(w);
            out.push_back(ZDRData::copyOf(w.data.data(), w.data.size()));
        }
        return out;
    }();
    return all;
}

void BM_IndexArticles(benchmark::State& state) {
    const auto& all = records();
    RArticleSearchIndexer indexer;
    std::vector<uint8_t> buffer(2048);
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& r : all) {
            uint16_t estimate = indexer.searchStringLengthEstimateFromData(r);
            if (estimate + 1u > buffer.size()) buffer.resize(estimate + 1u);
            total += indexer.addSearchStringFromData(r, buffer.data(), 0);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_IndexArticles)->Unit(benchmark::kMillisecond);

// Anchor: copying each record's bytes once.
void BM_CopyArticleBytes(benchmark::State& state) {
    const auto& all = records();
    std::vector<uint8_t> buffer(2048);
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& r : all) {
            std::memcpy(buffer.data(), r.data(), std::min<size_t>(r.size(), buffer.size()));
            total += r.size();
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_CopyArticleBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
