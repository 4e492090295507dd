/*
 * Gathers objects into a batch and hands it to the target, spacing the calls by interval_.
 * invokeWithObject appends under mutex_ and, for the first object of a batch, starts
 * invokeOrDelay, which runs invokeNow at once, posts it for later, or posts itself again while
 * skips remain. invokeNow takes the batch and lets the next one be scheduled. Posted closures hold
 * a shared_ptr, so the object outlives its pending work.
 */
#include "foundation/ZDRThrottlingInvocation.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/Mutex.h"

std::shared_ptr<ZDRThrottlingInvocation> ZDRThrottlingInvocation::make(double minimumInterval, int32_t mode) {
    return std::shared_ptr<ZDRThrottlingInvocation>(new ZDRThrottlingInvocation(minimumInterval, mode));
}

void ZDRThrottlingInvocation::setTarget(Target target) {
    platform::MutexLock lock(mutex_);
    target_ = std::move(target);
}

void ZDRThrottlingInvocation::setSkipNInvocations(int32_t count) {
    platform::MutexLock lock(mutex_);
    skip_ = count;
}

int32_t ZDRThrottlingInvocation::countSkipped() const {
    platform::MutexLock lock(mutex_);
    return countSkipped_;
}

double ZDRThrottlingInvocation::nowSeconds() const {
    return platform::Clock::toSeconds(platform::MainLoop::now().time_since_epoch());
}

void ZDRThrottlingInvocation::invokeWithObject(platform::Value object) {
    {
        platform::MutexLock lock(mutex_);
        if (!target_) return;
        objects_.push_back(std::move(object));
        // The call already under way will take this object too; scheduling again could add a
        // second call with an empty batch.
        if (invocationPending_) return;
        invocationPending_ = true;
    }
    if (platform::RunLoop::isMainThread())
        invokeOrDelay();
    else
        platform::MainLoop::post([self = shared_from_this()] { self->invokeOrDelay(); });
}

void ZDRThrottlingInvocation::invokeOrDelay() {
    double remaining;
    bool skip = false;
    {
        platform::MutexLock lock(mutex_);
        // With interval_ 5, a last call at 100 and the time now 103, remaining is 5 - 3 = 2, so
        // invokeNow is posted 2 seconds ahead.
        remaining = lastInvocation_ ? interval_ - (nowSeconds() - *lastInvocation_) : 0;
        if (remaining <= 0 && countSkipped_ < skip_) {
            ++countSkipped_;
            skip = true;
        }
    }
    if (remaining > 0)
        platform::MainLoop::postDelayed([self = shared_from_this()] { self->invokeNow(); },
                                        platform::Clock::fromSeconds(remaining));
    else if (skip)
        platform::MainLoop::postDelayed([self = shared_from_this()] { self->invokeOrDelay(); },
                                        platform::Clock::fromSeconds(interval_));
    else
        invokeNow();
}

void ZDRThrottlingInvocation::invokeNow() {
    Target target;
    std::vector<platform::Value> objects;
    {
        platform::MutexLock lock(mutex_);
        target = target_;  // held for the call, outside the lock
        // Taking the batch and clearing the flag under one lock makes an object that arrives later
        // schedule a new call instead of being stranded.
        objects.swap(objects_);
        invocationPending_ = false;
        if (mode_ == FromStart) lastInvocation_ = nowSeconds();
    }
    if (target) target(objects);
    if (mode_ == FromEnd) {
        platform::MutexLock lock(mutex_);
        lastInvocation_ = nowSeconds();
    }
}
