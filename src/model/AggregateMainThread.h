#pragma once
#include <memory>
#include <utility>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"

namespace aggregatemain {

// Applies an engine result to an aggregate on the main thread, where its state lives: at once when the result
// arrives there (a stand-in's answer, or one the resource access already held), so whoever asked reads it in the
// same turn; else through platform::MainLoop on a later turn while the aggregate exists.
template <class T, class F>
void apply(std::weak_ptr<T> target, F&& call) {
    if (platform::RunLoop::isMainThread()) {
        if (auto strong = target.lock()) call();
        return;
    }
    platform::MainLoop::post(std::move(target), std::forward<F>(call));
}

}  // namespace aggregatemain
