/*
 * Supplies the process-wide steady clock, a replaceable default clock and a manual clock whose
 * time is a stored counter. ManualClock keeps now_ and a wall offset, so advance() moves both
 * times with one addition. It then calls the listeners from a snapshot of the list, so one may be
 * added or removed while others run.
 */
#include "platform/Clock.h"
#include <cmath>
#include "platform/Mutex.h"

namespace platform {
namespace {

class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// Function-local statics are built on first use, so the default clock can be asked for while other
// globals are still being initialised.
platform::Mutex& defaultMutex() {
    static platform::Mutex m;
    return m;
}
std::shared_ptr<Clock>& defaultSlot() {
    static std::shared_ptr<Clock> slot;
    return slot;
}

}  // namespace

std::shared_ptr<Clock> Clock::steady() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

std::shared_ptr<Clock> Clock::defaultClock() {
    platform::MutexLock lock(defaultMutex());
    // The caller gets its own shared pointer, so a later setDefaultClock() leaves clocks already
    // handed out alone.
    return defaultSlot() ? defaultSlot() : steady();
}

void Clock::setDefaultClock(std::shared_ptr<Clock> clock) {
    platform::MutexLock lock(defaultMutex());
    defaultSlot() = std::move(clock);
}

Clock::Duration Clock::fromSeconds(double seconds) {
    if (!(seconds > 0)) return Duration::zero();  // also NaN
    // About 292 years of nanoseconds fit; anything beyond is "never" for our purposes.
    constexpr double kMax = 9.0e9;
    // Clamped before the cast: 9.0e9 s is 9.0e18 ns, just under the 64-bit limit of about 9.22e18,
    // while a larger value would overflow.
    if (seconds > kMax || std::isinf(seconds)) seconds = kMax;
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

uint32_t Clock::secondsSince1970() const {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wallNow().time_since_epoch()).count();
    if (seconds < 0) return 0;
    // Compared in 64 bits before narrowing, as 4294967296 would otherwise wrap to 0.
    if (seconds > int64_t(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(seconds);
}

ManualClock::ManualClock() : now_(std::chrono::duration_cast<Duration>(std::chrono::hours(24 * 365)).count()) {
    setWallTime(WallTimePoint(std::chrono::seconds(1700000000)));
}

Clock::WallTimePoint ManualClock::wallNow() const {
    return WallTimePoint(std::chrono::duration_cast<WallTimePoint::duration>(Duration(now_.load() + wallOffset_.load())));
}

void ManualClock::setWallTime(WallTimePoint wall) {
    // Only the difference is stored: with now_ at 31,536,000 s and a wall time of 1,700,000,000 s
    // the offset is 1,668,464,000 s.
    wallOffset_.store(std::chrono::duration_cast<Duration>(wall.time_since_epoch()).count() - now_.load());
}

void ManualClock::advance(Duration d) {
    // Zero or negative steps leave the time as it is, but the listeners are still called.
    if (d > Duration::zero()) now_.fetch_add(d.count());
    std::vector<std::shared_ptr<ListenerEntry>> toCall;
    {
        platform::MutexLock lock(listeners_->mutex);
        toCall = listeners_->entries;
    }
    // Called outside the lock: a listener takes its run loop's lock, and loops read now() under theirs.
    for (const auto& entry : toCall)
        if (!entry->removed) entry->call();
}

Subscription ManualClock::addListener(Listener listener) {
    if (!listener) return {};
    auto entry = std::make_shared<ListenerEntry>();
    entry->call = std::move(listener);
    {
        platform::MutexLock lock(listeners_->mutex);
        listeners_->entries.push_back(entry);
    }
    return Subscription([weakListeners = std::weak_ptr<Listeners>(listeners_), entry] {
        // Set before the entry leaves the list, so an advance() already working through its
        // snapshot skips this listener.
        entry->removed = true;
        auto listeners = weakListeners.lock();
        if (!listeners) return;
        platform::MutexLock lock(listeners->mutex);
        std::erase(listeners->entries, entry);
    });
}

}  // namespace platform
