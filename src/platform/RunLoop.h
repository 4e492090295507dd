#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <memory>
#include <thread>
#include <unordered_map>
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/RunLoopFwd.h"

namespace platform {

// The event loop of one thread. Tasks posted to it run on that thread one after another in the order they were
// posted; delayed tasks and timers run when the loop's clock reaches their deadline. Every function may be
// called from any thread; only run(), runPending() and runUntil() must be called on the loop's own thread.
//
// A loop ends for good when stop() is called or its thread exits: run() returns, tasks still queued are dropped
// (never run), later posts are refused, and every poster waiting in postAndWait() gets control back with the
// answer "not run".
class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    using Task = std::function<void()>;
    using Duration = Clock::Duration;
    // Names a delayed task or timer for cancel(). Ids are unique in the process; 0 is never a valid id.
    using TaskId = RunLoopTaskId;

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main thread's loop (the thread that started the process).
    static std::shared_ptr<RunLoop> main();
    // The calling thread's loop, made on first use.
    static std::shared_ptr<RunLoop> current();
    // Whether the caller is the main thread; no system call (the ids are kept), so checks may ask at every call.
    static bool isMainThread();

    // Queues a task; false (and the task dropped) when the loop has ended.
    bool post(Task task);
    // Runs the task on the loop's thread and returns when it has run: true when it ran, false when the loop had
    // ended or ended before it came to the task. Posted to the calling thread's own loop the task runs at once,
    // inline. An exception thrown by the task is rethrown here, in the poster.
    bool postAndWait(Task task);

    // Runs the task once the delay has passed on the loop's clock. A tag groups delayed tasks for
    // cancelDelayed(tag). Answers 0 when the loop has ended.
    TaskId postDelayed(Task task, Duration delay, const void* tag = nullptr);
    // A timer: calls the task after the interval and, when repeating, every interval after that. A repeating
    // timer that falls behind skips the fires it missed instead of catching up in a burst.
    TaskId addTimer(Duration interval, bool repeats, Task task);

    // Cancels a delayed task or timer that has not yet started to run (a repeating timer: no further fires).
    // True when something was cancelled. Safe from any thread, also from within the task itself.
    bool cancel(TaskId id);
    // Cancels the delayed tasks (not timers) posted with this tag; with none, every delayed task of the loop.
    // Answers how many were cancelled.
    size_t cancelDelayed(const void* tag = nullptr);

    // Runs the loop on its own thread until stop(); returns at once when it has already ended.
    void run();
    // Ends the loop (see above). From any thread; a second call does nothing.
    void stop();
    bool isStopped() const;
    bool isCurrent() const;

    // Runs what is due now (queued tasks, due timers and delayed tasks) without waiting; answers how many ran.
    // On the loop's own thread only.
    size_t runPending();
    // Runs the loop for a span of its clock's time. Under a manual clock the clock is moved on from deadline
    // to deadline and what is due runs at each, so chains of delays behave as they would in real time; under
    // the steady clock the loop simply runs that long. On the loop's own thread only; answers how many ran.
    size_t runFor(Duration span);
    // Pumps the calling thread's loop until the predicate holds or the timeout (real time, also under a manual
    // clock) has passed; answers the predicate's last value. For tests and waits on the main thread.
    static bool runUntil(const std::function<bool()>& predicate, Duration timeout = std::chrono::seconds(10));

    // The loop's clock; tests install a ManualClock. Deadlines already scheduled keep their time points.
    std::shared_ptr<Clock> clock() const;
    void setClock(std::shared_ptr<Clock> clock);
    Clock::TimePoint now() const { return clock()->now(); }

    // Number of queued tasks plus pending delayed tasks and timers (for tests and diagnostics).
    size_t pendingCount() const;

private:
    struct Waiter;
    struct Queued {
        Task task;
        uint64_t seq;
        std::shared_ptr<Waiter> waiter;
    };
    struct Timed {
        std::shared_ptr<Task> task;
        Clock::TimePoint deadline;
        Duration interval;  // zero for one-shot delayed tasks
        bool repeats = false;
        bool isTimer = false;
        const void* tag = nullptr;
        uint64_t seq = 0;
    };
    using TimedKey = std::pair<Clock::TimePoint, TaskId>;

    explicit RunLoop(long owner);
    static std::shared_ptr<RunLoop> make(long owner);
    void attachClock(platform::MutexLock<platform::Mutex>& lock, std::shared_ptr<Clock> clock) SC_REQUIRES(mutex_);
    TaskId schedule(Task task, Duration delay, Duration interval, bool repeats, bool isTimer, const void* tag);
    // One turn: takes one runnable item under the lock and runs it outside. False when nothing was runnable.
    bool runOne(uint64_t seqLimit, Clock::TimePoint due);
    // Blocks until there is work, the loop ends or the limit (real time) passes.
    void waitForWork(Clock::TimePoint realLimit);
    bool hasWorkLocked() const SC_REQUIRES(mutex_);
    void finish();
    void wake();

    const long owner_;  // the system's id of the owning thread
    mutable platform::Mutex mutex_;
    std::condition_variable_any cv_;
    bool stopped_ SC_GUARDED_BY(mutex_) = false;
    uint64_t seq_ SC_GUARDED_BY(mutex_) = 0;
    std::deque<Queued> queue_ SC_GUARDED_BY(mutex_);
    std::set<TimedKey> order_ SC_GUARDED_BY(mutex_);
    std::unordered_map<TaskId, Timed> timed_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<Clock> clock_ SC_GUARDED_BY(mutex_);
    Subscription clockListener_;

    friend struct ThreadLoopHolder;
};

}  // namespace platform
