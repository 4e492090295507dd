/*
 * Gives department names icon paths from a list of patterns by smallest edit distance, comparing
 * both sides in normalized form. A pattern is used up by the name that takes it, so results depend
 * on the order in which names are asked for; names already answered are remembered.
 */
#include "screens/catalog/DepartmentIconOverride.h"
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include "foundation/ZDRStringAdditions.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "toolkit/ListShopConfig.h"
#include "platform/ThreadChecker.h"

DepartmentIconOverride::DepartmentIconOverride(uint32_t shopId) {
    auto config = ListShopConfig::get();
    bool found = false;
    std::string listName = config ? config->getString(config::kScopeShop, "tldIconOverridePlist", &found) : std::string();
    // Each early return here leaves configured_ unset, and lookups then give no path.
    if (!found || listName.empty()) return;
    auto path = platform::Bundle::main()->pathForResource(listName, "");
    if (!path) {
        SC_LOG_WNG("department icon list " + listName + " is not in the bundle");
        return;
    }
    std::string error;
    auto list = platform::PropertyList::readFile(*path, &error);
    if (!list || !list->isDictionary()) {
        SC_LOG_WNG("department icon list " + listName + " cannot be read: " + error);
        return;
    }
    // The list's top level is keyed by the shop id in decimal digits.
    auto shop = list->dictionary().find(std::to_string(shopId));
    if (shop == list->dictionary().end() || !shop->second.isDictionary()) return;
    takePatterns(shop->second.dictionary());
}

std::shared_ptr<DepartmentIconOverride> DepartmentIconOverride::withPatterns(const platform::Value::Dictionary& patterns) {
    std::shared_ptr<DepartmentIconOverride> made(new DepartmentIconOverride());
    made->takePatterns(patterns);
    return made;
}

void DepartmentIconOverride::takePatterns(const platform::Value::Dictionary& patterns) {
    configured_ = true;
    // Patterns that normalize alike share one entry, and the one read last wins.
    for (const auto& [pattern, path] : patterns)
        if (path.isString()) patternToPath_[normalizeString(pattern)] = path.string();
}

std::string DepartmentIconOverride::normalizeString(std::string_view text) {
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    lower.toLower();
    icu::UnicodeString letters;
    for (int32_t i = 0; i < lower.length(); ++i) {
        char16_t unit = lower.charAt(i);
        // Only letters and combining marks stay: "Home & Garden 2" becomes "homegarden".
        if (U_GET_GC_MASK(unit) & (U_GC_L_MASK | U_GC_M_MASK)) letters.append(unit);
    }
    std::string out;
    letters.toUTF8String(out);
    return out;
}

std::optional<std::string> DepartmentIconOverride::iconPathForName(const std::string& name) {
    SC_ASSERT_MAIN_THREAD();
    // Asked first, because the pattern behind an earlier answer is gone. The key is the raw name,
    // so "Shoes" and "shoes" each take a pattern.
    if (auto known = nameToPath_.find(name); known != nameToPath_.end()) return known->second;
    if (!configured_ || patternToPath_.empty()) return std::nullopt;
    const std::string normalized = normalizeString(name);
    auto best = patternToPath_.end();
    uint32_t bestDistance = 0;
    for (auto it = patternToPath_.begin(); it != patternToPath_.end(); ++it) {
        uint32_t distance = ZDRAdditions::levenshteinDistanceToString(it->first, normalized);
        // No distance is too large, so some pattern is taken while any remain; on a tie the first
        // one met stays.
        if (best == patternToPath_.end() || distance < bestDistance) {
            best = it;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    // Copied before the erase below invalidates best. With patterns "shoes" and "shirts", the name
    // "Shoe" takes "shoes" (distance 1 against 4), and the next new name gets the path of
    // "shirts", whatever it is.
    std::string path = best->second;
    nameToPath_[name] = path;
    patternToPath_.erase(best);
    return path;
}

std::string DepartmentIconOverride::iconPathForDepartmentName(const std::string& name) {
    return iconPathForName(name).value_or(std::string());
}
