/*
 * Answers the four questions of an aggregate context from the store services and keeps the one
 * context installed for the process. Each answer locks the weak pointer first, so the services
 * stay alive for that call but are not kept alive by the context. Callers reach it through
 * shared(), which gives null until setShared() has filled the slot.
 */
#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "platform/SharedSlot.h"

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
        // A locale is a value and cannot be none, so the current one stands in once the services
        // are gone.
        return store ? store->locale() : platform::Locale::current();
    }

private:
    std::weak_ptr<ModelServices> store_;
};

// Built on the first call, so even code that runs during static initialisation finds a constructed
// slot.
platform::SharedSlot<AggregateContext>& installedAggregateContext() {
    static platform::SharedSlot<AggregateContext> installed;
    return installed;
}

}  // namespace

std::shared_ptr<AggregateContext> AggregateContext::overStore(std::weak_ptr<ModelServices> store) {
    return std::make_shared<StoreAggregateContext>(std::move(store));
}

std::shared_ptr<AggregateContext> AggregateContext::shared() { return installedAggregateContext().get(); }

void AggregateContext::setShared(std::shared_ptr<AggregateContext> context) {
    installedAggregateContext().set(std::move(context));
}
