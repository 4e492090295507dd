/*
 * Runs tasks for one thread, kept in a queue of immediate work and in a table of timed work
 * ordered by deadline. One mutex guards both, and each new item takes a number from one shared
 * counter. A turn, runPending(), notes that counter and the time, then lets runOne() take items
 * out under the lock and call them outside it, so a task may itself post, schedule or cancel.
 * Between turns the thread sleeps on a condition variable that posts, clock changes and the end of
 * the loop signal. Ending the loop empties both collections and answers every poster still waiting
 * on a queued task.
 */
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace platform {

// Starts at 1 because schedule() answers 0 for a refusal.
static std::atomic<uint64_t> gNextTaskId{1};

// The system's thread id; the main thread's equals the process id, which holds whatever thread asks first
// and however early (static initialisers included). Both are asked of the system once (per thread, per process)
// and kept: thread checks and loop lookups ask on every call. A forked child asks again.
static thread_local long tThreadId = 0;
static std::atomic<long> gProcessId{0};

// A forked child inherits the parent's cached ids, which are wrong for it. The handler runs in the
// one thread that survives the fork, so clearing that thread's copy is enough.
static void forgetIdsInForkedChild() {
    tThreadId = 0;
    gProcessId.store(0, std::memory_order_relaxed);
}

static long systemThreadId() {
    if (tThreadId == 0) {
        // A function-local static, so the handler is registered once however many threads arrive
        // here first.
        static const bool registered = pthread_atfork(nullptr, nullptr, forgetIdsInForkedChild) == 0;
        (void)registered;
        tThreadId = long(syscall(SYS_gettid));
    }
    return tThreadId;
}

static long processId() {
    // Relaxed order is enough: threads racing here store the same number, and no other data is
    // published through it.
    long id = gProcessId.load(std::memory_order_relaxed);
    if (id == 0) {
        id = long(getpid());
        gProcessId.store(id, std::memory_order_relaxed);
    }
    return id;
}

// Shared by a blocked poster and its queue entry, so it outlives whichever lets go first. It
// leaves Pending once: to Ran after the task returned or threw, or to Dropped when the loop ended
// first.
struct RunLoop::Waiter {
    enum class State { Pending, Ran, Dropped };
    platform::Mutex mutex;
    std::condition_variable_any cv;
    State state SC_GUARDED_BY(mutex) = State::Pending;
    std::exception_ptr error SC_GUARDED_BY(mutex);

    void settle(State s, std::exception_ptr e = nullptr) {
        platform::MutexLock lock(mutex);
        state = s;
        error = std::move(e);
        cv.notify_all();
    }
};

// Ends a thread's loop when the thread exits, so that nobody waits on a loop no one will run again.
struct ThreadLoopHolder {
    std::shared_ptr<RunLoop> loop;
    // Others may hold the loop beyond the thread's life, so releasing the pointer would not end
    // it; finish() must be called explicitly.
    ~ThreadLoopHolder() {
        if (loop) loop->finish();
    }
};
static thread_local ThreadLoopHolder tLoop;

namespace {
// For tasks nobody waits on: an exception is logged and swallowed here, so one failing task does
// not unwind the loop and the next still runs.
void runTaskLogged(const RunLoop::Task& task) {
    try {
        task();
    } catch (const std::exception& e) {
        log::write(LogLevel::Error, std::string("RunLoop: a task failed: ") + e.what());
    } catch (...) {
        log::write(LogLevel::Error, "RunLoop: a task failed with an unknown exception");
    }
}
}  // namespace

RunLoop::RunLoop(long owner) : owner_(owner) {}

std::shared_ptr<RunLoop> RunLoop::make(long owner) {
    std::shared_ptr<RunLoop> loop(new RunLoop(owner));
    platform::MutexLock lock(loop->mutex_);
    // Done here and not in the constructor, because weak_from_this() yields an empty pointer until
    // a shared_ptr owns the loop.
    loop->attachClock(lock, Clock::defaultClock());
    return loop;
}

RunLoop::~RunLoop() {
    finish();
    clockListener_.reset();
}

std::shared_ptr<RunLoop> RunLoop::main() {
    // Never destroyed: tasks and timers may still refer to it while the process exits.
    static std::shared_ptr<RunLoop>* loop = new std::shared_ptr<RunLoop>(make(processId()));
    return *loop;
}

std::shared_ptr<RunLoop> RunLoop::current() {
    // The main thread goes to main(), whose owner is the process id, so it gets the same loop even
    // if another thread asked for that loop first.
    if (isMainThread()) return main();
    if (!tLoop.loop) tLoop.loop = make(systemThreadId());
    return tLoop.loop;
}

bool RunLoop::isMainThread() { return systemThreadId() == processId(); }

bool RunLoop::isCurrent() const { return systemThreadId() == owner_; }

void RunLoop::attachClock(platform::MutexLock<platform::Mutex>&, std::shared_ptr<Clock> clock) {
    clockListener_.reset();
    clock_ = std::move(clock);
    // The listener holds the loop weakly; a strong pointer stored in the loop's own subscription
    // could keep the loop alive for good.
    clockListener_ = clock_->addListener([weak = weak_from_this()] {
        if (auto loop = weak.lock()) loop->wake();
    });
}

std::shared_ptr<Clock> RunLoop::clock() const {
    platform::MutexLock lock(mutex_);
    return clock_;
}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    if (!clock) clock = Clock::defaultClock();
    {
        platform::MutexLock lock(mutex_);
        attachClock(lock, std::move(clock));
    }
    // A sleeping loop computed its wake-up time from the old clock; this makes it look at its
    // deadlines again.
    cv_.notify_all();
}

