#pragma once
#include <atomic>
#include <functional>
#include <thread>
#include "platform/SequenceChecker.h"

// Thread ownership that is checked, not only written in comments.
//
// Screens, controllers and processors belong to the main thread; each engine actor handles its messages on its
// own threads; some members may be touched by one thread only ("Reader thread only"). These checks make such a
// rule fail loudly at the first call from a wrong thread instead of as a rare data race:
//
//     void ZDRSomeController::viewDidLoad() {
//         SC_ASSERT_MAIN_THREAD();                       // views and controllers: one line at each entry point
//         ...
//     }
//
//     class ZDRReader {
//         void readNext() { SC_ASSERT_SEQUENCE(readerSequence_); ... }
//         platform::SequenceChecker readerSequence_;     // bound to the first thread that calls readNext()
//     };
//
// The checks are compiled in when SHOPCLIENT_THREAD_CHECKS is defined: debug and sanitizer builds and every
// build with tests (see the top-level CMakeLists). Elsewhere the macros expand to nothing and cost nothing.
// A failed check calls the failure handler: by default it logs the rule, the file and line and the thread's
// name, then aborts; tests install their own handler to see the failure.

namespace platform {

namespace threadcheck {

// Whether this build compiles the checks in.
constexpr bool kEnabled =
#ifdef SHOPCLIENT_THREAD_CHECKS
    true;
#else
    false;
#endif

// Called with the rule broken ("main thread", "sequence", or the text of a condition), file and line.
using FailureHandler = std::function<void(const char* rule, const char* file, int line)>;
// Installs a handler and answers the previous one; an empty handler restores the default (log and abort).
FailureHandler setFailureHandler(FailureHandler handler);
// Reports a broken rule to the handler.
void fail(const char* rule, const char* file, int line);

// True on the thread that started the process (the main run loop's thread).
bool isMainThread();

// The main thread never waits on an engine thread: what a screen needs reaches it through its subscription or
// from a main-thread cache the engine fills. SC_ASSERT_MAY_WAIT() opens each synchronous engine entry point (the
// storage's synchronous operations) and fails such a wait on the main thread while waits are checked: on by
// default in a checked build, switched off by setMainThreadWaitsFail(false) or SHOPCLIENT_MAIN_THREAD_WAITS=off
// (tests and tools that drive the engine from the process's first thread wait on purpose and say so).
void setMainThreadWaitsFail(bool fail);
bool mainThreadWaitsFail();
// Whether the calling thread may wait on an engine thread now.
bool mayWait();
// A main-thread call site that still waits, named in the code (the allow-list): while one is alive on this
// thread, waits pass the check.
class MainThreadWaitAllowance {
public:
    explicit MainThreadWaitAllowance(const char* site);
    ~MainThreadWaitAllowance();
    MainThreadWaitAllowance(const MainThreadWaitAllowance&) = delete;
    MainThreadWaitAllowance& operator=(const MainThreadWaitAllowance&) = delete;
};

}  // namespace threadcheck
}  // namespace platform

#ifdef SHOPCLIENT_THREAD_CHECKS
// Views, controllers, screens and processors: on the main thread only.
#define SC_ASSERT_MAIN_THREAD()                                                         \
    do {                                                                                \
        if (!::platform::threadcheck::isMainThread())                                   \
            ::platform::threadcheck::fail("main thread", __FILE__, __LINE__);           \
    } while (0)
// Members of one sequence (a platform::SequenceChecker beside them).
#define SC_ASSERT_SEQUENCE(checker)                                                     \
    do {                                                                                \
        if (!(checker).calledOnValidSequence())                                         \
            ::platform::threadcheck::fail("sequence " #checker, __FILE__, __LINE__);    \
    } while (0)
// Any other thread rule, as a condition that holds on the right thread.
#define SC_ASSERT_THREAD(condition)                                                     \
    do {                                                                                \
        if (!(condition)) ::platform::threadcheck::fail(#condition, __FILE__, __LINE__); \
    } while (0)
// Synchronous engine entry points: the main thread does not wait here (see mayWait).
#define SC_ASSERT_MAY_WAIT()                                                                          \
    do {                                                                                              \
        if (!::platform::threadcheck::mayWait())                                                      \
            ::platform::threadcheck::fail("main thread waits on an engine thread", __FILE__, __LINE__); \
    } while (0)
#else
#define SC_ASSERT_MAIN_THREAD() \
    do {                        \
    } while (0)
#define SC_ASSERT_SEQUENCE(checker) \
    do {                            \
        (void)sizeof(checker);      \
    } while (0)
#define SC_ASSERT_THREAD(condition) \
    do {                            \
    } while (0)
#define SC_ASSERT_MAY_WAIT() \
    do {                     \
    } while (0)
#endif
