/*
 * Runs a RunLoop on a thread of its own. start() launches body() and waits until it has published
 * its loop; stop() asks that loop to end, and join() or the destructor waits for the thread. Both
 * sides share a State held by shared_ptr, so body() never touches the Thread object, which may be
 * gone first. A stop request is never withdrawn and start() works once, so a stopped Thread cannot
 * be started again.
 */
#include "platform/Thread.h"
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace platform {
namespace {
thread_local std::string tThreadName;
// Tells a name set to the empty string from no name set, where currentName() asks the system.
thread_local bool tThreadNamed = false;

// The system keeps 15 bytes and a terminating zero; cut on a character boundary.
std::string systemThreadName(const std::string& name) {
    // With 14 ASCII bytes and a two-byte character, byte 15 is a continuation byte, so the cut
    // moves back to 14 and drops the character whole.
    if (name.size() <= 15) return name;
    size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}
}  // namespace

Thread::Thread(std::string name, double priority)
    : name_(std::move(name)), priority_(std::isnan(priority) ? 0.5 : std::clamp(priority, 0.0, 1.0)) {}

Thread::~Thread() {
    stop();
    platform::MutexLock lock(threadMutex_);
    if (thread_.joinable()) {
        // A thread cannot join itself, which happens when a task drops the last owner of its
        // Thread.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();  // the thread ends by itself once its current task returns
        else
            thread_.join();
    }
}

void Thread::start() {
    platform::MutexLock threadLock(threadMutex_);
    if (startCalled_.exchange(true)) return;
    thread_ = std::thread(&Thread::body, state_, name_, priority_);
    platform::MutexLock lock(state_->mutex);
    while (state_->loop == nullptr) state_->started.wait(lock);
}

void Thread::body(std::shared_ptr<State> state, std::string name, double priority) {
    setCurrentName(name);
    if (priority != 0.5) setCurrentPriority(priority);
    auto loop = RunLoop::current();
    bool stopEarly;
    {
        platform::MutexLock lock(state->mutex);
        state->loop = loop;
        state->id = std::this_thread::get_id();
        // Read under the mutex that publishes the loop: an earlier stop() found no loop and left
        // only this flag, a later one finds the loop. No request is lost.
        stopEarly = state->stopRequested;
    }
    state->started.notify_all();
    if (stopEarly) loop->stop();
    try {
        loop->run();
    } catch (const std::exception& e) {
        log::write(LogLevel::Error, "Thread " + name + ": " + e.what());
    }
    loop->stop();
    platform::MutexLock lock(state->mutex);
    state->ended = true;
}

void Thread::stop() {
    std::shared_ptr<RunLoop> loop;
    {
        platform::MutexLock lock(state_->mutex);
        state_->stopRequested = true;
        loop = state_->loop;
    }
    // Called on a copy after the state mutex is released, so the loop's own work never runs under
    // it.
    if (loop) loop->stop();
}

void Thread::join() {
    platform::MutexLock lock(threadMutex_);
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    thread_.join();
}

std::shared_ptr<RunLoop> Thread::runLoop() const {
    platform::MutexLock lock(state_->mutex);
    return state_->loop;
}

bool Thread::isCurrent() const {
    platform::MutexLock lock(state_->mutex);
    return state_->loop && state_->id == std::this_thread::get_id();
}

bool Thread::isRunning() const {
    platform::MutexLock lock(state_->mutex);
    return state_->loop && !state_->ended && !state_->stopRequested;
}

void Thread::setCurrentName(const std::string& name) {
    tThreadName = name;
    tThreadNamed = true;
    pthread_setname_np(pthread_self(), systemThreadName(name).c_str());
}

std::string Thread::currentName() {
    if (tThreadNamed) return tThreadName;
    char buffer[16] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

bool Thread::setCurrentPriority(double priority) {
    if (std::isnan(priority)) return false;
    priority = std::clamp(priority, 0.0, 1.0);
    // Normal threads share one scheduling class; the niceness of the single thread is what can be tuned.
    // 0.5 is the default niceness 0, 0.0 the lowest (19), 1.0 the highest (-20, usually refused).
    int nice = priority <= 0.5 ? int(std::lround((0.5 - priority) * 2 * 19)) : -int(std::lround((priority - 0.5) * 2 * 20));
    // On Linux, setpriority given a thread id changes that thread alone. A priority of 0.75 asks
    // for niceness -10.
    pid_t tid = pid_t(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, id_t(tid), nice) == 0;
}

}  // namespace platform
