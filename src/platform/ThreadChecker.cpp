#include "platform/ThreadChecker.h"
#include <atomic>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>
#include <string>
#include "platform/Mutex.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"

namespace platform {

namespace threadcheck {
namespace {
platform::Mutex gHandlerMutex;
constexpr const char* kWaitRule = "main thread waits on an engine thread";
// SHOPCLIENT_MAIN_THREAD_WAITS=log: each wait is reported with its stack and the program goes on, so one run
// lists every waiting chain.
bool waitsOnlyLogged() {
    static const bool logged = [] {
        const char* setting = std::getenv("SHOPCLIENT_MAIN_THREAD_WAITS");
        return setting && std::string(setting) == "log";
    }();
    return logged;
}
FailureHandler& handlerSlot() {
    static FailureHandler handler;
    return handler;
}
}  // namespace

FailureHandler setFailureHandler(FailureHandler handler) {
    platform::MutexLock lock(gHandlerMutex);
    FailureHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void fail(const char* rule, const char* file, int line) {
    FailureHandler handler;
    {
        platform::MutexLock lock(gHandlerMutex);
        handler = handlerSlot();
    }
    if (handler) {
        handler(rule, file, line);
        return;
    }
    log::write(LogLevel::Error, std::string("Thread check failed: ") + rule + " at " + file + ":" +
                                    std::to_string(line) + " on thread \"" + Thread::currentName() + "\"");
    // The file and line name the check, not the caller that broke the rule: the stack names the chain (the
    // offsets resolve with addr2line against the program).
    void* frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), STDERR_FILENO);
    if (waitsOnlyLogged() && std::string(rule) == kWaitRule) return;
    std::abort();
}

bool isMainThread() { return RunLoop::isMainThread(); }

namespace {
// A main-thread wait fails unless SHOPCLIENT_MAIN_THREAD_WAITS says otherwise: =log reports each and goes on,
// =off lets them pass, =fail (or nothing) fails them. A value that is none of these is named in the log and fails
// waits: whoever set it meant them checked. A build without the checks has no check to fail.
std::atomic<bool>& waitsFail() {
    static std::atomic<bool> fail{[] {
        const char* setting = std::getenv("SHOPCLIENT_MAIN_THREAD_WAITS");
        if (!setting || !*setting) return true;
        const std::string value(setting);
        if (value == "off") return false;
        if (value != "fail" && value != "log")
            log::write(LogLevel::Warning, "SHOPCLIENT_MAIN_THREAD_WAITS=" + value +
                                              " is none of fail, log, off: main-thread waits fail");
        return true;
    }()};
    return fail;
}
thread_local int tAllowances = 0;
}  // namespace

void setMainThreadWaitsFail(bool fail) { waitsFail() = fail; }
bool mainThreadWaitsFail() { return waitsFail(); }
bool mayWait() { return tAllowances > 0 || !waitsFail() || !isMainThread(); }

MainThreadWaitAllowance::MainThreadWaitAllowance(const char*) { ++tAllowances; }
MainThreadWaitAllowance::~MainThreadWaitAllowance() { --tAllowances; }

}  // namespace threadcheck
}  // namespace platform
