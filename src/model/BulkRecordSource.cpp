/*
 * Wraps a shared ResourceAccess as a bulk source by passing ids and receiver through unchanged, so
 * whatever answers the access gives reach the caller's receiver directly, with no filtering or
 * state here.
 */
#include "model/BulkRecordSource.h"
#include "model/ResourceAccess.h"

namespace {

class ResourceAccessBulkSource final : public BulkRecordSource {
public:
    explicit ResourceAccessBulkSource(std::shared_ptr<ResourceAccess> access) : access_(std::move(access)) {}
    void loadBulkArticles(const std::vector<uint32_t>& ids, std::shared_ptr<BulkArticleReceiver> receiver) override {
        access_->loadBulkArticles(ids, std::move(receiver));
    }
    void loadBulkPrices(const std::vector<uint32_t>& ids, std::shared_ptr<BulkPriceReceiver> receiver) override {
        access_->loadBulkPrices(ids, std::move(receiver));
    }
    void loadBulkStocks(const std::vector<uint32_t>& ids, std::shared_ptr<BulkStockReceiver> receiver) override {
        access_->loadBulkStocks(ids, std::move(receiver));
    }

private:
    std::shared_ptr<ResourceAccess> access_;
};

}  // namespace

std::shared_ptr<BulkRecordSource> BulkRecordSource::over(std::shared_ptr<ResourceAccess> access) {
    // No access gives no source rather than a wrapper that would dereference null on its first
    // load; BasketValueCalculator tests for this.
    if (!access) return nullptr;
    return std::make_shared<ResourceAccessBulkSource>(std::move(access));
}
