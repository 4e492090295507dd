#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

// A one-shot event that threads can wait for. Once signalled it stays signalled; there is no reset.
class ZDROneTimeEvent {
public:
    // Notifies under the lock, so a waiter that has returned may destroy the event at once.
    void signalEvent() {
        std::lock_guard lock(mutex_);
        signalled_ = true;
        cv_.notify_all();
    }
    void awaitEvent() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return signalled_; });
    }
    // False when the time passed before the event was signalled.
    bool awaitEvent(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return signalled_; });
    }
    bool isSignalled() const {
        std::lock_guard lock(mutex_);
        return signalled_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};
