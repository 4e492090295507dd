#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "platform/Mutex.h"

namespace {

// The store services' values, asked at each call: a reset or a new user changes what they answer.
class StoreAggregateContext : public AggregateContext {
public:
    explicit StoreAggregateContext(std::weak_ptr<ModelServices> store) : store_(std::move(store)) {}
    std::shared_ptr<config::ZDRShopConfig> shopConfig() override {
        auto store = store_.lock();
        return store ? store->config() : nullptr;
    }
    std::shared_ptr<User> localUser() override {
        auto store = store_.lock();
        return store ? store->lUser() : nullptr;
    }
    std::shared_ptr<const RShop> shop() override {
        auto store = store_.lock();
        return store ? store->rshop() : nullptr;
    }
    platform::Locale locale() override {
        auto store = store_.lock();
        return store ? store->locale() : platform::Locale::current();
    }

private:
    std::weak_ptr<ModelServices> store_;
};

// The installed context with its lock, in one object so the compiler checks that it is used under the lock.
struct InstalledAggregateContext {
    platform::Mutex mutex;
    std::shared_ptr<AggregateContext> context SC_GUARDED_BY(mutex);
};
InstalledAggregateContext& installedAggregateContext() {
    static InstalledAggregateContext installed;
    return installed;
}

}  // namespace

std::shared_ptr<AggregateContext> AggregateContext::overStore(std::weak_ptr<ModelServices> store) {
    return std::make_shared<StoreAggregateContext>(std::move(store));
}

std::shared_ptr<AggregateContext> AggregateContext::shared() {
    auto& installed = installedAggregateContext();
    platform::MutexLock lock(installed.mutex);
    return installed.context;
}

void AggregateContext::setShared(std::shared_ptr<AggregateContext> context) {
    std::shared_ptr<AggregateContext> old;
    {
        auto& installed = installedAggregateContext();
        platform::MutexLock lock(installed.mutex);
        old = std::exchange(installed.context, std::move(context));
    }
    // The old context (if this was its last holder) goes outside the lock.
}
