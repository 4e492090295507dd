/*
 * Reads fonts, colours, numbers and switches from the shop configuration and replaces missing ones
 * with the caller's fallback. The lookups keep no state of their own, so a changed configuration
 * shows at the next call. The shop, user and warehouse accessors pass on what the model layer
 * currently holds.
 */
#include <algorithm>
#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "screens/common/ArticleDetailLook.h"
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"
#include "model/RecordContext.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/services/ScreenServices.h"

namespace detaillook {

// A key that is present but yields no font also ends in the fallback.
platform::UIFontPtr fontOr(int scope, const char* name, const platform::UIFontPtr& fallback) {
    bool present = false;
    auto font = ListShopConfig::getFont(scope, name, &present);
    return present && font ? font : fallback;
}

// The default colour stands for absence, so a shop that configures exactly that colour is treated
// as having none.
platform::UIColorPtr colorIfPresent(int scope, const char* name) {
    auto config = ListShopConfig::get();
    if (!config) return nullptr;
    bool present = false;
    config::Color color = config->getColor(scope, name, &present);
    if (!present || color == config::ZDRShopConfig::defaultColor()) return nullptr;
    return ListShopConfig::colorFrom(color);
}

platform::UIColorPtr colorOr(int scope, const char* name, const platform::UIColorPtr& fallback) {
    auto color = colorIfPresent(scope, name);
    return color ? color : fallback;
}

// Presence decides, not the value: a configured 0 is returned as 0 and does not give way to the
// fallback.
float numberOr(int scope, const char* name, float fallback) {
    bool present = false;
    float value = ListShopConfig::getFloat(scope, name, &present);
    return present ? value : fallback;
}

// Unlike the helpers above, it takes no fallback and does not tell an absent key apart.
bool flag(int scope, const char* name) { return ListShopConfig::getBoolean(scope, name); }

platform::UIFontPtr previewTitleFont() {
    return fontOr(kCatalog, "articleDetailPreviewFontTitle", platform::UIFont::systemFontOfSize(platform::UIFont::kLabelFontSize));
}

platform::UIFontPtr previewFont() {
    return fontOr(kCatalog, "articleDetailPreviewFont", platform::UIFont::systemFontOfSize(platform::UIFont::kSystemFontSize));
}

// Builds a new factory on each call; a colour that is not configured is left as the factory set
// it.
std::shared_ptr<ZDRGroupedTableViewHeaderFactory> sectionHeaderFactory() {
    auto factory = std::make_shared<ZDRGroupedTableViewHeaderFactory>();
    if (auto color = colorIfPresent(kShop, "tableSectionTitle")) factory->setTextColor(color);
    if (auto color = colorIfPresent(kShop, "tableSectionTitleShadow")) factory->setShadowColor(color);
    return factory;
}

std::shared_ptr<const RShop> shop() { return aggregates::currentShop(); }

std::shared_ptr<User> localUser(const ScreenServices& services) {
    auto store = services.store();
    return store ? store->lUser() : nullptr;
}

uint32_t preferredWarehouseIndex() { return RecordContext::warehouseChoice().preferredWarehouseIndex; }

}  // namespace detaillook
