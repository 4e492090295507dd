#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include "platform/RunLoop.h"

// Calls, made on any thread, for an object that lives on one run loop: a screen on the main loop, a loader on the
// main loop, an actor's helper on its own thread.
//
// Such an object may be locked, used and released on its loop's thread only. Locked on another thread, that
// thread may end up holding the last reference, and the object is then destroyed there, in the middle of the
// other thread's work. So these helpers carry the call and a weak pointer to the loop first and lock the pointer
// there: a target that has gone by then is simply not called, and no other thread ever holds it.
//
// The main loop is reached through platform::MainLoop (MainLoop.h), which is built on postTo; postTo itself
// serves objects that live on another thread's loop.

namespace platform {

namespace loopdelivery {
// Calls `call(target)`, or `call()` for a callable that takes nothing (a lambda that captured `this`).
template <class T, class F>
void invokeWith(T& target, F& call) {
    if constexpr (std::is_invocable_v<F&, T&>) call(target);
    else call();
}
}  // namespace loopdelivery

// Posts `call(target)` (or `call()`) to the loop; it runs there on a later turn when the target still exists
// then, and the target is held for the call's span. False (the call dropped) when the loop has ended.
template <class T, class F>
bool postTo(RunLoop& loop, std::weak_ptr<T> target, F&& call) {
    return loop.post([target = std::move(target), call = std::forward<F>(call)]() mutable {
        if (auto strong = target.lock()) loopdelivery::invokeWith(*strong, call);
    });
}

}  // namespace platform
