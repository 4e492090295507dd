#pragma once
#include <functional>
#include <memory>
#include <tuple>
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
// This is the one way to reach the main loop with a call for an object: `postTo(*RunLoop::main(), weak, call)`
// (ScreenViewController::postToMain for a screen). A task that needs no object is a plain RunLoop::post.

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

// Runs `call(target)` (or `call()`) at once when called on the loop's thread and the target exists, else as
// postTo does.
template <class T, class F>
void runOn(RunLoop& loop, std::weak_ptr<T> target, F&& call) {
    if (loop.isCurrent()) {
        if (auto strong = target.lock()) loopdelivery::invokeWith(*strong, call);
        return;
    }
    postTo(loop, std::move(target), std::forward<F>(call));
}

// A callback that a source may call on any thread: each call runs `call(target, args...)` on the loop while the
// target exists, at once when made on the loop's thread, else on a later turn with copies of the arguments
// (taken when the call is made). Args are the source's parameter types, given explicitly:
//     source.setCallback(platform::deliverOn<const Result&>(RunLoop::main(), weakScreen, &Screen::show));
// `call` is a callable taking (T&, Args...) or a member function of T.
template <class... Args, class T, class F>
std::function<void(Args...)> deliverOn(std::shared_ptr<RunLoop> loop, std::weak_ptr<T> target, F call) {
    return [loop = std::move(loop), target = std::move(target), call = std::move(call)](Args... args) {
        if (loop->isCurrent()) {
            if (auto strong = target.lock()) std::invoke(call, *strong, std::forward<Args>(args)...);
            return;
        }
        loop->post([target, call, copies = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]() mutable {
            auto strong = target.lock();
            if (!strong) return;
            std::apply([&](auto&... a) { std::invoke(call, *strong, a...); }, copies);
        });
    };
}

}  // namespace platform
