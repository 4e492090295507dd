#include "platform/ThreadChecker.h"
#include <cstdlib>
#include <mutex>
#include <string>
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"

namespace platform {

SequenceChecker SequenceChecker::boundToCurrentThread() {
    SequenceChecker checker;
    checker.owner_.store(std::this_thread::get_id());
    return checker;
}

bool SequenceChecker::calledOnValidSequence() const {
    const std::thread::id current = std::this_thread::get_id();
    std::thread::id expected{};
    // Binds an unbound checker; otherwise `expected` now holds the owner.
    if (owner_.compare_exchange_strong(expected, current)) return true;
    return expected == current;
}

namespace threadcheck {
namespace {
std::mutex gHandlerMutex;
FailureHandler& handlerSlot() {
    static FailureHandler handler;
    return handler;
}
}  // namespace

FailureHandler setFailureHandler(FailureHandler handler) {
    std::lock_guard lock(gHandlerMutex);
    FailureHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void fail(const char* rule, const char* file, int line) {
    FailureHandler handler;
    {
        std::lock_guard lock(gHandlerMutex);
        handler = handlerSlot();
    }
    if (handler) {
        handler(rule, file, line);
        return;
    }
    log::write(LogLevel::Error, std::string("Thread check failed: ") + rule + " at " + file + ":" +
                                    std::to_string(line) + " on thread \"" + Thread::currentName() + "\"");
    std::abort();
}

bool isMainThread() { return RunLoop::isMainThread(); }

}  // namespace threadcheck
}  // namespace platform
