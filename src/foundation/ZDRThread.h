#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "foundation/ZDROneTimeEvent.h"
#include "platform/RunLoop.h"

// A named worker thread with its own run loop that runs the tasks posted to it, one after another in the order
// they arrive, delayed tasks when their time comes (on the loop's clock).
//
// A ZDRThread lives while it is referenced: its creator's handle, and every pending posted or delayed task
// (each holds the thread until it has run). When the last of these goes, the thread quits by itself. The
// system thread holds no reference of its own, so a thread nobody needs any more always ends. The object may
// be destroyed on any thread, also its own: it stops the loop and never joins.
//
// A task posted with wait to a thread that has stopped, or that stops before it comes to the task, does not
// run: the poster gets control back at once with the answer false, and a warning is logged.
class ZDRThread : public std::enable_shared_from_this<ZDRThread> {
public:
    using Task = std::function<void()>;

    // A started thread with that name (also the system thread's name); returns once the thread runs its loop.
    // priority: 0.0 (lowest) to 1.0 (highest), 0.5 normal.
    static std::shared_ptr<ZDRThread> threadWithName(const std::string& name, double priority = 0.5);
    ~ZDRThread();
    ZDRThread(const ZDRThread&) = delete;
    ZDRThread& operator=(const ZDRThread&) = delete;

    const std::string& name() const { return name_; }
    // The thread's run loop (its clock can be set for tests).
    std::shared_ptr<platform::RunLoop> runLoop() const { return loop_; }
    bool isCurrent() const { return loop_->isCurrent(); }

    // Posts a task. delay in seconds (0: queued at once). With wait, returns when the thread has run the task
    // (a delayed task: when it has been scheduled); posted with wait from the thread itself, it runs at once.
    // Answers false when the task will not run (the thread has stopped).
    bool performOnTarget(Task task, double delay = 0, bool waitUntilDone = false);

    // A task on an object that may go away meanwhile: when the target has been destroyed by the time the task
    // runs, nothing is called. Never waits.
    template <class T>
    bool performOnWeakTarget(const std::shared_ptr<T>& target, std::function<void(T&)> call, double delay = 0) {
        std::weak_ptr<T> weak = target;
        return performOnTarget(
            [weak, call = std::move(call)] {
                if (auto strong = weak.lock()) call(*strong);
            },
            delay, false);
    }
    // The same on a new thread of its own, named "bg_thread_<selectorName>"; the thread ends after the task.
    // Answers the event of that thread's end.
    template <class T>
    static std::shared_ptr<ZDROneTimeEvent> performOnWeakTarget(const std::shared_ptr<T>& target,
                                                                const std::string& selectorName,
                                                                std::function<void(T&)> call, double delay) {
        auto thread = threadWithName("bg_thread_" + selectorName);
        thread->performOnWeakTarget(target, std::move(call), delay);
        return thread->endedEvent();
    }

    // Cancels the delayed tasks that wait on this thread's loop. Tasks already queued to run are not cancelled.
    void cancelPreviousPerformRequests();

    // Stops the thread: tasks not yet run are dropped, the loop ends and the system thread with it. A second
    // call does nothing.
    void quit();
    void cancel() { quit(); }
    bool isCancelled() const { return loop_->isStopped(); }

    // Signalled when the system thread has ended (observable after the object has gone).
    std::shared_ptr<ZDROneTimeEvent> endedEvent() const { return ended_; }

private:
    ZDRThread(std::string name, std::shared_ptr<platform::RunLoop> loop, std::shared_ptr<ZDROneTimeEvent> ended)
        : name_(std::move(name)), loop_(std::move(loop)), ended_(std::move(ended)) {}

    const std::string name_;
    const std::shared_ptr<platform::RunLoop> loop_;
    const std::shared_ptr<ZDROneTimeEvent> ended_;
};

// Perform helpers (what were selectors become callables that hold what they need).
// Runs the task on a new background thread of its own; returns at once.
void performSelectorInBackground(std::function<void()> task, const std::string& name = "bg_perform");
// The main thread is reached with platform::MainLoop (MainLoop.h), which holds its target weakly.
// Runs the task on the given thread, waiting when asked; false when it will not run.
bool performSelector(std::function<void()> task, bool waitUntilDone, ZDRThread& thread);

// Diagnostics of threads: system thread names and call stacks.
class ZDRThreadAdditions {
public:
    // Names the calling thread's system thread (cut to what the system keeps).
    static void setPThreadName(const std::string& name);
    // Logs frames 1 to n of the current call stack, "stack %d: %@" each; nothing for n < 1.
    static void logCallStack(int32_t n);
    // Records "<thread>: <frame>" for frames 1 to n, then "-- -- --".
    static void recCallStack(int32_t n);
    // Logs every recorded line.
    static void printRec();
    static void clearRec();
    static std::vector<std::string> recordedLines();
};
