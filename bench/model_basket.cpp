// A basket of 500 lines over a real engine on a temporary data directory. BM_BasketRecompute500 is what the
// basket does after a change of the whole list: rebuild the article quantities and the ident index, look up
// every line by its key, and start the total's calculation (its loads go nowhere, so the figure is the
// basket's own work). BM_BasketReload500 reads the 500 stored lines back as a restart does.
// Each has a hand-written anchor doing the same work without the basket, measured first in the same run, and
// prints its ratio to it ("x_hand"):
//   BM_HandRecompute500  the article quantities summed into a hash map, an index of the lines' keys, every line
//                        looked up by its key, and the ids a total's bulk loads ask for;
//   BM_HandReload500     the 500 lines' stored bytes decoded into positions on another thread and handed over
//                        the main loop, where the key index is built (the key-value store's read left out: the
//                        ratio includes it).
// BM_PlainTotal500 sums quantity times a decimal price over plain (id, quantity) pairs, the arithmetic a total
// needs once its prices are there, for reference. Run by hand.
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include "engine/ZDRResourceManager.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/RunLoop.h"
#include "model/Basket.h"
#include "model/BulkRecordSource.h"
#include "model/DefaultShopDomainModel.h"
#include "model/ModelClasses.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "platform/Directories.h"

namespace {

constexpr uint32_t kLines = 500;

// An article position as its records are laid out (kind 0, quantity, article id).
class BenchArticlePosition : public Position {
public:
    BenchArticlePosition(PositionIdent ident, uint32_t articleId, uint32_t number)
        : Position(std::move(ident), number, false), articleId_(articleId) {}
    BenchArticlePosition(ZDRReader& r, uint8_t kind) : Position(r, kind), articleId_(r.readUInt()) {}
    static PositionIdent identFor(uint32_t id) {
        uint8_t b[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        return ZDRIdentByteArray::make(b, 4);
    }
    uint8_t getPolymorphicId() const override { return kArticlePositionKind; }
    std::optional<uint32_t> positionArticleId() const override { return articleId_; }
    PositionPtr positionWithNumber(uint32_t n) const override {
        return std::make_shared<BenchArticlePosition>(ident(), articleId_, n);
    }
    void writeToWriter(ZDRWriter& w) const override {
        Position::writeToWriter(w);
        w.writeUInt(articleId_);
    }

private:
    uint32_t articleId_;
};

Decimal priceOf(uint32_t articleId) { return Decimal::fromUnits(1000 + int64_t(articleId % 97) * 13, 100); }

// The calculator's loads go nowhere: the figure is the basket's own work and the start of a calculation.
class SilentSource : public BulkRecordSource {
public:
    void loadBulkArticles(const std::vector<uint32_t>&, std::shared_ptr<BulkArticleReceiver>) override {}
    void loadBulkPrices(const std::vector<uint32_t>&, std::shared_ptr<BulkPriceReceiver>) override {}
    void loadBulkStocks(const std::vector<uint32_t>&, std::shared_ptr<BulkStockReceiver>) override {}
};

struct Fixture {
    Fixture() {
        char pattern[] = "/tmp/shopclient-bench-basket-XXXXXX";
        dir = ::mkdtemp(pattern);
        platform::Directories::setDataDirectory(dir);
        registerModelClasses();
        Position::registerKind(Position::kArticlePositionKind, [](ZDRReader& r, uint8_t kind) {
            return std::make_shared<BenchArticlePosition>(r, kind);
        });
        auto domains = std::make_shared<DefaultShopDomainModel>(makeResourceAccessConfig());
        // Nothing is fetched: the basket lives in the local domain.
        auto [single, bulk] = ResourceAccess::resourceURLTemplates("http://127.0.0.1:9/resource?");
        ra = ResourceAccess::make("http://127.0.0.1:9/sync?", single, bulk, 20, domains);
        ra->initializeDomains();
        auto access = ra;
        basket = Basket::make(ra->resourceManagerBinding(), [access] { return access; });
        platform::RunLoop::runUntil([this] { return basket->isLoaded(); });
        basket->setValueCalculator(BasketValueCalculator::make(basket, std::make_shared<SilentSource>(), {}));
        basket->beginMutatingWithNotificationsStrategy(1);
        for (uint32_t i = 0; i < kLines; ++i)
            basket->increasePositionQuantityWithPosition(
                std::make_shared<BenchArticlePosition>(BenchArticlePosition::identFor(i + 1), i + 1, 1 + i % 7));
        basket->endMutating();
    }
    ~Fixture() {
        basket.reset();
        ra->shutDown();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
    std::shared_ptr<ResourceAccess> ra;
    std::shared_ptr<Basket> basket;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::map<std::string, double> handMicros;  // the anchors' mean times per iteration

double meanMicros(const benchmark::State& state, std::chrono::steady_clock::duration spent) {
    return std::chrono::duration<double, std::micro>(spent).count() / double(std::max<int64_t>(1, state.iterations()));
}

void reportRatio(benchmark::State& state, const char* anchor, std::chrono::steady_clock::duration spent) {
    double us = meanMicros(state, spent);
    state.counters["us"] = us;
    if (auto it = handMicros.find(anchor); it != handMicros.end() && it->second > 0) state.counters["x_hand"] = us / it->second;
}

struct HandLine {
    std::string key;
    uint32_t articleId;
    uint32_t quantity;
};

std::vector<HandLine> handLines() {
    std::vector<HandLine> lines;
    for (uint32_t i = 0; i < kLines; ++i) {
        lines.push_back({BenchArticlePosition::identFor(i + 1)->identifier(), i + 1, 1 + i % 7});
    }
    return lines;
}

// Anchor of the recompute, by hand.
void BM_HandRecompute500(benchmark::State& state) {
    const auto lines = handLines();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unordered_map<uint32_t, uint32_t> quantities;
        for (const auto& line : lines) quantities[line.articleId] += line.quantity;
        std::unordered_map<std::string, size_t> index;
        index.reserve(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) index.emplace(lines[i].key, i);
        uint64_t sum = 0;
        for (const auto& line : lines) sum += lines[index.find(line.key)->second].quantity;
        std::vector<uint32_t> ids;
        ids.reserve(quantities.size());
        for (const auto& [id, n] : quantities) ids.push_back(id);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(ids.data());
    }
    handMicros["recompute"] = meanMicros(state, std::chrono::steady_clock::now() - start);
    state.counters["us"] = handMicros["recompute"];
}
BENCHMARK(BM_HandRecompute500)->Unit(benchmark::kMicrosecond);

// Anchor of the reload, by hand: the stored lines' bytes decoded off the main thread, taken on its loop.
void BM_HandReload500(benchmark::State& state) {
    platform::RunLoop::main();
    // Each line's key and record bytes, as the store holds them.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> stored;
    for (const auto& hand : handLines()) {
        BenchArticlePosition line(BenchArticlePosition::identFor(hand.articleId), hand.articleId, hand.quantity);
        ZDRInMemoryBuffer buffer(256, false);
        line.writeToWriter(buffer);
        stored.emplace_back(hand.key, std::vector<uint8_t>(buffer.bytes(), buffer.bytes() + buffer.length()));
    }
    // One reading thread for the whole run, as the store's threads are there before a reload asks them.
    std::mutex mutex;
    std::condition_variable asked;
    uint64_t asks = 0, served = 0;
    bool stopping = false;
    std::unordered_map<std::string, PositionPtr> index;
    bool taken = false;
    std::thread reader([&] {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                asked.wait(lock, [&] { return stopping || asks > served; });
                if (stopping) return;
                ++served;
            }
            std::vector<std::pair<std::string, PositionPtr>> positions;
            positions.reserve(stored.size());
            for (const auto& [key, bytes] : stored) {
                ZDRInMemoryBuffer buffer(std::span<const uint8_t>(bytes.data(), bytes.size()));
                uint8_t kind = buffer.readByte();
                positions.emplace_back(key, std::make_shared<BenchArticlePosition>(buffer, kind));
            }
            platform::RunLoop::main()->post([&, positions = std::move(positions)] {
                index.clear();
                index.reserve(positions.size());
                for (const auto& [key, p] : positions) index.emplace(key, p);
                taken = true;
            });
        }
    });
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        taken = false;
        {
            std::lock_guard lock(mutex);
            ++asks;
        }
        asked.notify_one();
        platform::RunLoop::runUntil([&] { return taken; });
        benchmark::DoNotOptimize(index.size());
    }
    auto spent = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    asked.notify_one();
    reader.join();
    handMicros["reload"] = meanMicros(state, spent);
    state.counters["us"] = handMicros["reload"];
}
BENCHMARK(BM_HandReload500)->Unit(benchmark::kMicrosecond);

