// Opening a department of DEPTBENCH_ARTICLES articles (default 5,000): the department aggregate asks for its
// children, the bulk loads (articles, stocks, prices) are answered from a "store" thread in batches of
// DEPTBENCH_BATCH (default 250), taking turns, and the main loop takes each batch until every article is a
// child. Counters: loads issued (bulk and single), children listeners told.
//
// Anchor, measured first in the same run: the same records handed over the main loop in the same batches and
// gathered into a vector in the department's order once all three kinds are there for an article, without
// aggregates. Each runs 15 times; the department prints the median of its iterations and its ratio to the
// anchor's median ("median_ms", "x_anchor").
//
// The large case (DEPTBENCH_LARGE articles, default 95,000, three times each) opens a department of the
// generated catalogue (demo-server --articles N serves the same records) the way the screen does: children
// listener, first list, the rows in view read. It prints the time to the first row ("first_row_ms"), to the
// last article in the list ("all_ms"), the process's peak resident memory during the opening ("peak_MB", the
// kernel's high-water mark reset before it; "rise_MB" above what the process held before, the catalogue's
// records among it) and its ratio to the same peak of the 5,000-article department
// ("x_peak_5000"), and the time to the first row against its own anchor: the same records handed over the
// main loop, each batch's complete articles appended to a vector ("x_anchor_first_row" against the anchor's
// whole hand-over).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "DemoSizedCatalogue.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateUtil.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RPrice.h"
#include "model/RStock.h"
#include "model/RStockFull.h"
#include "model/ResourceIds.h"
#include "platform/RunLoop.h"

namespace {

size_t envSize(const char* name, size_t fallback) {
    const char* value = std::getenv(name);
    return value ? size_t(std::strtoull(value, nullptr, 10)) : fallback;
}

struct Catalogue {
    std::vector<uint32_t> ids;
    RecordsById<RArticle> articles;
    RecordsById<RStock> stocks;
    RecordsById<RPrice> prices;
    Catalogue() = default;
    explicit Catalogue(size_t n) {
        for (uint32_t id = 1; id <= n; ++id) {
            ids.push_back(id);
            RArticle::Fields f;
            f.name = "Article " + std::to_string(id);
            articles[id] = std::make_shared<const RArticle>(std::move(f));
            stocks[id] = std::make_shared<const RStock>(0u);
            prices[id] = std::make_shared<const RPrice>(100u + id);
        }
    }
    template <class T>
    std::vector<RecordsById<T>> batches(const RecordsById<T>& all, size_t size) const {
        std::vector<RecordsById<T>> out;
        for (const auto& entry : all) {
            if (out.empty() || out.back().size() == size) out.emplace_back();
            out.back().insert(entry);
        }
        return out;
    }
};

// The generated catalogue's records of `n` articles, decoded as the client decodes them.
Catalogue generatedCatalogue(size_t n) {
    Catalogue c;
    auto decode = [](const std::string& bytes, auto make) {
        ZDRInMemoryBuffer buffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        return make(buffer);
    };
    for (const auto& a : demo::generatedArticles(uint32_t(n))) {
        c.ids.push_back(a.id);
        c.articles[a.id] = decode(a.article, [](ZDRReader& r) { return std::make_shared<const RArticle>(r); });
        c.stocks[a.id] = decode(a.stock, [](ZDRReader& r) { return std::make_shared<const RStockFull>(r); });
        c.prices[a.id] = decode(a.price, [](ZDRReader& r) { return std::make_shared<const RPrice>(r); });
    }
    return c;
}

// Resident memory now and its high-water mark, in megabytes (/proc/self/status); the mark is reset to the
// current size by resetPeakMemory.
double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
    return 0;
}
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Answers the bulk loads from a thread of its own, the kinds taking turns batch by batch; counts every load.
class BenchLoads : public AggregateLoads {
public:
    BenchLoads(const Catalogue& catalogue, size_t batch) : catalogue_(catalogue), batch_(batch) {}
    ~BenchLoads() override { join(); }

