#pragma once
#include <atomic>
#include <thread>

// A test-and-test-and-set spin lock for the very short critical sections of the actor runtime (queue indexes,
// a command's delegate stack). After a short spin it yields, so a holder that lost its time slice gets it back.
class ZDRSpinLock {
public:
    void lock() noexcept {
        for (unsigned spins = 0;; ++spins) {
            if (!locked_.exchange(true, std::memory_order_acquire)) return;
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins > 64) std::this_thread::yield();
            }
        }
    }
    bool try_lock() noexcept {
        return !locked_.load(std::memory_order_relaxed) && !locked_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};
