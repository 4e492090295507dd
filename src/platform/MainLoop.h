#pragma once
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include "platform/LoopDelivery.h"
#include "platform/RunLoop.h"

namespace platform {

// The one way to the main loop, from any thread, the main thread included.
//
// Everything posted runs on a later turn, never inline, also when posted on the main thread: a caller can finish
// what it is doing (and hold its locks) without its task running in the middle of it, and the order is the same
// whatever thread posts. Tasks run in the order they were posted (the main loop has one queue for every poster).
//
// An object that lives on the main loop (a screen, a cell, an aggregate, a loader) is reached through its weak
// pointer: the pointer is locked on the main thread, so no other thread ever holds the object and its last
// release happens there; a target that has gone by then is simply not called.
//
// Delayed tasks and timers (postDelayed, addTimer below) run on the main loop's clock, so tests move them with a
// manual clock; coalescing many calls into one per interval (ZDRThrottlingInvocation) is built on them.
class MainLoop {
public:
    using Task = RunLoop::Task;
    using TaskId = RunLoop::TaskId;
    using Duration = RunLoop::Duration;

    // Queues a task for a later turn of the main loop. False (the task dropped) when the main loop has ended.
    static bool post(Task task) { return RunLoop::main()->post(std::move(task)); }

    // Queues `call(target)`, or `call()` for a callable that takes nothing (a lambda that captured `this`), for
    // a later turn; it runs while the target still exists then, the target held for the call's span.
    template <class T, class F>
    static bool post(std::weak_ptr<T> target, F&& call) {
        return postTo(*RunLoop::main(), std::move(target), std::forward<F>(call));
    }

    // Runs a task that holds what it needs once `delay` has passed on the main loop's clock. A tag groups delayed
    // tasks for cancelDelayed(tag). Answers the id for cancel(), 0 when the main loop has ended.
    static TaskId postDelayed(Task task, Duration delay, const void* tag = nullptr) {
        return RunLoop::main()->postDelayed(std::move(task), delay, tag);
    }

    // Runs `call(target)` (or `call()`) once `delay` has passed on the main loop's clock, while the target still
    // exists then. A tag groups delayed tasks for cancelDelayed(tag). Answers the id for cancel(), 0 when the
    // main loop has ended.
    template <class T, class F>
    static TaskId postDelayed(std::weak_ptr<T> target, F&& call, Duration delay, const void* tag = nullptr) {
        return RunLoop::main()->postDelayed(weakly(std::move(target), std::forward<F>(call)), delay, tag);
    }

    // A timer calling `call(target)` (or `call()`) after the interval and, when repeating, every interval after
    // that, while the target exists; a repeating timer whose target has gone keeps firing into nothing until
    // cancelled, so its owner cancels it when it goes.
    template <class T, class F>
    static TaskId addTimer(std::weak_ptr<T> target, Duration interval, bool repeats, F&& call) {
        return RunLoop::main()->addTimer(interval, repeats, weakly(std::move(target), std::forward<F>(call)));
    }

    // Cancels a delayed task or timer that has not started to run; true when something was cancelled.
    static bool cancel(TaskId id) { return id && RunLoop::main()->cancel(id); }
    // Cancels the delayed tasks posted with this tag (none: every delayed task of the main loop).
    static size_t cancelDelayed(const void* tag) { return RunLoop::main()->cancelDelayed(tag); }
    // The main loop's clock's time (what delays count on).
    static Clock::TimePoint now() { return RunLoop::main()->now(); }

    // A callback that a source may call on any thread: each call posts `call(target, args...)` (a callable
    // taking (T&, Args...) or a member function of T) as post(target, ...) does, with copies of the arguments
    // taken when the callback is called. Args are the source's parameter types, given explicitly:
    //     source.setCallback(platform::MainLoop::callback<const Result&>(weakScreen, &Screen::show));
    template <class... Args, class T, class F>
    static std::function<void(Args...)> callback(std::weak_ptr<T> target, F call) {
        return [target = std::move(target), call = std::move(call)](Args... args) {
            post([target, call, copies = std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...)]() mutable {
                auto strong = target.lock();
                if (!strong) return;
                std::apply([&](auto&... a) { std::invoke(call, *strong, a...); }, copies);
            });
        };
    }

private:
    template <class T, class F>
    static Task weakly(std::weak_ptr<T> target, F&& call) {
        return [target = std::move(target), call = std::forward<F>(call)]() mutable {
            auto strong = target.lock();
            if (!strong) return;
            if constexpr (std::is_invocable_v<F&, T&>) std::invoke(call, *strong);  // a member function too
            else call();
        };
    }
};

}  // namespace platform
