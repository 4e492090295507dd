// Opening a department of DEPTBENCH_ARTICLES articles (default 5,000): the department aggregate asks for its
// children, the bulk loads (articles, stocks, prices) are answered from a "store" thread in batches of
// DEPTBENCH_BATCH (default 250), taking turns, and the main loop takes each batch until every article is a
// child. Counters: loads issued (bulk and single), children listeners told.
//
// Anchor, measured first in the same run: the same records handed over the main loop in the same batches and
// gathered into a vector in the department's order once all three kinds are there for an article, without
// aggregates. Each runs 15 times; the department prints the median of its iterations and its ratio to the
// anchor's median ("median_ms", "x_anchor").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "model/AggregateDepartment.h"
#include "model/AggregateUtil.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RPrice.h"
#include "model/RStock.h"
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

double medianOf(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

double anchorMedianMs = 0;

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
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto bench = std::make_shared<BenchLoads>(catalogue, kBatch);
        AggregateLoads::setShared(bench);
        auto department = AggregateDepartment::makeWithDepartmentId(1, record);
        auto counter = std::make_shared<Counter>();
        auto childrenListening = department->addChildrenListener(counter);
        department->childrenList();
        platform::RunLoop::runUntil(
            [&] {
                const auto& children = department->childrenList();
                return children && children->size() == kArticles;
            },
            std::chrono::seconds(60));
        bench->join();
        platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
        ms.push_back(msSince(start));
        loads = bench->singles + bench->bulks;
        told = counter->told;
        AggregateLoads::setShared(nullptr);
    }
    state.counters["loads"] = double(loads);
    state.counters["childrenTold"] = double(told);
    const double median = medianOf(ms);
    state.counters["median_ms"] = median;
    if (anchorMedianMs > 0) state.counters["x_anchor"] = median / anchorMedianMs;
}
BENCHMARK(BM_OpenDepartment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
