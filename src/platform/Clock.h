#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "platform/Mutex.h"
#include "platform/Subscription.h"

namespace platform {

// The time source of run loops: timers and delayed tasks measure against it. The default is the system's
// steady clock (never the wall clock, so a changed system time neither fires nor stalls timers); tests put a
// ManualClock in its place and move time on themselves.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    using WallTimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // The calendar time, for what is stored or sent with a date (write times, refresh ages). The default is
    // the system's wall clock; a manual clock moves it together with now().
    virtual WallTimePoint wallNow() const { return std::chrono::system_clock::now(); }
    // wallNow() as whole seconds since 1970, as the stores keep them (0 before 1970, saturated after 2106).
    uint32_t secondsSince1970() const;
    // True when time only moves by advance(): waiting for a deadline then means waiting for a wake-up, not for
    // real time to pass.
    virtual bool isManual() const { return false; }

    // Called whenever manual time moves, until the handle is reset (a listener removed while time moves is not
    // called after its removal). A steady clock never calls it and answers an empty handle.
    using Listener = std::function<void()>;
    [[nodiscard]] virtual Subscription addListener(Listener) { return {}; }

    // The steady clock shared by everything that was given no other clock.
    static std::shared_ptr<Clock> steady();
    // The clock new run loops start with: the steady clock unless a test installed another. Passing none
    // restores the steady clock.
    static std::shared_ptr<Clock> defaultClock();
    static void setDefaultClock(std::shared_ptr<Clock> clock);

    // Seconds as the system keeps them (64-bit floating point) to a clock duration; negative gives zero.
    static Duration fromSeconds(double seconds);
    static double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }
};

// A clock that stands still until the test advances it. Advancing wakes every run loop that uses the clock, so
// timers and delayed tasks that became due fire on the loops' next turn, in deadline order.
class ManualClock : public Clock {
public:
    // Starts at an arbitrary fixed point, far enough from the epoch that deadlines in the past stay valid.
    ManualClock();
    TimePoint now() const override { return TimePoint(Duration(now_.load())); }
    // The wall time starts at a fixed date (2023-11-14 22:13:20 UTC, 1,700,000,000 s) and moves with advance().
    WallTimePoint wallNow() const override;
    // Sets the wall time; now() is left where it is.
    void setWallTime(WallTimePoint wall);
    void setSecondsSince1970(uint32_t seconds) { setWallTime(WallTimePoint(std::chrono::seconds(seconds))); }
    bool isManual() const override { return true; }
    void advance(Duration d);
    void advanceSeconds(double seconds) { advance(fromSeconds(seconds)); }

    [[nodiscard]] Subscription addListener(Listener listener) override;

private:
    struct ListenerEntry {
        Listener call;
        std::atomic<bool> removed{false};
    };
    // Shared with the handles, which may outlive the clock.
    struct Listeners {
        platform::Mutex mutex;
        std::vector<std::shared_ptr<ListenerEntry>> entries SC_GUARDED_BY(mutex);
    };

    std::atomic<Duration::rep> now_;
    std::atomic<Duration::rep> wallOffset_;  // wall time since 1970 minus now()
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

}  // namespace platform
