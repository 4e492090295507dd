/*
 * Holds a section's ordered keys and caches values for those that have one, so a key may be listed
 * without a value.
 */
#include "toolkit/SectionData.h"

void SectionData::setKeys(std::vector<Key> keys, const std::vector<Value>* values) {
    keySet_.reset();
    decltype(valueByKey_) cache;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Key& key = keys[i];
        if (!key) continue;
        auto old = valueByKey_.find(key);
        // A cached value wins over the one passed: with A cached, keys {A, B} and values {x, y}
        // leave A its old value and give B y.
        if (old != valueByKey_.end() && old->second) cache[key] = old->second;
        else if (values && i < values->size() && (*values)[i]) cache[key] = (*values)[i];
    }
    keys_ = std::move(keys);
    valueByKey_ = std::move(cache);
}

bool SectionData::containsKey(const Key& key) const {
    if (!key) return false;
    // Built on the first lookup; setKeys and clear drop it, or it would answer for the old keys.
    if (!keySet_) keySet_ = std::make_unique<std::unordered_set<Key, ZDRIdentHash, KeyEqual>>(keys_.begin(), keys_.end());
    return keySet_->count(key) > 0;
}

SectionData::Value SectionData::valForKey(const Key& key) const {
    if (!key) return nullptr;
    auto it = valueByKey_.find(key);
    return it == valueByKey_.end() ? nullptr : it->second;
}

void SectionData::setVal(Value value, const Key& key) {
    // The cache holds values of listed keys only.
    if (!key || !value || !containsKey(key)) return;
    valueByKey_[key] = std::move(value);
}

void SectionData::clear() {
    keys_.clear();
    valueByKey_.clear();
    keySet_.reset();
}
