#pragma once
#include <memory>
#include <utility>
#include "platform/Mutex.h"

namespace platform {

// One process-wide instance behind its lock, replaced whole. The instance let go by a replacement is released
// outside the lock (its destructor may take locks of its own).
template <class T>
class SharedSlot {
public:
    std::shared_ptr<T> get() const {
        MutexLock lock(mutex_);
        return instance_;
    }
    void set(std::shared_ptr<T> next) {
        std::shared_ptr<T> old;
        {
            MutexLock lock(mutex_);
            old = std::exchange(instance_, std::move(next));
        }
    }

private:
    mutable Mutex mutex_;
    std::shared_ptr<T> instance_ SC_GUARDED_BY(mutex_);
};

// Installs an instance of T (through T::setShared) for the lifetime of a scope and restores the one before
// (tests).
template <class T>
class ScopedShared {
public:
    explicit ScopedShared(std::shared_ptr<T> instance) : previous_(T::shared()) { T::setShared(std::move(instance)); }
    ~ScopedShared() { T::setShared(std::move(previous_)); }
    ScopedShared(const ScopedShared&) = delete;
    ScopedShared& operator=(const ScopedShared&) = delete;

private:
    std::shared_ptr<T> previous_;
};

}  // namespace platform
