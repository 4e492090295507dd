/*
 * Joins the shop and application binding types into one list and finds a type by class name
 * through a hash table, built from that list at the first lookup and kept afterwards.
 */
#include <unordered_map>
#include "config/ApplicationConfigurationBinding.h"
#include "config/ShopConfigurationBinding.h"

namespace config {
namespace {

const std::unordered_map<std::string_view, const BindingType*>& registry() {
    static const auto table = [] {
        std::unordered_map<std::string_view, const BindingType*> t;
        // emplace keeps the first entry for a name, so a shop type wins over an application type
        // with the same class name.
        for (auto* type : allBindingTypes()) t.emplace(type->className, type);
        return t;
    }();
    return table;
}

}  // namespace

std::vector<const BindingType*> allBindingTypes() {
    auto types = shopConfigurationBindingTypes();
    for (auto* t : applicationConfigurationBindingTypes()) types.push_back(t);
    return types;
}

const BindingType* findBindingType(std::string_view className) {
    auto& table = registry();
    auto it = table.find(className);
    return it == table.end() ? nullptr : it->second;
}

}  // namespace config
