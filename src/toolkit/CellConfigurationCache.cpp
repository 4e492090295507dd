/*
 * Builds a named configuration on first request and returns the stored one afterwards.
 */
#include "toolkit/CellConfigurationCache.h"
#include "config/ZDRConfigurationContainer.h"
#include "toolkit/ListShopConfig.h"
#include "platform/ThreadChecker.h"

const std::shared_ptr<config::ZDRConfigurationContainer>& CellConfigurationCache::configurationWithName(
    const std::string& name) {
    SC_ASSERT_MAIN_THREAD();
    // A new name gets an empty slot; if building yields null, the next request tries again.
    auto& slot = configurations_[name];
    if (!slot) slot = config::ZDRConfigurationContainer::configurationWithName(name, ListShopConfig::get());
    return slot;
}