// Taking and releasing the mutex looks idle but is needed: a loop that has just found no work
// still holds it until it sleeps, so the notification cannot fall between its check and its wait.
void RunLoop::wake() {
    { platform::MutexLock lock(mutex_); }
    cv_.notify_all();
}

bool RunLoop::post(Task task) {
    if (!task) return false;
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return false;
        // The number is taken under the same lock as the push, which keeps the queue sorted by
        // seq; runOne() relies on that when it tests the front alone.
        queue_.push_back(Queued{std::move(task), seq_++, nullptr});
    }
    cv_.notify_all();
    return true;
}

bool RunLoop::postAndWait(Task task) {
    if (!task) return false;
    // Waiting for one's own loop would block the very thread that has to run the task, so it runs
    // inline and its exception passes straight to the caller.
    if (isCurrent()) {
        if (isStopped()) return false;
        task();
        return true;
    }
    SC_ASSERT_MAY_WAIT();  // another thread's loop: the caller waits for it
    auto waiter = std::make_shared<Waiter>();
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return false;
        queue_.push_back(Queued{std::move(task), seq_++, waiter});
    }
    cv_.notify_all();
    platform::MutexLock lock(waiter->mutex);
    while (waiter->state == Waiter::State::Pending) waiter->cv.wait(lock);
    // A task that threw is also marked Ran, so the error is looked at before the state.
    if (waiter->error) std::rethrow_exception(waiter->error);
    return waiter->state == Waiter::State::Ran;
}

RunLoop::TaskId RunLoop::schedule(Task task, Duration delay, Duration interval, bool repeats, bool isTimer,
                                  const void* tag) {
    if (!task) return 0;
    if (delay < Duration::zero()) delay = Duration::zero();
    TaskId id = gNextTaskId.fetch_add(1);
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return 0;
        Clock::TimePoint now = clock_->now();
        // Saturate: an "effectively never" delay must not wrap round into the past.
        Clock::TimePoint deadline = delay < Clock::TimePoint::max() - now ? now + delay : Clock::TimePoint::max();
        Timed timed{std::make_shared<Task>(std::move(task)), deadline, interval, repeats, isTimer, tag, seq_++};
        // order_ and timed_ change together under the lock: each key holds the same deadline as
        // its table entry. runOne() looks up the id without checking for a miss, and cancel()
        // rebuilds the key from the entry.
        order_.emplace(timed.deadline, id);
        timed_.emplace(id, std::move(timed));
    }
    cv_.notify_all();
    return id;
}

