/*
 * Turns delegate callbacks into a blocking wait. awaitResult starts a wait under mutex_, takes the
 * oldest kept callback if there is one, and otherwise sleeps on cv_ until forwardInvocation or the
 * time-out sets resultReady_. Waiters queueing for their turn sleep on the same cv_, hence
 * notify_all throughout. state_ numbers waits and results, which lets a time-out request recognise
 * that its wait is over. setTimeout has to come before awaitResult, because the delay is read
 * once, when the wait begins.
 */
#include "foundation/ZDRAsyncToSync.h"
#include <algorithm>
#include "foundation/ZDRThread.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Mutex.h"
#include "platform/ThreadChecker.h"

std::shared_ptr<ZDRAsyncToSync> ZDRAsyncToSync::makeWithProtocol(std::vector<std::string> methods) {
    return std::shared_ptr<ZDRAsyncToSync>(new ZDRAsyncToSync(std::move(methods)));
}

ZDRAsyncToSync::~ZDRAsyncToSync() {
    if (timeoutThread_) timeoutThread_->quit();
}

bool ZDRAsyncToSync::knows(const std::string& selector) const {
    return std::find(methods_.begin(), methods_.end(), selector) != methods_.end();
}

void ZDRAsyncToSync::setSelectors(const std::vector<std::string>& selectors) {
    {
        platform::MutexLock lock(mutex_);
        codes_.clear();
    }
    // setCode locks mutex_ itself, so the lock above is released first. A name the protocol lacks
    // raises here and leaves the earlier ones registered.
    for (size_t i = 0; i < selectors.size(); ++i) setCode(int32_t(i), selectors[i]);
}

void ZDRAsyncToSync::setCode(int32_t code, const std::string& selector) {
    if (!knows(selector)) throw platform::Exception("NO SUCH SELECTOR", "Selector not found in class or protocol");
    platform::MutexLock lock(mutex_);
    // Registering a selector twice keeps its first code in force, since forwardInvocation stops at
    // the first match.
    codes_.emplace_back(selector, code);
}

void ZDRAsyncToSync::setTimeout(double seconds, std::function<void()> invocation, bool returnFromWait) {
    platform::MutexLock lock(mutex_);
    timeout_ = seconds;
    timeoutInvocation_ = std::move(invocation);
    returnIfTimeout_ = returnFromWait;
}

void ZDRAsyncToSync::ignoreAll() {
    platform::MutexLock lock(mutex_);
    ignoreAll_ = true;
}

void ZDRAsyncToSync::ignoreUnrecognizedSelectors() {
    platform::MutexLock lock(mutex_);
    ignoreUnrecognized_ = true;
}

void ZDRAsyncToSync::setClock(std::shared_ptr<platform::Clock> clock) {
    platform::MutexLock lock(mutex_);
    clock_ = std::move(clock);
    if (timeoutThread_) timeoutThread_->runLoop()->setClock(clock_);
}

int32_t ZDRAsyncToSync::code() const {
    platform::MutexLock lock(mutex_);
    return resultCode_;
}

std::vector<platform::Value> ZDRAsyncToSync::args() const {
    platform::MutexLock lock(mutex_);
    return resultArgs_;
}

std::string ZDRAsyncToSync::invocation() const {
    platform::MutexLock lock(mutex_);
    return resultSelector_;
}

bool ZDRAsyncToSync::respondsToSelector(const std::string& selector) const {
    if (!knows(selector)) return false;
    platform::MutexLock lock(mutex_);
    if (ignoreAll_ || ignoreUnrecognized_) return true;
    return std::any_of(codes_.begin(), codes_.end(), [&](const auto& c) { return c.first == selector; });
}

void ZDRAsyncToSync::take(Callback callback) {
    // Moving state_ on makes a time-out request still pending for this wait outdated.
    ++state_;
    resultCode_ = callback.code;
    resultSelector_ = std::move(callback.selector);
    resultArgs_ = std::move(callback.args);
    resultReady_ = true;
}

