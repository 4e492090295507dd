#pragma once
#include <chrono>
#include <condition_variable>
#include "platform/Mutex.h"

// A one-shot event that threads can wait for. Once signalled it stays signalled; there is no reset.
class ZDROneTimeEvent {
public:
    // Notifies under the lock, so a waiter that has returned may destroy the event at once.
    void signalEvent() {
        platform::MutexLock lock(mutex_);
        signalled_ = true;
        cv_.notify_all();
    }
    void awaitEvent() {
        platform::MutexLock lock(mutex_);
        while (!signalled_) cv_.wait(lock);
    }
    // False when the time passed before the event was signalled.
    bool awaitEvent(std::chrono::nanoseconds timeout) {
        platform::MutexLock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&]() SC_REQUIRES(mutex_) { return signalled_; });
    }
    bool isSignalled() const {
        platform::MutexLock lock(mutex_);
        return signalled_;
    }

private:
    mutable platform::Mutex mutex_;
    std::condition_variable_any cv_;
    bool signalled_ SC_GUARDED_BY(mutex_) = false;
};
