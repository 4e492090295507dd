#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace platform {
class Value;
}

// Growable arrays of u32 (ZDRInt32Array) and u64 (ZDRInt64Array) values, plain numbers without
// an object per value. objectAtIndex and setObject check the index (platform::Exception kRangeException);
// so do insertObject and removeObjectAtIndex, so that a caller's wrong index is an exception, not memory damage.
template <class T>
class ZDRIntArrayT {
public:
    static constexpr T kEnd = T(~T(0));  // the end mark of initWithObjs:

    ZDRIntArrayT() = default;
    // initWithObjs: the values up to the end mark (which is not stored); a list without it is taken whole.
    ZDRIntArrayT(std::initializer_list<T> values);

    void addObject(T value) { values_.push_back(value); }
    // Index not above count.
    void insertObject(T value, uint32_t index);
    // Index below count.
    void setObject(T value, uint32_t index);
    T objectAtIndex(uint32_t index) const;
    bool containsObject(T value) const;
    // Removes the first occurrence; NO when the value is not there.
    bool removeObject(T value);
    void removeObjectAtIndex(uint32_t index);
    void removeAllObjects() { values_.clear(); }
    uint32_t count() const { return uint32_t(values_.size()); }

    // Enumeration over the values in order.
    typename std::vector<T>::const_iterator begin() const { return values_.begin(); }
    typename std::vector<T>::const_iterator end() const { return values_.end(); }
    const std::vector<T>& values() const { return values_; }
    bool operator==(const ZDRIntArrayT& o) const { return values_ == o.values_; }

private:
    std::vector<T> values_;
};

class ZDRInt32Array : public ZDRIntArrayT<uint32_t> {
public:
    using ZDRIntArrayT::ZDRIntArrayT;
    // initWithArray: each number as its u32 value (via Value::toInt).
    static ZDRInt32Array withArray(const std::vector<platform::Value>& numbers);
};

using ZDRInt64Array = ZDRIntArrayT<uint64_t>;

extern template class ZDRIntArrayT<uint32_t>;
extern template class ZDRIntArrayT<uint64_t>;
