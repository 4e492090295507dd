// Opening a department of DEPTBENCH_ARTICLES articles (default 5,000): the department aggregate asks for its
// children, the bulk loads (articles, stocks, prices) are answered from a "store" thread in batches of
// DEPTBENCH_BATCH (default 250), taking turns, and the main loop takes each batch until every article is a
// child. Counters: loads issued (bulk and single), children listeners told.
//
// Anchor, measured first in the same run: the same records handed over the main loop in the same batches, each
// article counted as complete once all three kinds are there for it (only the ids of the batch that arrived
// are looked at), and gathered into a vector in the department's order once every article is complete,
// without aggregates. (It used to gather every id again after each price batch, which grew with the square of
// the department: 1.4, 16.1 and 70 ms at 1,000, 5,000 and 10,000 articles.) Each runs 15 times; the department prints the median of its iterations and its ratio to the
// anchor's median ("median_ms", "x_anchor").
//
// The large case (DEPTBENCH_LARGE articles, default 95,000, three times each) opens a department of the
// generated catalogue (demo-server --articles N serves the same records) the way the screen does: children
// listener, first list, the rows in view read. It prints the time to the first row ("first_row_ms"), to the
// last article in the list ("all_ms"), the process's peak resident memory during the opening ("peak_MB", the
// kernel's high-water mark reset before it; "rise_MB" above what the process held before, the catalogue's
// records among it) and its ratio to the same peak of the 5,000-article department
// ("x_peak_5000"), and the time to the first row against its own anchor: the same records handed over the
// main loop in blocks of 64, each block's complete articles counted: "x_anchor_first_row" divides the time to
// the first row by the anchor's time to its first block, "x_anchor_all" the time to the last article by the
// anchor's whole hand-over.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <span>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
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
        std::unordered_map<uint32_t, uint8_t> kinds;  // per article, how many of its three kinds are there
        size_t complete = 0;
        std::vector<RecordPtr<RArticle>> gathered;
        auto arrived = [&](const auto& batch, auto& into) {
            into.insert(batch.begin(), batch.end());
            for (const auto& entry : batch)
                if (++kinds[entry.first] == 3) ++complete;
            if (complete != catalogue.ids.size()) return;
            gathered.reserve(complete);
            for (uint32_t id : catalogue.ids) gathered.push_back(articles[id]);
        };
        std::thread store([&] {
            auto a = catalogue.batches(catalogue.articles, kBatch);
            auto s = catalogue.batches(catalogue.stocks, kBatch);
            auto p = catalogue.batches(catalogue.prices, kBatch);
            auto main = platform::RunLoop::main();
            for (size_t i = 0; i < a.size(); ++i) {
                main->post([&, batch = a[i]] { arrived(batch, articles); });
                main->post([&, batch = s[i]] { arrived(batch, stocks); });
                main->post([&, batch = p[i]] { arrived(batch, prices); });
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
        const auto& bench = opening.bench;
        const auto& counter = opening.counter;
        platform::RunLoop::runUntil(
            [&] {
                const auto& children = opening.department->childrenList();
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
constexpr size_t kRowsInView = 12;
double largeAnchorFirstMs = 0, largeAnchorAllMs = 0;

// The generated catalogue's records as a store holds them: made from their bytes when asked for, decoded as
// the client decodes them. Nothing of the catalogue is kept in memory but the ids.
RecordPtr<RArticle> generatedRecord(uint32_t id, RecordPtr<RArticle>*) {
    auto bytes = demo::generatedArticle(id - demo::kGeneratedFirstArticleId).article;
    ZDRInMemoryBuffer buffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return std::make_shared<const RArticle>(buffer);
}
RecordPtr<RStock> generatedRecord(uint32_t id, RecordPtr<RStock>*) {
    auto bytes = demo::generatedArticle(id - demo::kGeneratedFirstArticleId).stock;
    ZDRInMemoryBuffer buffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return std::make_shared<const RStockFull>(buffer);
}
RecordPtr<RPrice> generatedRecord(uint32_t id, RecordPtr<RPrice>*) {
    auto bytes = demo::generatedArticle(id - demo::kGeneratedFirstArticleId).price;
    ZDRInMemoryBuffer buffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return std::make_shared<const RPrice>(buffer);
}
template <class T>
RecordsById<T> generatedRecords(const std::vector<uint32_t>& ids) {
    RecordsById<T> out;
    for (uint32_t id : ids) out[id] = generatedRecord(id, static_cast<RecordPtr<T>*>(nullptr));
    return out;
}

// A store thread answering bulk loads in the order asked, each from the records' bytes; counts every load.
class StoreLoads : public AggregateLoads {
public:
    StoreLoads() : thread_([this] { serve(); }) {}
    ~StoreLoads() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool load(uint32_t, const ZDRIdentPtr&, const std::shared_ptr<Receiver>&) override {
        singles.fetch_add(1);
        return true;
    }
    bool loadBulk(uint32_t resourceId, const std::vector<uint32_t>& ids, const std::shared_ptr<Receiver>& receiver) override {
        bulks.fetch_add(1);
        std::function<void()> job;
        if (resourceId == kResourceArticle)
            job = [ids, r = std::dynamic_pointer_cast<BulkArticleReceiver>(receiver)] { r->setBulkArticles(generatedRecords<RArticle>(ids), {}, std::nullopt); };
        else if (resourceId == kResourceStock)
            job = [ids, r = std::dynamic_pointer_cast<BulkStockReceiver>(receiver)] { r->setBulkStocks(generatedRecords<RStock>(ids), {}, std::nullopt); };
        else if (resourceId == kResourcePrice)
            job = [ids, r = std::dynamic_pointer_cast<BulkPriceReceiver>(receiver)] { r->setBulkPrices(generatedRecords<RPrice>(ids), {}, std::nullopt); };
        else
            return false;
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return true;
    }
    std::atomic<size_t> singles{0}, bulks{0};

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // the receiver is let go off the lock
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

std::vector<uint32_t> largeIds() {
    std::vector<uint32_t> ids;
    ids.reserve(kLargeArticles);
    for (uint32_t n = 0; n < kLargeArticles; ++n) ids.push_back(demo::kGeneratedFirstArticleId + n);
    return ids;
}

// The anchor of the large case: the store thread makes the records of the rows from their bytes and hands
// them over the main loop in blocks of 64; "first" is the first block there, "all" every block taken.
void BM_LargeHandOverAnchor(benchmark::State& state) {
    platform::RunLoop::main();
    const auto ids = largeIds();
    std::vector<double> first, all;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        size_t taken = 0;
        double firstMs = -1;
        std::thread store([&] {
            auto main = platform::RunLoop::main();
            for (size_t at = 0; at < ids.size(); at += 64) {
                std::vector<uint32_t> block(ids.begin() + long(at), ids.begin() + long(std::min(at + 64, ids.size())));
                main->post([&, a = generatedRecords<RArticle>(block), s = generatedRecords<RStock>(block),
                            p = generatedRecords<RPrice>(block)] {
                    for (const auto& [id, article] : a)
                        if (s.count(id) && p.count(id)) ++taken;
                    if (firstMs < 0) firstMs = msSince(start);
                });
            }
        });
        platform::RunLoop::runUntil([&] { return taken == ids.size(); }, std::chrono::seconds(120));
        store.join();
        first.push_back(firstMs);
        all.push_back(msSince(start));
    }
    largeAnchorFirstMs = medianOf(first);
    largeAnchorAllMs = medianOf(all);
    state.counters["first_ms"] = largeAnchorFirstMs;
    state.counters["all_ms"] = largeAnchorAllMs;
}
BENCHMARK(BM_LargeHandOverAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLargeIterations);

// Reads what a row of the department table shows of an article; false while its article is not there.
bool readRow(AggregateArticle& article) {
    if (!article.article()) return false;
    benchmark::DoNotOptimize(article.name());
    benchmark::DoNotOptimize(article.price());
    benchmark::DoNotOptimize(article.cartIconKey());
    return true;
}

// The rows in view from `top`, held as the table's cells hold them, waited for until each shows its article.
bool showRows(AggregateDepartment& department, size_t top, std::vector<std::shared_ptr<AggregateArticle>>& view) {
    view.clear();
    for (size_t row = top; row < std::min(top + kRowsInView, department.articleRowCount()); ++row)
        view.push_back(department.articleAtRow(row));
    return platform::RunLoop::runUntil(
        [&] { return std::all_of(view.begin(), view.end(), [](const auto& a) { return a && readRow(*a); }); },
        std::chrono::seconds(10));
}

// Opens the department the way the screen does (children listener, first list, the rows in view read), then
// jumps to row 60,000 and back, then scrolls through every row a view at a time to the end.
void BM_OpenLargeDepartment(benchmark::State& state) {
    platform::RunLoop::main();
    auto record = std::make_shared<const RDepartment>("Bench", largeIds());
    std::vector<double> firstRow, jump, all, peaks, rises;
    size_t loads = 0;
    bool shown = true;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = statusMegabytes("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        auto store = std::make_shared<StoreLoads>();
        AggregateLoads::setShared(store);
        auto department = AggregateDepartment::makeWithDepartmentId(1, record);
        auto counter = std::make_shared<Counter>();
        auto listening = department->addChildrenListener(counter);
        platform::RunLoop::runUntil([&] { return department->childrenList().has_value(); }, std::chrono::seconds(10));
        std::vector<std::shared_ptr<AggregateArticle>> view;
        shown &= showRows(*department, 0, view);
        firstRow.push_back(msSince(start));
        auto jumpStart = std::chrono::steady_clock::now();
        shown &= showRows(*department, std::min<size_t>(60000, kLargeArticles - 1), view);
        shown &= showRows(*department, 0, view);
        jump.push_back(msSince(jumpStart));
        for (size_t top = kRowsInView; top < department->articleRowCount(); top += kRowsInView)
            shown &= showRows(*department, top, view);
        all.push_back(msSince(start));
        peaks.push_back(statusMegabytes("VmHWM:"));
        rises.push_back(peaks.back() - before);
        view.clear();
        listening.reset();
        department.reset();
        AggregateLoads::setShared(nullptr);
        platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
        loads = store->singles + store->bulks;
    }
    if (!shown) state.SkipWithError("a row never showed its article");
    state.counters["articles"] = double(kLargeArticles);
    state.counters["loads"] = double(loads);
    const double f = medianOf(firstRow), peak = medianOf(peaks);
    state.counters["first_row_ms"] = f;
    state.counters["jump_60000_ms"] = medianOf(jump);
    state.counters["all_ms"] = medianOf(all);
    state.counters["peak_MB"] = peak;
    state.counters["rise_MB"] = medianOf(rises);
    if (smallPeakMB > 0) state.counters["x_peak_5000"] = peak / smallPeakMB;
    if (largeAnchorFirstMs > 0) state.counters["x_anchor_first_row"] = f / largeAnchorFirstMs;
    if (largeAnchorAllMs > 0) state.counters["x_anchor_all"] = medianOf(all) / largeAnchorAllMs;
}
BENCHMARK(BM_OpenLargeDepartment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLargeIterations);

}  // namespace

BENCHMARK_MAIN();
