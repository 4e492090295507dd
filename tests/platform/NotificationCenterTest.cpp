/*
 * Checks who is called for a posted notification, on which thread, and what removing an observer
 * guarantees while posts are under way. An observer without a loop is called directly on the
 * poster's thread; one with a loop is called there, queued if the post comes from elsewhere. The
 * handle returned on registration controls its lifetime: after a reset from another thread the
 * callback is normally no longer running, with an exception for observers that remove each other.
 * Atomic flags hold callbacks at chosen points, so that the overlaps happen on every run.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "platform/NotificationCenter.h"
#include "platform/Object.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "support/RecordedThreadChecks.h"

using namespace platform;

TEST(NotificationCenterTest, DeliversByNameAndSender) {
    NotificationCenter center;
    Object s1, s2;
    struct Observer {
        std::string name;
        const Object* sender;
        int calls = 0;
    };
    // An empty name matches any name and a null sender any sender. The first post reaches
    // observers 1, 2 and 3, the second 1, 3 and 4, the third 3 and 5, which adds up to 2, 1, 3, 1,
    // 1. The callbacks refer to the elements, so the vector must not grow after registration.
    std::vector<Observer> observers{{"A", nullptr}, {"A", &s1}, {"", nullptr}, {"", &s2}, {"B", nullptr}};
    std::vector<Subscription> handles;
    for (auto& o : observers)
        handles.push_back(center.addObserver(o.name, o.sender, [&o](const Notification&) { ++o.calls; }));

    center.post("A", &s1);
    center.post("A", &s2);
    center.post("B");
    std::vector<int> calls;
    for (auto& o : observers) calls.push_back(o.calls);
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 3, 1, 1}));
}

TEST(NotificationCenterTest, CallsObserversInOrderOnThePostersThreadWithUserInfo) {
    NotificationCenter center;
    std::vector<std::string> seen;
    std::thread::id calledOn;
    auto first = center.addObserver("syncDidFinish", nullptr, [&](const Notification& n) {
        seen.push_back("first:" + n.userInfo["domain"].toString());
        calledOn = std::this_thread::get_id();
    });
    auto second = center.addObserver("syncDidFinish", nullptr, [&](const Notification& n) {
        seen.push_back("second:" + n.name);
    });
    std::thread poster([&] { center.post("syncDidFinish", nullptr, Value(Value::Dictionary{{"domain", 5}})); });
    // The id is read before the join, because a joined thread object no longer has one.
    auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(seen, (std::vector<std::string>{"first:5", "second:syncDidFinish"}));
    EXPECT_EQ(calledOn, posterId);
}

TEST(NotificationCenterTest, RemovalDuringAPostTakesEffectAtOnce) {
    NotificationCenter center;
    std::vector<std::string> calls;
    Subscription self, middle, later, added;
    // The first observer removes itself and the third, and adds a new one.
    self = center.addObserver("n", nullptr, [&](const Notification&) {
        calls.push_back("self");
        // The callback drops its own registration while it runs; a removal that waited for running
        // calls without exception would wait for itself here.
        self.reset();
        later.reset();
        added = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("added"); });
    });
    middle = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("middle"); });
    later = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("later"); });

    center.post("n");
    // "later" is removed before its turn and so is skipped, though it was registered when the post
    // began. "added" has to wait for the next post, which keeps a callback that registers others
    // from prolonging the current one.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "middle"}));
    calls.clear();
    center.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"middle", "added"}));
}

// Once reset returns, the owner may destroy what the callback uses, so reset must block until the
// running call has ended.
TEST(NotificationCenterTest, RemovalFromAnotherThreadWaitsForARunningCall) {
    NotificationCenter center;
    std::atomic<bool> entered{false}, release{false}, returned{false}, sawReturned{false};
    auto token = center.addObserver("n", nullptr, [&](const Notification&) {
        entered = true;
        while (!release) std::this_thread::yield();
        returned = true;
    });
    std::thread poster([&] { center.post("n"); });
    while (!entered) std::this_thread::yield();
    std::thread remover([&] {
        token.reset();
        // Reads the flag right after the reset: true means the callback had finished before the
        // removal returned.
        sawReturned = returned.load();
    });
    // Give the remover a chance to get past a removal that did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Only now can the callback end. It sets returned as its last act, so a reset that came back
    // earlier would have seen false.
    release = true;
    remover.join();
    poster.join();
    EXPECT_TRUE(sawReturned);
}

// The same removal on the main thread is a wait on another thread: a checked build names it, and the removal still
// waits for the call.
TEST(NotificationCenterTest, RemovalOnTheMainThreadThatMeetsARunningCallFailsWhereWaitsAreChecked) {
    // Without the checks compiled in there would be no broken rule to record.
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled in";
    ASSERT_TRUE(RunLoop::isMainThread());
    NotificationCenter center;
    std::atomic<bool> entered{false}, release{false}, returned{false};
    auto token = center.addObserver("n", nullptr, [&](const Notification&) {
        entered = true;
        while (!release) std::this_thread::yield();
        returned = true;
    });
    std::thread poster([&] { center.post("n"); });
    while (!entered) std::this_thread::yield();
    // The main thread will be blocked in the reset, so another thread has to let the callback go,
    // or the test would hang.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    testsupport::RecordedThreadChecks checks;
    // The switch is global, so its former value is kept and restored right after the one reset it
    // is meant for.
    const bool before = threadcheck::mainThreadWaitsFail();
    threadcheck::setMainThreadWaitsFail(true);
    token.reset();
    threadcheck::setMainThreadWaitsFail(before);
    EXPECT_TRUE(returned);
    EXPECT_EQ(checks.rules(), std::vector<std::string>{"main thread waits on an engine thread"});
    releaser.join();
    poster.join();
}

// Each callback waits until the other is running and then removes it. If both removals waited for
// the other's call to end, neither could, so here they have to return without that wait.
TEST(NotificationCenterTest, ObserversOnTwoThreadsRemovingEachOtherDoNotDeadlock) {
    NotificationCenter center;
    std::atomic<bool> inX{false}, inY{false};
    Subscription x, y;
    x = center.addObserver("x", nullptr, [&](const Notification&) {
        inX = true;
        while (!inY) std::this_thread::yield();
        y.reset();
    });
    y = center.addObserver("y", nullptr, [&](const Notification&) {
        inY = true;
        while (!inX) std::this_thread::yield();
        x.reset();
    });
    std::thread a([&] { center.post("x"); });
    std::thread b([&] { center.post("y"); });
    a.join();
    b.join();
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, ConcurrentPostsAndRegistrations) {
    NotificationCenter center;
    // Several posters may be inside the callback at once, hence the atomic. The total is not
    // checked, as it depends on timing.
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!done) center.post("tick");
        });
    // The test's thread removes observers that the posters may be calling, and so waits for them by design.
    threadcheck::MainThreadWaitAllowance removing("NotificationCenterTest concurrent removals");
    for (int i = 0; i < 300; ++i) {
        auto token = center.addObserver("tick", nullptr, [&](const Notification&) { ++calls; });
        std::this_thread::yield();
        token.reset();
    }
    // The posters loop until this is set, so it must come before the joins.
    done = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, DefaultCenterIsShared) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int calls = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("test.default", nullptr,
                                                                 [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("test.default");
    // The shared centre outlives the test and the callback refers to a local, so the registration
    // must end here; the second post shows that it did.
    token.reset();
    NotificationCenter::defaultCenter().post("test.default");
    EXPECT_EQ(calls, 1);
}

// A queued call runs after post has returned, when the sender may be gone, so it arrives without
// one. The user info is carried along.
TEST(NotificationCenterTest, AnObserverWithALoopIsCalledThereWithoutTheSender) {
    NotificationCenter center;
    Object sender;
    std::vector<std::string> seen;
    std::vector<bool> onMain;
    auto handle = center.addObserver("n", nullptr, RunLoop::main(), [&](const Notification& n) {
        seen.push_back(n.userInfo["step"].toString() + (n.sender ? "+sender" : ""));
        onMain.push_back(RunLoop::isMainThread());
    });
    std::thread poster([&] { center.post("n", &sender, Value(Value::Dictionary{{"step", "engine"}})); });
    poster.join();
    // The post has returned and its thread has ended, but the call still waits for a turn of the
    // main loop.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(RunLoop::runUntil([&] { return !seen.empty(); }));
    // Posted on the loop's own thread, it is called at once, with the sender.
    center.post("n", &sender, Value(Value::Dictionary{{"step", "main"}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"engine", "main+sender"}));
    // Both calls ran on the main thread, although the first was posted from a worker.
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
}

TEST(NotificationCenterTest, AResetHandleGetsNothingOfWhatIsStillQueued) {
    NotificationCenter center;
    int calls = 0;
    auto handle = center.addObserver("n", nullptr, RunLoop::main(), [&](const Notification&) { ++calls; });
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i) center.post("n");
    });
    poster.join();
    // Five calls are queued, but the count is of registrations, not of pending calls.
    EXPECT_EQ(center.observerCount(), 1u);
    handle.reset();
    EXPECT_EQ(center.observerCount(), 0u);
    // The turn meets the five queued calls after the reset and must drop them. The callback refers
    // to a local, so a late call could touch a variable that no longer exists.
    RunLoop::main()->runPending();
    EXPECT_EQ(calls, 0);
}

// The centre is destroyed while the handle still holds a registration, so the later reset must
// cope with a centre that is gone.
TEST(NotificationCenterTest, AHandleMayOutliveItsCentre) {
    Subscription handle;
    {
        NotificationCenter center;
        handle = center.addObserver("n", nullptr, RunLoop::main(), [](const Notification&) {});
        EXPECT_TRUE(handle);
        // An empty callback registers nothing.
        EXPECT_FALSE(center.addObserver("n", nullptr, RunLoop::main(), nullptr));
        EXPECT_EQ(center.observerCount(), 1u);
    }
    handle.reset();  // nothing to remove any more, and nothing dangles
}
