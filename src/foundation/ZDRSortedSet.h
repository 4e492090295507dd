#pragma once
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>

// Ordered sets of elements (usually pointers, not owned) under a caller's comparison, which
// answers whether the first element sorts before the second. ZDRSortedSet keeps one of the elements that
// compare the same (the first added); ZDRSortedMultiset keeps them all, a new one after those equal to it.
// first, last, removeFirst and removeLast are called only on a set that is not empty.
template <class T, class Container>
class ZDRSortedSetBase {
public:
    using Less = std::function<bool(const T&, const T&)>;
    // initWithCmp:
    explicit ZDRSortedSetBase(Less less) : set_(std::move(less)) {}

    void add(const T& element) { set_.insert(element); }
    const T& first() const { return *set_.begin(); }
    const T& last() const { return *set_.rbegin(); }
    T removeFirst() {
        T v = *set_.begin();
        set_.erase(set_.begin());
        return v;
    }
    T removeLast() {
        auto it = std::prev(set_.end());
        T v = *it;
        set_.erase(it);
        return v;
    }
    uint32_t count() const { return uint32_t(set_.size()); }
    void clear() { set_.clear(); }
    auto begin() const { return set_.begin(); }
    auto end() const { return set_.end(); }

private:
    Container set_;
};

template <class T>
using ZDRSortedSet = ZDRSortedSetBase<T, std::set<T, std::function<bool(const T&, const T&)>>>;
template <class T>
using ZDRSortedMultiset = ZDRSortedSetBase<T, std::multiset<T, std::function<bool(const T&, const T&)>>>;
