#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/Value.h"

// Coalesces calls that may come from any thread into at most one call of a target on the main thread per
// minimum interval, handing the target everything collected in between, in arrival order.
// Mode 0 measures the interval from the start of the previous call, mode 1 from its end. The first `skip` due
// calls of the object's life are postponed by one more interval each.
// Time is the main run loop's clock, so tests drive it with a manual clock.
class ZDRThrottlingInvocation : public std::enable_shared_from_this<ZDRThrottlingInvocation> {
public:
    using Target = std::function<void(const std::vector<platform::Value>&)>;
    enum Mode : int32_t { FromStart = 0, FromEnd = 1 };

    static std::shared_ptr<ZDRThrottlingInvocation> make(double minimumInterval, int32_t mode);

    // Sets or (with an empty function) clears what is called. The owner clears it before it goes; a call
    // already scheduled then calls nothing.
    void setTarget(Target target);
    void setSkipNInvocations(int32_t count);

    // From any thread: collects the object (none stands for a missing one) and makes sure one call is
    // scheduled on the main thread. Ignored while no target is set.
    void invokeWithObject(platform::Value object = {});

    // Main thread: runs the call now when due, else schedules it.
    void invokeOrDelay();
    // Main thread: calls the target with what was collected.
    void invokeNow();

    int32_t countSkipped() const;

private:
    ZDRThrottlingInvocation(double interval, int32_t mode) : interval_(interval), mode_(mode) {}
    double nowSeconds() const;

    mutable platform::Mutex mutex_;
    Target target_ SC_GUARDED_BY(mutex_);
    int32_t skip_ SC_GUARDED_BY(mutex_) = 0;
    std::vector<platform::Value> objects_ SC_GUARDED_BY(mutex_);
    bool invocationPending_ SC_GUARDED_BY(mutex_) = false;
    const double interval_;
    const int32_t mode_;
    std::optional<double> lastInvocation_ SC_GUARDED_BY(mutex_);  // none before the first call: the first call is due at once
    int32_t countSkipped_ = 0;
};
