#include "platform/ThreadChecker.h"
#include <cstdlib>
#include <mutex>
#include <string>
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"

namespace platform {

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
