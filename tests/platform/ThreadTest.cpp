/*
 * Runs real threads and checks from the outside how a thread is named, prioritised, stopped and
 * released. Work reaches a thread through its run loop: a task is posted, and the test then either
 * waits for that task, joins the thread or polls a condition. Several tests take a shared pointer
 * to the loop first, because the loop can still be asked about its state once the thread object
 * has gone.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include "platform/Thread.h"

using namespace platform;

namespace {
// Asks the system, not the class, for the name. Sixteen bytes hold the longest name Linux keeps:
// 15 bytes and the terminating zero.
std::string systemThreadName() {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}
}  // namespace

TEST(ThreadTest, RunsTasksOnANamedSystemThread) {
    Thread thread("StoreMeta", 0.0);
    thread.start();
    std::string system, own;
    std::thread::id id;
    // Blocks until the task has run, so the locals captured by reference are filled and can be
    // read without a lock.
    ASSERT_TRUE(thread.runLoop()->postAndWait([&] {
        system = systemThreadName();
        own = Thread::currentName();
        id = std::this_thread::get_id();
    }));
    EXPECT_EQ(system, "StoreMeta");
    EXPECT_EQ(own, "StoreMeta");
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(thread.priority(), 0.0);
    EXPECT_TRUE(thread.isRunning());
}

TEST(ThreadTest, LongNamesAreCutForTheSystemOnly) {
    struct Case {
        std::string name, system;
    };
    // In the last case 14 letters and a two-byte character make 16 bytes, one too many, so the cut
    // falls at 14 and not at 15.
    const Case cases[] = {
        {"bg_thread_pruneDomain:", "bg_thread_prune"},
        {"exactly15bytes!", "exactly15bytes!"},
        // A two-byte character across the 15-byte limit is left out whole.
        {"abcdefghijklmn\xc3\xa9z", "abcdefghijklmn"},
    };
    for (const auto& c : cases) {
        Thread thread(c.name);
        thread.start();
        std::string system, own;
        thread.runLoop()->postAndWait([&] {
            system = systemThreadName();
            own = Thread::currentName();
        });
        EXPECT_EQ(system, c.system) << c.name;
        EXPECT_EQ(own, c.name);
    }
}

TEST(ThreadTest, NamesTheCurrentThread) {
    std::thread plain([] {
        Thread::setCurrentName("sync_read");
        EXPECT_EQ(Thread::currentName(), "sync_read");
        EXPECT_EQ(systemThreadName(), "sync_read");
        // Lowering one's own priority is always allowed.
        EXPECT_TRUE(Thread::setCurrentPriority(0.2));
    });
    plain.join();
}

TEST(ThreadTest, StopEndsTheThreadAndIsIdempotent) {
    Thread thread("stopper");
    thread.start();
    auto loop = thread.runLoop();
    thread.stop();
    thread.stop();
    thread.join();
    EXPECT_TRUE(loop->isStopped());
    EXPECT_FALSE(thread.isRunning());
}

TEST(ThreadTest, StopBeforeStartStillEndsTheThread) {
    Thread thread("early_stop");
    thread.stop();
    thread.start();
    thread.join();  // would hang if the body ran its loop regardless
    EXPECT_TRUE(thread.runLoop()->isStopped());
}

TEST(ThreadTest, StopFromATaskOnTheThread) {
    Thread thread("self_stop");
    thread.start();
    std::atomic<bool> later{false};
    thread.runLoop()->post([&] { thread.stop(); });
    // Queued behind the stop, this task must not run: a stop drops what is still waiting instead
    // of draining it.
    thread.runLoop()->post([&] { later = true; });
    thread.join();
    EXPECT_FALSE(later);
}

TEST(ThreadTest, DestructionStopsAndJoins) {
    std::shared_ptr<RunLoop> loop;
    {
        Thread thread("short_lived");
        thread.start();
        loop = thread.runLoop();
        loop->post([] {});
    }
    EXPECT_TRUE(loop->isStopped());
    EXPECT_FALSE(loop->postAndWait([] {}));
}

TEST(ThreadTest, DestroyedFromATaskOnItsOwnThread) {
    // The last owner may let go on the thread itself; the thread must then finish without touching the
    // destroyed object.
    auto thread = std::make_shared<Thread>("self_release");
    thread->start();
    auto loop = thread->runLoop();
    std::atomic<bool> released{false};
    loop->post([&thread, &released] {
        thread.reset();
        released = true;
    });
    // Nothing is left to join after the reset, so the test polls, first for the task's end and
    // then for the loop's.
    EXPECT_TRUE(RunLoop::runUntil([&] { return released.load(); }));
    EXPECT_TRUE(RunLoop::runUntil([&] { return loop->isStopped(); }));
}
