#pragma once
// Planted for the CTest threads.prefix_hides_nothing: an inline function that writes a guarded member without its
// mutex, in a header every source of the library "loose" includes first. The library's prefix does not compile,
// and each source is checked without it and named.
#include "platform/Mutex.h"

class Loose {
public:
    void bump() { ++count_; }

private:
    platform::Mutex mutex_;
    int count_ SC_GUARDED_BY(mutex_) = 0;
};
