#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "foundation/ZDRIdent.h"
#include "platform/Object.h"

// One section of a TableData: an ordered list of row keys and a cache of row values by key. A value is made
// only when its row is needed, and kept for as long as its key stays in the section, so that a list replaced
// by one that keeps some keys keeps their values too. The cache only ever holds values of keys in the list.
//
// Keys are record keys (ZDRIdentPtr) compared and hashed by value. Owned by its TableData; no lock, one thread
// (the owner's).
class SectionData {
public:
    using Key = ZDRIdentPtr;
    using Value = std::shared_ptr<platform::Object>;

    explicit SectionData(uint64_t sectionKey) : sectionKey_(sectionKey) {}

    uint64_t sectionKey() const { return sectionKey_; }
    const std::vector<Key>& keys() const { return keys_; }
    uint32_t count() const { return uint32_t(keys_.size()); }

    // Replaces the keys. For every new key the value cached for it before is kept; a key without one takes
    // the value at its position in `values` (one entry per key, null for none) when values are given. Values
    // of keys that left the section are let go.
    void setKeys(std::vector<Key> keys) { setKeys(std::move(keys), nullptr); }
    void setKeys(std::vector<Key> keys, const std::vector<Value>* values);
    bool containsKey(const Key& key) const;
    // The cached value, none when there is none.
    Value valForKey(const Key& key) const;
    void setVal(Value value, const Key& key);
    // Forgets keys and values.
    void clear();

private:
    struct KeyEqual {
        bool operator()(const Key& a, const Key& b) const { return a == b || (a && b && *a == *b); }
    };
    uint64_t sectionKey_;
    std::vector<Key> keys_;
    std::unordered_map<Key, Value, ZDRIdentHash, KeyEqual> valueByKey_;
    // Made from keys_ on the first membership test after a change.
    mutable std::unique_ptr<std::unordered_set<Key, ZDRIdentHash, KeyEqual>> keySet_;
};
