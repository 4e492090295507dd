#pragma once
#include <cstdint>

// A fixed array of plain records, copied in by value. One allocation at creation; it never grows.
class ZDRCArray {
public:
    // initWithElementSize:capacity: (std::bad_alloc when the storage cannot be had).
    ZDRCArray(uint32_t elementSize, uint32_t capacity);
    ZDRCArray(const ZDRCArray&) = delete;
    ZDRCArray& operator=(const ZDRCArray&) = delete;
    ~ZDRCArray();

    // Copies the element (elementSize bytes at the address) to the end; NO when the array is full.
    bool addLast(const void* element);
    // The element's address, or null when the index is not below count.
    void* elementAtIndex(uint32_t index) const;
    // Closes the gap by moving the later elements down; nothing for an index not below count.
    void removeElementAtIndex(uint32_t index);
    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t elementSize() const { return elementSize_; }

private:
    uint8_t* data_;
    uint32_t elementSize_;
    uint32_t capacity_;
    uint32_t count_ = 0;
};
