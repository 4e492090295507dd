// A basket of 500 lines over a real engine on a temporary data directory. BM_BasketRecompute500 is what the
// basket does after a change of the whole list: rebuild the article quantities and the ident index, look up
// every line by its key, and start the total's calculation (its loads go nowhere, so the figure is the
// basket's own work). BM_BasketReload500 reads the 500 stored lines back as a restart does.
// The anchor, BM_PlainTotal500, sums quantity times a decimal price over a plain vector of (id, quantity)
// pairs, the arithmetic a total needs once its prices are there: the ratio puts the basket's bookkeeping
// beside it. Run by hand; compare the two in one run.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/ZDRResourceManager.h"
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

void BM_BasketRecompute500(benchmark::State& state) {
    auto& basket = *fixture().basket;
    if (basket.count() != kLines) state.SkipWithError("the basket did not fill");
    for (auto _ : state) {
        basket.refreshArticleQuantitiess();
        basket.setRebuildIndexForIdLookup();
        uint64_t sum = 0;
        for (const auto& p : basket.positions()) sum += basket.quantityForIdent(p->ident());
        basket.save();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(basket.value());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_BasketRecompute500)->Unit(benchmark::kMicrosecond);

void BM_BasketReload500(benchmark::State& state) {
    auto& basket = *fixture().basket;
    for (auto _ : state) {
        basket.reload();  // the stored lines read off the main thread, merged on its loop
        platform::RunLoop::runUntil([&] { return basket.isLoaded(); });
        benchmark::DoNotOptimize(basket.count());
    }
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
