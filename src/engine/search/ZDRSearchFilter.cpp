/*
 * Reduces a list of keys once to a sorted list of 32-bit ids, which the returned filter then owns
 * and searches by halving for each id it is asked about.
 */
#include "engine/search/ZDRSearchFilter.h"
#include <algorithm>

namespace {

std::shared_ptr<const std::vector<uint32_t>> sortedIds(const std::vector<ZDRIdentPtr>& keys) {
    std::vector<uint32_t> ids;
    ids.reserve(keys.size());
    for (const auto& key : keys) {
        uint32_t id = 0;
        // Null keys are skipped like keys without a 32-bit id, so the list may end up empty.
        if (key && ZDRSearchFilterUtil::id32OfKey(*key, id)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return std::make_shared<const std::vector<uint32_t>>(std::move(ids));
}

ZDRSearchFilterPtr makeSetFilter(const std::vector<ZDRIdentPtr>& keys, bool accepting) {
    auto ids = sortedIds(keys);
    // With ids {3, 7}, id 7 is found: true when accepting, false when excluding. An empty list
    // makes the first reject every id and the second take every id.
    auto accept = [ids, accepting](uint32_t id) { return std::binary_search(ids->begin(), ids->end(), id) == accepting; };
    return std::make_shared<const ZDRSearchFilterUtilFilter>(accept);
}

}  // namespace

bool ZDRSearchFilterUtil::id32OfKey(const ZDRIdent& key, uint32_t& id32) {
    if (auto* k = dynamic_cast<const ZDRIdent32*>(&key)) { id32 = k->id32(); return true; }
    if (auto* k = dynamic_cast<const ZDRIdent32WithArgs*>(&key)) { id32 = k->id32(); return true; }
    // `id32` is left untouched here.
    return false;
}

const ZDRSearchFilterPtr& ZDRSearchFilterUtil::filterAcceptAll() {
    // ZDRStringIndex::searchWithQuery recognises this filter by its address to take its faster
    // paths, so it must stay one object.
    static const ZDRSearchFilterPtr all = std::make_shared<const ZDRSearchFilterUtilFilter>([](uint32_t) { return true; });
    return all;
}

ZDRSearchFilterPtr ZDRSearchFilterUtil::filterAcceptIdents(const std::vector<ZDRIdentPtr>& keys) {
    return makeSetFilter(keys, true);
}

ZDRSearchFilterPtr ZDRSearchFilterUtil::filterExcludeIdents(const std::vector<ZDRIdentPtr>& keys) {
    return makeSetFilter(keys, false);
}
