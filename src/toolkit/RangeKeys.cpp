/*
 * Compares two key lists position by position, by value and not by pointer, with null equal only
 * to null.
 */
#include "toolkit/RangeKeys.h"

bool RangeKeys::isEqualKeys(const std::vector<ZDRIdentPtr>& keys) const {
    if (keys.size() != keys_.size()) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& a = keys[i];
        const auto& b = keys_[i];
        if (!a || !b) {
            if (a || b) return false;
            continue;
        }
        if (!(*a == *b)) return false;
    }
    return true;
}