int32_t ZDRAsyncToSync::awaitResult() {
    SC_ASSERT_MAY_WAIT();  // the caller is held until the delegate's callback comes, from another thread
    std::shared_ptr<ZDRThread> thread;
    {
        platform::MutexLock lock(mutex_);
        while (waiting_) cv_.wait(lock);
        waiting_ = true;
        // Results of the previous wait are cleared here, not at its end, so code(), args() and
        // invocation() can still be asked after awaitResult returns.
        resultReady_ = false;
        timedOut_ = false;
        resultCode_ = 0;
        resultArgs_.clear();
        resultSelector_.clear();
        ++state_;
        if (!early_.empty()) {
            take(std::move(early_.front()));
            early_.pop_front();
        } else if (timeout_ > 0) {
            if (!timeoutThread_) {
                timeoutThread_ = ZDRThread::threadWithName("ZDRAsyncToSync_timeout");
                if (clock_) timeoutThread_->runLoop()->setClock(clock_);
            }
            // The queued request holds a weak reference, so it does not keep this object alive
            // until the delay has passed.
            std::weak_ptr<ZDRAsyncToSync> weak = weak_from_this();
            // On a new object the first wait has state 1; taking a callback makes it 2, and a
            // request carrying 1 then does nothing in timeout().
            uint64_t state = state_;
            auto post = [&] {
                return timeoutThread_->performOnTarget(
                    [weak, state] {
                        if (auto self = weak.lock()) self->timeout(state);
                    },
                    timeout_);
            };
            if (!post()) {
                // The time-out thread was stopped from outside: a new one, so the wait still ends in time.
                timeoutThread_ = ZDRThread::threadWithName("ZDRAsyncToSync_timeout");
                if (clock_) timeoutThread_->runLoop()->setClock(clock_);
                post();
            }
            // Copied under the lock, so the cancelling below can run without holding mutex_.
            thread = timeoutThread_;
        }
        while (!resultReady_) cv_.wait(lock);
        waiting_ = false;
        resultReady_ = false;
    }
    cv_.notify_all();  // the next waiter may begin
    if (thread) thread->cancelPreviousPerformRequests();
    return code();
}

void ZDRAsyncToSync::forwardInvocation(const std::string& selector, std::vector<platform::Value> args) {
    platform::MutexLock lock(mutex_);
    if (ignoreAll_) return;
    auto it = std::find_if(codes_.begin(), codes_.end(), [&](const auto& c) { return c.first == selector; });
    if (it == codes_.end()) {
        if (ignoreUnrecognized_) return;
        throw platform::Exception(platform::kInvalidArgumentException,
                                  "unrecognized selector sent to ZDRAsyncToSync: " + selector);
    }
    Callback callback{selector, it->second, std::move(args)};
    // With waiting_ and resultReady_ both set, the waiter has its result but has not woken yet. A
    // second callback must not overwrite that result, so it goes to early_ for the next wait.
    if (!waiting_ || resultReady_) {
        // Nobody waits for a result now. After a wait ended by its time-out the callback is late and dropped;
        // otherwise it is kept for the next wait.
        if (!timedOut_) early_.push_back(std::move(callback));
        return;
    }
    take(std::move(callback));
    lock.unlock();
    cv_.notify_all();
}

void ZDRAsyncToSync::timeout(uint64_t state) {
    std::function<void()> invocation;
    {
        platform::MutexLock lock(mutex_);
        if (state != state_ || !waiting_ || resultReady_) return;  // a callback came first
        // Copied out so that it runs without mutex_; the call may then use this object, even
        // deliver a callback through forwardInvocation.
        invocation = timeoutInvocation_;
    }
    // A failing time-out call must not keep the waiter waiting: log it and go on to end the wait.
    if (invocation) {
        try {
            invocation();
        } catch (const std::exception& e) {
            SC_LOG_ERR(std::string("the time-out call of a callback wait failed: ") + e.what());
        } catch (...) {
            SC_LOG_ERR("the time-out call of a callback wait failed");
        }
    }
    {
        platform::MutexLock lock(mutex_);
        // Checked again because a callback may have ended the wait while the invocation ran.
        // Without returnIfTimeout_ the waiter sleeps on, and no further time-out is posted for
        // this wait.
        if (state != state_ || !returnIfTimeout_ || resultReady_) return;
        ++state_;
        // resultSelector_ and resultArgs_ stay empty from the start of the wait, so only the code
        // tells of the time-out.
        resultCode_ = -1;
        timedOut_ = true;
        resultReady_ = true;
    }
    cv_.notify_all();
}
