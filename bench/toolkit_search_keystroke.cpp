// Keystroke to results: a query typed into a list screen's search bar until its 100 article hits are in the
// search data source's table, with the visibility check on (a synchronous stock load of every hit on the
// search thread, the hits hidden at the preferred warehouse left out), next to the engine's own search of the
// same query over the same index (the anchor). Both over 20,000 article texts.
//
//   build-*/bench/toolkit_search_keystroke --benchmark_counters_tabular=true
//
// Counters: median_us and p99_us over one pass of all queries; the ratio to compare is the keystroke's median
// over the anchor's.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>
#include "config/ConfigHost.h"
#include "config/ZDRShopConfig.h"
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearch.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/search/ZDRSearchText.h"
#include "engine/search/ZDRStringIndex.h"
#include "foundation/ZDRData.h"
#include "model/RStock.h"
#include "platform/RunLoop.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/SearchDatasource.h"

namespace {

constexpr int kArticles = 20000;
constexpr uint32_t kTopN = 100;

struct Corpus {
    std::vector<std::string> texts;
    std::vector<std::string> queries;  // each finds more than 100 articles
};

// Turns one article text into its searchable form. For "hammer bohrstahl|1000000", 24 characters,
// the estimate is 25; the second method then reports the length normalizeSearchText returns after
// writing into the buffer. Both figures are cut to 16 bits, which these short texts stay far
// below.
class TextIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override { return uint16_t(data.size() + 1); }
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const override {
        return uint16_t(normalizeSearchText(reinterpret_cast<const char*>(data.data()), int(data.size()), reinterpret_cast<char*>(buffer)));
    }
};

// Built on first use and kept until the program ends, so both benchmarks search the same texts,
// and the pointers buildIndex takes into them stay valid. The fixed seed gives the same corpus on
// every run of a build.
const Corpus& corpus() {
    static const Corpus c = [] {
        const char* syllables[] = {"ham", "mer", "zan", "ge", "schrau", "be", "bohr", "stahl", "kopf", "rohr",
                                   "blech", "draht", "nagel", "feile", "kraft", "licht", "werk", "zeug", "rad", "lack"};
        std::mt19937 random(7);
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        std::vector<std::string> words;
        // Draws from the 20 x 20 possible syllable pairs, such as "ham" + "mer"; the same word may
        // come up more than once.
        for (int i = 0; i < 400; ++i) words.push_back(std::string(syllables[pick(20)]) + syllables[pick(20)]);
        Corpus c;
        for (int i = 0; i < kArticles; ++i)
            c.texts.push_back(words[size_t(pick(400))] + " " + words[size_t(pick(400))] + "|" + std::to_string(1000000 + i));
        // Each query is one of the syllables. On average one word in twenty starts with a given
        // syllable, so about one text in ten, some 2,000 of the 20,000, has such a word, well
        // above the 100 hits asked for.
        for (const char* q : {"ham", "bohr", "stahl", "kopf", "lack", "rohr", "zeug", "licht", "nagel", "feile"}) c.queries.push_back(q);
        return c;
    }();
    return c;
}

// Article ids are the text's position plus one, 1 to 20,000, the same range IndexBackend fills
// with stocks; the two must stay in step or hits would have no stock. The texts are compacted and
// published before the index is returned, so no search sees a half-filled one.
std::shared_ptr<ZDRStringIndex> buildIndex() {
    static const TextIndexer indexer;
    auto index = std::make_shared<ZDRStringIndex>(1);
    index->finishInit();
    const auto& texts = corpus().texts;
    for (size_t i = 0; i < texts.size(); ++i)
        index->searchableUpdated(uint32_t(i + 1), ZDRData::borrow(texts[i].data(), texts[i].size()), indexer);
    index->compact();
    index->publish();
    return index;
}

// One warehouse with the same figure for whatever index is asked, so the preferred warehouse's
// position does not matter.
class FixedStock : public RStock {
public:
    explicit FixedStock(int16_t figure) : RStock(0), figure_(figure) {}
    uint32_t warehouseCount() const override { return 1; }
    int16_t stockAtIndex(uint32_t) const override { return figure_; }

private:
    int16_t figure_;
};