RunLoop::TaskId RunLoop::postDelayed(Task task, Duration delay, const void* tag) {
    return schedule(std::move(task), delay, Duration::zero(), false, false, tag);
}

RunLoop::TaskId RunLoop::addTimer(Duration interval, bool repeats, Task task) {
    // A repeating timer needs some interval, or it would keep its loop busy forever.
    if (repeats && interval < std::chrono::microseconds(100)) interval = std::chrono::microseconds(100);
    return schedule(std::move(task), interval, interval, repeats, true, nullptr);
}

bool RunLoop::cancel(TaskId id) {
    std::shared_ptr<Task> dropped;  // destroyed outside the lock: a task's captures may post to this loop
    platform::MutexLock lock(mutex_);
    auto it = timed_.find(id);
    if (it == timed_.end()) return false;
    order_.erase({it->second.deadline, id});
    dropped = std::move(it->second.task);
    timed_.erase(it);
    return true;
}

size_t RunLoop::cancelDelayed(const void* tag) {
    // Declared before the lock and so destroyed after it is released, since destroying a task's
    // captures may call back into this loop.
    std::vector<std::shared_ptr<Task>> dropped;
    platform::MutexLock lock(mutex_);
    for (auto it = timed_.begin(); it != timed_.end();) {
        if (!it->second.isTimer && (!tag || it->second.tag == tag)) {
            order_.erase({it->second.deadline, it->first});
            dropped.push_back(std::move(it->second.task));
            it = timed_.erase(it);
        } else {
            ++it;
        }
    }
    return dropped.size();
}

bool RunLoop::isStopped() const {
    platform::MutexLock lock(mutex_);
    return stopped_;
}

size_t RunLoop::pendingCount() const {
    platform::MutexLock lock(mutex_);
    return queue_.size() + timed_.size();
}

void RunLoop::stop() { finish(); }

// Swapping the collections out makes a second call harmless, as it finds nothing left. A task that
// runOne() has already taken is not among them: it completes, and its poster is told it ran.
void RunLoop::finish() {
    std::deque<Queued> queued;
    std::unordered_map<TaskId, Timed> timed;
    {
        platform::MutexLock lock(mutex_);
        stopped_ = true;
        queued.swap(queue_);
        timed.swap(timed_);
        order_.clear();
    }
    cv_.notify_all();
    for (auto& item : queued)
        if (item.waiter) item.waiter->settle(Waiter::State::Dropped);
    // The dropped tasks are destroyed here, outside the lock.
}

// Queued tasks go before timed ones, which follow by deadline and then by id. Items numbered
// seqLimit or higher wait for the next turn, so a task that keeps reposting itself cannot hold up
// runPending(). With a limit of 5, tasks 3 and 4 run, while one posted by task 4 gets number 5 and
// stays queued.
bool RunLoop::runOne(uint64_t seqLimit, Clock::TimePoint due) {
    SC_ASSERT_THREAD(isCurrent());
    platform::MutexLock lock(mutex_);
    if (stopped_) return false;
    if (!queue_.empty() && queue_.front().seq < seqLimit) {
        Queued item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        if (!item.waiter) {
            runTaskLogged(item.task);
        } else {
            try {
                item.task();
                item.waiter->settle(Waiter::State::Ran);
            } catch (...) {
                item.waiter->settle(Waiter::State::Ran, std::current_exception());
            }
        }
        return true;
    }
    if (order_.empty() || order_.begin()->first > due) return false;
    TaskId id = order_.begin()->second;
    auto it = timed_.find(id);
    if (it->second.seq >= seqLimit) return false;  // scheduled during this turn: next turn
    order_.erase(order_.begin());
    std::shared_ptr<Task> task;
    if (it->second.repeats) {
        Timed& timer = it->second;
        // The pointer is copied, not moved, so the function stays alive while it runs even if it
        // cancels its own timer.
        task = timer.task;
        Clock::TimePoint now = clock_->now();
        Clock::TimePoint next = timer.interval < Clock::TimePoint::max() - timer.deadline
                                    ? timer.deadline + timer.interval
                                    : Clock::TimePoint::max();
        // Jumps to the first multiple of the interval after now. With deadline 100, interval 10
        // and now 135, next is 110, (135 - 110) / 10 + 1 gives 3 steps, and the timer is due at
        // 140. The entry is back in place before the task runs, so the task can cancel it by id.
        if (next <= now) next += timer.interval * ((now - next) / timer.interval + 1);
        timer.deadline = next;
        timer.seq = seq_++;
        order_.emplace(next, id);
    } else {
        task = std::move(it->second.task);
        timed_.erase(it);
    }
    lock.unlock();
    runTaskLogged(*task);
    return true;
}

