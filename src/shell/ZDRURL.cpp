#include "shell/ZDRURL.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"

std::string ZDRURL::scheme() {
    auto services = ModelServices::shared();
    auto config = services ? services->config() : nullptr;
    if (!config) return config::ZDRShopConfig::kDefaultString;
    return config->getString(config::kScopeInfo, "URLscheme");
}

std::string ZDRURL::URL(const std::string& path) { return scheme() + "://" + path; }
