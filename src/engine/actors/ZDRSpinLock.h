#pragma once
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>

// The lock of the very short critical sections of the actor runtime (queue indexes, a command's delegate
// stack). Taking it spins briefly; a thread that still finds it taken then parks in the kernel until the
// holder lets go. It never yields in a loop: where the processors are shared with busy threads, a yield loop
// keeps the waiting thread runnable and takes time slices from the holder it waits for (the holder, preempted
// in its critical section, needs a processor to finish it).
//
// The lock word: 0 free, 1 taken, 2 taken and a thread parked (or about to park) on it. Only an unlock that
// finds 2 makes a system call, so an uncontended lock and unlock are two atomic operations.
class ZDRSpinLock {
public:
    void lock() noexcept {
        uint32_t expected = 0;
        if (state_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
        lockContended();
    }
    bool try_lock() noexcept {
        uint32_t expected = 0;
        return state_.load(std::memory_order_relaxed) == 0 &&
               state_.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    void unlock() noexcept {
        if (state_.exchange(0, std::memory_order_release) == 2) wakeOne();
    }

private:
    // Looks at a taken lock this many times before parking: a holder that runs lets go within a few hundred
    // cycles; one that does not (preempted) is waited for in the kernel.
    static constexpr unsigned kSpins = 100;

    void lockContended() noexcept {
        for (unsigned i = 0; i < kSpins; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#elif defined(__aarch64__)
            asm volatile("yield");
#endif
            uint32_t expected = 0;
            if (state_.load(std::memory_order_relaxed) == 0 &&
                state_.compare_exchange_strong(expected, 1, std::memory_order_acquire))
                return;
        }
        // Taken as "taken with a parked thread" from here on: whoever unlocks then wakes one parked thread,
        // which takes the lock as 2 again, since others may still be parked. A wait that returns early (the
        // word changed, a signal) only means one more look.
        while (state_.exchange(2, std::memory_order_acquire) != 0)
            ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state_), FUTEX_WAIT_PRIVATE, 2u, nullptr, nullptr, 0);
    }
    void wakeOne() noexcept {
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    std::atomic<uint32_t> state_{0};
};
