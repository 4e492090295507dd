/*
 * Answers screens' settings from the shop configuration, the resource configuration and the
 * project hooks, falling back to false or 0 where the first two are missing.
 */
#include "shell/AppSettingsServices.h"
#include "config/ProjectManager.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "model/ResourceAccessConfigDelegate.h"

// False when the store has gone, has no configuration, or the flag is off.
bool AppSettingsServices::catalogFlag(const char* name) {
    auto store = store_.lock();
    auto config = store ? store->config() : nullptr;
    return config && config->getBoolean(config::kScopeCatalog, name);
}

bool AppSettingsServices::showArticleNameItem() { return catalogFlag("showArticleNameItemInArticleDetail"); }

bool AppSettingsServices::showPriceItem() { return catalogFlag("showPriceItemInArticleDetail"); }

uint32_t AppSettingsServices::syncVersion() {
    auto resourceConfig = makeResourceAccessConfig();
    return resourceConfig ? resourceConfig->syncProtocolVersion() : 0;
}

std::shared_ptr<config::ProjectManager> AppSettingsServices::projectManager() {
    // Held across both check and making, so threads arriving together get the same hooks object.
    platform::MutexLock lock(mutex_);
    if (!projectManager_) projectManager_ = config::ProjectManager::make(host_);
    return projectManager_;
}
