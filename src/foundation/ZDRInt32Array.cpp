/*
 * Bodies of the growable integer array template, built here for 32-bit and 64-bit values. Methods
 * that take an index compare it with the current count before they touch the vector, and
 * outOfRange throws, so a refused call leaves the array as it was.
 */
#include "foundation/ZDRInt32Array.h"
#include <algorithm>
#include <string>
#include "platform/Exception.h"
#include "platform/Value.h"

namespace {
[[noreturn]] void outOfRange(uint32_t index, size_t count) {
    throw platform::Exception(platform::kRangeException, "index " + std::to_string(index) + " beyond bounds [0 .. " +
                                                             std::to_string(count) + ")");
}
}  // namespace

template <class T>
ZDRIntArrayT<T>::ZDRIntArrayT(std::initializer_list<T> values) {
    for (T v : values) {
        // The mark has all bits set: {7, 9, kEnd, 5} stores 7 and 9.
        if (v == kEnd) break;
        values_.push_back(v);
    }
}

template <class T>
void ZDRIntArrayT<T>::insertObject(T value, uint32_t index) {
    // An index equal to the count is allowed here and appends; the other index checks refuse it.
    if (index > values_.size()) outOfRange(index, values_.size());
    values_.insert(values_.begin() + index, value);
}

template <class T>
void ZDRIntArrayT<T>::setObject(T value, uint32_t index) {
    if (index >= values_.size()) outOfRange(index, values_.size());
    values_[index] = value;
}

template <class T>
T ZDRIntArrayT<T>::objectAtIndex(uint32_t index) const {
    if (index >= values_.size()) outOfRange(index, values_.size());
    return values_[index];
}

template <class T>
bool ZDRIntArrayT<T>::containsObject(T value) const {
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

template <class T>
bool ZDRIntArrayT<T>::removeObject(T value) {
    auto it = std::find(values_.begin(), values_.end(), value);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

template <class T>
void ZDRIntArrayT<T>::removeObjectAtIndex(uint32_t index) {
    if (index >= values_.size()) outOfRange(index, values_.size());
    values_.erase(values_.begin() + index);
}

ZDRInt32Array ZDRInt32Array::withArray(const std::vector<platform::Value>& numbers) {
    ZDRInt32Array array;
    // addObject does not look for the end mark, so -1, which becomes 4294967295, is stored like
    // any other number.
    for (const auto& n : numbers) array.addObject(uint32_t(n.toInt()));
    return array;
}

template class ZDRIntArrayT<uint32_t>;
template class ZDRIntArrayT<uint64_t>;