// The engine as the data source uses it: one search thread that searches the index, the stocks at hand (every
// tenth article hidden at the warehouse).
class IndexBackend : public SearchDatasource::Backend {
public:
    // The thread starts before the stocks are filled in. Until a job arrives, run touches only the
    // mutex, the queue and the stop flag, and jobs come only through searchWithQuery, after
    // construction. Ids 10, 20, 30 and so on get kNoValue, 2,000 in all; the others get a stock of
    // 5.
    explicit IndexBackend(std::shared_ptr<ZDRStringIndex> index) : index_(std::move(index)), thread_([this] { run(); }) {
        for (uint32_t id = 1; id <= kArticles; ++id)
            stocks_[id] = std::make_shared<FixedStock>(id % 10 == 0 ? RStock::kNoValue : int16_t(5));
    }
    ~IndexBackend() override {
        {
            // The flag is set under the mutex so that the worker cannot check it, find it false
            // and then miss the wake-up. The join comes before the members go, since run and the
            // queued jobs use them through this.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Queues the search and returns at once. The job holds the query and the delegate by shared
    // pointer, so both outlive the call. The filters passed in are not applied: like the anchor,
    // it accepts every article, which keeps the two searches comparable.
    void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate, const std::vector<uint32_t>&,
                         const std::vector<ZDRSearchFilterPtr>&) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back([this, query, delegate] {
            uint32_t excess = 0;
            auto ids = index_->searchWithQuery(*query, *ZDRSearchFilterUtil::filterAcceptAll(), kTopN, &excess);
            delegate->searchFinished(std::make_shared<const ZDRSearchResult>(1, std::move(ids)));
            // The omitted count goes through the main run loop and is posted only after
            // searchFinished has returned, so it reaches the delegate later than the hits, and
            // only while the main thread is running its loop.
            platform::RunLoop::main()->post([delegate, excess] { delegate->omittedResults(excess); });
        });
        wake_.notify_all();
    }
    void remoteArticleSearchWithQuery(const ZDRQueryPtr&, std::shared_ptr<RemoteArticleSearchDelegate>) override {}
    std::map<uint32_t, RecordPtr<RDepartment>> loadDepartmentsSynchronous(const std::vector<uint32_t>&) override { return {}; }
    // Reads stocks_ without the lock, which works because the map does not change after the
    // constructor. An id without a stock is simply missing from the answer.
    std::map<uint32_t, RecordPtr<RStock>> loadStocksSynchronous(const std::vector<uint32_t>& ids) override {
        std::map<uint32_t, RecordPtr<RStock>> out;
        for (uint32_t id : ids)
            if (auto it = stocks_.find(id); it != stocks_.end()) out[id] = it->second;
        return out;
    }
    std::shared_ptr<BulkRecordSource> bulkRecordSource() override { return nullptr; }

private:
    // Takes one job at a time in the order queued. Stop is checked before the queue, so jobs still
    // waiting at shutdown are dropped rather than run.
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs after the lock's scope has ended, so searchWithQuery can queue further work
            // while a search is in progress.
            job();
        }
    }
    std::shared_ptr<ZDRStringIndex> index_;
    std::map<uint32_t, RecordPtr<RStock>> stocks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    // Must remain the last member: members are built in declaration order, and the thread starts
    // using the mutex, the condition variable, the queue and the stop flag as soon as it exists.
    std::thread thread_;
};

// Stands in for the list screen. The count of updates, rather than a flag, lets the benchmark wait
// for one more than it saw before the keystroke.
class Owner : public SearchDatasourceDelegate {
public:
    std::shared_ptr<platform::UITableView> searchResultsTableView() override { return table; }
    void searchResultsUpdated() override { ++updates; }
    std::shared_ptr<platform::UITableView> table = std::make_shared<platform::UITableView>(platform::CGRectMake(0, 0, 320, 480));
    int updates = 0;
};

