/*
 * Pins the ordering, waiting, cancelling and timing rules of a run loop. Worker tests start a
 * thread, post closures to its loop and often use an empty postAndWait as a barrier: once it
 * returns, the tasks queued ahead of it have run and their results can be read. Main-loop tests
 * pump the loop from the test's own thread with runPending, runFor or runUntil. Timing tests
 * mostly replace real time with a ManualClock, and those that put one on the shared main loop
 * restore the previous clock at the end.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// A worker loop driven by a clock the test controls.
struct ManualWorker {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Thread thread{"manual_worker"};
    std::shared_ptr<RunLoop> loop;
    ManualWorker() {
        thread.start();
        loop = thread.runLoop();
        // Comes before a test can schedule anything, so deadlines are reckoned on the manual clock
        // from the start.
        loop->setClock(clock);
    }
    // Advances the clock and waits until the worker has run everything that became due.
    void advance(Clock::Duration d) {
        clock->advance(d);
        // A waiting post is queued behind the due items the worker picks up on its next turn.
        loop->postAndWait([] {});
        // One wait may be answered by a turn the worker had already begun; the second needs a
        // further turn, so items picked up in between have run as well.
        loop->postAndWait([] {});
    }
};

// Collects values on the loop's thread for the test's thread to read. Both sides take the mutex,
// and get() hands out a copy, so a comparison never looks at a vector that a task is still
// growing.
struct Recorder {
    std::mutex mutex;
    std::vector<int> seen;
    void add(int v) {
        std::lock_guard lock(mutex);
        seen.push_back(v);
    }
    std::vector<int> get() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

}  // namespace

TEST(RunLoopTest, PostedTasksRunInOrderOnTheLoopThread) {
    Thread worker("order");
    worker.start();
    Recorder rec;
    // Starts true and is cleared by a task that finds itself on another thread, so one stray task
    // is enough to fail the test.
    std::atomic<bool> offThread{true};
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(worker.runLoop()->post([&, i] {
            if (!worker.isCurrent()) offThread = false;
            rec.add(i);
        }));
    ASSERT_TRUE(worker.runLoop()->postAndWait([] {}));
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(rec.get(), expected);
    EXPECT_TRUE(offThread);
}

TEST(RunLoopTest, PostsFromSeveralThreadsKeepEachPostersOrder) {
    Thread worker("order_multi");
    worker.start();
    Recorder rec;
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p)
        posters.emplace_back([&, p] {
            // The number carries both poster and position: poster 2 at step 37 adds 2037, which /
            // 1000 and % 1000 take apart again. This holds as long as i stays below 1000.
            for (int i = 0; i < 100; ++i) worker.runLoop()->post([&rec, p, i] { rec.add(p * 1000 + i); });
        });
    // Joining first matters: the barrier on the next line covers only posts that are already
    // queued.
    for (auto& t : posters) t.join();
    worker.runLoop()->postAndWait([] {});
    auto seen = rec.get();
    ASSERT_EQ(seen.size(), 400u);
    // Starts below zero so that each poster's first value, position 0, passes the greater-than
    // check.
    std::vector<int> last(4, -1);
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
}

TEST(RunLoopTest, PostAndWaitAcrossThreadsReturnsAfterTheTaskRan) {
    Thread worker("wait");
    worker.start();
    int value = 0;  // no atomic: the wait must order the write before our read
    std::thread::id ranOn;
    EXPECT_TRUE(worker.runLoop()->postAndWait([&] {
        value = 42;
        ranOn = std::this_thread::get_id();
    }));
    EXPECT_EQ(value, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(RunLoopTest, PostAndWaitToTheOwnLoopRunsInline) {
    // On the main thread, and from a task that is already running on a worker's loop: neither may deadlock.
    bool ran = false;
    EXPECT_TRUE(RunLoop::main()->postAndWait([&] { ran = true; }));
    EXPECT_TRUE(ran);

    Thread worker("inline");
    worker.start();
    std::vector<int> order;
    worker.runLoop()->postAndWait([&] {
        order.push_back(1);
        // A queued task could not start until the outer one ended, while the outer one would be
        // waiting for it. Running inline avoids that and puts 2 between 1 and 3.
        EXPECT_TRUE(RunLoop::current()->postAndWait([&] { order.push_back(2); }));
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopTest, WaitsBetweenTwoWorkersAndTheMainLoop) {
    // The worker waits for the main loop, which the test pumps: the classic hand-over to the main thread.
    Thread worker("to_main");
    worker.start();
    std::atomic<bool> done{false};
    // Needs no atomic: the closure that writes it runs on this thread, inside runUntil.
    bool ranOnMain = false;
    worker.runLoop()->post([&] {
        RunLoop::main()->postAndWait([&] { ranOnMain = RunLoop::isMainThread(); });
        done = true;
    });
    // Merely blocking on done here would hang, because the worker sets it only after this thread
    // has run the closure posted to the main loop.
    EXPECT_TRUE(RunLoop::runUntil([&] { return done.load(); }));
    EXPECT_TRUE(ranOnMain);
}

TEST(RunLoopTest, PostAndWaitRethrowsTheTasksException) {
    Thread worker("throws");
    worker.start();
    EXPECT_THROW(worker.runLoop()->postAndWait([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // The loop survives a failing task.
    EXPECT_TRUE(worker.runLoop()->postAndWait([] {}));
}

TEST(RunLoopTest, PostAndWaitToAnEndedLoopReturnsNotRun) {
    Thread worker("ended");
    worker.start();
    // The shared pointer is taken while the thread runs, so the loop can still be asked after the
    // thread has ended.
    auto loop = worker.runLoop();
    worker.stop();
    worker.join();
    bool ran = false;
    EXPECT_FALSE(loop->postAndWait([&] { ran = true; }));
    EXPECT_FALSE(loop->post([&] { ran = true; }));
    // An id of 0 means that nothing was scheduled.
    EXPECT_EQ(loop->postDelayed([&] { ran = true; }, 0ms), 0u);
    EXPECT_FALSE(ran);
}

TEST(RunLoopTest, PostAndWaitReturnsWhenTheLoopStopsBeforeTheTask) {
    Thread worker("stops");
    worker.start();
    auto loop = worker.runLoop();
    std::mutex gate;
    // Locked before the task is posted, so the worker is sure to block on the gate.
    std::unique_lock hold(gate);
    std::atomic<bool> blocking{false};
    loop->post([&] {
        blocking = true;
        std::lock_guard wait(gate);  // keeps the loop busy until the test lets go
    });
    while (!blocking) std::this_thread::yield();

    // Starts at -1 so that a postAndWait that came back with false, stored as 0, can be told from
    // one that never stored an answer.
    std::atomic<int> result{-1};
    bool ran = false;
    std::thread poster([&] { result = loop->postAndWait([&] { ran = true; }) ? 1 : 0; });
    while (loop->pendingCount() == 0) std::this_thread::yield();
    // By now the poster's task is queued behind the blocked one, so stop() meets a task that has
    // not begun.
    loop->stop();
    // The gate is still held, so the poster has to be released by stop() itself and not by the
    // worker becoming free.
    poster.join();  // must not hang
    hold.unlock();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
}

TEST(RunLoopTest, PostAndWaitReturnsWhenTheLoopsThreadExits) {
    // A loop that is never run: its thread ends, which must release the poster.
    std::shared_ptr<RunLoop> loop;
    std::mutex m;
    std::condition_variable cv;
    bool posted = false;
    std::thread owner([&] {
        {
            std::lock_guard lock(m);
            // The owner thread only asks for its loop and never runs it, so a task posted there
            // can end only through the thread's exit.
            loop = RunLoop::current();
        }
        cv.notify_all();
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return posted; });
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return loop != nullptr; });
    }
    std::atomic<int> result{-1};
    std::thread poster([&] { result = loop->postAndWait([] {}) ? 1 : 0; });
    while (loop->pendingCount() == 0) std::this_thread::yield();
    {
        std::lock_guard lock(m);
        // Set only once the task is seen in the queue. If the owner left earlier, the post would
        // meet a loop that had already ended, which is a different case.
        posted = true;
    }
    cv.notify_all();
    owner.join();
    poster.join();
    EXPECT_EQ(result, 0);
}

TEST(RunLoopTest, DelayedTasksRunAtTheirDeadlineInDeadlineOrder) {
    ManualWorker w;
    Recorder rec;
    w.loop->postDelayed([&] { rec.add(3); }, 3s);
    w.loop->postDelayed([&] { rec.add(1); }, 1s);
    w.loop->postDelayed([&] { rec.add(2); }, 2s);
    w.loop->postDelayed([&] { rec.add(22); }, 2s);  // same deadline: posting order
    w.advance(999ms);
    EXPECT_TRUE(rec.get().empty());
    // Brings the clock to exactly 1s: a deadline counts as due when it is reached, not only when
    // it is passed.
    w.advance(1ms);
    EXPECT_EQ(rec.get(), (std::vector<int>{1}));
    // Jumps from 1s to 6s over two deadlines at once; the tasks still run by deadline, not in the
    // order they were posted.
    w.advance(5s);
    EXPECT_EQ(rec.get(), (std::vector<int>{1, 2, 22, 3}));
}

TEST(RunLoopTest, CancelledDelayedTasksDoNotRun) {
    ManualWorker w;
    Recorder rec;
    // Only the addresses serve as tags; the values are never read.
    int tagA = 0, tagB = 0;
    auto id = w.loop->postDelayed([&] { rec.add(1); }, 1s);
    w.loop->postDelayed([&] { rec.add(2); }, 1s, &tagA);
    w.loop->postDelayed([&] { rec.add(3); }, 1s, &tagA);
    w.loop->postDelayed([&] { rec.add(4); }, 1s, &tagB);
    auto timer = w.loop->addTimer(1s, false, [&] { rec.add(5); });
    EXPECT_TRUE(w.loop->cancel(id));
    EXPECT_FALSE(w.loop->cancel(id));
    // Removes the two tasks tagged tagA. Task 4 has another tag and 5 is a timer, so both still
    // fire.
    EXPECT_EQ(w.loop->cancelDelayed(&tagA), 2u);
    w.advance(1s);
    EXPECT_EQ(rec.get(), (std::vector<int>{4, 5}));
    EXPECT_FALSE(w.loop->cancel(timer));  // already fired

    // Without a tag every delayed task goes, but timers stay.
    w.loop->postDelayed([&] { rec.add(6); }, 1s, &tagB);
    w.loop->postDelayed([&] { rec.add(7); }, 1s);
    w.loop->addTimer(1s, false, [&] { rec.add(8); });
    EXPECT_EQ(w.loop->cancelDelayed(), 2u);
    w.advance(1s);
    EXPECT_EQ(rec.get(), (std::vector<int>{4, 5, 8}));
}

TEST(RunLoopTest, RepeatingTimerFiresEveryIntervalUntilCancelled) {
    ManualWorker w;
    std::atomic<int> fires{0};
    auto id = w.loop->addTimer(1s, true, [&] { ++fires; });
    for (int i = 1; i <= 3; ++i) {
        w.advance(1s);
        EXPECT_EQ(fires, i);
    }
    // Falling behind by several intervals gives one fire, not a burst, and the rhythm continues.
    w.advance(5500ms);
    // The clock went from 3s to 8.5s, past the fires due at 4, 5, 6, 7 and 8s, and they collapse
    // into one.
    EXPECT_EQ(fires, 4);
    // Reaches 9s, the next point on the original grid. Had the interval been counted from the late
    // fire at 8.5s, the next one would be due at 9.5s.
    w.advance(500ms);
    EXPECT_EQ(fires, 5);
    EXPECT_TRUE(w.loop->cancel(id));
    w.advance(10s);
    EXPECT_EQ(fires, 5);
}

TEST(RunLoopTest, TimerCanCancelItselfWhileFiring) {
    ManualWorker w;
    std::atomic<int> fires{0};
    // Atomic because the test's thread stores the id while the closure reads it on the worker.
    std::atomic<RunLoop::TaskId> id{0};
    std::atomic<bool> cancelled{false};
    id = w.loop->addTimer(1s, true, [&] {
        // A repeating timer is still registered while its closure runs, so cancel answers true
        // here, unlike for a one-shot timer that has fired. The two later advances must then add
        // nothing.
        if (++fires == 2) cancelled = w.loop->cancel(id);
    });
    for (int i = 0; i < 4; ++i) w.advance(1s);
    EXPECT_EQ(fires, 2);
    EXPECT_TRUE(cancelled);
}

TEST(RunLoopTest, MainLoopWithManualClockFiresWhenPumped) {
    auto clock = std::make_shared<ManualClock>();
    auto main = RunLoop::main();
    auto previous = main->clock();
    // Has to precede postDelayed, so that the 40s are measured on the manual clock.
    main->setClock(clock);
    int fired = 0;
    main->postDelayed([&] { ++fired; }, 40s);
    EXPECT_EQ(main->runPending(), 0u);
    clock->advanceSeconds(40);
    // runPending returns how many tasks it ran, which also shows that nothing else was waiting on
    // the shared main loop.
    EXPECT_EQ(main->runPending(), 1u);
    EXPECT_EQ(fired, 1);
    main->setClock(previous);
}

TEST(RunLoopTest, RealClockDelayedTaskRuns) {
    std::atomic<bool> fired{false};
    RunLoop::main()->postDelayed([&] { fired = true; }, 1ms);
    EXPECT_TRUE(RunLoop::runUntil([&] { return fired.load(); }));
}

TEST(RunLoopTest, TaskPostedDuringATurnRunsOnTheNextTurn) {
    auto main = RunLoop::main();
    std::vector<int> order;
    main->post([&] {
        order.push_back(1);
        main->post([&] { order.push_back(3); });
    });
    main->post([&] { order.push_back(2); });
    // A turn takes only what was queued when it began, so a task that keeps posting itself cannot
    // stop the turn from ending.
    EXPECT_EQ(main->runPending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(main->runPending(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopTest, RunUntilGivesUpAtItsTimeout) {
    EXPECT_FALSE(RunLoop::runUntil([] { return false; }, 0ms));
}

TEST(RunLoopTest, RunRefusesAForeignThread) {
    // The expectation sits inside the thread's function because an exception leaving a std::thread
    // would end the process.
    std::thread other([] { EXPECT_THROW(RunLoop::main()->runPending(), std::exception); });
    other.join();
}

TEST(RunLoopTest, RunForStepsAManualClockThroughChainedDelays) {
    auto clock = std::make_shared<ManualClock>();
    auto main = RunLoop::main();
    auto previous = main->clock();
    main->setClock(clock);
    auto start = clock->now();
    std::vector<double> firedAt;
    auto record = [&] { firedAt.push_back(Clock::toSeconds(clock->now() - start)); };
    main->postDelayed([&] {
        record();
        main->postDelayed([&] {
            record();
            main->postDelayed(record, 5s);  // beyond the span: not yet
        }, 1s);
    }, 1s);
    auto timer = main->addTimer(1500ms, true, record);
    main->runFor(3s);
    // The chain fires at 1s and 2s, the timer at 1.5s and 3s. Distinct times show that runFor
    // stops the clock at each deadline; one jump to the end would record 3.0 throughout. A
    // deadline right at the end of the span still fires.
    EXPECT_EQ(firedAt, (std::vector<double>{1.0, 1.5, 2.0, 3.0}));
    EXPECT_EQ(Clock::toSeconds(clock->now() - start), 3.0);
    main->cancel(timer);
    // Drops the task still due at 7s, whose closure refers to locals of this test and must not
    // outlive them on the shared loop.
    main->cancelDelayed();
    main->setClock(previous);
}

TEST(RunLoopTest, AnEndlessDelayNeverFires) {
    ManualWorker w;
    std::atomic<int> fired{0};
    // Adding the largest duration to the current time would overflow, and a deadline wrapped into
    // the past would fire at once, so the sum has to be limited.
    auto delayed = w.loop->postDelayed([&] { ++fired; }, Clock::Duration::max());
    auto timer = w.loop->addTimer(Clock::Duration::max(), true, [&] { ++fired; });
    EXPECT_NE(delayed, 0u);
    w.advance(std::chrono::hours(24 * 365 * 100));
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(w.loop->cancel(delayed));
    EXPECT_TRUE(w.loop->cancel(timer));
}

// A clock's listener is called on every advance until its handle is released, also when another listener
// releases it during the advance it would have been part of; the handle may outlive the clock.
TEST(ManualClockTest, ReleasedListenerIsNotCalledAlsoDuringAnAdvance) {
    auto clock = std::make_shared<ManualClock>();
    int first = 0, second = 0;
    Subscription secondListening;
    // Registered first and so called first, which lets it release the second listener before that
    // one's turn in the same advance.
    Subscription firstListening = clock->addListener([&] {
        ++first;
        secondListening.reset();
    });
    secondListening = clock->addListener([&] { ++second; });
    clock->advanceSeconds(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    firstListening.reset();
    clock->advanceSeconds(1);
    EXPECT_EQ(first, 1);

    Subscription outlives = clock->addListener([] {});
    clock.reset();
    outlives.reset();
    // The steady clock never calls and answers an empty handle.
    EXPECT_FALSE(Clock::steady()->addListener([] {}));
}