void BM_BasketRecompute500(benchmark::State& state) {
    auto& basket = *fixture().basket;
    if (basket.count() != kLines) state.SkipWithError("the basket did not fill");
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        basket.refreshArticleQuantitiess();
        basket.setRebuildIndexForIdLookup();
        uint64_t sum = 0;
        for (const auto& p : basket.positions()) sum += basket.quantityForIdent(p->ident());
        basket.save();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(basket.value());
    }
    reportRatio(state, "recompute", std::chrono::steady_clock::now() - start);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_BasketRecompute500)->Unit(benchmark::kMicrosecond);

void BM_BasketReload500(benchmark::State& state) {
    auto& basket = *fixture().basket;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        basket.reload();  // the stored lines read off the main thread, merged on its loop
        platform::RunLoop::runUntil([&] { return basket.isLoaded(); });
        benchmark::DoNotOptimize(basket.count());
    }
    reportRatio(state, "reload", std::chrono::steady_clock::now() - start);
    if (basket.count() != kLines) state.SkipWithError("the reload lost lines");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_BasketReload500)->Unit(benchmark::kMicrosecond);

// Anchor: the total alone, over plain pairs.
void BM_PlainTotal500(benchmark::State& state) {
    std::vector<std::pair<uint32_t, uint32_t>> lines;
    for (uint32_t i = 0; i < kLines; ++i) lines.emplace_back(i + 1, 1 + i % 7);
    for (auto _ : state) {
        Decimal total;
        for (auto [id, n] : lines) total += priceOf(id) * Decimal(n);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_PlainTotal500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
