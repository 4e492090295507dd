/*
 * Builds application URLs from the configured scheme and a path. The overloads without a store
 * take the shared model services, whose pointer may be null because the scheme lookup checks it.
 */
#include "shell/ZDRURL.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"

std::string ZDRURL::scheme(ModelServices* store) {
    auto config = store ? store->config() : nullptr;
    if (!config) return config::ZDRShopConfig::kDefaultString;
    return config->getString(config::kScopeInfo, "URLscheme");
}

std::string ZDRURL::URL(ModelServices* store, const std::string& path) { return scheme(store) + "://" + path; }

std::string ZDRURL::scheme() { return scheme(ModelServices::shared().get()); }

std::string ZDRURL::URL(const std::string& path) { return scheme() + "://" + path; }
