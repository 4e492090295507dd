/*
 * Keeps a locked count of activities and brings the visible flag in line with it on the main
 * thread. Starts and ends change the count and ask for a comparison only when it leaves or reaches
 * zero; the comparison reads the count afresh, so a delayed one finds nothing to do if work has
 * resumed.
 */
#include "foundation/ZDRNetworkActivity.h"
#include "platform/MainLoop.h"
#include "platform/Mutex.h"
#include "platform/RunLoop.h"

namespace {
struct State {
    platform::Mutex mutex;
    int32_t count SC_GUARDED_BY(mutex) = 0;
    bool visible SC_GUARDED_BY(mutex) = false;
    std::function<void(bool)> handler SC_GUARDED_BY(mutex);
};
State& state() {
    static State* s = new State();  // used by tasks that may run while the process exits
    return *s;
}
}  // namespace

void ZDRNetworkActivity::startActivity() {
    bool wasIdle;
    {
        platform::MutexLock lock(state().mutex);
        wasIdle = state().count++ == 0;
    }
    // Called after the lock is released, since evaluate() takes the same mutex.
    if (wasIdle) evaluate();
}

void ZDRNetworkActivity::endActivity() {
    bool last;
    {
        platform::MutexLock lock(state().mutex);
        // Covers the last end and an unmatched one alike: 3 becomes 2, while 1 and 0 both become
        // 0.
        last = state().count <= 1;
        state().count = last ? 0 : state().count - 1;
    }
    if (last) evaluateDelayed();
}

void ZDRNetworkActivity::reset() {
    {
        platform::MutexLock lock(state().mutex);
        state().count = 0;
    }
    evaluate();
}

int32_t ZDRNetworkActivity::count() {
    platform::MutexLock lock(state().mutex);
    return state().count;
}

bool ZDRNetworkActivity::indicatorVisible() {
    platform::MutexLock lock(state().mutex);
    return state().visible;
}

void ZDRNetworkActivity::setIndicatorHandler(std::function<void(bool)> handler) {
    platform::MutexLock lock(state().mutex);
    state().handler = std::move(handler);
}

void ZDRNetworkActivity::evaluateDelayed() {
    if (platform::RunLoop::isMainThread())
        platform::MainLoop::postDelayed([] { evaluate(); }, platform::Clock::fromSeconds(1.0));
    else  // the second counts from when the main thread takes it
        platform::MainLoop::post([] { evaluateDelayed(); });
}

void ZDRNetworkActivity::evaluate() {
    if (!platform::RunLoop::isMainThread()) {
        platform::MainLoop::post([] { evaluate(); });
        return;
    }
    std::function<void(bool)> handler;
    bool show;
    {
        platform::MutexLock lock(state().mutex);
        show = state().count > 0;
        // Without a change the handler is not called, so repeated or late comparisons do no harm.
        if (show == state().visible) return;
        state().visible = show;
        // The handler is copied under the lock and called outside it, so it may call back into
        // this class without blocking on the mutex.
        handler = state().handler;
    }
    if (handler) handler(show);
}
