/*
 * Keeps equal-sized records packed in one malloc block and finds them by byte offset. Addresses
 * from elementAtIndex point into that block, so removing an earlier record puts a different one
 * behind them.
 */
#include "foundation/ZDRCArray.h"
#include <cstdlib>
#include <cstring>
#include <new>

ZDRCArray::ZDRCArray(uint32_t elementSize, uint32_t capacity) : elementSize_(elementSize), capacity_(capacity) {
    size_t bytes = size_t(elementSize) * capacity;
    data_ = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!data_) throw std::bad_alloc();
}

ZDRCArray::~ZDRCArray() { std::free(data_); }

bool ZDRCArray::addLast(const void* element) {
    if (count_ >= capacity_) return false;
    std::memcpy(data_ + size_t(count_) * elementSize_, element, elementSize_);
    ++count_;
    return true;
}

void* ZDRCArray::elementAtIndex(uint32_t index) const {
    if (index >= count_) return nullptr;
    return data_ + size_t(index) * elementSize_;
}

void ZDRCArray::removeElementAtIndex(uint32_t index) {
    if (index >= count_) return;
    // With 4 records, removing index 1 moves records 2 and 3 down one place; the ranges overlap,
    // hence memmove.
    std::memmove(data_ + size_t(index) * elementSize_, data_ + size_t(index + 1) * elementSize_,
                 size_t(count_ - index - 1) * elementSize_);
    --count_;
}
