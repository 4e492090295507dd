#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>
#include "foundation/ZDRIdent.h"

// Values by record key in insertion order, with lookup by key. Keys compare as record keys do (ZDRIdent
// equality); setting an equal key again replaces the value and keeps the key's place. The payload type of
// the storage commands that carry many objects.
template <class V>
class ZDRKeyOrderedMap {
public:
    using Entry = std::pair<ZDRIdentPtr, V>;

    void set(ZDRIdentPtr key, V value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
    }
    // Adds every entry of the other map (later values win).
    void merge(const ZDRKeyOrderedMap& other) {
        for (const auto& [key, value] : other) set(key, value);
    }

    const V* find(const ZDRIdentPtr& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    V* find(const ZDRIdentPtr& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(const ZDRIdentPtr& key) const { return index_.count(key) != 0; }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    std::vector<ZDRIdentPtr> keys() const {
        std::vector<ZDRIdentPtr> keys;
        keys.reserve(entries_.size());
        for (const auto& entry : entries_) keys.push_back(entry.first);
        return keys;
    }

    // Reorders the entries by their keys (a stable sort with a "less" comparison).
    void sortKeys(const std::function<bool(const ZDRIdentPtr&, const ZDRIdentPtr&)>& less) {
        std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) { return less(a.first, b.first); });
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<ZDRIdentPtr, size_t, ZDRIdentHash, ZDRIdentEqual> index_;
};
