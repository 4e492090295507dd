#include "engine/actors/ZDRBgRelease.h"
#include <exception>
#include <string>
#include <system_error>
#include "foundation/ZDRThread.h"
#include "platform/Log.h"
#include "platform/Thread.h"
#include "platform/Mutex.h"
#include "platform/RunLoop.h"

void ZDRDestructionSignal::signal() {
    {
        platform::MutexLock lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_all();
}

bool ZDRDestructionSignal::isSignalled() const {
    platform::MutexLock lock(mutex_);
    return signalled_;
}

void ZDRDestructionSignal::wait() const {
    platform::MutexLock lock(mutex_);
    while (!signalled_) cv_.wait(lock);
}

bool ZDRDestructionSignal::waitFor(std::chrono::milliseconds timeout) const {
    platform::MutexLock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this]() SC_REQUIRES(mutex_) { return signalled_; });
}

bool isBgReleaseThread() { return platform::Thread::currentName() == kZDRBgReleaseThreadName; }

namespace {
void runRelease(const std::function<void()>& release) {
    try {
        release();
    } catch (const std::exception& e) {
        SC_LOG_ERR(std::string("Last release failed: ") + e.what());
    } catch (...) {
        SC_LOG_ERR("Last release failed");
    }
}
}  // namespace

void performBgRelease(std::function<void()> release) {
    if (isBgReleaseThread()) {
        runRelease(release);
        return;
    }
    // Shared, so that the release is still at hand when no thread can be started.
    auto pending = std::make_shared<std::function<void()>>(std::move(release));
    try {
        // A new thread every time; the posted task keeps it alive until the release has run, then it ends.
        bool posted = ZDRThread::threadWithName(kZDRBgReleaseThreadName)->performOnTarget([pending] {
            runRelease(*pending);
            *pending = nullptr;  // anything the callable held goes here too, still on this thread
        });
        if (!posted) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    } catch (const std::system_error& e) {
        // Out of threads: destroying here is the lesser evil (destructors never join the current thread).
        SC_LOG_ERR(std::string("Cannot start a bgrelease thread: ") + e.what());
        runRelease(*pending);
        *pending = nullptr;
    }
}

void releaseOffWorker(std::shared_ptr<const void> held) {
    if (!held) return;
    if (platform::RunLoop::isMainThread() || isBgReleaseThread()) {
        held.reset();
        return;
    }
    performBgRelease([held = std::move(held)]() mutable { held.reset(); });
}
