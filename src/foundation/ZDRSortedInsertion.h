#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

// Sorted insertion (NSMutableArray(SortedInsertion)): binary-search insertion into an array kept sorted by a
// comparison that an element answers with another object: negative (the element sorts before it), 0, or
// positive. An object goes in front of the elements that compare the same as it.
namespace ZDRSortedInsertion {

// The first index whose element does not sort before the object, searching [lo, end).
template <class T, class Compare>
size_t indexToInsert(const std::vector<T>& array, const T& object, Compare compare, size_t lo = 0) {
    size_t hi = array.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (compare(array[mid], object) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Inserts the object there and answers the index.
template <class T, class Compare>
size_t insertObject(std::vector<T>& array, T object, Compare compare) {
    size_t index = indexToInsert(array, object, compare);
    array.insert(array.begin() + ptrdiff_t(index), std::move(object));
    return index;
}

// Sorts the objects with the same comparison (stably), then inserts them one after the other, each search
// starting at the index of the previous insertion.
template <class T, class Compare>
void insertObjects(std::vector<T>& array, std::vector<T> objects, Compare compare) {
    std::stable_sort(objects.begin(), objects.end(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
    size_t lo = 0;
    for (auto& object : objects) {
        lo = indexToInsert(array, object, compare, lo);
        array.insert(array.begin() + ptrdiff_t(lo), std::move(object));
    }
}

}  // namespace ZDRSortedInsertion
