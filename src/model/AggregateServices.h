#pragma once
#include <memory>
#include <utility>
#include "model/RecordContext.h"
#include "model/RecordTypes.h"
#include "platform/Locale.h"
#include "platform/SharedSlot.h"

class ModelServices;
namespace config {
class ZDRShopConfig;
}  // namespace config

// What the aggregates, the positions and the price rules read of the running application: the scoped shop
// configuration, the local user, the current shop record and the locale of the application's language. They
// are made deep inside lists and records (a shopping list's positions come from the engine's readers, with no
// constructor arguments), where nothing can be handed in, so the application installs one context at launch
// (overStore: its store services, held weakly and asked at each call) and tests install their own. Unlike
// the service locator it answers these four values and nothing else. With none installed each answer is none
// (the current shop as RecordContext reads it, the system's locale). Any thread: aggregates compute what their
// cells show on the engine's threads too.
class AggregateContext {
public:
    virtual ~AggregateContext() = default;
    virtual std::shared_ptr<config::ZDRShopConfig> shopConfig() { return nullptr; }
    virtual std::shared_ptr<User> localUser() { return nullptr; }
    virtual std::shared_ptr<const RShop> shop() { return nullptr; }
    virtual platform::Locale locale() { return platform::Locale::current(); }

    // The four values of the store services (config, lUser, rshop, locale); none once they are gone.
    static std::shared_ptr<AggregateContext> overStore(std::weak_ptr<ModelServices> store);

    // The installed context; null while none is.
    static std::shared_ptr<AggregateContext> shared();
    // Installs (or, with null, removes) the context.
    static void setShared(std::shared_ptr<AggregateContext> context);
};

// Installs an AggregateContext for the lifetime of a scope and restores the one before (tests).
using ScopedAggregateContext = platform::ScopedShared<AggregateContext>;

// The installed context's values, each none while no context is installed.
namespace aggregates {

inline std::shared_ptr<config::ZDRShopConfig> shopConfig() {
    auto context = AggregateContext::shared();
    return context ? context->shopConfig() : nullptr;
}

inline std::shared_ptr<User> localUser() {
    auto context = AggregateContext::shared();
    return context ? context->localUser() : nullptr;
}

// The current shop record: the context's, else the one the records read.
inline std::shared_ptr<const RShop> currentShop() {
    auto context = AggregateContext::shared();
    if (auto shop = context ? context->shop() : nullptr) return shop;
    return RecordContext::shop();
}

inline platform::Locale locale() {
    auto context = AggregateContext::shared();
    return context ? context->locale() : platform::Locale::current();
}

}  // namespace aggregates
