#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <string>
#include <thread>
#include "platform/Mutex.h"
#include "platform/RunLoop.h"

namespace platform {

// A named system thread that runs a RunLoop until stopped. The name is also given to the system thread (cut
// to the 15 bytes the system keeps), so debuggers and `top -H` show it.
class Thread {
public:
    // priority: a hint from 0.0 (lowest) to 1.0 (highest), 0.5 being normal; applied as far as the system
    // lets an unprivileged process.
    explicit Thread(std::string name, double priority = 0.5);
    // Stops the loop and joins the thread. Never destroy a Thread on its own thread: the thread is then
    // detached instead of joined.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the system thread; returns once its loop exists and accepts tasks. A second call does nothing.
    void start();
    // Ends the thread's loop (queued tasks are dropped, waiting posters released); the thread then ends.
    // From any thread, also before start() or from a task on the thread itself; a second call does nothing.
    void stop();
    // Waits until the system thread has ended. On the thread itself, or before start(), it returns at once.
    void join();

    const std::string& name() const { return name_; }
    double priority() const { return priority_; }
    // The loop, from start() on; none before.
    std::shared_ptr<RunLoop> runLoop() const;
    bool isCurrent() const;
    bool isRunning() const;

    // Names the calling thread: the full name for currentName() and the log, the first 15 bytes (never
    // splitting a UTF-8 character) for the system.
    static void setCurrentName(const std::string& name);
    // The name given with setCurrentName() or a Thread; otherwise the system's name of the thread.
    static std::string currentName();
    // Applies a priority hint (0.0 to 1.0) to the calling thread; false when the system refused it.
    static bool setCurrentPriority(double priority);

private:
    // Shared with the running thread, so that the thread may outlive this object when it is destroyed on the
    // thread itself.
    struct State {
        platform::Mutex mutex;
        std::condition_variable_any started;
        std::shared_ptr<RunLoop> loop SC_GUARDED_BY(mutex);
        std::thread::id id SC_GUARDED_BY(mutex);
        bool stopRequested SC_GUARDED_BY(mutex) = false;
        bool ended SC_GUARDED_BY(mutex) = false;
    };
    static void body(std::shared_ptr<State> state, std::string name, double priority);

    const std::string name_;
    const double priority_;
    const std::shared_ptr<State> state_ = std::make_shared<State>();
    platform::Mutex threadMutex_;  // guards thread_
    std::thread thread_ SC_GUARDED_BY(threadMutex_);
    std::atomic<bool> startCalled_{false};
};

}  // namespace platform