    bool load(uint32_t, const ZDRIdentPtr&, const std::shared_ptr<Receiver>&) override {
        singles.fetch_add(1);
        return true;
    }
    bool loadBulk(uint32_t resourceId, const std::vector<uint32_t>&, const std::shared_ptr<Receiver>& receiver) override {
        bulks.fetch_add(1);
        std::lock_guard lock(mutex_);
        if (resourceId == kResourceArticle) articleReceiver_ = std::dynamic_pointer_cast<BulkArticleReceiver>(receiver);
        if (resourceId == kResourceStock) stockReceiver_ = std::dynamic_pointer_cast<BulkStockReceiver>(receiver);
        if (resourceId == kResourcePrice) priceReceiver_ = std::dynamic_pointer_cast<BulkPriceReceiver>(receiver);
        if (articleReceiver_ && stockReceiver_ && priceReceiver_) {
            auto articles = std::exchange(articleReceiver_, nullptr);
            auto stocks = std::exchange(stockReceiver_, nullptr);
            auto prices = std::exchange(priceReceiver_, nullptr);
            join();
            store_ = std::thread([this, articles, stocks, prices] {
                auto a = catalogue_.batches(catalogue_.articles, batch_);
                auto s = catalogue_.batches(catalogue_.stocks, batch_);
                auto p = catalogue_.batches(catalogue_.prices, batch_);
                for (size_t i = 0; i < a.size(); ++i) {
                    articles->setBulkArticles(a[i], {}, std::nullopt);
                    stocks->setBulkStocks(s[i], {}, std::nullopt);
                    prices->setBulkPrices(p[i], {}, std::nullopt);
                }
            });
        }
        return true;
    }
    void join() {
        if (store_.joinable()) store_.join();
    }
    std::atomic<size_t> singles{0}, bulks{0};

private:
    const Catalogue& catalogue_;
    size_t batch_;
    std::mutex mutex_;
    std::shared_ptr<BulkArticleReceiver> articleReceiver_;
    std::shared_ptr<BulkStockReceiver> stockReceiver_;
    std::shared_ptr<BulkPriceReceiver> priceReceiver_;
    std::thread store_;
};

class Counter : public ChildrenListener {
public:
    size_t told = 0;
    void updatedChildren(AggregateObject&) override { ++told; }
};

const size_t kArticles = envSize("DEPTBENCH_ARTICLES", 5000);
const size_t kBatch = envSize("DEPTBENCH_BATCH", 250);
// A fixed count, so that a slow first opening (memory and caches still cold) never makes a run of one.
constexpr int kIterations = 15;

// One opening of a department: its loads installed, a children listener, the first ask for the children.
struct Opening {
    std::shared_ptr<BenchLoads> bench;
    std::shared_ptr<AggregateDepartment> department;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    platform::Subscription listening;
    Opening(const Catalogue& catalogue, const RecordPtr<RDepartment>& record)
        : bench(std::make_shared<BenchLoads>(catalogue, kBatch)) {
        AggregateLoads::setShared(bench);
        department = AggregateDepartment::makeWithDepartmentId(1, record);
        listening = department->addChildrenListener(counter);
        department->childrenList();
    }
};