// The shop configuration with the visibility check on, for the list classes.
class Config {
public:
    // The host names the user configuration "bench", and the lookup function resolves file names
    // inside the temporary directory, where bench.xml has just been written. It captures a copy of
    // the path, so it does not depend on this object. A file that is not there yields no value.
    Config() {
        std::ofstream(dir_ / "bench.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop><body>"
                                             "<boolean name=\"hasCatalogVisibilityCheck\" value=\"true\"/>"
                                             "<search><boolean name=\"displayOnlyArticles\" value=\"true\"/></search>"
                                             "<catalog><float name=\"articleRowHeight\" value=\"80\"/></catalog></body></shop>\n";
        auto root = dir_;
        config_ = std::make_shared<config::ZDRShopConfig>(host_, [root](const std::string& f) -> std::optional<std::string> {
            auto p = root / f;
            if (!std::filesystem::exists(p)) return std::nullopt;
            return p.string();
        });
        ListShopConfig::set(config_);
    }
    ~Config() {
        // The shared configuration is withdrawn before its directory is deleted, so the list
        // classes no longer find it once the file is gone.
        ListShopConfig::set(nullptr);
        std::filesystem::remove_all(dir_);
    }

private:
    class Host : public config::ConfigHost {
    public:
        std::optional<std::string> localUserShopConfig() override { return std::string("bench"); }
        std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
        std::string syncMessageFromError(const platform::Error*) override { return {}; }
    };
    // The process id keeps benchmarks running at the same time out of each other's directory.
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("shopclient-bench-" + std::to_string(::getpid()));
    // Here for its initializer: it runs after dir_ is set and before the constructor body, which
    // needs the directory in order to write the file.
    bool made_ = std::filesystem::create_directories(dir_);
    std::shared_ptr<Host> host_ = std::make_shared<Host>();
    std::shared_ptr<config::ZDRShopConfig> config_;
};

// Sorts the caller's vector in place and needs at least one value. With the ten queries of a pass
// the median is index 5, the upper of the two middle values, and the p99 is index 10 * 99 / 100 =
// 9, the slowest query.
void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// The anchor: the engine's own search of each query for its best 100.
void BM_EngineSearchTop100(benchmark::State& state) {
    auto index = buildIndex();
    std::vector<double> micros;
    size_t hits = 0;
    for (auto _ : state) {
        // Emptied on every pass, so the reported median and p99 describe the last of the 20
        // passes, while hits adds up over all of them and is divided by 10 * 20 = 200 searches.
        micros.clear();
        for (const auto& text : corpus().queries) {
            // Built before the clock starts, so the anchor times the index search alone, without
            // the cost of making the query.
            ZDRQuery query(text);
            auto start = std::chrono::steady_clock::now();
            uint32_t excess = 0;
            auto ids = index->searchWithQuery(query, *ZDRSearchFilterUtil::filterAcceptAll(), kTopN, &excess);
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            hits += ids.size();
        }
    }
    report(state, micros);
    state.counters["hits_per_query"] = double(hits) / double(corpus().queries.size() * state.iterations());
}
BENCHMARK(BM_EngineSearchTop100)->Unit(benchmark::kMillisecond)->Iterations(20);

// A keystroke in the search bar until the data source's table holds the query's hits and the omitted count.
void BM_KeystrokeToResults(benchmark::State& state) {
    // Comes first because the list classes read their settings from it; being declared first it is
    // also destroyed last, after the data source and the table.
    Config config;
    auto owner = std::make_shared<Owner>();
    auto source = std::make_shared<SearchDatasource>();
    source->setBackend(std::make_shared<IndexBackend>(buildIndex()));
    source->initWithSearchDelegate(owner);
    owner->table->setDataSource(source);
    owner->table->setTableDelegate(source);
    platform::UISearchBar bar(platform::CGRectMake(0, 0, 320, 44));
    std::vector<double> micros;
    size_t rows = 0;
    for (auto _ : state) {
        micros.clear();
        for (const auto& text : corpus().queries) {
            // Clears the previous query's results outside the measured time. The update count is
            // read after this, so an update made during the reset is not taken for the answer to
            // the keystroke.
            source->resetSearchList();
            int updates = owner->updates;
            auto start = std::chrono::steady_clock::now();
            source->textDidChange(bar, text);
            // Drives the main run loop on this thread, which the search's posted callbacks need in
            // order to run. If no update comes within ten seconds, the wait ends and that time is
            // still recorded as a sample.
            platform::RunLoop::runUntil([&] { return owner->updates > updates; }, std::chrono::seconds(10));
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            // Hits hidden by the stock check are not in the table, so rows_per_query can be lower
            // than the anchor's hits_per_query.
            rows += source->totalRows();
        }
    }
    report(state, micros);
    state.counters["rows_per_query"] = double(rows) / double(corpus().queries.size() * state.iterations());
}
BENCHMARK(BM_KeystrokeToResults)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