size_t RunLoop::runPending() {
    if (!isCurrent())
        throw Exception(kInternalInconsistencyException, "RunLoop: run on a thread that does not own the loop");
    uint64_t seqLimit;
    Clock::TimePoint due;
    {
        platform::MutexLock lock(mutex_);
        seqLimit = seq_;
        due = clock_->now();
    }
    size_t count = 0;
    while (runOne(seqLimit, due)) ++count;
    return count;
}

bool RunLoop::hasWorkLocked() const {
    return !queue_.empty() || (!order_.empty() && order_.begin()->first <= clock_->now());
}

void RunLoop::waitForWork(Clock::TimePoint realLimit) {
    platform::MutexLock lock(mutex_);
    if (hasWorkLocked()) return;
    Clock::TimePoint limit = realLimit;
    // Deadlines of a manual clock say nothing about real time, so they do not shorten the wait;
    // the clock's listener wakes the loop instead.
    if (!clock_->isManual() && !order_.empty() && order_.begin()->first < limit) limit = order_.begin()->first;
    cv_.wait_until(lock, limit);
}

void RunLoop::run() {
    if (!isCurrent())
        throw Exception(kInternalInconsistencyException, "RunLoop: run on a thread that does not own the loop");
    while (true) {
        runPending();
        // The lock is held from these checks into the wait, so a post or stop() cannot slip in
        // unnoticed between them.
        platform::MutexLock lock(mutex_);
        if (stopped_) return;
        if (hasWorkLocked()) continue;
        // With no deadline that real time will bring about, the loop sleeps until it is notified.
        if (order_.empty() || clock_->isManual() || order_.begin()->first == Clock::TimePoint::max())
            cv_.wait(lock);
        else
            cv_.wait_until(lock, order_.begin()->first);
    }
}

size_t RunLoop::runFor(Duration span) {
    size_t count = runPending();
    auto manual = std::dynamic_pointer_cast<ManualClock>(clock());
    if (!manual) {
        auto end = std::chrono::steady_clock::now() + span;
        while (!isStopped() && std::chrono::steady_clock::now() < end) {
            waitForWork(end);
            count += runPending();
        }
        return count;
    }
    const Clock::TimePoint target = manual->now() + std::max(span, Duration::zero());
    // Moves the clock to one deadline at a time. For a span of 10 with a task due at 3 that
    // schedules another 4 later, the clock stops at 3, 7 and finally 10. No lock is held while
    // advancing, because wake() takes the mutex.
    while (!isStopped()) {
        std::optional<Clock::TimePoint> next;
        {
            platform::MutexLock lock(mutex_);
            if (!order_.empty()) next = order_.begin()->first;
        }
        if (!next || *next > target) break;
        if (*next > manual->now()) manual->advance(*next - manual->now());
        count += runPending();
    }
    if (target > manual->now()) manual->advance(target - manual->now());
    return count + runPending();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, Duration timeout) {
    auto loop = current();
    auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Tested before and after pumping, so even a zero timeout runs one turn and sees its
        // effect.
        if (predicate()) return true;
        loop->runPending();
        if (predicate()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        // The predicate may turn true through another thread without a post here: look again now and then.
        loop->waitForWork(std::min(end, now + std::chrono::milliseconds(5)));
    }
}

}  // namespace platform
