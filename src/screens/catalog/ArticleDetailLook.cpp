/*
 * Looks up fonts, colours, numbers and flags in the shop configuration, giving back the caller's
 * fallback where a font, colour or number is not configured. It also tells which warehouse the
 * user prefers, from a replaceable source or else from the user's record. No looked-up value is
 * kept here, so each call asks again.
 */
#include "screens/catalog/ArticleDetailLook.h"
#include <algorithm>
#include "model/AggregateServices.h"
#include "model/RUser.h"
#include "toolkit/ListShopConfig.h"

namespace detaillook {

platform::UIFontPtr fontOr(int scope, const char* name, const platform::UIFontPtr& fallback) {
    bool present = false;
    auto font = ListShopConfig::getFont(scope, name, &present);
    return present && font ? font : fallback;
}

// A colour configured as the default colour counts as absent, so colorOr then gives its fallback.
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

// Only presence decides: a configured 0 is returned, not replaced by the fallback.
float numberOr(int scope, const char* name, float fallback) {
    bool present = false;
    float value = ListShopConfig::getFloat(scope, name, &present);
    return present ? value : fallback;
}

bool flag(int scope, const char* name) { return ListShopConfig::getBoolean(scope, name); }

std::shared_ptr<const RShop> shop() { return aggregates::currentShop(); }

namespace {
std::function<uint32_t()>& preferredSource() {
    static std::function<uint32_t()> source;
    return source;
}
}  // namespace

void setPreferredWarehouseSource(std::function<uint32_t()> source) { preferredSource() = std::move(source); }

// A set source wins outright; otherwise a negative index such as -1 becomes 0, as does a missing
// user.
uint32_t preferredWarehouseIndex() {
    if (const auto& source = preferredSource()) return source();
    auto services = ModelServices::shared();
    auto user = services ? services->rUser() : nullptr;
    return user ? uint32_t(std::max(0, user->preferredWarehouseIndex())) : 0;
}

}  // namespace detaillook
