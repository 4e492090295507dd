#include "engine/actors/ZDRSpinLock.h"
#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
// CPU time the thread has used so far.
std::chrono::nanoseconds cpuTimeOf(pthread_t thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0) return {};
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}
}  // namespace

// Threads taking turns at a counter under the lock, some of them preempted while they hold it: no increment
// is lost and every waiter gets the lock in the end.
TEST(SpinLock, ExcludesAndLetsEveryWaiterIn) {
    ZDRSpinLock lock;
    uint64_t counter = 0;
    constexpr int kThreads = 6, kRounds = 20000;
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard guard(lock);
                ++counter;
                if (i % 4096 == 0) std::this_thread::sleep_for(100us);  // a holder that is not running
            }
        });
    threads.clear();
    EXPECT_EQ(counter, uint64_t(kThreads) * kRounds);
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
}

// A thread that finds the lock held for long sleeps until it is let go: it takes next to no processor time
// meanwhile (a waiter that yields in a loop took as much as it was given, taking it from busy threads and from
// the holder it waits for).
TEST(SpinLock, AWaiterParksWhileTheHolderKeepsTheLock) {
    ZDRSpinLock lock;
    lock.lock();
    std::atomic<bool> started{false}, got{false};
    std::thread waiter([&] {
        started = true;
        lock.lock();
        got = true;
        lock.unlock();
    });
    while (!started) std::this_thread::yield();
    const auto before = cpuTimeOf(waiter.native_handle());
    std::this_thread::sleep_for(200ms);
    const auto used = cpuTimeOf(waiter.native_handle()) - before;
    EXPECT_FALSE(got.load());
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_LT(used, 20ms) << "the waiter used " << std::chrono::duration<double, std::milli>(used).count()
                          << " ms of processor time in 200 ms";
}
