/*
 * Resolves a configured icon name and loads a picture by name, as two separate steps the caller
 * chains.
 */
#include "screens/common/ScreenTabIcons.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRImageAdditions.h"

namespace screentabicons {

platform::UIImagePtr named(const std::string& name) {
    // ".pdf" counts anywhere in the name, in lower case only: "a.PDF" is looked up as a bundle
    // picture.
    if (name.find(".pdf") == std::string::npos) return platform::UIImage::imageNamed(name);
    return ZDRAdditions::imageForPDF(name, platform::CGSizeMake(35, 35));
}

std::string configured(const char* key, const char* fallback) {
    auto config = ListShopConfig::get();
    if (!config) return fallback;
    bool present = false;
    std::string value = config->getString(config::kScopeShop, key, &present);
    return present ? value : fallback;
}

std::string informationTabIcon() { return configured("infoTabIcon", "tabbar_info.pdf"); }

}  // namespace screentabicons