double medianOf(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

double anchorMedianMs = 0;
double smallPeakMB = 0;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The anchor: the same batches over the main loop into a vector in the department's order.
void BM_HandOverAnchor(benchmark::State& state) {
    platform::RunLoop::main();
    Catalogue catalogue(kArticles);
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        RecordsById<RArticle> articles;
        RecordsById<RStock> stocks;
        RecordsById<RPrice> prices;
        std::vector<RecordPtr<RArticle>> gathered;
        std::thread store([&] {
            auto a = catalogue.batches(catalogue.articles, kBatch);
            auto s = catalogue.batches(catalogue.stocks, kBatch);
            auto p = catalogue.batches(catalogue.prices, kBatch);
            auto main = platform::RunLoop::main();
            for (size_t i = 0; i < a.size(); ++i) {
                main->post([&articles, batch = a[i]] { articles.insert(batch.begin(), batch.end()); });
                main->post([&stocks, batch = s[i]] { stocks.insert(batch.begin(), batch.end()); });
                main->post([&, batch = p[i]] {
                    prices.insert(batch.begin(), batch.end());
                    gathered.clear();
                    for (uint32_t id : catalogue.ids)
                        if (articles.count(id) && stocks.count(id) && prices.count(id)) gathered.push_back(articles[id]);
                });
            }
        });
        store.join();
        platform::RunLoop::runUntil([&] { return gathered.size() == kArticles; }, std::chrono::seconds(60));
        benchmark::DoNotOptimize(gathered.data());
        ms.push_back(msSince(start));
    }
    anchorMedianMs = medianOf(ms);
    state.counters["median_ms"] = anchorMedianMs;
}
BENCHMARK(BM_HandOverAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

void BM_OpenDepartment(benchmark::State& state) {
    platform::RunLoop::main();
    Catalogue catalogue(kArticles);
    auto record = std::make_shared<const RDepartment>("Bench", catalogue.ids);
    size_t loads = 0, told = 0;
    std::vector<double> ms, peaks;
    for (auto _ : state) {
        resetPeakMemory();
        auto start = std::chrono::steady_clock::now();
        Opening opening(catalogue, record);
        auto& [bench, department, counter, listening] = opening;
        platform::RunLoop::runUntil(
            [&] {
                const auto& children = department->childrenList();
                return children && children->size() == kArticles;
            },
            std::chrono::seconds(60));
        bench->join();
        platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
        ms.push_back(msSince(start));
        peaks.push_back(statusMegabytes("VmHWM:"));
        loads = bench->singles + bench->bulks;
        told = counter->told;
        AggregateLoads::setShared(nullptr);
    }
    state.counters["loads"] = double(loads);
    state.counters["childrenTold"] = double(told);
    const double median = medianOf(ms);
    state.counters["median_ms"] = median;
    if (anchorMedianMs > 0) state.counters["x_anchor"] = median / anchorMedianMs;
    smallPeakMB = medianOf(peaks);
    state.counters["peak_MB"] = smallPeakMB;
}
BENCHMARK(BM_OpenDepartment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

const size_t kLargeArticles = envSize("DEPTBENCH_LARGE", 95000);
constexpr int kLargeIterations = 3;
double largeAnchorMs = 0;

const Catalogue& largeCatalogue() {
    static const Catalogue c = generatedCatalogue(kLargeArticles);
    return c;
}

// The anchor of the large case: its records over the main loop in the same batches, each batch's complete
// articles appended in the order they came.
void BM_LargeHandOverAnchor(benchmark::State& state) {
    platform::RunLoop::main();
    const Catalogue& catalogue = largeCatalogue();
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::vector<RecordPtr<RArticle>> gathered;
        gathered.reserve(catalogue.ids.size());
        std::thread store([&] {
            auto a = catalogue.batches(catalogue.articles, kBatch);
            auto s = catalogue.batches(catalogue.stocks, kBatch);
            auto p = catalogue.batches(catalogue.prices, kBatch);
            auto main = platform::RunLoop::main();
            for (size_t i = 0; i < a.size(); ++i)
                main->post([&gathered, a = std::move(a[i]), s = std::move(s[i]), p = std::move(p[i])] {
                    for (const auto& [id, article] : a)
                        if (s.count(id) && p.count(id)) gathered.push_back(article);
                });
        });
        store.join();
        platform::RunLoop::runUntil([&] { return gathered.size() == catalogue.ids.size(); }, std::chrono::seconds(60));
        ms.push_back(msSince(start));
    }
    largeAnchorMs = medianOf(ms);
    state.counters["median_ms"] = largeAnchorMs;
}
BENCHMARK(BM_LargeHandOverAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLargeIterations);

// Reads what a row of the department table shows of an article.
void readRow(AggregateObject& child) {
    if (auto* article = dynamic_cast<AggregateArticle*>(&child)) {
        benchmark::DoNotOptimize(article->name());
        benchmark::DoNotOptimize(article->price());
        benchmark::DoNotOptimize(article->cartIconKey());
    }
}

void BM_OpenLargeDepartment(benchmark::State& state) {
    platform::RunLoop::main();
    const Catalogue& catalogue = largeCatalogue();
    auto record = std::make_shared<const RDepartment>("Bench", catalogue.ids);
    constexpr size_t kRowsInView = 12;
    std::vector<double> firstRow, all, peaks, rises;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = statusMegabytes("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        Opening opening(catalogue, record);
        auto& [bench, department, counter, listening] = opening;
        double first = -1;
        platform::RunLoop::runUntil(
            [&] {
                const auto& children = department->childrenList();
                if (first < 0 && children && !children->empty()) {
                    for (size_t i = 0; i < std::min(kRowsInView, children->size()); ++i) readRow(*(*children)[i]);
                    first = msSince(start);
                }
                return children && children->size() == catalogue.ids.size();
            },
            std::chrono::seconds(120));
        bench->join();
        platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
        all.push_back(msSince(start));
        firstRow.push_back(first);
        peaks.push_back(statusMegabytes("VmHWM:"));
        rises.push_back(peaks.back() - before);
        AggregateLoads::setShared(nullptr);
    }
    state.counters["rise_MB"] = medianOf(rises);
    const double f = medianOf(firstRow), peak = medianOf(peaks);
    state.counters["articles"] = double(catalogue.ids.size());
    state.counters["first_row_ms"] = f;
    state.counters["all_ms"] = medianOf(all);
    state.counters["peak_MB"] = peak;
    if (smallPeakMB > 0) state.counters["x_peak_5000"] = peak / smallPeakMB;
    if (largeAnchorMs > 0) state.counters["x_anchor_first_row"] = f / largeAnchorMs;
    if (largeAnchorMs > 0) state.counters["x_anchor_all"] = medianOf(all) / largeAnchorMs;
}
BENCHMARK(BM_OpenLargeDepartment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLargeIterations);

}  // namespace

BENCHMARK_MAIN();
