#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

class RShop;
class ScreenServices;
class User;
class ZDRGroupedTableViewHeaderFactory;

// What the article detail's building blocks (availability and stock rows, the price cell, the page cells) and
// the documents' rows read of the shop configuration and the shop: a configured font or colour with the
// block's own fallback when the key is absent (an absent colour, opaque pure green, counts as absent), the
// current shop record and the user's preferred warehouse. Read at each call. Main thread only, like the
// configuration.

namespace detaillook {

inline constexpr int kShop = config::kScopeShop;
inline constexpr int kCatalog = config::kScopeCatalog;

platform::UIFontPtr fontOr(int scope, const char* name, const platform::UIFontPtr& fallback);
platform::UIColorPtr colorOr(int scope, const char* name, const platform::UIColorPtr& fallback);
// The configured colour, or none when the key is absent.
platform::UIColorPtr colorIfPresent(int scope, const char* name);
float numberOr(int scope, const char* name, float fallback);
bool flag(int scope, const char* name);
// The detail's two text fonts: the catalogue's "articleDetailPreviewFontTitle" (else the system font of the label
// font size) and "articleDetailPreviewFont" (else the system font of the system font size).
platform::UIFontPtr previewTitleFont();
platform::UIFontPtr previewFont();
// The grouped section headers of the detail and the content pages, in the shop's "tableSectionTitle" and
// "tableSectionTitleShadow" where configured.
std::shared_ptr<ZDRGroupedTableViewHeaderFactory> sectionHeaderFactory();

std::shared_ptr<const RShop> shop();
// The local user of the screen's store services; none without them.
std::shared_ptr<User> localUser(const ScreenServices& services);
// The user's preferred warehouse: its index among the shop's warehouses (the records' warehouse choice, the
// one warehouse prices follow): 0 while the remote user is not loaded, with one warehouse, or when the user's
// default is not found.
uint32_t preferredWarehouseIndex();

// The object under the key of a navigator query when it is a T; none otherwise.
template <class T>
std::shared_ptr<T> queryObject(const platform::NavigatorQuery& query, const char* key) {
    auto it = query.find(key);
    if (it == query.end() || !it->second.isObject()) return nullptr;
    return std::dynamic_pointer_cast<T>(it->second.object());
}

}  // namespace detaillook
