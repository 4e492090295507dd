#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/Value.h"

class ZDRThread;

// Stands in for the delegate of an asynchronous operation and lets a thread block until one of the delegate's
// callbacks arrives or a time-out passes, turning a callback protocol into a synchronous wait with a result
// code. The delegate's methods are known by name; an adapter implementing the delegate interface hands each
// callback to forwardInvocation with its arguments.
//
// A callback that arrives while nobody waits is kept, and the next wait returns it at once (callbacks are
// taken in arrival order, one per wait); the delivering thread never blocks. Only after a wait has ended by
// its time-out are callbacks dropped, until the next wait begins.
class ZDRAsyncToSync : public std::enable_shared_from_this<ZDRAsyncToSync> {
public:
    // The methods of the delegate protocol (or class) that the object answers.
    static std::shared_ptr<ZDRAsyncToSync> makeWithProtocol(std::vector<std::string> methods);
    static std::shared_ptr<ZDRAsyncToSync> makeWithClass(std::vector<std::string> methods) {
        return makeWithProtocol(std::move(methods));
    }
    ~ZDRAsyncToSync();

    // Registers the callbacks that end a wait afresh, each with its position (0, 1, ...) as result code.
    void setSelectors(const std::vector<std::string>& selectors);
    // Registers one callback with a code; raises "NO SUCH SELECTOR" when the protocol has no such method.
    void setCode(int32_t code, const std::string& selector);
    // seconds 0: no time-out. When the time-out passes with no callback since the wait began, `invocation` runs
    // (on the time-out thread) and, with returnFromWait, the wait ends with the code -1; otherwise it goes on.
    void setTimeout(double seconds, std::function<void()> invocation, bool returnFromWait);
    // Every callback is accepted and dropped.
    void ignoreAll();
    // Callbacks that are not registered are dropped instead of raising.
    void ignoreUnrecognizedSelectors();
    // The clock of the time-out thread (tests use a manual one); the default clock when not set.
    void setClock(std::shared_ptr<platform::Clock> clock);

    // Blocks until a registered callback arrives (or has arrived) or the time-out ends the wait; one waiting
    // thread at a time (a second waits until the first is done). Answers the result code.
    int32_t awaitResult();

    int32_t code() const;
    // The arguments of the callback that ended the last wait.
    std::vector<platform::Value> args() const;
    // The name of the callback that ended the last wait; empty after a time-out.
    std::string invocation() const;

    // Whether the stand-in takes this callback.
    bool respondsToSelector(const std::string& selector) const;
    // A callback arrives, from any thread. An unregistered one raises NSInvalidArgumentException unless
    // ignored.
    void forwardInvocation(const std::string& selector, std::vector<platform::Value> args = {});

private:
    explicit ZDRAsyncToSync(std::vector<std::string> methods) : methods_(std::move(methods)) {}
    struct Callback {
        std::string selector;
        int32_t code;
        std::vector<platform::Value> args;
    };
    bool knows(const std::string& selector) const;
    void take(Callback callback) SC_REQUIRES(mutex_);
    void timeout(uint64_t state);

    const std::vector<std::string> methods_;
    mutable platform::Mutex mutex_;
    std::condition_variable_any cv_;
    std::vector<std::pair<std::string, int32_t>> codes_ SC_GUARDED_BY(mutex_);
    bool waiting_ SC_GUARDED_BY(mutex_) = false;      // a thread is inside awaitResult
    bool resultReady_ SC_GUARDED_BY(mutex_) = false;  // its result is in
    bool timedOut_ SC_GUARDED_BY(mutex_) = false;     // the last wait ended by its time-out and no new wait has begun
    int32_t resultCode_ SC_GUARDED_BY(mutex_) = 0;
    uint64_t state_ SC_GUARDED_BY(mutex_) = 0;  // moves when a wait begins and when a callback is taken
    std::deque<Callback> early_ SC_GUARDED_BY(mutex_);
    std::vector<platform::Value> resultArgs_ SC_GUARDED_BY(mutex_);
    std::string resultSelector_ SC_GUARDED_BY(mutex_);
    double timeout_ = 0;
    std::function<void()> timeoutInvocation_;
    bool returnIfTimeout_ = false;
    bool ignoreAll_ SC_GUARDED_BY(mutex_) = false;
    bool ignoreUnrecognized_ SC_GUARDED_BY(mutex_) = false;
    std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<ZDRThread> timeoutThread_;
};
