#include "toolkit/CellConfigurationCache.h"
#include "config/ZDRConfigurationContainer.h"
#include "toolkit/ListShopConfig.h"

const std::shared_ptr<config::ZDRConfigurationContainer>& CellConfigurationCache::configurationWithName(
    const std::string& name) {
    auto& slot = configurations_[name];
    if (!slot) slot = config::ZDRConfigurationContainer::configurationWithName(name, ListShopConfig::get());
    return slot;
}
