/*
 * Checks how ZDRThread runs, delays, drops and outlives the tasks posted to it, along with the
 * invocation, one-time event and call stack helpers. Tests post lambdas through performOnTarget
 * with a delay and a wait flag. A waited post without delay also serves as a barrier: once it
 * returns, earlier tasks have run and their plain locals can be read. The event from endedEvent()
 * is fetched before the thread's handle is dropped, since it is the way to see the thread end.
 * Manual clocks decide when delayed tasks fall due, so those tests do not depend on real seconds.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>
#include "foundation/ZDRInvocation.h"
#include "foundation/ZDRThread.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Thread.h"
#include "support/LogCapture.h"

using namespace std::chrono_literals;

using testsupport::LogCapture;

TEST(ZDRThread, RunsTasksInOrderOnANamedThread) {
    auto thread = ZDRThread::threadWithName("worker_1");
    std::vector<int> order;
    std::string seenName;
    // i is captured by value because the loop has moved on by the time a task runs; order needs no
    // lock, as only the worker touches it until the waited post below returns.
    for (int i = 0; i < 5; ++i) thread->performOnTarget([&order, i] { order.push_back(i); });
    EXPECT_TRUE(thread->performOnTarget([&] { seenName = platform::Thread::currentName(); }, 0, true));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seenName, "worker_1");
}

TEST(ZDRThread, EndsWhenTheLastHolderLetsGo) {
    auto thread = ZDRThread::threadWithName("short_lived");
    auto ended = thread->endedEvent();
    thread.reset();
    EXPECT_TRUE(ended->awaitEvent(5s));
}

// The first task blocks on release, so the second is certainly still queued when the creator lets
// go. The thread must then live on by its pending work alone and end after the second task.
TEST(ZDRThread, PendingTaskKeepsTheThreadUntilItHasRun) {
    ZDROneTimeEvent release;
    std::atomic<bool> ran{false};
    auto thread = ZDRThread::threadWithName("pending");
    auto ended = thread->endedEvent();
    thread->performOnTarget([&] { release.awaitEvent(); });
    thread->performOnTarget([&] { ran = true; });
    thread.reset();  // the creator lets go while two tasks wait
    EXPECT_FALSE(ended->isSignalled());
    release.signalEvent();
    EXPECT_TRUE(ended->awaitEvent(5s));
    EXPECT_TRUE(ran);
}

TEST(ZDRThread, WaitingPostToAStoppedThreadReturnsWithoutRunning) {
    LogCapture log;
    auto thread = ZDRThread::threadWithName("stopped");
    thread->quit();
    thread->quit();  // a second quit does nothing
    EXPECT_TRUE(thread->isCancelled());
    bool ran = false;
    // false means that the task was not run; the call must come back although no loop is left to
    // serve it. The refusal is also logged as a warning that names the thread.
    EXPECT_FALSE(thread->performOnTarget([&] { ran = true; }, 0, true));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.contains("WNG"));
    EXPECT_TRUE(log.contains("\"stopped\" was not run"));
    EXPECT_TRUE(thread->endedEvent()->awaitEvent(5s));
}

// Order matters: busy shows that the first task is running, the pending count shows that the
// poster's task is queued, and only then does go let the first task quit the thread. The queued
// task is dropped and its poster must still be released.
TEST(ZDRThread, WaitingPosterIsReleasedWhenTheThreadStopsBeforeTheTask) {
    LogCapture log;
    auto thread = ZDRThread::threadWithName("stops_early");
    ZDROneTimeEvent busy, go;
    thread->performOnTarget([&] {
        busy.signalEvent();
        go.awaitEvent();
        thread->quit();  // from a task on the thread itself
    });
    busy.awaitEvent();
    // -1 stands for a post that has not returned, so it cannot be mistaken for false (0) or true
    // (1).
    std::atomic<int> result{-1};
    std::thread poster([&] { result = thread->performOnTarget([] { FAIL() << "must not run"; }, 0, true); });
    // The poster's task queued behind the busy one (which the loop has already taken off its queue).
    for (int i = 0; i < 5000 && thread->runLoop()->pendingCount() == 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(thread->runLoop()->pendingCount(), 1u);
    go.signalEvent();
    poster.join();
    EXPECT_EQ(result, 0);
}

TEST(ZDRThread, WaitFromTheThreadItselfRunsAtOnce) {
    auto thread = ZDRThread::threadWithName("self_wait");
    std::vector<int> order;
    thread->performOnTarget(
        [&] {
            order.push_back(1);
            // The loop is busy with the outer task, so queueing this one and waiting for it would
            // never end. It runs in place instead, which puts 2 between 1 and 3.
            thread->performOnTarget([&] { order.push_back(2); }, 0, true);
            order.push_back(3);
        },
        0, true);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ZDRThread, ExceptionOfAWaitedTaskReachesThePoster) {
    auto thread = ZDRThread::threadWithName("throws");
    EXPECT_THROW(thread->performOnTarget([] { throw std::runtime_error("x"); }, 0, true), std::runtime_error);
    // A task that fails without a waiter is logged by the loop, and the thread goes on.
    LogCapture log;
    thread->performOnTarget([] { throw std::runtime_error("quiet"); });
    bool ran = false;
    // Proves that the loop survived the exception, and by waiting makes sure that the failing task
    // came first.
    thread->performOnTarget([&] { ran = true; }, 0, true);
    EXPECT_TRUE(ran);
}

TEST(ZDRThread, DelayedTasksFollowTheLoopClock) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto thread = ZDRThread::threadWithName("delayed");
    // Set before the delayed post, so that its due time is reckoned on the manual clock.
    thread->runLoop()->setClock(clock);
    std::atomic<int> calls{0};
    // With wait, a delayed post returns once scheduled, not when run.
    EXPECT_TRUE(thread->performOnTarget([&] { ++calls; }, 2.0, true));
    EXPECT_EQ(calls, 0);
    auto ended = thread->endedEvent();
    thread.reset();  // the pending delayed task keeps the thread
    // Real time passes here but the manual clock stands still, so the task is not due and the
    // thread must not end.
    EXPECT_FALSE(ended->awaitEvent(20ms));
    clock->advanceSeconds(1.9);
    EXPECT_FALSE(ended->awaitEvent(20ms));
    EXPECT_EQ(calls, 0);
    // Brings the clock to 2.1 s, past the delay of 2.0. The task runs, and with nothing left to
    // hold it the thread ends.
    clock->advanceSeconds(0.2);
    EXPECT_TRUE(ended->awaitEvent(5s));
    EXPECT_EQ(calls, 1);
}

TEST(ZDRThread, CancelPreviousPerformRequestsDropsDelayedTasks) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto thread = ZDRThread::threadWithName("cancelling");
    thread->runLoop()->setClock(clock);
    std::atomic<int> calls{0};
    thread->performOnTarget([&] { ++calls; }, 1.0);
    thread->performOnTarget([&] { ++calls; }, 3.0);
    thread->cancelPreviousPerformRequests();
    clock->advanceSeconds(5);
    // An empty waited task gives the loop a turn after the clock has passed both delays, so a
    // request that had survived would have had its chance to run.
    thread->performOnTarget([] {}, 0, true);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(thread->runLoop()->pendingCount(), 0u);
}

TEST(ZDRThread, WeakTargetDestroyedBeforeTheDelayIsNotCalled) {
    struct Target {
        std::atomic<int> calls{0};
    };
    auto clock = std::make_shared<platform::ManualClock>();
    // The threads made below take this clock for their loops, so it must be in place before them.
    // It is taken back once both posts are made, and the loops keep the one they started with.
    platform::Clock::setDefaultClock(clock);
    auto target = std::make_shared<Target>();
    auto kept = std::make_shared<Target>();
    auto bgEnded = ZDRThread::performOnWeakTarget<Target>(target, "timeout:", [](Target& t) { ++t.calls; }, 1.0);
    auto thread = ZDRThread::threadWithName("weak_host");
    ZDROneTimeEvent keptCalled;
    // Counterpart on an existing thread: its target stays alive, so its call proves that the
    // manual clock does trigger such tasks.
    thread->performOnWeakTarget<Target>(kept, [&](Target& t) {
        ++t.calls;
        keptCalled.signalEvent();
    }, 1.0);
    platform::Clock::setDefaultClock(nullptr);
    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired());  // the pending task did not keep it
    clock->advanceSeconds(1.5);
    EXPECT_TRUE(keptCalled.awaitEvent(5s));
    EXPECT_EQ(kept->calls, 1);
    EXPECT_TRUE(bgEnded->awaitEvent(5s));  // the task ran, found no target, and its thread ended
}

TEST(ZDRThread, BackgroundThreadOfAWeakPerformEnds) {
    struct Target {
        std::atomic<int> calls{0};
    };
    auto target = std::make_shared<Target>();
    ZDROneTimeEvent called;
    // The thread's name is made of "bg_thread_" and the name passed here. The count is raised
    // before the signal, so the test finds it at 1 after the wait.
    ZDRThread::performOnWeakTarget<Target>(target, "prune", [&](Target& t) {
        ++t.calls;
        EXPECT_EQ(platform::Thread::currentName(), "bg_thread_prune");
        called.signalEvent();
    }, 0.001);
    EXPECT_TRUE(called.awaitEvent(5s));
    EXPECT_EQ(target->calls, 1);
}

TEST(ZDRThread, PerformsInBackgroundAndOnATargetThread) {
    ASSERT_TRUE(platform::RunLoop::isMainThread());
    std::atomic<bool> done{false};
    // Starts as true so that the later check fails unless the task really wrote its answer. The
    // task sets done last, so ranOnMain is final once done is seen.
    std::atomic<bool> ranOnMain{true};
    performSelectorInBackground([&] {
        ranOnMain = platform::RunLoop::isMainThread();
        done = true;
    });
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return done.load(); }));
    EXPECT_FALSE(ranOnMain);

    auto worker = ZDRThread::threadWithName("perform_target");
    bool ranThere = false;
    EXPECT_TRUE(performSelector([&] { ranThere = worker->isCurrent(); }, true, *worker));
    EXPECT_TRUE(ranThere);
}

TEST(ZDRThread, InvocationRetargets) {
    struct Counter {
        int n = 0;
    };
    auto a = std::make_shared<Counter>();
    auto b = std::make_shared<Counter>();
    auto call = ZDRInvocation<Counter>::invocationWithTarget(a, [](Counter& c) { c.n += 2; });
    call->invoke();
    call->setTarget(b);
    call->invoke();
    // With no target, invoke() does nothing: both counters stay at the 2 from their single call.
    call->setTarget(nullptr);
    call->invoke();
    EXPECT_EQ(a->n, 2);
    EXPECT_EQ(b->n, 2);
}

TEST(ZDRThread, OneTimeEventStaysSignalled) {
    ZDROneTimeEvent event;
    EXPECT_FALSE(event.awaitEvent(1ms));
    std::thread signaller([&] { event.signalEvent(); });
    event.awaitEvent();
    signaller.join();
    // A second wait after the signal returns at once, because waiting does not reset the event.
    event.awaitEvent();
    EXPECT_TRUE(event.isSignalled());
}

TEST(ZDRThread, CallStackLinesAndRecords) {
    LogCapture log;
    ZDRThreadAdditions::logCallStack(0);
    EXPECT_TRUE(log.lines().empty());
    ZDRThreadAdditions::logCallStack(2);
    EXPECT_TRUE(log.contains("stack 1: "));
    // The records belong to no object, so lines left by earlier callers would spoil the count
    // below.
    ZDRThreadAdditions::clearRec();
    ZDRThreadAdditions::recCallStack(1);
    auto lines = ZDRThreadAdditions::recordedLines();
    // One recorded frame and the separator that closes the record.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "-- -- --");
    ZDRThreadAdditions::clearRec();
    EXPECT_TRUE(ZDRThreadAdditions::recordedLines().empty());
}
