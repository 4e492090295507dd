// Opening a department of DEPTBENCH_ARTICLES articles (default 5,000): the department aggregate asks for its
// children, the two bulk loads (articles, stocks) are answered from a "store" thread in batches of
// DEPTBENCH_BATCH (default 250), alternating, and the main loop takes each batch until every article is a
// child. Counters: loads issued (bulk and single; each child article asks for its price once), batches
// taken, children listeners told.
//
// Anchor, measured in the same run: the same records handed over the main loop in the same batches and
// gathered into a vector in the department's order, without aggregates. Report the ratio of the two times.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/AggregateDepartment.h"
#include "model/AggregateUtil.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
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
    explicit Catalogue(size_t n) {
        for (uint32_t id = 1; id <= n; ++id) {
            ids.push_back(id);
            RArticle::Fields f;
            f.name = "Article " + std::to_string(id);
            articles[id] = std::make_shared<const RArticle>(std::move(f));
            stocks[id] = std::make_shared<const RStock>(0u);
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

// Answers the bulk loads from a thread of its own, in alternating batches; counts every load.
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
        if (articleReceiver_ && stockReceiver_) {
            auto articles = articleReceiver_;
            auto stocks = stockReceiver_;
            articleReceiver_.reset();
            stockReceiver_.reset();
            join();
            store_ = std::thread([this, articles, stocks] {
                auto a = catalogue_.batches(catalogue_.articles, batch_);
                auto s = catalogue_.batches(catalogue_.stocks, batch_);
                for (size_t i = 0; i < std::max(a.size(), s.size()); ++i) {
                    if (i < a.size()) articles->setBulkArticles(a[i], {}, std::nullopt);
                    if (i < s.size()) stocks->setBulkStocks(s[i], {}, std::nullopt);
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
    std::thread store_;
};

class Counter : public ChildrenListener {
public:
    size_t told = 0;
    void updatedChildren(AggregateObject&) override { ++told; }
};

const size_t kArticles = envSize("DEPTBENCH_ARTICLES", 5000);
const size_t kBatch = envSize("DEPTBENCH_BATCH", 250);

void BM_OpenDepartment(benchmark::State& state) {
    platform::RunLoop::main();
    Catalogue catalogue(kArticles);
    auto record = std::make_shared<const RDepartment>("Bench", catalogue.ids);
    size_t loads = 0, told = 0;
    for (auto _ : state) {
        auto bench = std::make_shared<BenchLoads>(catalogue, kBatch);
        AggregateLoads::setShared(bench);
        auto department = AggregateDepartment::makeWithDepartmentId(1, record);
        auto counter = std::make_shared<Counter>();
        department->addChildrenListener(counter);
        department->childrenList();
        platform::RunLoop::runUntil(
            [&] {
                auto children = department->childrenList();
                return children && children->size() == kArticles;
            },
            std::chrono::seconds(60));
        bench->join();
        platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
        loads = bench->singles + bench->bulks;
        told = counter->told;
        AggregateLoads::setShared(nullptr);
    }
    state.counters["loads"] = double(loads);
    state.counters["childrenTold"] = double(told);
}
BENCHMARK(BM_OpenDepartment)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same batches over the main loop into a vector in the department's order.
void BM_HandOverAnchor(benchmark::State& state) {
    platform::RunLoop::main();
    Catalogue catalogue(kArticles);
    for (auto _ : state) {
        RecordsById<RArticle> articles;
        RecordsById<RStock> stocks;
        std::vector<RecordPtr<RArticle>> gathered;
        std::thread store([&] {
            auto a = catalogue.batches(catalogue.articles, kBatch);
            auto s = catalogue.batches(catalogue.stocks, kBatch);
            for (size_t i = 0; i < std::max(a.size(), s.size()); ++i) {
                if (i < a.size()) platform::RunLoop::main()->post([&articles, batch = a[i]] { articles.insert(batch.begin(), batch.end()); });
                if (i < s.size())
                    platform::RunLoop::main()->post([&, batch = s[i]] {
                        stocks.insert(batch.begin(), batch.end());
                        gathered.clear();
                        for (uint32_t id : catalogue.ids)
                            if (articles.count(id) && stocks.count(id)) gathered.push_back(articles[id]);
                    });
            }
        });
        store.join();
        platform::RunLoop::runUntil([&] { return gathered.size() == kArticles; }, std::chrono::seconds(60));
        benchmark::DoNotOptimize(gathered.data());
    }
}
BENCHMARK(BM_HandOverAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
