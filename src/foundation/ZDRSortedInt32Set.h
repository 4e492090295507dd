#pragma once
#include <cstdint>
#include <set>

// An ordered set of distinct u32 values (a balanced search tree), ascending, compared as
// unsigned. first, last, removeFirst and removeLast are called only on a set that is not empty.
class ZDRSortedInt32Set {
public:
    // Nothing happens when the value is there already.
    void add(uint32_t value) { set_.insert(value); }
    uint32_t first() const { return *set_.begin(); }
    uint32_t last() const { return *set_.rbegin(); }
    uint32_t removeFirst() {
        uint32_t v = first();
        set_.erase(set_.begin());
        return v;
    }
    uint32_t removeLast() {
        uint32_t v = last();
        set_.erase(std::prev(set_.end()));
        return v;
    }
    uint32_t count() const { return uint32_t(set_.size()); }
    void clear() { set_.clear(); }
    bool contains(uint32_t value) const { return set_.count(value) != 0; }

private:
    std::set<uint32_t> set_;
};
