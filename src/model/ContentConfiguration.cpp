/*
 * Looks up one shop-scoped boolean and keeps a missing key apart from a stored false, which the
 * value alone could not show.
 */
#include "model/ContentConfiguration.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"

std::optional<bool> shopUsesAttributedTextInTextCells(const std::shared_ptr<ModelServices>& services) {
    auto config = services ? services->config() : nullptr;
    if (!config) return std::nullopt;
    bool found = false;
    bool value = config->getBoolean(config::kScopeShop, "useAttributedStringInTextCell", &found);
    if (!found) return std::nullopt;
    return value;
}
