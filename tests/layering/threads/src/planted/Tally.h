#pragma once
// Planted for the CTest threads.prefix_hides_nothing: a guarded member read and written correctly, included
// first by every source of the library "tidy", so the check precompiles it for them.
#include <string>

#include "platform/Mutex.h"

class Tally {
public:
    void add(int amount) {
        platform::MutexLock<platform::Mutex> lock(mutex_);
        total_ += amount;
    }
    int total() {
        platform::MutexLock<platform::Mutex> lock(mutex_);
        return total_;
    }

private:
    platform::Mutex mutex_;
    int total_ SC_GUARDED_BY(mutex_) = 0;
};
