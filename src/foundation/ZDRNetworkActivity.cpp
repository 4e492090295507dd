#include "foundation/ZDRNetworkActivity.h"
#include <mutex>
#include "platform/RunLoop.h"

namespace {
struct State {
    std::mutex mutex;
    int32_t count = 0;
    bool visible = false;
    std::function<void(bool)> handler;
};
State& state() {
    static State* s = new State();  // used by tasks that may run while the process exits
    return *s;
}
}  // namespace

void ZDRNetworkActivity::startActivity() {
    bool wasIdle;
    {
        std::lock_guard lock(state().mutex);
        wasIdle = state().count++ == 0;
    }
    if (wasIdle) evaluate();
}

void ZDRNetworkActivity::endActivity() {
    bool last;
    {
        std::lock_guard lock(state().mutex);
        last = state().count <= 1;
        state().count = last ? 0 : state().count - 1;
    }
    if (last) evaluateDelayed();
}

void ZDRNetworkActivity::reset() {
    {
        std::lock_guard lock(state().mutex);
        state().count = 0;
    }
    evaluate();
}

int32_t ZDRNetworkActivity::count() {
    std::lock_guard lock(state().mutex);
    return state().count;
}

bool ZDRNetworkActivity::indicatorVisible() {
    std::lock_guard lock(state().mutex);
    return state().visible;
}

void ZDRNetworkActivity::setIndicatorHandler(std::function<void(bool)> handler) {
    std::lock_guard lock(state().mutex);
    state().handler = std::move(handler);
}

void ZDRNetworkActivity::evaluateDelayed() {
    auto main = platform::RunLoop::main();
    if (platform::RunLoop::isMainThread())
        main->postDelayed([] { evaluate(); }, platform::Clock::fromSeconds(1.0));
    else  // the second counts from when the main thread takes it
        main->post([] { evaluateDelayed(); });
}

void ZDRNetworkActivity::evaluate() {
    if (!platform::RunLoop::isMainThread()) {
        platform::RunLoop::main()->post([] { evaluate(); });
        return;
    }
    std::function<void(bool)> handler;
    bool show;
    {
        std::lock_guard lock(state().mutex);
        show = state().count > 0;
        if (show == state().visible) return;
        state().visible = show;
        handler = state().handler;
    }
    if (handler) handler(show);
}
