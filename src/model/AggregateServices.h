#pragma once
#include <memory>
#include "model/ModelServices.h"
#include "model/RecordContext.h"

// What the aggregates and the price rules read of ModelServices, each none while the application has none.
namespace aggregates {

inline std::shared_ptr<config::ZDRShopConfig> shopConfig() {
    auto services = ModelServices::shared();
    return services ? services->config() : nullptr;
}

inline std::shared_ptr<User> localUser() {
    auto services = ModelServices::shared();
    return services ? services->lUser() : nullptr;
}

// The current shop record: the application's, else the one the records read.
inline std::shared_ptr<const RShop> currentShop() {
    auto services = ModelServices::shared();
    if (auto shop = services ? services->rshop() : nullptr) return shop;
    return RecordContext::shop();
}

}  // namespace aggregates
