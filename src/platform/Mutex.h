#pragma once
#include <mutex>
#include "platform/ThreadAnnotations.h"

// The standard mutexes with the annotations clang's thread safety analysis reads (platform/ThreadAnnotations.h):
// members guarded by one of these are declared SC_GUARDED_BY(it), and the compiler checks every access. They
// cost what the standard ones cost. A condition variable waits on them as std::condition_variable_any does on
// any lock (its predicate declared SC_REQUIRES(the mutex)).

namespace platform {

class SC_CAPABILITY("mutex") Mutex {
public:
    void lock() SC_ACQUIRE() { mutex_.lock(); }
    void unlock() SC_RELEASE() { mutex_.unlock(); }
    bool try_lock() SC_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    std::mutex mutex_;
};

class SC_CAPABILITY("mutex") RecursiveMutex {
public:
    void lock() SC_ACQUIRE() { mutex_.lock(); }
    void unlock() SC_RELEASE() { mutex_.unlock(); }
    bool try_lock() SC_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a mutex for its scope, as std::lock_guard does; unlock() and lock() let a waiting condition variable
// (std::condition_variable_any) release it and take it back.
template <class M>
class SC_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(M& mutex) SC_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() SC_RELEASE() {
        if (locked_) mutex_.unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void lock() SC_ACQUIRE() {
        mutex_.lock();
        locked_ = true;
    }
    void unlock() SC_RELEASE() {
        locked_ = false;
        mutex_.unlock();
    }

private:
    M& mutex_;
    bool locked_ = true;
};

}  // namespace platform
